#pragma once
// Readable type names for messages.
#include <string>
#include <typeinfo>

namespace stdext {

// Demangled form of a compiler symbol name, in a per-thread buffer of 1024
// characters (longer results are cut); the next call on the thread reuses it.
const char* demangle_name(const char* name);
inline const char* undecorate_name(const char* name) { return demangle_name(name); }

// Drops a leading "class " or "struct " where the demangled text has one.
std::string strip_class_keyword(std::string name);

template<typename T>
std::string demangle_type()
{
    return demangle_name(typeid(T).name());
}
template<typename T>
std::string demangle_class()
{
    return strip_class_keyword(demangle_type<T>());
}

} // namespace stdext
