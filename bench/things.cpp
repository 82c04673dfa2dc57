// Loading 40,000 appearances through g_things against ParseFromString of the
// same bytes alone; loading 40,000 legacy thing-type records against reading
// the same bytes one getU8 at a time. The process keeps freed heap as the
// client does from start-up. A reload of as many shared, script-visible
// objects, bare and as thing types, without reading a byte, shows the floor
// that making each type shared sets.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "benchassets.h"
#include "assets/assetsgame.h"
#include "assets/proto/appearances.pb.h"
#include "assets/thingtype.h"
#include "assets/thingtypemanager.h"
#include "base/log/filestream.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/heap.h"

namespace pb = pallirex::protobuf::appearances;

namespace {

// The heap policy the client sets at start-up.
const bool s_heapRetained = stdext::retain_freed_heap();

constexpr int COUNT = 40000;

std::string appearancesBytes()
{
    pb::Appearances all;
    for (int i = 0; i < COUNT; ++i) {
        pb::Appearance* a = i % 4 == 0 ? all.add_outfit() : all.add_object();
        a->set_id(100 + i / 4 * 4 + i % 4);
        a->set_name("thing " + std::to_string(i));
        pb::AppearanceFlags* f = a->mutable_flags();
        f->mutable_bank()->set_waypoints(100 + i % 50);
        f->set_take(i % 3 == 0);
        f->mutable_light()->set_brightness(i % 7);
        pb::SpriteInfo* s = a->add_frame_group()->mutable_sprite_info();
        s->set_pattern_width(i % 5 == 0 ? 4 : 1);
        s->set_pattern_height(1);
        s->set_pattern_depth(1);
        s->set_layers(1);
        for (uint32_t k = 0; k < s->pattern_width(); ++k)
            s->add_sprite_id(1 + (i * 4 + k) % 100000);
    }
    return all.SerializeAsString();
}

// Header, then COUNT item records: ground with its speed, the end byte and one
// 1 x 1 frame of one sprite.
std::string datBytes()
{
    benchassets::ThingFile file(uint16_t(99 + COUNT));
    for (int i = 0; i < COUNT; ++i)
        file.ground(uint16_t(100 + i % 200)).sprites({uint16_t(1 + i)});
    return file.bytes();
}

struct Fixture
{
    benchassets::ResourceDir dir{"things"};
    std::string appearances = appearancesBytes();
    std::string dat = datBytes();

    Fixture()
    {
        dir.write("app.dat", appearances);
        dir.write("things.dat", dat);
        dir.write("catalog-content.json",
                  R"([{"type": "appearances", "file": "app.dat"},
                      {"type": "sprite", "file": "s.bmp.lzma", "firstspriteid": 1, "lastspriteid": 100000, "spritetype": 0}])");
        dir.write("assets.json.sha256", "0");
        dir.open();
        standInGameInfo().setClientVersion(1098);
        g_things.init();
    }
    ~Fixture()
    {
        g_things.terminate();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadAppearances(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        if (!g_things.loadAppearances("/"))
            state.SkipWithError("load failed");
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_LoadAppearances)->Unit(benchmark::kMillisecond);

void BM_ParseAppearancesBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        pb::Appearances all;
        benchmark::DoNotOptimize(all.ParseFromString(f.appearances));
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ParseAppearancesBaseline)->Unit(benchmark::kMillisecond);

void BM_LoadDat(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        if (!g_things.loadDat("/things.dat"))
            state.SkipWithError("load failed");
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMillisecond);

void BM_ReadDatBytesBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        FileStream stream("things.dat", {reinterpret_cast<const uint8_t*>(f.dat.data()), f.dat.size()});
        unsigned sum = 0;
        for (size_t i = 0; i < f.dat.size(); ++i)
            sum += stream.getU8();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ReadDatBytesBaseline)->Unit(benchmark::kMillisecond);

// The least a reload of COUNT shared, script-visible types pays: each made
// by allocate_shared with a weak self-reference (as every scripted object
// has) and stored in its list, the previous load's object at that id
// released. No bytes are read and the memory comes from a free list. A bare
// object leaves the four atomic reference-count steps of making and releasing
// one; the thing type itself adds building and dropping its members.
struct SharedType : std::enable_shared_from_this<SharedType>
{
    virtual ~SharedType() = default;
};

struct FreeList
{
    std::vector<void*> free; // pieces of one size: allocate_shared asks for one
    ~FreeList()
    {
        for (void* p : free)
            ::operator delete(p);
    }
};

template<typename T>
struct FreeListAllocator
{
    using value_type = T;
    FreeList* list;
    explicit FreeListAllocator(FreeList* l) noexcept : list(l) {}
    template<typename U>
    FreeListAllocator(const FreeListAllocator<U>& other) noexcept : list(other.list) {}
    T* allocate(size_t n)
    {
        if (n != 1)
            throw std::bad_alloc();
        if (list->free.empty())
            return static_cast<T*>(::operator new(sizeof(T)));
        void* p = list->free.back();
        list->free.pop_back();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { list->free.push_back(p); }
    template<typename U>
    bool operator==(const FreeListAllocator<U>&) const noexcept { return true; }
};

template<typename Type>
void BM_SharedTypesFloor(benchmark::State& state)
{
    // The client always runs several threads, so reference counts are atomic
    // as they are there (the C++ library counts without atomics until a
    // second thread has started).
    std::thread([] {}).join();
    FreeList memory;
    memory.free.reserve(2 * COUNT);
    std::vector<std::shared_ptr<Type>> list, previous;
    for (auto _ : state) {
        previous.swap(list);
        list.clear();
        list.reserve(COUNT);
        for (int i = 0; i < COUNT; ++i) {
            list.push_back(std::allocate_shared<Type>(FreeListAllocator<Type>(&memory)));
            if (size_t(i) < previous.size())
                previous[size_t(i)].reset();
        }
        previous.clear();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_SharedTypesFloor<SharedType>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedTypesFloor<ThingType>)->Unit(benchmark::kMillisecond);

} // namespace
