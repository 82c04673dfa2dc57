#pragma once
// The one binder: each binding is one registration line that yields a plain
// lua_CFunction. The work is shared per signature: fit the frame to the
// argument count, convert from the last argument to the first, check the
// object, call, push the result.
//
// The arguments stay on the Lua stack until the call returns, so an object
// argument stays alive and a string view keeps pointing at a live Lua string;
// the results are pushed above them. A nested failure that empties the frame
// (a LuaException) leaves the values anchored until the call returns.
//
// A tuple that is the whole result pushes one value per element.
//
// The path of a call is written for the common case: one Lua C call fits the
// frame, the object check compares the metatable with the one that passed
// last, and the guard costs nothing until something throws.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "base/log/logger.h"
#include "lua/luacallback.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

namespace luabinder {

// ---------------------------------------------------------------------------
// Signatures

template<typename T>
struct Signature;

template<typename R, typename... A>
struct Signature<R (*)(A...)>
{
    using Result = R;
    using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template<typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template<typename R, typename C, typename... A>
struct Signature<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template<typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template<typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template<typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

// Lambdas and other function objects with one call operator.
template<typename F>
    requires requires { &F::operator(); }
struct Signature<F> : Signature<decltype(&F::operator())> {};

template<typename R, typename... A>
struct Signature<std::function<R(A...)>> : Signature<R (*)(A...)> {};

inline constexpr const char* NIL_OBJECT_WARNING = "Lua warning: member function call skipped because the passed object is nil";

// Logs NIL_OBJECT_WARNING followed by what the call got as its object (index
// 1: nil, or the class of an object of another class) and the file:line of
// the innermost script on the stack, so the author finds the call.
[[gnu::cold, gnu::noinline]] void warnSkippedCall(lua_State* L);

namespace detail {

template<typename T>
inline constexpr bool isTuple = false;
template<typename... E>
inline constexpr bool isTuple<std::tuple<E...>> = true;

// Converts the values at stack indexes First .. First + size - 1 into the
// tuple, the last element first. The values stay where they are.
template<int First, typename Tuple, size_t... I>
void unpack(Tuple& args, std::index_sequence<I...>)
{
    constexpr size_t N = sizeof...(I);
    ((std::get<N - 1 - I>(args) =
          g_lua.castValue<std::tuple_element_t<N - 1 - I, Tuple>>(First + static_cast<int>(N - 1 - I))),
     ...);
}

template<typename R, typename Call>
int pushResult(Call&& call)
{
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else if constexpr (std::is_arithmetic_v<std::remove_cvref_t<R>> && !std::is_same_v<std::remove_cvref_t<R>, bool>) {
        // Conv<T>::push of every integer and floating type: a number.
        lua_pushnumber(g_lua.getLuaState(), static_cast<lua_Number>(call()));
        return 1;
    } else if constexpr (isTuple<std::remove_cvref_t<R>>) {
        // A tuple that is the whole result: one value per element (inside a
        // container a tuple is one array table).
        const auto& result = call();
        return std::apply([](const auto&... element) { return push_luavalues(element...); }, result);
    } else {
        // A reference result is pushed as the referenced value.
        return push_luavalue(call());
    }
}

template<typename R>
int pushDefault()
{
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>) {
        return 0;
    } else if constexpr (std::is_reference_v<R>) {
        // A result given by reference has one default for the whole run,
        // which nothing changes.
        static const T shared{};
        return pushResult<R>([]() -> const T& { return shared; });
    } else {
        return pushResult<R>([] { return T{}; });
    }
}

// The slot of one of our object userdata at the index, null for any other
// value; a userdata with the metatable that passed last is taken at once.
// Only pushObject gives a userdata one of our class metatables, and always
// one of the slot's size.
inline const LuaObjectPtr* objectAt(lua_State* L, int index)
{
    void* block = lua_touserdata(L, index);
    if (!block || !lua_getmetatable(L, index))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_settop(L, -2);
    if (metatable == LuaInterface::lastObjectMetatable()) [[likely]]
        return static_cast<const LuaObjectPtr*>(block);
    return LuaInterface::objectSlot(L, index);
}

// Fits the frame to n values, calling into Lua only when it does not fit.
inline void fitFrame(lua_State* L, int n)
{
    if (lua_gettop(L) != n) [[unlikely]]
        lua_settop(L, n);
}

[[noreturn, gnu::cold, gnu::noinline]] inline void throwBadObject(lua_State* L, const std::string& nativeType)
{
    throw LuaBadValueCastException(lua_typename(L, lua_type(L, 1)), nativeType);
}

// The object of a member call: a userdata of ours taken as C (null for nil or
// another class); any other value is a cast failure.
template<typename C>
C* selfObject(lua_State* L)
{
    if (const LuaObjectPtr* slot = objectAt(L, 1)) [[likely]]
        return luaconv::downCast<C>(slot->get());
    if (!lua_isnil(L, 1))
        throwBadObject(L, luatype::nameOf<std::shared_ptr<C>>());
    return nullptr;
}

// Frame fitted to the tuple, arguments converted, callable invoked, result pushed.
template<typename R, typename Args, typename F>
int callFunction(lua_State* L, F&& function)
{
    constexpr int N = static_cast<int>(std::tuple_size_v<Args>);
    // Without arguments surplus values may stay: the results go above them.
    if constexpr (N > 0)
        fitFrame(L, N);
    Args args;
    unpack<1>(args, std::make_index_sequence<N>());
    return pushResult<R>([&] { return std::apply(function, args); });
}

template<auto M, typename C>
int callMember(lua_State* L)
{
    using S = Signature<decltype(M)>;
    using Args = typename S::Args;
    constexpr int N = static_cast<int>(std::tuple_size_v<Args>);
    fitFrame(L, N + 1);
    Args args;
    unpack<2>(args, std::make_index_sequence<N>());
    C* object = selfObject<C>(L);
    if (!object) [[unlikely]] {
        warnSkippedCall(L);
        return pushDefault<typename S::Result>();
    }
    return pushResult<typename S::Result>(
        [&] { return std::apply([&](auto&... a) -> decltype(auto) { return (object->*M)(a...); }, args); });
}

template<typename Body>
int entry(lua_State* L, Body&& body)
{
    return LuaInterface::nativeEntry(L, std::forward<Body>(body));
}

} // namespace detail

// ---------------------------------------------------------------------------
// The binding forms, each a plain lua_CFunction.

// A free or static function.
template<auto F>
int function(lua_State* L)
{
    using S = Signature<decltype(F)>;
    return detail::entry(L, [L] { return detail::callFunction<typename S::Result, typename S::Args>(L, F); });
}

// A member of a bound class: the object is the first Lua argument. A nil
// object, or one of another class, skips the call with a warning and gives
// the result type's default.
template<auto M, typename C = typename Signature<decltype(M)>::Class>
int member(lua_State* L)
{
    return detail::entry(L, [L] { return detail::callMember<M, C>(L); });
}

// A member of a singleton, called on the object Instance points to.
template<auto M, auto Instance>
int singleton(lua_State* L)
{
    using S = Signature<decltype(M)>;
    return detail::entry(L, [L] {
        return detail::callFunction<typename S::Result, typename S::Args>(
            L, [](const auto&... a) -> decltype(auto) { return (Instance->*M)(a...); });
    });
}

// A lambda without captures.
template<typename Lambda>
    requires(std::is_empty_v<Lambda> && std::is_default_constructible_v<Lambda>)
int lambda(lua_State* L)
{
    using S = Signature<Lambda>;
    return detail::entry(L, [L] { return detail::callFunction<typename S::Result, typename S::Args>(L, Lambda{}); });
}

// A member that reads and pushes its values itself: int (C::*)(LuaInterface*).
// The object (index 1) is removed before the call; nil or another class
// skips the call with the warning and no results.
template<auto M, typename C = typename Signature<decltype(M)>::Class>
int raw(lua_State* L)
{
    return detail::entry(L, [L] {
        const std::shared_ptr<C> object = g_lua.castValue<std::shared_ptr<C>>(1);
        if (!object) {
            warnSkippedCall(L);
            g_lua.remove(1);
            return 0;
        }
        g_lua.remove(1);
        return ((*object).*M)(&g_lua);
    });
}

// A creator: make-shared of T from the converted arguments.
template<typename T, typename... Args>
int create(lua_State* L)
{
    return detail::entry(L, [L] {
        return detail::callFunction<std::shared_ptr<T>, std::tuple<Args...>>(
            L, [](const Args&... a) { return std::make_shared<T>(a...); });
    });
}

// Any callable, captures included, as a LuaCppFunction (one heap copy per
// binding); run by the engine's native-call entry.
template<typename F>
LuaCppFunction bind_fun(F callable)
{
    using S = Signature<std::remove_cvref_t<F>>;
    return [callable = std::move(callable)](LuaInterface* lua) {
        return detail::callFunction<typename S::Result, typename S::Args>(lua->getLuaState(), callable);
    };
}

// The form of a bound member that takes the interface and returns its count.
template<typename M>
concept RawMember = requires { typename Signature<M>::Class; } &&
                    std::is_same_v<typename Signature<M>::Args, std::tuple<LuaInterface*>> &&
                    std::is_same_v<typename Signature<M>::Result, int>;

template<auto M, typename C = typename Signature<decltype(M)>::Class>
constexpr lua_CFunction bind_mem_fun()
{
    if constexpr (RawMember<decltype(M)>)
        return raw<M, C>;
    else
        return member<M, C>;
}

} // namespace luabinder

// ---------------------------------------------------------------------------
// The registration helpers of LuaInterface. Each is one line per binding; a
// class and its base are registered (with their Lua names) before their
// functions.

namespace luabinder::detail {
// Lua name of a registered class; a class never registered is a
// registration fault.
template<typename C>
const std::string& className()
{
    const std::string& name = LuaInterface::registeredClassName(typeid(C));
    if (name.empty())
        throw stdext::exception("class '{}' is not registered", stdext::demangle_class<C>());
    return name;
}

template<typename F>
void bindCallable(std::string_view global, std::string_view field, F&& callable, bool asGlobal)
{
    using T = std::remove_cvref_t<F>;
    if constexpr (std::is_convertible_v<T, lua_CFunction> && std::is_invocable_r_v<int, T, lua_State*>) {
        const lua_CFunction f = callable;
        asGlobal ? g_lua.bindGlobalFunction(field, f) : g_lua.bindGlobalTableFunction(global, field, f);
    } else if constexpr (std::is_invocable_r_v<int, T, LuaInterface*>) {
        const LuaCppFunction f = std::forward<F>(callable);
        asGlobal ? g_lua.bindGlobalFunction(field, f) : g_lua.bindGlobalTableFunction(global, field, f);
    } else if constexpr (std::is_empty_v<T> && std::is_default_constructible_v<T>) {
        asGlobal ? g_lua.bindGlobalFunction(field, luabinder::lambda<T>)
                 : g_lua.bindGlobalTableFunction(global, field, luabinder::lambda<T>);
    } else {
        const LuaCppFunction f = luabinder::bind_fun(std::forward<F>(callable));
        asGlobal ? g_lua.bindGlobalFunction(field, f) : g_lua.bindGlobalTableFunction(global, field, f);
    }
}
} // namespace luabinder::detail

template<typename F>
    requires LuaBindable<F>
void LuaInterface::bindGlobalFunction(std::string_view name, F&& callable)
{
    luabinder::detail::bindCallable({}, name, std::forward<F>(callable), true);
}

template<typename F>
void LuaInterface::bindSingletonMethod(std::string_view global, std::string_view field, F&& callable)
{
    luabinder::detail::bindCallable(global, field, std::forward<F>(callable), false);
}

template<auto M, auto Instance>
void LuaInterface::bindSingletonMethod(std::string_view global, std::string_view field)
{
    bindClassMemberFunction(global, field, luabinder::singleton<M, Instance>);
}

template<typename C, auto M>
void LuaInterface::bindClassMethod(std::string_view field)
{
    static_assert(std::is_base_of_v<typename luabinder::Signature<decltype(M)>::Class, C>,
                  "the member does not belong to the class");
    bindGlobalTableFunction(luabinder::detail::className<C>(), field, luabinder::bind_mem_fun<M, C>());
}

template<typename C, typename F>
void LuaInterface::bindStaticFunction(std::string_view field, F&& callable)
{
    luabinder::detail::bindCallable(luabinder::detail::className<C>(), field, std::forward<F>(callable), false);
}
