/*
 * Turns ABI symbol names into readable text through the C++ runtime's demangler, and falls back to
 * the name as given when that fails.
 */
#include "base/stdext/demangle.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <cxxabi.h>

namespace stdext {

const char* demangle_name(const char* name)
{
    thread_local char buffer[1024];
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const char* text = status == 0 && demangled ? demangled : name;
    const size_t n = std::min(std::strlen(text), sizeof(buffer) - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    // The demangler allocates its result with malloc, hence free, after the copy; a null result is
    // fine to free.
    std::free(demangled);
    return buffer;
}

std::string strip_class_keyword(std::string name)
{
    for (std::string_view keyword : {std::string_view("class "), std::string_view("struct ")}) {
        if (name.starts_with(keyword)) {
            name.erase(0, keyword.size());
            break;
        }
    }
    return name;
}

} // namespace stdext
