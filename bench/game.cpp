// A full map description (18 x 14 tiles of eight floors, a ground and an item
// each, 20 creatures) read by the game's message parser into a cleaned map.
// The bytes are our game peer's, committed (tools/make-bench-game.py).
// Against it: a plain byte walk of the same bytes by the same layout (the
// baseline), and the same tiles, items and creatures made through Map, Tile
// and Item without reading anything (the floor: what the map needs). Both
// map passes run the events they post inside the timing, as a session's
// loop does, so no pass leaves work or memory to the next.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchassets.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/outfit.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "graphics/png.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace {

constexpr uint16_t Version = 1098;
const Position Centre(1000, 1000, 7);
constexpr int Left = 8, Top = 6, Width = 18, Height = 14;

// Items 100 (ground) and 101; creature look type 1.
std::string datBytes()
{
    benchassets::ThingFile file(101, 1);
    file.ground(150).sprites({1});
    file.sprites({1});
    file.sprites({1, 1, 1, 1});
    return file.bytes();
}

std::string messageBytes()
{
    std::ifstream in(dvtest::sourceDir() + "/bench/fixtures/mapdescription.hex");
    std::string hex, line;
    while (std::getline(in, line))
        hex += line;
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct Fixture
{
    benchassets::ResourceDir dir{"game"};
    std::string bytes = messageBytes();
    std::shared_ptr<ProtocolGame> protocol;
    bool ready = false;

    Fixture()
    {
        dir.write("things.dat", datBytes());
        // Every creature loads the typing icon as it is made.
        const uint8_t pixel[4] = {255, 255, 255, 255};
        std::ostringstream png;
        encodePNG(png, 1, 1, pixel);
        dir.write("images/game/console/typing.png", png.str());
        dir.open();
        g_lua.init();
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_lua.registerClass<Player, Creature>("Player");
        g_lua.registerClass<Npc, Creature>("Npc");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
        g_lua.registerClass<Protocol>("Protocol");
        g_lua.registerClass<ProtocolGame, Protocol>("ProtocolGame");
        g_gameConfig.setLastSupportedVersion(Version);
        g_game.setClientVersion(Version);
        g_game.setProtocolVersion(Version);
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        g_things.init();
        if (bytes.size() < 1000 || !g_things.loadDat("/things.dat"))
            return;
        g_map.setAwareRange({Left, Top, Width - Left - 1, Height - Top - 1});
        protocol = std::make_shared<ProtocolGame>();
        ready = true;
    }
    ~Fixture()
    {
        g_map.clean();
        protocol.reset();
        g_things.terminate();
        g_lua.terminate();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::shared_ptr<InputMessage> message(const std::string& bytes)
{
    auto msg = std::make_shared<InputMessage>();
    msg->setBuffer(bytes);
    msg->setReadPos(msg->getHeaderPos());
    return msg;
}

// What a session's loops run after a message: the logic thread's events and
// the map texts' (polled before the foreground is drawn).
void runPosted()
{
    g_dispatcher.poll();
    g_mapTextDispatcher.poll();
}

// Between passes, untimed: the map emptied and what that posted run.
void cleanMap()
{
    g_map.clean();
    runPosted();
}

// The map a pass left: every square of the aware floors and the creatures.
void checkMap(benchmark::State& state)
{
    size_t tiles = 0;
    for (int z = 0; z <= 7; ++z)
        tiles += g_map.getTiles(z).size();
    state.counters["tiles"] = double(tiles);
    state.counters["creatures"] = double(g_map.getKnownCreatures().size());
    if (tiles != size_t(Width * Height * 8) || g_map.getKnownCreatures().size() != 20)
        state.SkipWithError("the map is not the description's");
}

// The parse and the events it posts, polled as a session's loop does.
void BM_ParseMapDescription(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        cleanMap();
        const auto msg = message(f.bytes);
        state.ResumeTiming();
        f.protocol->parseMessage(msg);
        runPosted();
    }
    checkMap(state);
}
BENCHMARK(BM_ParseMapDescription)->Unit(benchmark::kMicrosecond);

// A plain read of the same bytes by the message's layout at this version
// without features: the opcode and the centre, then per tile its things up
// to an end marker (0xFF00 | empty tiles after it); an item is its id, a new
// creature 0x61, the id it replaces, its id, class, name, health, direction,
// look type and four colours, light, speed, skull, shield and whether it
// blocks.
class ByteReader
{
public:
    explicit ByteReader(const std::string& bytes)
        : m_at(reinterpret_cast<const uint8_t*>(bytes.data())), m_end(m_at + bytes.size())
    {
    }
    size_t left() const { return size_t(m_end - m_at); }
    uint8_t u8() { return *m_at++; }
    uint16_t u16() { const uint16_t v = uint16_t(m_at[0] | m_at[1] << 8); m_at += 2; return v; }
    uint32_t u32() { const uint32_t v = uint32_t(u16()); return v | uint32_t(u16()) << 16; }
    size_t text() { const uint16_t n = u16(); m_at += n; return n; }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

void BM_ParseMapDescriptionBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    if (f.bytes.size() < 6) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    uint64_t sum = 0;
    size_t tiles = 0;
    for (auto _ : state) {
        ByteReader in(f.bytes);
        in.u8();
        sum += in.u16() + in.u16() + in.u8();
        tiles = 0;
        while (in.left() >= 2) {
            const uint16_t value = in.u16();
            if (value >= 0xFF00) {
                tiles += 1 + (value & 0xFF);
                continue;
            }
            if (value == 0x61) {
                sum += in.u32() + in.u32() + in.u8();
                sum += in.text();
                sum += in.u8() + in.u8() + in.u8();
                for (int i = 0; i < 4; ++i)
                    sum += in.u8();
                sum += in.u8() + in.u8() + in.u16() + in.u8() + in.u8() + in.u8();
            } else {
                sum += value;
            }
        }
        benchmark::DoNotOptimize(tiles);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_ParseMapDescriptionBaseline)->Unit(benchmark::kMicrosecond);

// What the map must hold afterwards, made directly, and the events that
// posts: the floor under any parser.
void BM_MapDescriptionFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        cleanMap();
        state.ResumeTiming();
        g_map.setCentralPosition(Centre);
        for (int z = 7; z >= 0; --z) {
            const int offset = 7 - z;
            for (int x = 0; x < Width; ++x)
                for (int y = 0; y < Height; ++y) {
                    const Position p(Centre.x - Left + x + offset, Centre.y - Top + y + offset, uint8_t(z));
                    for (const uint16_t id : {100, 101})
                        g_map.addThing(Item::create(id), p);
                }
        }
        for (int i = 0; i < 20; ++i) {
            auto creature = std::make_shared<Creature>();
            creature->setId(uint32_t(0x40000000 + i));
            creature->setName("Walker " + std::to_string(i));
            Outfit outfit;
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(1);
            outfit.setHead(uint8_t(i));
            outfit.setBody(uint8_t(20 + i));
            creature->setOutfit(outfit, false);
            creature->setHealthPercent(100);
            creature->setDirection(Plx::Direction(i % 4));
            g_map.addCreature(creature);
            g_map.addThing(creature, Position(Centre.x - 6 + (i % 10), Centre.y - 4 + (i / 10) * 3, 7));
        }
        runPosted();
    }
    checkMap(state);
}
BENCHMARK(BM_MapDescriptionFloor)->Unit(benchmark::kMicrosecond);

} // namespace
