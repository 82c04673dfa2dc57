/*
 * Keeps its elements contiguous behind one data pointer, which aims either at the buffer inside
 * the object or at a heap block; comparing it with the buffer's address tells which. Insertion
 * goes through emplace, which shifts elements while there is room and otherwise hands over to
 * grow. Copying and moving go through copyFrom and take, which both expect an emptied target.
 * Elements are constructed and destroyed by hand, so clear has to run before release, which gives
 * back raw memory only.
 */
#pragma once
// A vector whose first N elements live inside it: the style maps of a node
// mostly hold a handful of entries, and an allocation per map was a large
// share of writing a node's styles. Past N it moves to the heap like
// std::vector. Only what FlatMap needs: an insertion or erasure invalidates
// every iterator and reference, as with std::vector.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template<typename T, size_t N>
class SmallVector
{
    static_assert(N > 0);
    // Shifting and relocating elements cannot be undone halfway, so a T whose moves may throw is
    // refused.
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    SmallVector() noexcept {}
    SmallVector(const SmallVector& other) { copyFrom(other); }
    SmallVector(SmallVector&& other) noexcept { take(other); }
    SmallVector& operator=(const SmallVector& other)
    {
        if (this != &other) {
            // A heap block stays for reuse here; if copying then throws, the old elements are gone
            // and the vector is left empty.
            clear();
            copyFrom(other);
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            // take overwrites the data pointer, so a block still held here would leak.
            release();
            take(other);
        }
        return *this;
    }
    ~SmallVector()
    {
        clear();
        release();
    }

    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    void clear()
    {
        std::destroy(begin(), end());
        m_size = 0;
    }
    void reserve(size_type n)
    {
        // Never shrinks, and grows to exactly n, without the doubling that grow does.
        if (n <= m_capacity)
            return;
        T* data = allocate(n);
        std::uninitialized_move(begin(), end(), data);
        std::destroy(begin(), end());
        release();
        m_data = data;
        m_capacity = n;
    }

    template<typename... Args>
    iterator emplace(const_iterator at, Args&&... args)
    {
        // Kept as an index because grow replaces the storage that the iterator points into.
        const size_type index = static_cast<size_type>(at - m_data);
        if (m_size == m_capacity)
            return grow(index, std::forward<Args>(args)...);
        if (index == m_size) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
        } else {
            T made(std::forward<Args>(args)...); // first: args may refer into this vector
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(m_data[m_size - 1]));
            // Inserting at index 1 of 4: the last element has just been moved into raw place 4,
            // then those at 2 and 1 move up to 3 and 2, back to front so that none is overwritten
            // unread.
            std::move_backward(m_data + index, m_data + m_size - 1, m_data + m_size);
            m_data[index] = std::move(made);
        }
        ++m_size;
        return m_data + index;
    }
    template<typename... Args>
    T& emplace_back(Args&&... args)
    {
        return *emplace(end(), std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at)
    {
        T* place = m_data + (at - m_data);
        // The iterator must point at an element, not at end(). Erasing index 1 of 4 moves 2 and 3
        // down, then destroys the moved-from place 3.
        std::move(place + 1, end(), place);
        std::destroy_at(m_data + m_size - 1);
        --m_size;
        return place;
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* local() { return std::launder(reinterpret_cast<T*>(m_local)); }
    bool onHeap() const { return m_data != reinterpret_cast<const T*>(m_local); }
    static T* allocate(size_type n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T)))); }
    // Frees a heap block; the elements are gone already.
    void release()
    {
        if (onHeap())
            ::operator delete(m_data, std::align_val_t(alignof(T)));
        m_data = local();
        m_capacity = N;
    }
    // Into an empty vector.
    void copyFrom(const SmallVector& other)
    {
        reserve(other.m_size);
        try {
            std::uninitialized_copy(other.begin(), other.end(), m_data);
        } catch (...) {
            // A constructor that throws runs no destructor, so the block has to be freed here.
            release();
            throw;
        }
        m_size = other.m_size;
    }
    // Into an empty vector with local storage: a heap block is taken over, local elements are moved.
    void take(SmallVector& other) noexcept
    {
        if (other.onHeap()) {
            m_data = other.m_data;
            m_capacity = other.m_capacity;
            m_size = other.m_size;
            // Back to its own buffer, or both vectors would free the same block.
            other.m_data = other.local();
            other.m_capacity = N;
            other.m_size = 0;
            return;
        }
        std::uninitialized_move(other.begin(), other.end(), m_data);
        m_size = other.m_size;
        other.clear();
    }
    template<typename... Args>
    iterator grow(size_type index, Args&&... args)
    {
        const size_type capacity = std::max<size_type>(m_capacity * 2, m_size + 1);
        // The new element is built first, while the old ones are untouched: its arguments may
        // refer to one of them, and a throw leaves the vector as it was.
        T* data = allocate(capacity);
        try {
            ::new (static_cast<void*>(data + index)) T(std::forward<Args>(args)...);
        } catch (...) {
            ::operator delete(data, std::align_val_t(alignof(T)));
            throw;
        }
        std::uninitialized_move(m_data, m_data + index, data);
        std::uninitialized_move(m_data + index, m_data + m_size, data + index + 1);
        std::destroy(begin(), end());
        release();
        m_data = data;
        m_capacity = capacity;
        ++m_size;
        return m_data + index;
    }

    // Raw bytes, so an empty vector constructs no T.
    alignas(T) unsigned char m_local[N * sizeof(T)];
    T* m_data = local();
    size_type m_size = 0;
    size_type m_capacity = N;
};
