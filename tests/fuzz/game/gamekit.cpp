/*
 * Builds the one-time environment that the game targets run in, then resets the global game
 * between inputs. init must come first, since it readies the folder, clock, Lua state and asset
 * types that the rest relies on; applyHeader then sets versions and features for an input, and
 * settle clears up after it. State lives in process-wide globals, so whatever settle leaves behind
 * carries into the next input.
 */
#include "gamekit.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "graphics/png.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "support/paths.h"
#include "support/thingclasses.h"
#include "world/attached/attachedeffect.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/attached/paperdoll.h"
#include "world/attached/paperdollmanager.h"
#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/container.h"
#include "world/things/effect.h"
#include "world/things/item.h"

namespace fs = std::filesystem;

namespace gamefuzz {

namespace {

ManualClock g_manualClock;
// Global so that the captureless exit handler can reach it; init sets it before any target asks
// for it.
fs::path g_folder;

void registerClasses()
{
    g_lua.registerClass<InputMessage>("InputMessage");
    g_lua.registerClass<OutputMessage>("OutputMessage");
    g_lua.registerClass<Protocol>("Protocol");
    g_lua.registerClass<ProtocolGame, Protocol>("ProtocolGame");
    g_lua.registerClass<FuzzProtocol, ProtocolGame>("FuzzProtocol");
    dvtest::registerThingClasses();
    g_lua.registerClass<AttachedEffect>("AttachedEffect");
    g_lua.registerClass<Paperdoll>("Paperdoll");
}

} // namespace

const fs::path& folder() { return g_folder; }
ManualClock& clock() { return g_manualClock; }

void init(const char* name, char*** argv)
{
    // "packet.log", records and the asset file go to a folder of this run.
    g_folder = fs::temp_directory_path() / (std::string(name) + "." + std::to_string(::getpid()));
    fs::create_directories(g_folder / "images/game/console");
    fs::create_directories(g_folder / "records");
    fs::create_directories(g_folder / "data");
    fs::current_path(g_folder);
    std::atexit([] {
        std::error_code ignored;
        // Steps out of the folder before removing it; the error codes keep a failure from throwing
        // during exit.
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(g_folder, ignored);
    });
    {
        // Every creature loads the typing icon as it is made.
        const uint8_t pixel[4] = {255, 255, 255, 255};
        // The enclosing block closes the stream, so the icon is fully on disk before anything
        // loads it.
        std::ofstream png(g_folder / "images/game/console/typing.png", std::ios::binary);
        encodePNG(png, 1, 1, pixel);
    }
    const std::string make = "/usr/bin/python3 " + dvtest::sourceDir() + "/tools/make-assets.py things " +
                             (g_folder / "things.dat").string() + " - < " + dvtest::sourceDir() +
                             "/tests/fuzz/game/assets.json > /dev/null";
    if (std::system(make.c_str()) != 0)
        std::abort();

    g_logger.setLevel(Fw::LogFatal);
    // From here game time moves only when settle or a target advances the manual clock.
    g_clock.setSource(&g_manualClock);
    g_resources.init((*argv)[0]);
    if (!g_resources.addSearchPath(g_folder.string()) || !g_resources.setWriteDir(g_folder.string()))
        std::abort();
    g_lua.init();
    registerClasses();
    // The table stays empty, so every lookup of a missing field reaches __index and gets a
    // callable function.
    g_lua.runBuffer("g_game = setmetatable({}, {__index = function() return function() end end})", "=fuzz");
    g_gameConfig.setLastSupportedVersion(LastVersion);
    g_game.setClientVersion(860);
    g_game.setProtocolVersion(860);
    g_things.init();
    if (!g_things.loadDat("/things"))
        std::abort();
}

uint16_t versionOf(const uint8_t* p)
{
    const unsigned raw = p[0] | unsigned(p[1]) << 8;
    if (raw >= FirstVersion && raw <= LastVersion)
        return uint16_t(raw);
    // The range holds 861 versions: 0 becomes 740, and 1601 leaves 740 as remainder and becomes
    // 1480.
    return uint16_t(FirstVersion + raw % (LastVersion - FirstVersion + 1));
}

// Checks no length: the caller must supply all 22 bytes. Feature 10, for example, is bit 2 of
// header[5].
void applyHeader(const uint8_t* header)
{
    g_game.setClientVersion(versionOf(header));
    g_game.setProtocolVersion(versionOf(header + 2));
    for (int f = 0; f < GameInfo::FeatureCount; ++f)
        g_game.setFeature(uint8_t(f), (header[4 + f / 8] >> (f % 8)) & 1);
}

void registerAttachments()
{
    for (uint16_t id = 1; id <= 8; ++id) {
        // Odd ids use effect things and even ids creature things: id 3 takes effect 4, id 8
        // creature 9.
        g_attachedEffects.registerByThing(id, "effect" + std::to_string(id), uint16_t(id + 1),
                                          id % 2 ? ThingCategoryEffect : ThingCategoryCreature);
        g_paperdolls.registerPaperdoll(id, uint16_t(100 + id));
    }
}

void settle()
{
    // Repeated rounds let a timer scheduled by an earlier round come due too, within three minutes
    // of game time.
    for (int round = 0; round < 3; ++round) {
        g_manualClock.advanceMillis(60'000);
        g_clock.update();
        g_dispatcher.poll();
        g_mapTextDispatcher.poll();
    }
    g_game.processDisconnect();
    // Ids are copied first because removing creatures while iterating over the known ones could
    // invalidate the loop.
    std::vector<uint32_t> ids;
    for (const auto& [id, creature] : g_map.getKnownCreatures())
        ids.push_back(id);
    for (const uint32_t id : ids)
        g_map.removeCreatureById(id);
    g_map.clean();
    // Runs what the disconnect and the clearing queued, before the collector frees what Lua no
    // longer holds.
    g_dispatcher.poll();
    g_mapTextDispatcher.poll();
    g_lua.collectGarbage();
}

} // namespace gamefuzz
