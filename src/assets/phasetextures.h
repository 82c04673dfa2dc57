#pragma once
// The textures of a thing type's phases. Each phase holds one immutable
// record (texture and frame positions together) behind a shared pointer that
// a tiny per-phase lock guards: drawing threads read while a builder or the
// collection publishes, so a reader sees no record or a whole one, and keeps
// it while it draws. (libstdc++'s atomic<shared_ptr> releases its lock
// relaxed after a load, which leaves a load and a later store unordered.)
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "assets/thingtypedata.h"

using TextureDataPtr = std::shared_ptr<const TextureData>;

class PhaseTextures
{
public:
    // Sized once by the loaders, before any thread draws the type.
    void resize(std::size_t phases)
    {
        m_phases = std::make_unique<Slot[]>(phases);
        m_size = phases;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Null until a build published the phase.
    TextureDataPtr load(std::size_t phase) const
    {
        const Slot& slot = m_phases[phase];
        slot.lock();
        TextureDataPtr data = slot.data;
        slot.unlock();
        return data;
    }
    // Runs f(const TextureData*, null when none) with the phase held; f must
    // not touch this phase again.
    template<typename F>
    bool read(std::size_t phase, F&& f) const
    {
        const Slot& slot = m_phases[phase];
        slot.lock();
        struct Unlock
        {
            const Slot& slot;
            ~Unlock() { slot.unlock(); }
        } unlock{slot};
        return f(slot.data.get());
    }
    void store(std::size_t phase, TextureDataPtr data)
    {
        Slot& slot = m_phases[phase];
        slot.lock();
        slot.data.swap(data);
        slot.unlock();
        // The previous record goes when its last reader lets go, outside the lock.
    }

private:
    struct Slot
    {
        mutable std::atomic<bool> busy{false};
        TextureDataPtr data;
        void lock() const
        {
            while (busy.exchange(true, std::memory_order_acquire))
                while (busy.load(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        void unlock() const { busy.store(false, std::memory_order_release); }
    };

    std::unique_ptr<Slot[]> m_phases;
    std::size_t m_size = 0;
};
