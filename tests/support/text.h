#pragma once
// Reading a program's output or log.
#include <cstddef>
#include <string>

namespace dvtest {

// How often the text holds what, not overlapping.
inline size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace dvtest
