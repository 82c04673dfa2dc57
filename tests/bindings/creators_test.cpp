// Every listed create: two calls give two distinct objects of the class,
// surplus arguments are ignored, and each object is released once Lua has
// collected its userdata.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "assets/thingtypemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "world/gameconfig.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "support/makeassets.h"
#include "support/tempdir.h"

namespace {

// Items 100, creature 1, effects 1 and 2, missile 1: AttachedEffect.create
// finds effect 1.
constexpr const char* THINGS = R"({"version": 1098, "header": [4660, 100, 1, 2, 1], "records": [
  {}, {"category": 1}, {"category": 2}, {"category": 2}, {"category": 3}]})";

// Gives a Lua literal for a type as the manifest spells it. A type without a sample becomes nil,
// so a new create whose argument must not be nil needs an entry here.
std::string sampleArgument(const std::string& type)
{
    static const std::map<std::string, std::string> samples = {
        {"uint16", "1"}, {"ThingCategory", "2"}, {"int", "1"}, {"string", "'a'"}, {"UIWidget", "nil"}};
    const auto it = samples.find(type);
    return it == samples.end() ? "nil" : it->second;
}

// Returns a handle that does not keep the object alive. The pop takes the value off the Lua stack
// again, as a copy left there would hold the userdata through the collections below.
std::weak_ptr<LuaObject> globalObject(const char* name)
{
    g_lua.getGlobal(name);
    std::weak_ptr<LuaObject> object = g_lua.toObject(-1);
    g_lua.pop(1);
    return object;
}

} // namespace

TEST_F(BindingTest, CreatorsMakeDistinctObjectsReleasedWithTheirUserdata)
{
    dvtest::TempDir dir("creators");
    dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"}, THINGS);
    // "/things" below is looked up through the search paths, so the folder has to be added before
    // loadDat.
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    // As the modules raise it, so the version below is supported.
    const uint16_t lastSupported = g_gameConfig.getLastSupportedVersion();
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setClientVersion(1098);
    g_game.setProtocolVersion(1098);
    g_things.init();
    ASSERT_TRUE(g_things.loadDat("/things"));

    size_t creators = 0;
    for (const ManifestRow& row : manifest()) {
        // Only static rows named create that the manifest does not mark as pending are called.
        if (row.kind != "static" || row.name != "create" || row.pending())
            continue;
        ++creators;
        SCOPED_TRACE(row.owner);
        // Each sample brings its own trailing comma, so the surplus arguments can follow directly.
        // For uint16 and ThingCategory the first call reads create(1, 2, 'surplus', 2, {}).
        std::string args;
        for (const std::string& type : row.arguments)
            args += sampleArgument(type) + ", ";
        run(fmt::format("a = {0}.create({1}'surplus', 2, {{}}) b = {0}.create({1}'surplus')", row.owner, args));
        EXPECT_EQ(eval("type(a) .. ' ' .. type(b) .. ' ' .. tostring(rawequal(a, b))"), "userdata userdata false");
        EXPECT_EQ(eval("a:getClassName()"), row.owner);
        EXPECT_EQ(eval("getmetatable(b) == " + row.owner + "_mt"), "true");
        // These must be weak: a shared_ptr kept in the test would raise the use count checked
        // below and stop the objects from expiring.
        const std::weak_ptr<LuaObject> a = globalObject("a");
        const std::weak_ptr<LuaObject> b = globalObject("b");
        ASSERT_FALSE(a.expired());
        EXPECT_NE(a.lock(), b.lock());
        EXPECT_EQ(a.use_count(), 1) << "the userdata is the only owner";
        run("a = nil b = nil");
        // Lua runs a userdata's finalizer in one collection and frees its memory in a later one,
        // so two passes settle both.
        g_lua.collectGarbage();
        g_lua.collectGarbage();
        EXPECT_TRUE(a.expired());
        EXPECT_TRUE(b.expired());
    }
    // Without a lower bound, a manifest whose rows no longer match the filter would pass with
    // nothing tested.
    EXPECT_GE(creators, 3u);
    g_things.terminate();
    // The managers are globals that outlive this test, so the version is cleared and the raised
    // limit goes back to the value saved at the start.
    g_game.setClientVersion(0);
    g_game.setProtocolVersion(0);
    g_gameConfig.setLastSupportedVersion(lastSupported);
}
