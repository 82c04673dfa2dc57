#include "assets/phasetextures.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace phasereaders {

constinit thread_local Reader* t_reader = nullptr;
constinit thread_local Reader* t_idle = nullptr;
std::atomic<uint64_t> g_epoch{1};

} // namespace phasereaders

namespace {

using phasereaders::Reader;

struct Retired
{
    uint64_t epoch; // the epoch the record was replaced in
    TextureDataPtr data;
};

struct State
{
    std::mutex mutex; // the readers and the retired list
    std::vector<Reader*> readers;
    std::vector<Retired> retired;
    bool membarrier = false;
};

// Never destroyed: threads end and types go during static destruction.
State& state()
{
    static State* const s = [] {
        auto* created = new State;
        // With the expedited barrier the reclaiming side makes every running
        // thread pass a full fence, so a section's entry needs none.
        created->membarrier = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        return created;
    }();
    return *s;
}

constinit thread_local bool t_exited = false;

// Removes the thread's reader when the thread ends.
struct Unregister
{
    ~Unregister()
    {
        State& s = state();
        {
            std::lock_guard lock(s.mutex);
            std::erase(s.readers, phasereaders::t_reader);
        }
        delete phasereaders::t_reader;
        phasereaders::t_reader = nullptr;
        phasereaders::t_idle = nullptr;
        t_exited = true;
    }
};

} // namespace

Reader* phasereaders::registerThread()
{
    State& s = state();
    auto* reader = new Reader;
    reader->cheapEntry = s.membarrier;
    {
        std::lock_guard lock(s.mutex);
        s.readers.push_back(reader);
    }
    t_reader = reader;
    t_idle = reader;
    // A draw from a later thread-exit destructor keeps its reader registered.
    if (!t_exited) {
        thread_local Unregister unregister;
    }
    return reader;
}

void PhaseTextures::store(std::size_t phase, TextureDataPtr data)
{
    Slot& slot = at(phase);
    const TextureData* published = data.get();
    slot.lock();
    slot.data.swap(data);
    slot.current.store(published, std::memory_order_release);
    slot.unlock();
    if (!data)
        return;
    // A section that began in this epoch or earlier may still hold the old record.
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.retired.push_back({phasereaders::g_epoch.fetch_add(1, std::memory_order_acq_rel), std::move(data)});
}

void PhaseTextures::reclaimRetired()
{
    State& s = state();
    std::vector<Retired> freed;
    {
        std::lock_guard lock(s.mutex);
        if (s.retired.empty())
            return;
        if (s.membarrier) {
            if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
                return; // readers unordered: keep everything
        } else {
            std::atomic_thread_fence(std::memory_order_seq_cst);
        }
        uint64_t oldest = std::numeric_limits<uint64_t>::max();
        for (const Reader* reader : s.readers)
            if (const uint64_t since = reader->since.load(std::memory_order_acquire))
                oldest = std::min(oldest, since);
        const auto done = std::stable_partition(s.retired.begin(), s.retired.end(),
                                                [oldest](const Retired& r) { return r.epoch >= oldest; });
        freed.assign(std::make_move_iterator(done), std::make_move_iterator(s.retired.end()));
        s.retired.erase(done, s.retired.end());
    }
    // The records (and their textures) go outside the lock.
}

std::size_t PhaseTextures::retiredCount()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.retired.size();
}
