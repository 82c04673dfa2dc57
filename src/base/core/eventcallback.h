#pragma once
// A callable with no arguments and no result, like std::function<void()>, but
// kept inside the object up to InlineSize bytes whenever it can be moved
// without throwing: the usual callbacks (a few pointers, a shared pointer, a
// Lua reference) never touch the heap.
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

class EventCallback
{
public:
    static constexpr std::size_t InlineSize = 48;

    EventCallback() noexcept = default;
    EventCallback(std::nullptr_t) noexcept {}
    template<typename F, typename D = std::decay_t<F>,
             typename = std::enable_if_t<!std::is_same_v<D, EventCallback> && std::is_invocable_r_v<void, D&>>>
    EventCallback(F&& f)
    {
        if constexpr (std::is_constructible_v<bool, const D&>) {
            if (!static_cast<bool>(f)) // an empty std::function or a null function pointer
                return;
        }
        if constexpr (fitsInline<D>()) {
            ::new (static_cast<void*>(m_storage)) D(std::forward<F>(f));
            m_ops = &inlineOps<D>;
        } else {
            *reinterpret_cast<D**>(m_storage) = new D(std::forward<F>(f));
            m_ops = &heapOps<D>;
        }
    }
    EventCallback(EventCallback&& other) noexcept { take(other); }
    EventCallback& operator=(EventCallback&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    EventCallback& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    EventCallback(const EventCallback&) = delete;
    EventCallback& operator=(const EventCallback&) = delete;
    ~EventCallback() { reset(); }

    // Move-assignment to a callback known to be empty: nothing to release.
    void fillEmpty(EventCallback&& other) noexcept
    {
        assert(!m_ops);
        take(other);
    }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    void operator()() { m_ops->call(m_storage); }

private:
    // A null moveTo moves the bytes; a null destroy has nothing to do.
    struct Ops
    {
        void (*call)(void* storage);
        void (*moveTo)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template<typename D>
    static constexpr bool fitsInline()
    {
        return sizeof(D) <= InlineSize && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }

    template<typename D>
    static constexpr Ops inlineOps{
        [](void* s) { (*std::launder(static_cast<D*>(s)))(); },
        std::is_trivially_copyable_v<D> ? nullptr : +[](void* from, void* to) noexcept {
            D* f = std::launder(static_cast<D*>(from));
            ::new (to) D(std::move(*f));
            f->~D();
        },
        std::is_trivially_destructible_v<D> ? nullptr : +[](void* s) noexcept { std::launder(static_cast<D*>(s))->~D(); },
    };
    template<typename D>
    static constexpr Ops heapOps{
        [](void* s) { (**static_cast<D**>(s))(); },
        nullptr, // the pointer's bytes
        [](void* s) noexcept { delete *static_cast<D**>(s); },
    };

    void take(EventCallback& other) noexcept
    {
        if (other.m_ops) {
            if (other.m_ops->moveTo)
                other.m_ops->moveTo(other.m_storage, m_storage);
            else
                std::memcpy(m_storage, other.m_storage, InlineSize);
            m_ops = std::exchange(other.m_ops, nullptr);
        }
    }
    void reset() noexcept
    {
        // Cleared first: a callable whose destructor drops the last reference
        // to its own event must find it already empty.
        if (const Ops* ops = std::exchange(m_ops, nullptr); ops && ops->destroy)
            ops->destroy(m_storage);
    }

    const Ops* m_ops = nullptr;
    // Zeroed so that moving the bytes never copies indeterminate ones.
    alignas(std::max_align_t) unsigned char m_storage[InlineSize]{};
};
