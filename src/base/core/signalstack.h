#pragma once
// A signal stack of the calling thread's own, for as long as the object
// lives. The crash handler runs on it (SA_ONSTACK): a thread that overflows
// its stack has none left for the handler. Every thread that runs our code
// holds one from its start to its end.
#include <cstddef>

#include <signal.h>

class ThreadSignalStack
{
public:
    ThreadSignalStack();
    // Puts back the stack the thread had before (a sanitizer's, say) and frees this one.
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

    // Room for the crash report: its buffers, the unwinder and the symbol lookup.
    static constexpr size_t SIZE = 128 * 1024;

private:
    void* m_mapping = nullptr; // a guard page, then the stack
    size_t m_mappingSize = 0;
    stack_t m_previous{};
    bool m_installed = false;
};
