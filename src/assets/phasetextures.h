#pragma once
// The textures of a thing type's phases. Each phase holds one immutable
// record (texture and frame positions together). Drawing threads read the
// published record with plain loads inside an epoch section; a record that
// a builder or the collection replaced is kept on a retired list until no
// section that could have seen it is still open (reclaimRetired, on the
// collector's pass). A reader sees no record or a whole one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "assets/thingtypedata.h"

using TextureDataPtr = std::shared_ptr<const TextureData>;

namespace phasereaders {

// One per drawing thread: the epoch its open section began in, 0 when none.
struct Reader
{
    std::atomic<uint64_t> since{0};
    // False where the system cannot order readers from the reclaiming side,
    // so each section pays a full fence of its own. Kept here, on the line a
    // section touches anyway.
    bool cheapEntry = false;
    // A Section (not a draw's own enter/leave) is open; only the owner
    // thread reads or writes it.
    bool inSection = false;
};

extern constinit thread_local Reader* t_reader;
// t_reader while the thread is inside no Section, else null: one test for
// the common draw.
extern constinit thread_local Reader* t_idle;
extern std::atomic<uint64_t> g_epoch;
Reader* registerThread();

// Marks the reader's section open; the entry is visible before any record
// the owner loads next.
inline void enter(Reader& reader)
{
    reader.since.store(g_epoch.load(std::memory_order_acquire), std::memory_order_relaxed);
    if (reader.cheapEntry)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// For a section that one function opens and another closes, with nothing
// run in between that may open one: the calling thread's reader when it is
// registered and inside no Section, else null (the caller then takes a path
// with a Section of its own). enter() opens, leave() on the same thread
// closes. An exception between them leaves the entry behind: it only holds
// back reclaiming until the thread's next section overwrites it.
inline Reader* idleReader() { return t_idle; }
inline void leave() { t_reader->since.store(0, std::memory_order_release); }

// Open while its owner uses a record it loaded; nested sections are free.
class Section
{
public:
    Section()
    {
        Reader* reader = t_reader;
        if (!reader) [[unlikely]]
            reader = registerThread();
        if (reader->inSection) [[unlikely]]
            return; // nested: the outer section stays the one that counts
        m_outer = reader;
        reader->inSection = true;
        t_idle = nullptr;
        enter(*reader);
    }
    ~Section()
    {
        if (m_outer) {
            m_outer->since.store(0, std::memory_order_release);
            m_outer->inSection = false;
            t_idle = m_outer;
        }
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    Reader* m_outer = nullptr; // null for a nested section
};

} // namespace phasereaders

class PhaseTextures
{
public:
    // Sized once by the loaders, before any thread draws the type.
    void resize(std::size_t phases)
    {
        // A type just made, of one phase: nothing published, nothing to free.
        if (phases <= 1 && !m_first.data && !m_rest) [[likely]] {
            m_size = phases;
            return;
        }
        m_first.data.reset();
        m_first.current.store(nullptr, std::memory_order_relaxed);
        m_rest = phases > 1 ? std::make_unique<Slot[]>(phases - 1) : nullptr;
        m_size = phases;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Null until a build published the phase.
    TextureDataPtr load(std::size_t phase) const
    {
        const Slot& slot = at(phase);
        slot.lock();
        TextureDataPtr data = slot.data;
        slot.unlock();
        return data;
    }
    // Runs f(const TextureData*, null when none) on the published record,
    // taking no lock and no reference; the record lives until f returns.
    template<typename F>
    bool read(std::size_t phase, F&& f) const
    {
        const phasereaders::Section section;
        return f(at(phase).current.load(std::memory_order_acquire));
    }
    // The published record, null when none; valid while the caller's
    // section is open (the argument only shows that one is).
    const TextureData* peek(std::size_t phase, const phasereaders::Section&) const
    {
        return at(phase).current.load(std::memory_order_acquire);
    }
    // The same inside a section opened with enter(); phase 0 first, as most
    // types have no other.
    const TextureData* peek(std::size_t phase, const phasereaders::Reader&) const
    {
        if (phase == 0) [[likely]]
            return m_first.current.load(std::memory_order_acquire);
        return m_rest[phase - 1].current.load(std::memory_order_acquire);
    }
    void store(std::size_t phase, TextureDataPtr data);

    // Frees the replaced records no open section can still use. Called by
    // the collector's pass and when the lists end; safe on any thread.
    static void reclaimRetired();
    // Replaced records not freed yet.
    static std::size_t retiredCount();

private:
    struct Slot
    {
        mutable std::atomic<bool> busy{false};
        TextureDataPtr data;                        // the owner, under busy
        std::atomic<const TextureData*> current{nullptr}; // what readers load
        void lock() const
        {
            while (busy.exchange(true, std::memory_order_acquire))
                while (busy.load(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        void unlock() const { busy.store(false, std::memory_order_release); }
    };

    Slot& at(std::size_t phase) { return phase == 0 ? m_first : m_rest[phase - 1]; }
    const Slot& at(std::size_t phase) const { return phase == 0 ? m_first : m_rest[phase - 1]; }

    // Phase 0 in the type itself: most types have one phase, and a load
    // makes tens of thousands of types.
    Slot m_first;
    std::unique_ptr<Slot[]> m_rest;
    std::size_t m_size = 0;
};
