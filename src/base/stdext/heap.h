#pragma once
// How much freed memory the process keeps. Call once at start-up, before
// the first thread.
#include <cstddef>

namespace stdext {

// By default glibc hands memory back to the system as soon as 128 KiB lie
// free at the top of its heap, and maps every block from 128 KiB up (a
// threshold that rises towards 32 MiB as such blocks are freed) on its own.
// Loading markup, thing types or maps builds and frees tens of MiB at a time,
// so each load faulted the same pages in again: a 4 MB markup file parsed at
// a tenth of the speed per byte of a 256 KB one. Keeping up to 64 MiB free at
// the top of the heap lets those loads run at their in-cache speed.
//
// That 64 MiB holds for each of glibc's per-thread arenas, whose heaps are
// never larger than 64 MiB: what a thread's arena once held stays with it.
// So a block from 1 MiB up is mapped on its own and goes back to the system
// when freed: a large transient buffer (a login service's 4 MB answer, its
// parse, a file read whole) would otherwise stay resident in the arena of
// every pool worker that ever handled one. Mapping such a block again costs
// its page faults, a small part of the work done with a MiB of data. False
// when the allocator refused a setting (a sanitizer's allocator ignores
// them).
bool retain_freed_heap();

// Hands what every arena holds free back to the system: the free pages
// inside each, the main heap's top, and the top of the caller's own arena at
// once, of another thread's when it next calls follow_heap_release. For what
// a game held, once it has ended: its objects are freed in blocks scattered
// among those still alive, which no threshold gives back; and for what a
// parse on a worker built and freed, which stays at the top of its arena.
void release_freed_heap();

// What the arenas hold free, counted as free after a release too: its
// growth shows what a flood built and freed. Walks the allocator's free
// lists: not for every frame.
std::size_t freed_heap_bytes();

// Hands the top of the caller's arena back when release_freed_heap was
// called since this thread last did either; cheap when it was not. For
// long-lived threads (the pool's workers) between their tasks.
void follow_heap_release();

// The size from which a block is mapped on its own (after retain_freed_heap).
inline constexpr int MappedBlockBytes = 1 << 20;
// What the heap keeps free at its top for the next load (after retain_freed_heap).
inline constexpr int KeptFreeBytes = 64 << 20;

} // namespace stdext
