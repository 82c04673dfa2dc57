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
    friend class SharedStringCopies;
    struct Adopt
    {
    };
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
    SharedString(Block* block, Adopt) noexcept : m_block(block) {} // takes over a count already paid
};

// Hands out copies of one string and pays for their counts in batches: the
// cascade copies one value into thousands of maps, and each count is an
// atomic operation. Used by one thread at a time; a copy of it starts with
// nothing paid.
class SharedStringCopies
{
public:
    SharedStringCopies() noexcept = default;
    explicit SharedStringCopies(SharedString text) noexcept : m_text(std::move(text)) {}
    SharedStringCopies(const SharedStringCopies& other) noexcept : m_text(other.m_text) {}
    SharedStringCopies(SharedStringCopies&& other) noexcept
        : m_text(std::move(other.m_text)), m_paid(std::exchange(other.m_paid, 0))
    {
    }
    SharedStringCopies& operator=(SharedStringCopies other) noexcept
    {
        refund();
        m_text = std::move(other.m_text);
        m_paid = std::exchange(other.m_paid, 0);
        return *this;
    }
    ~SharedStringCopies() { refund(); }

    const SharedString& text() const noexcept { return m_text; }
    SharedString copy() const
    {
        SharedString::Block* block = m_text.m_block;
        if (!block)
            return {};
        if (m_paid == 0) {
            block->refs.fetch_add(kBatch, std::memory_order_relaxed);
            m_paid = kBatch;
        }
        --m_paid;
        return SharedString(block, SharedString::Adopt{});
    }

private:
    static constexpr uint32_t kBatch = 256;
    // m_text holds a count of its own, so giving back the unused ones never frees the string.
    void refund() noexcept
    {
        if (m_paid != 0)
            m_text.m_block->refs.fetch_sub(m_paid, std::memory_order_relaxed);
        m_paid = 0;
    }
    SharedString m_text;
    mutable uint32_t m_paid = 0;
};
