#pragma once
// How much freed memory the process keeps. Call once at start-up, before
// the first thread.

namespace stdext {

// By default glibc hands memory back to the system as soon as 128 KiB lie
// free at the top of its heap, and maps every block from 128 KiB up (a
// threshold that rises towards 32 MiB as such blocks are freed) on its own.
// Loading markup, thing types or maps builds and frees tens of MiB at a time,
// so each load faulted the same pages in again: a 4 MB markup file parsed at
// a tenth of the speed per byte of a 256 KB one. Keeping up to 64 MiB free at
// the top of the heap and mapping only blocks from 16 MiB up trades at most
// that much idle memory for loads at their in-cache speed; larger blocks
// still go straight back to the system. False when the allocator refused a
// setting (a sanitizer's allocator ignores them).
bool retain_freed_heap();

} // namespace stdext
