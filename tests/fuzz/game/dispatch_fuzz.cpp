// libFuzzer target: one server message through ProtocolGame::parseMessage
// with a local player, the asset types of assets.json and a Lua g_game whose
// every field is an empty function, so each event's arguments are pushed.
// An input is
//   u16 client version, u16 protocol version (little-endian, folded into
//   the supported range), 18 bytes of feature bits (feature f is bit f % 8
//   of byte f / 8), then the message, opcode first
// (`python3 -m gamepeer corpus` writes seeds in this form). Every input
// starts from a disconnected game, an empty map and a new player; the
// message may fail to parse, but never crash, read past its end or leave the
// dispatcher's timers to pile up.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "graphics/png.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "world/attached/attachedeffect.h"
#include "world/things/container.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "support/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t FirstVersion = 740;
constexpr uint16_t LastVersion = 1600;
constexpr size_t FeatureBytes = 18;
constexpr size_t HeaderSize = 4 + FeatureBytes;

class FuzzProtocol : public ProtocolGame
{
public:
    void usePlayer(const LocalPlayerPtr& player) { setLocalPlayer(player); }
};

ManualClock g_manualClock;

uint16_t versionOf(const uint8_t* p)
{
    const unsigned raw = p[0] | unsigned(p[1]) << 8;
    return uint16_t(FirstVersion + raw % (LastVersion - FirstVersion + 1));
}

void registerClasses()
{
    g_lua.registerClass<InputMessage>("InputMessage");
    g_lua.registerClass<OutputMessage>("OutputMessage");
    g_lua.registerClass<Protocol>("Protocol");
    g_lua.registerClass<ProtocolGame, Protocol>("ProtocolGame");
    g_lua.registerClass<FuzzProtocol, ProtocolGame>("FuzzProtocol");
    g_lua.registerClass<AttachableObject>("AttachableObject");
    g_lua.registerClass<Thing, AttachableObject>("Thing");
    g_lua.registerClass<Item, Thing>("Item");
    g_lua.registerClass<Effect, Thing>("Effect");
    g_lua.registerClass<Creature, Thing>("Creature");
    g_lua.registerClass<Player, Creature>("Player");
    g_lua.registerClass<Npc, Creature>("Npc");
    g_lua.registerClass<Monster, Creature>("Monster");
    g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
    g_lua.registerClass<Container>("Container");
    g_lua.registerClass<AttachedEffect>("AttachedEffect");
    g_lua.registerClass<Paperdoll>("Paperdoll");
}

// Due timers run, then the game ends and the map is emptied for the next input.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        g_manualClock.advanceMillis(60'000);
        g_clock.update();
        g_dispatcher.poll();
        g_mapTextDispatcher.poll();
    }
    g_game.processDisconnect();
    std::vector<uint32_t> ids;
    for (const auto& [id, creature] : g_map.getKnownCreatures())
        ids.push_back(id);
    for (const uint32_t id : ids)
        g_map.removeCreatureById(id);
    g_map.clean();
    g_dispatcher.poll();
    g_mapTextDispatcher.poll();
    g_lua.collectGarbage();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    // "packet.log" and the asset file go to a folder of this run.
    const fs::path dir = fs::temp_directory_path() / ("dispatch_fuzz." + std::to_string(::getpid()));
    fs::create_directories(dir / "images/game/console");
    fs::current_path(dir);
    static const fs::path s_dir = dir;
    std::atexit([] {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(s_dir, ignored);
    });
    {
        // Every creature loads the typing icon as it is made.
        const uint8_t pixel[4] = {255, 255, 255, 255};
        std::ofstream png(dir / "images/game/console/typing.png", std::ios::binary);
        encodePNG(png, 1, 1, pixel);
    }
    const std::string make = "/usr/bin/python3 " + dvtest::sourceDir() + "/tools/make-assets.py things " + (dir / "things.dat").string() +
                             " - < " + dvtest::sourceDir() + "/tests/fuzz/game/assets.json > /dev/null";
    if (std::system(make.c_str()) != 0)
        std::abort();

    g_logger.setLevel(Fw::LogFatal);
    g_clock.setSource(&g_manualClock);
    g_resources.init((*argv)[0]);
    if (!g_resources.addSearchPath(dir.string()))
        std::abort();
    g_lua.init();
    registerClasses();
    g_lua.runBuffer("g_game = setmetatable({}, {__index = function() return function() end end})", "=dispatch_fuzz");
    g_gameConfig.setLastSupportedVersion(LastVersion);
    g_game.setClientVersion(860);
    g_game.setProtocolVersion(860);
    g_things.init();
    if (!g_things.loadDat("/things"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize || size - HeaderSize + 64 > InputMessage::BUFFER_MAXSIZE)
        return -1;
    g_game.setClientVersion(versionOf(data));
    g_game.setProtocolVersion(versionOf(data + 2));
    for (int f = 0; f < GameInfo::FeatureCount; ++f)
        g_game.setFeature(uint8_t(f), (data[4 + f / 8] >> (f % 8)) & 1);

    const auto player = std::make_shared<LocalPlayer>();
    const auto protocol = std::make_shared<FuzzProtocol>();
    protocol->usePlayer(player);
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string_view(reinterpret_cast<const char*>(data + HeaderSize), size - HeaderSize));
    message->setReadPos(message->getHeaderPos());
    protocol->parseMessage(message);
    if (message->getReadSize() > int64_t(message->getMessageSize()))
        std::abort(); // a reader went past the message's end
    protocol->usePlayer(nullptr);
    settle();
    if (g_dispatcher.scheduledCount() > 64)
        std::abort(); // timers that outlive the game they belong to
    return 0;
}
