#pragma once
// An immutable string that copies share: a style sheet's value lands in the
// maps of every node its rule matches or it spreads to, and a copy costs a
// pointer and a count instead of a string of its own. Reads as a
// const std::string&. Assigning makes the handle name another string; the
// string itself never changes, so no copy sees what is written through another.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

class SharedString
{
public:
    SharedString() noexcept = default;
    // Implicit: entries are written from plain strings. An empty string holds nothing.
    SharedString(std::string text) : m_block(text.empty() ? nullptr : new Block{{1}, std::move(text)}) {}
    SharedString(const char* text) : SharedString(std::string(text)) {}
    SharedString(const SharedString& other) noexcept : m_block(other.m_block)
    {
        if (m_block)
            m_block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedString(SharedString&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SharedString& operator=(const SharedString& other) noexcept
    {
        SharedString(other).swap(*this);
        return *this;
    }
    SharedString& operator=(SharedString&& other) noexcept
    {
        SharedString(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedString() { release(); }

    const std::string& str() const noexcept { return m_block ? m_block->text : empty_(); }
    operator const std::string&() const noexcept { return str(); }
    bool empty() const noexcept { return !m_block; }
    size_t size() const noexcept { return str().size(); }
    const char* c_str() const noexcept { return str().c_str(); }
    // Whether both name the very same string (not only equal text).
    bool sharesWith(const SharedString& other) const noexcept { return m_block && m_block == other.m_block; }
    void swap(SharedString& other) noexcept { std::swap(m_block, other.m_block); }

    friend bool operator==(const SharedString& a, const SharedString& b) noexcept
    {
        return a.m_block == b.m_block || a.str() == b.str();
    }
    friend bool operator==(const SharedString& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const SharedString& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator==(const SharedString& a, const char* b) noexcept { return a.str() == b; }
    // Bytewise, as std::string orders: shared names key the style maps.
    friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) noexcept
    {
        return a.m_block == b.m_block ? std::strong_ordering::equal : a.str() <=> b.str();
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const std::string& b) noexcept { return a.str() <=> b; }
    friend std::strong_ordering operator<=>(const SharedString& a, std::string_view b) noexcept
    {
        return std::string_view(a.str()) <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const char* b) noexcept
    {
        return std::string_view(a.str()) <=> std::string_view(b);
    }
    friend std::string operator+(const std::string& a, const SharedString& b) { return a + b.str(); }
    friend std::string operator+(std::string&& a, const SharedString& b) { return std::move(a) + b.str(); }
    friend std::string operator+(const char* a, const SharedString& b) { return a + b.str(); }
    friend std::string operator+(const SharedString& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const SharedString& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedString& s) { return out << s.str(); }

private:
    struct Block
    {
        std::atomic<uint32_t> refs; // atomic: copies may live on nodes that other threads hold
        std::string text;
    };
    static const std::string& empty_() noexcept
    {
        static const std::string none;
        return none;
    }
    void release() noexcept
    {
        if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
        m_block = nullptr;
    }
    Block* m_block = nullptr;
};
