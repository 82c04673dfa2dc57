#pragma once
// The engine's exception family: every failure of the engine's own is a
// stdext::exception or derives from it.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace stdext {

class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string_view message) : m_what(message) {}
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    explicit exception(fmt::format_string<Args...> format, Args&&... args)
        : m_what(fmt::format(format, std::forward<Args>(args)...)) {}
    ~exception() override = default;

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    std::string m_what;
};

class cast_exception : public exception
{
public:
    cast_exception() : exception("failed to cast value") {}
};

class string_error : public exception
{
public:
    using exception::exception;
};

[[noreturn]] inline void throw_cast_exception() { throw cast_exception(); }

} // namespace stdext
