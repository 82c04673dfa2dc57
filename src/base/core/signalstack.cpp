/*
 * Gives the calling thread an alternate signal stack with a guard page at its low end, and takes
 * it away again on the thread that made it, since sigaltstack acts on the calling thread alone.
 */
#include "base/core/signalstack.h"

#include <sys/mman.h>
#include <unistd.h>

ThreadSignalStack::ThreadSignalStack()
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    m_mappingSize = page + SIZE;
    void* mapping = ::mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    m_mapping = mapping;
    // A handler that outgrows the stack faults on the guard page instead of
    // writing over whatever lies below.
    ::mprotect(m_mapping, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(m_mapping) + page;
    stack.ss_size = SIZE;
    m_installed = ::sigaltstack(&stack, &m_previous) == 0;
}

ThreadSignalStack::~ThreadSignalStack()
{
    if (m_installed) {
        if (m_previous.ss_flags & SS_DISABLE) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        } else {
            m_previous.ss_flags = 0;
            ::sigaltstack(&m_previous, nullptr);
        }
    }
    // The memory goes last, once sigaltstack has stopped pointing at it; unmapping first would
    // leave a signal in between without a stack.
    if (m_mapping)
        ::munmap(m_mapping, m_mappingSize);
}
