#pragma once
// A map kept as one sorted vector: the style maps of a node hold a handful of
// entries, written in bulk by the cascade, where a tree's node per entry costs
// more than shifting a few elements. Iterates in key order, like std::map;
// an insertion invalidates iterators and references into the same map.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "html/sharedstring.h"
#include "html/smallvector.h"

namespace flatmap {
// Keys of a style map mostly differ in their first byte: decide that inline.
template<typename A, typename B>
bool less(const A& a, const B& b)
{
    return a < b;
}
inline bool less(const std::string& a, const std::string& b)
{
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}
inline bool less(const SharedString& a, const SharedString& b)
{
    if (a.sharesWith(b))
        return false;
    return less(a.str(), b.str());
}
} // namespace flatmap

// Inline: how many entries live inside the map before it takes heap storage.
template<typename Key, typename Value, size_t Inline = 0>
class FlatMap
{
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using Storage = std::conditional_t<Inline == 0, std::vector<value_type>, SmallVector<value_type, Inline>>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;
    using size_type = typename Storage::size_type;

    FlatMap() = default;
    // The first of equal keys wins, as with std::map.
    FlatMap(std::initializer_list<value_type> init)
    {
        for (const value_type& v : init)
            try_emplace(v.first, v.second);
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    const_iterator cbegin() const { return m_items.begin(); }
    const_iterator cend() const { return m_items.end(); }
    size_type size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    void reserve(size_type n) { m_items.reserve(n); }

    template<typename K>
    iterator lower_bound(const K& key)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), key,
                                [](const value_type& e, const K& k) { return flatmap::less(e.first, k); });
    }
    template<typename K>
    const_iterator lower_bound(const K& key) const
    {
        return std::lower_bound(m_items.begin(), m_items.end(), key,
                                [](const value_type& e, const K& k) { return flatmap::less(e.first, k); });
    }
    template<typename K>
    iterator find(const K& key)
    {
        const iterator it = lower_bound(key);
        return it != m_items.end() && !flatmap::less(key, it->first) ? it : m_items.end();
    }
    template<typename K>
    const_iterator find(const K& key) const
    {
        const const_iterator it = lower_bound(key);
        return it != m_items.end() && !flatmap::less(key, it->first) ? it : m_items.end();
    }
    template<typename K>
    size_type count(const K& key) const { return find(key) != end() ? 1 : 0; }
    template<typename K>
    bool contains(const K& key) const { return find(key) != end(); }

    template<typename K>
    Value& at(const K& key)
    {
        const iterator it = find(key);
        if (it == end())
            throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    template<typename K>
    const Value& at(const K& key) const
    {
        const const_iterator it = find(key);
        if (it == end())
            throw std::out_of_range("FlatMap::at");
        return it->second;
    }

    // The key is copied only when it is inserted.
    template<typename K, typename... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args)
    {
        iterator it = lower_bound(key);
        if (it != m_items.end() && !flatmap::less(key, it->first))
            return {it, false};
        it = m_items.emplace(it, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        return {it, true};
    }
    // The same, at the cost of one comparison when key sorts after every key held.
    template<typename K, typename... Args>
    std::pair<iterator, bool> try_emplace_back(K&& key, Args&&... args)
    {
        if (!m_items.empty() && !flatmap::less(m_items.back().first, key))
            return try_emplace(std::forward<K>(key), std::forward<Args>(args)...);
        m_items.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        return {m_items.end() - 1, true};
    }
    template<typename K, typename V>
    std::pair<iterator, bool> emplace(K&& key, V&& value)
    {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    template<typename K, typename V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value)
    {
        auto result = try_emplace(std::forward<K>(key), std::forward<V>(value));
        if (!result.second)
            result.first->second = std::forward<V>(value);
        return result;
    }
    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    Value& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

    iterator erase(iterator it) { return m_items.erase(it); }
    iterator erase(const_iterator it) { return m_items.erase(it); }
    template<typename K>
    size_type erase(const K& key)
    {
        const iterator it = find(key);
        if (it == end())
            return 0;
        m_items.erase(it);
        return 1;
    }

    friend bool operator==(const FlatMap& a, const FlatMap& b) { return a.m_items == b.m_items; }

private:
    Storage m_items;
};
