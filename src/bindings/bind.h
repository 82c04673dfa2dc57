#pragma once
// Registration helpers of the framework bindings. Each binds one Lua name
// through the binder and records what was bound (owner, name, argument count,
// Lua kind of the result), so the manifest test compares the bound
// signatures with the listed ones instead of trusting the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/core/luaobject.h"
#include "lua/luabinder.h"
#include "lua/luagamevalues.h"

namespace bindings {

enum class Kind : uint8_t { Global, Singleton, Member, Static, Raw };

struct Bound
{
    std::string_view owner; // "" for a global function
    std::string_view name;
    Kind kind;
    int arity;              // Lua arguments after the object; -1 for a raw member
    std::string_view result; // Lua type name of the result, "none" without one
};

// Every binding made since the last clear, in registration order.
std::vector<Bound>& boundList();

template<typename T>
struct IsSharedObject : std::false_type {};
template<typename T>
struct IsSharedObject<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<LuaObject, T>> {};

// The Lua type of what Conv<R>::push leaves on the stack.
template<typename R>
constexpr std::string_view luaKind()
{
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<T>)
        return "none";
    else if constexpr (std::is_same_v<T, bool>)
        return "boolean";
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return "number";
    else if constexpr (std::is_convertible_v<T, std::string_view>)
        return "string";
    else if constexpr (IsSharedObject<T>::value)
        return "userdata";
    else if constexpr (luabinder::detail::isTuple<T>)
        return "tuple"; // one value per element
    else
        return "table";
}

template<typename F>
constexpr int arityOf()
{
    return static_cast<int>(std::tuple_size_v<typename luabinder::Signature<F>::Args>);
}

inline void record(std::string_view owner, std::string_view name, Kind kind, int arity, std::string_view result)
{
    boundList().push_back({owner, name, kind, arity, result});
}

// A member of the singleton *Instance as the field of a global table.
template<auto M, auto Instance>
void singleton(std::string_view table, std::string_view name)
{
    using S = luabinder::Signature<decltype(M)>;
    g_lua.bindGlobalTableFunction(table, name, luabinder::singleton<M, Instance>);
    record(table, name, Kind::Singleton, arityOf<decltype(M)>(), luaKind<typename S::Result>());
}

// A free function, static member or capture-less lambda as the field of a
// global table: the table's functions that do more than forward.
template<auto F>
void tableFunction(std::string_view table, std::string_view name)
{
    using S = luabinder::Signature<decltype(F)>;
    g_lua.bindGlobalTableFunction(table, name, luabinder::function<F>);
    record(table, name, Kind::Singleton, arityOf<decltype(F)>(), luaKind<typename S::Result>());
}
template<typename Lambda>
void tableLambda(std::string_view table, std::string_view name, Lambda)
{
    using S = luabinder::Signature<Lambda>;
    g_lua.bindGlobalTableFunction(table, name, luabinder::lambda<Lambda>);
    record(table, name, Kind::Singleton, arityOf<Lambda>(), luaKind<typename S::Result>());
}

// A plain global function.
template<auto F>
void globalFunction(std::string_view name)
{
    using S = luabinder::Signature<decltype(F)>;
    g_lua.bindGlobalFunction(name, luabinder::function<F>);
    record({}, name, Kind::Global, arityOf<decltype(F)>(), luaKind<typename S::Result>());
}

// A plain global written as a capture-less lambda.
template<typename Lambda>
void global(std::string_view name, Lambda)
{
    using S = luabinder::Signature<Lambda>;
    g_lua.bindGlobalFunction(name, luabinder::lambda<Lambda>);
    record({}, name, Kind::Global, arityOf<Lambda>(), luaKind<typename S::Result>());
}

// A member of class C (registered before), called with a colon.
template<typename C, auto M>
void member(std::string_view className, std::string_view name)
{
    using S = luabinder::Signature<decltype(M)>;
    g_lua.bindClassMethod<C, M>(name);
    if constexpr (luabinder::RawMember<decltype(M)>)
        record(className, name, Kind::Raw, -1, "any"); // pushes what it likes
    else
        record(className, name, Kind::Member, arityOf<decltype(M)>(), luaKind<typename S::Result>());
}

// A static of class className (a field of its class table, dot call).
template<typename C, auto F>
void staticFunction(std::string_view className, std::string_view name)
{
    using S = luabinder::Signature<decltype(F)>;
    g_lua.bindGlobalTableFunction(className, name, luabinder::function<F>);
    record(className, name, Kind::Static, arityOf<decltype(F)>(), luaKind<typename S::Result>());
}

// The creator of C: make-shared without arguments, whatever is passed.
template<typename C>
void creator(std::string_view className)
{
    g_lua.bindGlobalTableFunction(className, "create", luabinder::create<C>);
    record(className, "create", Kind::Static, 0, "userdata");
}

// A member written as a capture-less lambda whose first parameter is the
// object (const std::shared_ptr<C>&); the lambda itself answers a null
// object through skipped<R>().
template<typename Lambda>
void memberLambda(std::string_view className, std::string_view name, Lambda)
{
    using S = luabinder::Signature<Lambda>;
    g_lua.bindClassMemberFunction(className, name, luabinder::lambda<Lambda>);
    record(className, name, Kind::Member, arityOf<Lambda>() - 1, luaKind<typename S::Result>());
}

// What a member lambda returns for a nil object: the warning and the
// result type's default, as the binder's own members do.
template<typename R = void>
R skipped()
{
    luabinder::warnSkippedCall(g_lua.getLuaState());
    if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace bindings
