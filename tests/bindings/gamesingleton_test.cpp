// g_game offline and its companion tables, driven from Lua: the refusals and
// empty answers before a login, the version and feature errors, the opacity
// table of g_client, the fonts of g_gameConfig and the two template
// registries on a thing-type file of our own.
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app/client.h"
#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "support/support.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/gameconfig.h"
#include "world/attached/paperdollmanager.h"

namespace {

// The tests change global objects that outlive them, so the fixture's work lies in putting these
// back.
class GameTables : public BindingTest
{
protected:
    // The opacity test expects every entry it did not touch to be 1, and the registries must not
    // carry templates into another test.
    void TearDown() override
    {
        resetGame();
        for (uint8_t entry = 0; entry < 5; ++entry)
            setEffectAlpha(entry, 1.0f);
        g_client.setMissileAlpha(1.0f);
        g_attachedEffects.clear();
        g_paperdolls.clear();
        BindingTest::TearDown();
    }
    // Sets an opacity by its index in Client::getEffectAlpha, through a table of member pointers.
    // The order must agree with that index and with the Lua names in the opacity test. entry is
    // not checked and must be below 5.
    static void setEffectAlpha(uint8_t entry, float alpha)
    {
        void (Client::*setters[])(float) = {&Client::setEffectAlpha, &Client::setOwnSpellEffectAlpha,
                                            &Client::setOtherPlayerSpellEffectAlpha,
                                            &Client::setCreatureSpellEffectAlpha,
                                            &Client::setBossAreaCreatureEffectAlpha};
        (g_client.*setters[entry])(alpha);
    }
};

} // namespace

TEST_F(GameTables, OfflineAnswersAndErrors)
{
    // The calls and their expected answers are in the script; no login or version is set up here
    // beforehand.
    runCaseScript("game_offline.lua");
}

// Checks all five entries after each setter, so a setter bound to its neighbour's entry fails
// twice: its own stays at 1 and the other reads 0.5.
TEST_F(GameTables, EachOpacitySetterItsOwnEntry)
{
    const char* setters[] = {"setEffectAlpha", "setOwnSpellEffectAlpha", "setOtherPlayerSpellEffectAlpha",
                             "setCreatureSpellEffectAlpha", "setBossAreaCreatureEffectAlpha"};
    for (uint8_t entry = 0; entry < 5; ++entry) {
        SCOPED_TRACE(setters[entry]);
        run(std::string("g_client.") + setters[entry] + "(0.5)");
        for (uint8_t other = 0; other < 5; ++other)
            EXPECT_FLOAT_EQ(g_client.getEffectAlpha(other), other == entry ? 0.5f : 1.0f) << int(other);
        EXPECT_FLOAT_EQ(g_client.getMissileAlpha(), 1.0f);
        // Back to 1 before the next pass, which expects 0.5 in its own entry alone.
        setEffectAlpha(entry, 1.0f);
    }
    // A numeric string is accepted as a number.
    run("g_client.setMissileAlpha('0.25')");
    EXPECT_FLOAT_EQ(g_client.getMissileAlpha(), 0.25f);
    run("g_client.setMissileAlpha()"); // a missing number is 0
    EXPECT_FLOAT_EQ(g_client.getMissileAlpha(), 0.0f);
    // The missile opacity is now 0, yet effect entry 0 must still be 1, as the two are stored
    // apart.
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(0), 1.0f);
}

// A getter answers with the default font until loadFonts has resolved the configured names, and
// keeps doing so for a name that cannot be loaded.
TEST_F(GameTables, FontNamesBeforeAndAfterLoadFonts)
{
    dvtest::TempDir dir{"gamefonts"};
    // Needs the DejaVu font installed at this path; without it copy_file throws and the test fails
    // here.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "DejaVuSans.ttf");
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    g_fonts.init();
    // None of the four fonts read below asks for size 9, so a getter that returns this name is
    // falling back to the default.
    const std::string defaultName = g_fonts.importTTFFont("DejaVuSans.ttf", 9);
    ASSERT_FALSE(defaultName.empty());
    // The parts after the file name are size, border and colour: "|11|1|#ff0000" is compared below
    // with an import of size 11, border 1 and Color(255, 0, 0).
    g_gameConfig.setFontName(GameFont::CreatureText, "DejaVuSans.ttf|10");
    g_gameConfig.setFontName(GameFont::AnimatedText, "DejaVuSans.ttf|11|1|#ff0000");
    g_gameConfig.setFontName(GameFont::StaticText, "no-such-font");
    g_gameConfig.setFontName(GameFont::Widget, "DejaVuSans.ttf|12");
    g_gameConfig.setFontName(GameFont::ItemCount, defaultName);
    const char* getters = "g_gameConfig.getCreatureNameFontName() .. ' ' .. g_gameConfig.getAnimatedTextFontName()"
                          " .. ' ' .. g_gameConfig.getStaticTextFontName() .. ' ' .. g_gameConfig.getWidgetTextFontName()";
    EXPECT_EQ(eval(getters), defaultName + " " + defaultName + " " + defaultName + " " + defaultName);

    run("g_gameConfig.loadFonts()");
    // Importing with the same values gives the name that loadFonts arrived at, so the test need
    // not spell out how names are built.
    const std::string creature = g_fonts.importTTFFont("DejaVuSans.ttf", 10);
    const std::string animated = g_fonts.importTTFFont("DejaVuSans.ttf", 11, 1, Color(255, 0, 0));
    const std::string widget = g_fonts.importTTFFont("DejaVuSans.ttf", 12);
    // Without this the comparison below could hold with every getter still at the default.
    EXPECT_NE(creature, defaultName);
    EXPECT_EQ(eval(getters), creature + " " + animated + " " + defaultName + " " + widget);
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), widget);
    g_fonts.terminate();
    // The configured names are cleared for every font, since g_gameConfig outlives this test and
    // its folder.
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        g_gameConfig.setFontName(GameFont(i), "");
    g_gameConfig.terminate();
    g_resources.removeSearchPath(dir.string());
}

TEST_F(GameTables, TemplateRegistries)
{
    // Three item types, two creature types, two effects.
    dvtest::TempDir dir{"gametemplates"};
    // The seven records follow the order of the types: three empty ones for the items, two of
    // category 1 for the creatures and two of category 2 for the effects.
    dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                       R"({"version": 1098, "features": [], "header": [4660, 102, 2, 2, 0], "records": [{}, {}, {}, )"
                       R"({"category": 1}, {"category": 1}, {"category": 2}, {"category": 2}]})");
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    // The versions are set before loadDat and equal the one the file was written with.
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setClientVersion(1098);
    g_game.setProtocolVersion(1098);
    ASSERT_TRUE(g_things.loadDat("/things"));
    std::ofstream(dir / "aura.png") << "png"; // only its presence counts at registration
    // halo.png lies beside register.lua, which names it without a folder, so the image is found
    // only if the lookup starts from the calling script's own folder.
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "halo.png") << "png";
    // Not a tail call: that would hide the script's own frame from the path lookup.
    std::ofstream(dir / "sub" / "register.lua")
        << "local effect = g_attachedEffects.registerByImage(10, 'near', 'halo', false) return effect";
    // Turns a template into text the script can compare: id, name and thing id for an effect, with
    // "-" in place of the name for a paperdoll. An object that is neither, or a null one, gives
    // "none".
    g_lua.bindGlobalFunction("templateOf", [](const LuaObjectPtr& object) -> std::string {
        if (const auto effect = std::dynamic_pointer_cast<AttachedEffect>(object))
            return fmt::format("{} {} {}", effect->getId(), effect->getName(), effect->getThingId());
        if (const auto paperdoll = std::dynamic_pointer_cast<Paperdoll>(object))
            return fmt::format("{} - {}", paperdoll->getId(), paperdoll->getThingId());
        return "none";
    });
    runCaseScript("game_templates.lua");
    g_things.terminate();
    g_resources.removeSearchPath(dir.string());
}
