#pragma once
// The names native types go by where scripts see them: in cast errors and in
// the bindings manifest. A class is named as it was registered (Creature, not
// std::shared_ptr<Creature>), a number by its width (uint16), text as string,
// a container by what it holds (list of Item); other types by their own name
// (Position, TSize<int>, Plx::Direction).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/stdext/demangle.h"
#include "lua/luainterface.h"

namespace luatype {

template<typename T>
struct Name;

template<typename T>
std::string nameOf()
{
    return Name<std::remove_cvref_t<T>>::get();
}

// Several names joined by the separator (", " between a signature's
// arguments); "-" for none.
template<typename... T>
std::string namesOf(std::string_view separator = ", ")
{
    std::string names;
    ((names += (names.empty() ? std::string() : std::string(separator)) + nameOf<T>()), ...);
    return names.empty() ? "-" : names;
}

template<typename T>
struct Name
{
    static std::string get()
    {
        if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_integral_v<T>) {
            std::string name = std::is_signed_v<T> ? "int" : "uint";
            // A plain int is "int"; every other width says its size.
            if (!(std::is_signed_v<T> && sizeof(T) == 4))
                name += std::to_string(8 * sizeof(T));
            return name;
        } else if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, double>)
            return "double";
        else if constexpr (std::is_convertible_v<T, std::string_view>)
            return "string";
        else
            return stdext::demangle_class<T>();
    }
};

template<typename C>
struct Name<std::shared_ptr<C>>
{
    static std::string get()
    {
        // A class only declared where the cast is made (a markup node) has
        // no registration to look up: its own name.
        if constexpr (requires { sizeof(C); }) {
            const std::string& registered = LuaInterface::registeredClassName(std::type_index(typeid(C)));
            if (!registered.empty())
                return registered;
        }
        std::string name = stdext::demangle_type<std::shared_ptr<C>>();
        const size_t open = name.find('<');
        return stdext::strip_class_keyword(name.substr(open + 1, name.rfind('>') - open - 1));
    }
};

template<typename E>
struct Name<std::vector<E>>
{
    static std::string get() { return "list of " + nameOf<E>(); }
};

template<typename K, typename V>
struct Name<std::map<K, V>>
{
    static std::string get() { return "map of " + nameOf<K>() + " to " + nameOf<V>(); }
};

template<typename K, typename V>
struct Name<std::unordered_map<K, V>>
{
    static std::string get() { return "hash map of " + nameOf<K>() + " to " + nameOf<V>(); }
};

template<typename... E>
struct Name<std::tuple<E...>>
{
    // "; " inside, so that a list of arguments still splits at its commas.
    static std::string get() { return "tuple of " + namesOf<E...>("; "); }
};

template<typename R, typename... A>
struct Name<std::function<R(A...)>>
{
    static std::string get() { return "function"; }
};

} // namespace luatype
