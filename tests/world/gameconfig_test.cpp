/*
 * Checks how the game configuration gets its values: its defaults, a setup document, font names
 * from config.ini, and font descriptors that are turned into loaded fonts. The document tests
 * write their files into a temporary search path, call loadSetup, and compare a text snapshot of
 * the configuration with the defaults plus the expected changes, so a key that lands in the wrong
 * field fails too. Logged errors arrive through the dispatcher and have to be polled before they
 * are checked. The resource manager, public config, log hook and font manager are global, so the
 * fixtures and helpers undo what they set, in reverse order of setup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "markup/configmanager.h"
#include "support/support.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"

namespace {

// Error lines logged while it lives (the logger hands them over through the
// dispatcher).
class ErrorLines
{
public:
    // The hook keeps a pointer to this object, so the object must not be copied or moved while it
    // is installed.
    ErrorLines()
    {
        // Lines below the error level are dropped, so a test that expects no lines says nothing
        // about lesser messages.
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogError)
                lines.emplace_back(text);
        });
    }
    // Clears the hook whoever set it, so the lives of two of these objects must not overlap.
    ~ErrorLines() { g_logger.setOnLog(nullptr); }
    // Polls first, since a line logged a moment ago may still wait in the dispatcher. The lines
    // stay in the object: a second call gives the earlier ones again with the new ones after them.
    // The reference is good only as long as the object lives.
    const std::vector<std::string>& take()
    {
        g_dispatcher.poll();
        return lines;
    }
    // For failure messages. It does not poll, so it shows what the last take() brought in.
    std::string all() const
    {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }
    // Complete only after take(); the tests below call that first and then read the lines here.
    std::vector<std::string> lines;
};

// Every value that the setup can set, keyed by its path in the file.
std::map<std::string, std::string> snapshot(const GameConfig& c)
{
    // A stream writes a double without trailing zeros, 3 as "3" and 2.5 as "2.5", the way the
    // documents spell them, where std::to_string would give "3.000000". The small integer fields
    // are cast to int by the callers because a stream would print a byte-sized type as a
    // character.
    const auto text = [](auto v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    const auto flag = [](bool v) { return std::string(v ? "true" : "false"); };
    // A new key needs an entry here and one in the expected defaults below; without it, the
    // document tests would not notice a change of its field. The viewport is joined with a space,
    // so it reads as in a document: "10 7".
    return {
        {"sprite-size", text(int(c.getSpriteSize()))},
        {"draw-typing", flag(c.isDrawingTyping())},
        {"typing-icon", c.getTypingIcon()},
        {"map/viewport", text(c.getMapViewPort().width()) + " " + text(c.getMapViewPort().height())},
        {"map/max-z", text(int(c.getMapMaxZ()))},
        {"map/sea-floor", text(int(c.getMapSeaFloor()))},
        {"map/underground-floor", text(int(c.getMapUndergroundFloor()))},
        {"map/aware-underground-floor-range", text(int(c.getMapAwareUndergroundFloorRange()))},
        {"map/extended-view-ui", flag(c.isExtendedViewUI())},
        {"tile/max-elevation", text(int(c.getTileMaxElevation()))},
        {"tile/max-things", text(int(c.getTileMaxThings()))},
        {"tile/transparent-floor-view-range", text(int(c.getMapTransparentFloorViewRange()))},
        {"creature/draw-information-by-widget-beta", flag(c.isDrawingInformationByWidget())},
        {"creature/force-new-walking-formula", flag(c.isForcingNewWalkingFormula())},
        {"creature/adjust-creature-information-based-crop-size", flag(c.isAdjustCreatureInformationBasedCropSize())},
        {"creature/use-crop-size-for-ui-draw", flag(c.isUseCropSizeForUIDraw())},
        {"creature/shield-blink-ticks", text(c.getShieldBlinkTicks())},
        {"creature/volatile-square-duration", text(c.getVolatileSquareDuration())},
        {"creature/diagonal-walk-speed", text(c.getCreatureDiagonalWalkSpeed())},
        {"player/diagonal-walk-speed", text(c.getPlayerDiagonalWalkSpeed())},
        {"render/invisible-ticks-per-frame", text(c.getInvisibleTicksPerFrame())},
        {"render/item-ticks-per-frame", text(c.getItemTicksPerFrame())},
        {"render/effect-ticks-per-frame", text(c.getEffectTicksPerFrame())},
        {"render/missile-ticks-per-frame", text(c.getMissileTicksPerFrame())},
        {"render/animated-text-duration", text(c.getAnimatedTextDuration())},
        {"render/static-duration-per-character", text(c.getStaticDurationPerCharacter())},
        {"render/min-static-text-duration", text(c.getMinStaticTextDuration())},
        {"font/creature-text", c.getFontName(GameFont::CreatureText)},
        {"font/animated-text", c.getFontName(GameFont::AnimatedText)},
        {"font/static-text", c.getFontName(GameFont::StaticText)},
        {"font/widget", c.getFontName(GameFont::Widget)},
        {"font/item-count", c.getFontName(GameFont::ItemCount)},
    };
}

// Whole maps are compared, so an entry missing on either side fails as well as a different value.
TEST(GameConfigDefaults, EveryField)
{
    const GameConfig c;
    const std::map<std::string, std::string> expected = {
        {"sprite-size", "32"},
        {"draw-typing", "false"},
        {"typing-icon", "/images/game/console/typing"},
        {"map/viewport", "8 6"},
        {"map/max-z", "15"},
        {"map/sea-floor", "7"},
        {"map/underground-floor", "2"},
        {"map/aware-underground-floor-range", "2"},
        {"map/extended-view-ui", "false"},
        {"tile/max-elevation", "24"},
        {"tile/max-things", "10"},
        {"tile/transparent-floor-view-range", "2"},
        {"creature/draw-information-by-widget-beta", "false"},
        {"creature/force-new-walking-formula", "true"},
        {"creature/adjust-creature-information-based-crop-size", "false"},
        {"creature/use-crop-size-for-ui-draw", "true"},
        {"creature/shield-blink-ticks", "500"},
        {"creature/volatile-square-duration", "1000"},
        {"creature/diagonal-walk-speed", "3"},
        {"player/diagonal-walk-speed", "3"},
        {"render/invisible-ticks-per-frame", "500"},
        {"render/item-ticks-per-frame", "500"},
        {"render/effect-ticks-per-frame", "75"},
        {"render/missile-ticks-per-frame", "75"},
        {"render/animated-text-duration", "1000"},
        {"render/static-duration-per-character", "60"},
        {"render/min-static-text-duration", "3000"},
        {"font/creature-text", "verdana-11px-rounded"},
        {"font/animated-text", "verdana-11px-rounded"},
        {"font/static-text", "verdana-11px-rounded"},
        {"font/widget", "verdana-11px-antialised"},
        {"font/item-count", "verdana-8px-rounded"},
    };
    EXPECT_EQ(snapshot(c), expected);
    // This value has a setter but is not part of the snapshot, so it is checked by itself.
    EXPECT_EQ(c.getLastSupportedVersion(), 740);
    GameConfig changed;
    changed.setLastSupportedVersion(1412);
    EXPECT_EQ(changed.getLastSupportedVersion(), 1412);
}

// The resource manager's search path is a temporary folder holding
// data/setup.qvml and config.ini.
class SetupFolder : public ::testing::Test
{
protected:
    // The manager is initialised before it is given a path. If the path is refused, the fatal
    // assertion keeps the test body from running, while TearDown still runs.
    void SetUp() override
    {
        g_resources.init("test_world");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
    }
    void TearDown() override
    {
        // The public font names stay in g_configs: blank them for the next test.
        dvtest::writeFile(m_dir / "config.ini",
                          "[font]\nwidget=\nstatic-text=\nanimated-text=\ncreature-text=\nitem-count=\n");
        // The blank file has to be loaded while the search path still exists, so terminate comes
        // last. Blank names are enough of a reset, because loadSetup lets an empty startup font
        // replace nothing.
        g_configs.loadPublicConfig("/config.ini");
        g_resources.terminate();
    }
    void write(const std::string& file, const std::string& text)
    {
        // The subfolder has to exist before the file can be written. "data/setup.qvml" under the
        // temporary folder is what the resource manager knows as "/data/setup.qvml".
        std::filesystem::create_directories((m_dir / file).parent_path());
        dvtest::writeFile(m_dir / file, text);
    }

    // A member, so it exists before SetUp and until after TearDown; each test gets a fixture
    // object and so a folder of its own.
    dvtest::TempDir m_dir{"world-setup"};
};

// One document with the values it should change and the error it should log. Everything not named
// in changed must keep its default.
struct SetupCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // No value and an empty string are different cases: the first leaves the file out ("unable to
    // open file"), the second writes a file of no bytes, which fails in the markup reader.
    std::optional<std::string> setup; // none: no setup file
    std::string ini;                  // config.ini, when not empty
    // Uses the keys of snapshot(), such as "map/max-z", not the nesting of the document.
    std::map<std::string, std::string> changed;
    std::string error; // the one error logged, after "Failed to read config qvml '/data/setup.qvml': "
};

// Lets the test framework print a case by its name in messages instead of dumping the bytes of the
// struct.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

const std::string FAILED = "Failed to read config qvml '/data/setup.qvml': ";

// Reading stops at the first value that does not convert, and what was set before it stays: the
// viewport "ten 7" leaves sprite-size at 40 but max-z at 15 and the widget font at its default.
// Keys count only under their own parent, so max-z under game or tile changes nothing and is no
// error. The startup fonts come after the document and are applied even when it fails or does not
// exist; their empty names replace nothing.
const SetupCase setupCases[] = {
    {"EmptyDocument", "// nothing set\n\n", "", {}, ""},
    // The markup reader takes a file of no bytes for one it cannot read.
    {"ZeroByteFile", "", "", {}, "QVML error in '/data/setup.qvml': cannot read from input stream'"},
    {"GameKeys", "game\n  sprite-size: 64\n  draw-typing: true\n  typing-icon: /images/typing\n", "",
     {{"sprite-size", "64"}, {"draw-typing", "true"}, {"typing-icon", "/images/typing"}}, ""},
    {"MapKeys",
     "game\n  map\n    viewport: 10 7\n    max-z: 14\n    sea-floor: 6\n    underground-floor: 14\n"
     "    aware-underground-floor-range: 3\n    extended-view-ui: true\n",
     "",
     {{"map/viewport", "10 7"},
      {"map/max-z", "14"},
      {"map/sea-floor", "6"},
      {"map/underground-floor", "14"},
      {"map/aware-underground-floor-range", "3"},
      {"map/extended-view-ui", "true"}},
     ""},
    {"TileKeys", "game\n  tile\n    max-elevation: 255\n    max-things: 1\n    transparent-floor-view-range: 0\n", "",
     {{"tile/max-elevation", "255"}, {"tile/max-things", "1"}, {"tile/transparent-floor-view-range", "0"}}, ""},
    {"CreatureKeys",
     "game\n  creature\n    draw-information-by-widget-beta: true\n    force-new-walking-formula: false\n"
     "    adjust-creature-information-based-crop-size: true\n    use-crop-size-for-ui-draw: false\n"
     "    shield-blink-ticks: 65535\n    volatile-square-duration: 0\n    diagonal-walk-speed: 2.5\n",
     "",
     {{"creature/draw-information-by-widget-beta", "true"},
      {"creature/force-new-walking-formula", "false"},
      {"creature/adjust-creature-information-based-crop-size", "true"},
      {"creature/use-crop-size-for-ui-draw", "false"},
      {"creature/shield-blink-ticks", "65535"},
      {"creature/volatile-square-duration", "0"},
      {"creature/diagonal-walk-speed", "2.5"}},
     ""},
    {"PlayerKeys", "game\n  player\n    diagonal-walk-speed: 1.75\n", "", {{"player/diagonal-walk-speed", "1.75"}}, ""},
    {"RenderKeys",
     "game\n  render\n    invisible-ticks-per-frame: 1\n    item-ticks-per-frame: 2\n    effect-ticks-per-frame: 3\n"
     "    missile-ticks-per-frame: 4\n    animated-text-duration: 5\n    static-duration-per-character: 6\n"
     "    min-static-text-duration: 7\n",
     "",
     {{"render/invisible-ticks-per-frame", "1"},
      {"render/item-ticks-per-frame", "2"},
      {"render/effect-ticks-per-frame", "3"},
      {"render/missile-ticks-per-frame", "4"},
      {"render/animated-text-duration", "5"},
      {"render/static-duration-per-character", "6"},
      {"render/min-static-text-duration", "7"}},
     ""},
    {"FontKeys",
     "font\n  creature-text: c\n  animated-text: a\n  static-text: s\n  widget: DejaVuSans.ttf|12|2|#ff0000\n"
     "  item-count: i\n",
     "",
     {{"font/creature-text", "c"},
      {"font/animated-text", "a"},
      {"font/static-text", "s"},
      {"font/widget", "DejaVuSans.ttf|12|2|#ff0000"},
      {"font/item-count", "i"}},
     ""},
    // Quotes come off, then the five escapes; an escaped backslash stays one
    // even before an 'n'.
    {"QuotedStringEscapes", R"(game
  typing-icon: "a\\b\"c\td\ne\'f"
font
  widget: "x\\ny"
)",
     "", {{"typing-icon", "a\\b\"c\td\ne'f"}, {"font/widget", "x\\ny"}}, ""},
    {"QuotesOnlyOnOneSideStay", "game\n  typing-icon: \"half\n", "", {{"typing-icon", "\"half"}}, ""},
    {"RepeatedKeyLastWins",
     "game\n  sprite-size: 40\n  sprite-size: 48\n  map\n    max-z: 14\n  map\n    max-z: 13\n"
     "font\n  widget: one\nfont\n  widget: two\n",
     "", {{"sprite-size", "48"}, {"map/max-z", "13"}, {"font/widget", "two"}}, ""},
    {"UnknownTagsAtEveryLevel",
     "other\n  sprite-size: 99\ngame\n  unknown: 5\n  max-z: 3\n  map\n    unknown: x\n    sprite-size: 9\n"
     "  tile\n    max-z: 3\n  font\n    widget: nested\n  player\n    shield-blink-ticks: 1\nfont\n  unknown: y\n"
     "  sprite-size: 7\n",
     "", {}, ""},
    {"NonNumericViewportStopsTheReading",
     "game\n  sprite-size: 40\n  map\n    viewport: ten 7\n    max-z: 14\nfont\n  widget: after\n", "",
     {{"sprite-size", "40"}},
     "QVML error in '/data/setup.qvml:4': failed to cast node value 'ten 7' to type 'TSize<int>''"},
    {"BoolNeedsTheExactText", "game\n  draw-typing: yes\n", "", {},
     "QVML error in '/data/setup.qvml:2': failed to cast node value 'yes' to type 'bool''"},
    {"WalkSpeedNeedsANumber", "game\n  player\n    diagonal-walk-speed: fast\n", "", {},
     "QVML error in '/data/setup.qvml:3': failed to cast node value 'fast' to type 'double''"},
    {"IntNeedsDigits", "game\n  sprite-size: 32px\n", "", {},
     "QVML error in '/data/setup.qvml:2': failed to cast node value '32px' to type 'int''"},
    {"MissingFile", std::nullopt, "", {}, "unable to open file"},
    // The document is parsed whole before it is read.
    {"SyntaxError", "game\n  sprite-size: 40\n      map\n", "", {}, "QVML error in '/data/setup.qvml'"},
    {"StartupFontsReplaceNonEmptyNames", "font\n  widget: setup-widget\n  static-text: setup-static\n",
     "[font]\nwidget=ini-widget\nstatic-text=\ncreature-text=ini-creature\nanimated-text=ini-animated\n"
     "item-count=ini-count\n",
     {{"font/widget", "ini-widget"},
      {"font/static-text", "setup-static"},
      {"font/creature-text", "ini-creature"},
      {"font/animated-text", "ini-animated"},
      {"font/item-count", "ini-count"}},
     ""},
    {"StartupFontsAfterAFailure", "font\n  static-text: setup-static\ngame\n  sprite-size: x\n",
     "[font]\nwidget=ini-widget\n", {{"font/widget", "ini-widget"}, {"font/static-text", "setup-static"}},
     "failed to cast node value 'x' to type 'int'"},
    {"StartupFontsWithoutASetupFile", std::nullopt, "[font]\nitem-count=ini-count\n",
     {{"font/item-count", "ini-count"}}, "unable to open file"},
};

// WithParamInterface adds just the parameter. SetupFolder is already a test class, and
// TestWithParam would bring in a second Test base.
class Setup : public SetupFolder, public ::testing::WithParamInterface<SetupCase>
{
};

// Writes the files of the case, reads them into a fresh configuration, then checks the fields and
// the log separately, since a failed reading may still have changed some fields.
TEST_P(Setup, ReadsTheDocument)
{
    const SetupCase& c = GetParam();
    if (c.setup)
        write("data/setup.qvml", *c.setup);
    // Most cases have no config.ini. They rely on the blanked font names left by the TearDown of
    // the tests before them.
    if (!c.ini.empty()) {
        write("config.ini", c.ini);
        // Has to happen before loadSetup, which takes the startup font names from the public
        // config.
        g_configs.loadPublicConfig("/config.ini");
    }
    GameConfig config;
    // The expectation starts from the untouched object, so a changed default needs an edit in the
    // defaults test and not in this table.
    std::map<std::string, std::string> expected = snapshot(config);
    for (const auto& [key, value] : c.changed) {
        // A misspelt key in the table would otherwise add an entry that no snapshot has; stopping
        // here names the key.
        ASSERT_TRUE(expected.count(key)) << key;
        expected[key] = value;
    }
    // Installed right before loadSetup, after the files were written and loaded, to listen to the
    // reading itself.
    ErrorLines errors;
    config.loadSetup();
    // Called for its poll; the lines are read from the member below.
    errors.take();
    EXPECT_EQ(snapshot(config), expected);
    if (c.error.empty()) {
        EXPECT_TRUE(errors.lines.empty()) << errors.all();
    } else {
        // Fatal, because the next checks read the first line. More than one line is wrong too: a
        // failure is reported once.
        ASSERT_EQ(errors.lines.size(), 1u) << errors.all();
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(errors.lines[0].rfind(FAILED, 0), 0u) << errors.lines[0];
        // The search starts behind the prefix, so text that also occurs there, such as the file
        // name, cannot satisfy it. The error in the table may be just a part of the logged text.
        EXPECT_NE(errors.lines[0].find(c.error, FAILED.size()), std::string::npos) << errors.lines[0];
    }
}

// The generator turns the name of a case into the test name, as in
// Documents/Setup.ReadsTheDocument/MapKeys, so one document can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Documents, Setup, testing::ValuesIn(setupCases),
                         [](const testing::TestParamInfo<SetupCase>& info) { return info.param.name; });

// Values a key converts to but the game layer cannot hold are refused like a
// value that does not convert: the key keeps its value, what came before it
// stays, nothing after it is read.
struct RefusedCase
{
    // Part of the test name, under the same rules as in SetupCase.
    const char* name;
    std::string keys;  // under game, after "draw-typing: true"
    std::map<std::string, std::string> kept; // set by the keys before the refused one
    // Looked for anywhere in the logged line. Some cases give just the key and the value, others
    // the accepted range too.
    std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The floor limits depend on the values read so far, so the order of the keys counts. max-z may
// not go below the greater of sea-floor and underground-floor: with the defaults 7 and 2 it starts
// at 7, after 0 and 9 it starts at 9. The other two may not go above max-z, 15 at first and 10
// once that is set. 65535.5 is refused, not rounded down to 65535. The text "nan" already fails to
// convert, so its message is the one of the cast and names no range.
const RefusedCase refusedCases[] = {
    {"SpriteSizeZero", "  sprite-size: 0\n", {}, "'sprite-size' cannot be '0': it must be from 1 to 255"},
    {"SpriteSize256", "  sprite-size: 256\n", {}, "'sprite-size' cannot be '256': it must be from 1 to 255"},
    {"SpriteSizeNegative", "  sprite-size: -32\n", {}, "'sprite-size' cannot be '-32'"},
    {"MaxZ16", "  map\n    max-z: 16\n", {}, "'max-z' cannot be '16': it must be from 7 to 15"},
    {"MaxZBelowTheSeaFloor", "  map\n    max-z: 6\n", {}, "'max-z' cannot be '6': it must be from 7 to 15"},
    {"MaxZBelowTheUndergroundFloor", "  map\n    sea-floor: 0\n    underground-floor: 9\n    max-z: 8\n",
     {{"map/sea-floor", "0"}, {"map/underground-floor", "9"}}, "'max-z' cannot be '8': it must be from 9 to 15"},
    {"SeaFloorAboveMaxZ", "  map\n    max-z: 10\n    underground-floor: 10\n    sea-floor: 11\n",
     {{"map/max-z", "10"}, {"map/underground-floor", "10"}}, "'sea-floor' cannot be '11': it must be from 0 to 10"},
    {"SeaFloorAboveTheTopFloor", "  map\n    sea-floor: 16\n", {}, "'sea-floor' cannot be '16': it must be from 0 to 15"},
    {"UndergroundFloorAboveMaxZ", "  map\n    max-z: 10\n    underground-floor: 12\n", {{"map/max-z", "10"}},
     "'underground-floor' cannot be '12': it must be from 0 to 10"},
    {"MaxThingsZero", "  tile\n    max-things: 0\n", {}, "'max-things' cannot be '0': it must be from 1 to 255"},
    {"MaxThings256", "  tile\n    max-things: 256\n", {}, "'max-things' cannot be '256'"},
    {"ViewportWidthZero", "  map\n    viewport: 0 6\n", {}, "'viewport' cannot be '0 6': it must be from 1 to 254"},
    {"ViewportHeightZero", "  map\n    viewport: 8 0\n", {}, "'viewport' cannot be '8 0'"},
    {"ViewportNegative", "  map\n    viewport: -8 6\n", {}, "'viewport' cannot be '-8 6'"},
    {"ViewportTooWideForTheAwareRange", "  map\n    viewport: 255 6\n", {}, "'viewport' cannot be '255 6'"},
    {"ByteFieldAbove255", "  tile\n    max-elevation: 256\n", {}, "'max-elevation' cannot be '256': it must be from 0 to 255"},
    {"ByteFieldNegative", "  map\n    aware-underground-floor-range: -1\n", {},
     "'aware-underground-floor-range' cannot be '-1'"},
    {"WordFieldAbove65535", "  render\n    effect-ticks-per-frame: 65536\n", {},
     "'effect-ticks-per-frame' cannot be '65536': it must be from 0 to 65535"},
    {"WordFieldNegative", "  creature\n    shield-blink-ticks: -1\n", {}, "'shield-blink-ticks' cannot be '-1'"},
    {"DiagonalFactorPastAStep", "  creature\n    diagonal-walk-speed: 100000000\n", {},
     "'diagonal-walk-speed' cannot be '100000000': it must be from 0 to 65535"},
    {"DiagonalFactorJustPastAStep", "  player\n    diagonal-walk-speed: 65535.5\n", {},
     "'diagonal-walk-speed' cannot be '65535.5'"},
    {"DiagonalFactorNegative", "  player\n    diagonal-walk-speed: -0.5\n", {}, "'diagonal-walk-speed' cannot be '-0.5'"},
    {"DiagonalFactorNotANumber", "  creature\n    diagonal-walk-speed: nan\n", {}, "value 'nan' to type 'double'"},
};

// A fixture of its own, because its cases have another parameter type than those of Setup.
class Refused : public SetupFolder, public ::testing::WithParamInterface<RefusedCase>
{
};

// The refused key stands between two good ones: draw-typing before it must be set, and typing-icon
// after it must keep its default.
TEST_P(Refused, KeepsTheFieldAndStops)
{
    const RefusedCase& c = GetParam();
    // The last line goes back to an indent of two, which makes typing-icon a valid key of game
    // even when the case opened a deeper block such as map. If it stays unset, that is because
    // reading stopped and not because it was in the wrong place.
    write("data/setup.qvml", "game\n  draw-typing: true\n" + c.keys + "  typing-icon: after\n");
    GameConfig config;
    std::map<std::string, std::string> expected = snapshot(config);
    expected["draw-typing"] = "true";
    // Some cases need earlier keys to move a limit first, such as max-z 10 before sea-floor 11;
    // those were accepted and must stay.
    for (const auto& [key, value] : c.kept)
        expected[key] = value;
    ErrorLines errors;
    config.loadSetup();
    errors.take();
    EXPECT_EQ(snapshot(config), expected);
    ASSERT_EQ(errors.lines.size(), 1u) << errors.all();
    // The prefix ends at the colon before the line number. The number differs with the length of
    // the keys and is not compared.
    EXPECT_EQ(errors.lines[0].rfind(FAILED + "QVML error in '/data/setup.qvml:", 0), 0u) << errors.lines[0];
    EXPECT_NE(errors.lines[0].find(c.error), std::string::npos) << errors.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Values, Refused, testing::ValuesIn(refusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The limits themselves are accepted.
TEST_F(SetupFolder, ValuesAtTheLimitsAreKept)
{
    // max-z, sea-floor and underground-floor meet at 15, so being equal is allowed. The viewport
    // takes its greatest width and its smallest height in one value, and the two walk speeds take
    // one end of their range each.
    write("data/setup.qvml", "game\n  sprite-size: 255\n  map\n    max-z: 15\n    sea-floor: 15\n"
                             "    underground-floor: 15\n    viewport: 254 1\n  creature\n    diagonal-walk-speed: 0\n"
                             "  player\n    diagonal-walk-speed: 65535\n");
    GameConfig config;
    ErrorLines errors;
    config.loadSetup();
    // take() runs before all() in this statement, so the message shows the lines just polled.
    EXPECT_TRUE(errors.take().empty()) << errors.all();
    EXPECT_EQ(config.getSpriteSize(), 255);
    EXPECT_EQ(config.getMapMaxZ(), 15);
    EXPECT_EQ(config.getMapSeaFloor(), 15);
    EXPECT_EQ(config.getMapUndergroundFloor(), 15);
    EXPECT_EQ(config.getMapViewPort(), Size(254, 1));
    // 0 and 65535 are exact in a double, so plain equality is enough here.
    EXPECT_EQ(config.getCreatureDiagonalWalkSpeed(), 0.0);
    EXPECT_EQ(config.getPlayerDiagonalWalkSpeed(), 65535.0);
}

// The fonts: DejaVu Sans in the search path, imported at 9 pixels first so
// that the font manager has a default font.
class GameFonts : public SetupFolder
{
protected:
    // The base class goes first: the font file is imported by a name relative to the search path
    // it sets up.
    void SetUp() override
    {
        SetupFolder::SetUp();
        // Needs the font installed at this path; if it is not there, copy_file throws and the test
        // fails before its body.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_dir / "DejaVuSans.ttf");
        g_fonts.init();
        defaultName = g_fonts.importTTFFont("DejaVuSans.ttf", 9);
        ASSERT_FALSE(defaultName.empty());
        // All five names point to a font that is loaded, so a test that changes one of them sees
        // no "not found" error from the other four.
        for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
            config.setFontName(GameFont(i), defaultName);
    }
    void TearDown() override
    {
        // The font manager ends before the resource manager, the reverse of SetUp.
        g_fonts.terminate();
        SetupFolder::TearDown();
    }
    const BitmapFontPtr& defaultFont() const { return g_fonts.getDefaultFont(); }

    GameConfig config;
    std::string defaultName;
};

// One descriptor and the font it should give. Cases that do not import leave out the last three
// fields, which the test then does not read.
struct DescriptorCase
{
    const char* descriptor;
    bool imports; // else the name stays and the lookup gives the default font
    int size, strokeWidth;
    // The values expected after parsing, not the text of the descriptor: a stroke width of -3 is
    // listed as 0.
    Color strokeColor;
};

// The size is strict and the stroke is lenient. A size must be a whole positive number that fits
// an int, so "12px", an empty one and 99999999999 leave the name as it was and the lookup falls
// back to the default font. A stroke width that is negative or no number becomes 0, and an
// unreadable colour becomes black, and the font is still imported.
TEST_F(GameFonts, Descriptors)
{
    const DescriptorCase cases[] = {
        {"DejaVuSans.ttf|12", true, 12, 0, Color::black},
        {"DejaVuSans.ttf|12|2|#ff0000", true, 12, 2, Color(255, 0, 0)},
        {"DejaVuSans.ttf|13|3|rgb(0,0,255)", true, 13, 3, Color(0, 0, 255)},
        {"DejaVuSans.ttf|12|2|not a colour", true, 12, 2, Color::black}, // the default stroke colour
        {"DejaVuSans.ttf|12|-3|#ff0000", true, 12, 0, Color(255, 0, 0)},  // no stroke
        {"DejaVuSans.ttf|12|x", true, 12, 0, Color::black},
        {"DejaVuSans.ttf|0", false},
        {"DejaVuSans.ttf|-4", false},
        {"DejaVuSans.ttf|x", false},
        {"DejaVuSans.ttf|12px", false},
        {"DejaVuSans.ttf|", false},
        {"DejaVuSans.ttf|99999999999", false},
        {"missing.ttf|12", false}, // the import fails
        {"|DejaVuSans.ttf|12", false}, // a bar at the start only: a plain name
        {"verdana-11px-rounded", false},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.descriptor);
        // One configuration serves all cases. Setting the name again replaces what the case before
        // left, be it a descriptor or the name of an imported font.
        config.setFontName(GameFont::CreatureText, c.descriptor);
        const size_t before = g_fonts.getFonts().size();
        ErrorLines errors;
        config.loadFonts();
        // A reference into errors, which therefore has to live until the end of this round.
        const std::vector<std::string>& lines = errors.take();
        // The count is checked only for the refused ones. An import need not add a font:
        // "DejaVuSans.ttf|12|x" asks for the same font as the first case.
        if (!c.imports) {
            EXPECT_EQ(g_fonts.getFonts().size(), before);
        }
        const BitmapFontPtr font = config.getCreatureTextFont();
        ASSERT_TRUE(font);
        if (c.imports) {
            EXPECT_TRUE(lines.empty()) << errors.all();
            // The font the manager makes of the same arguments has the name the lookup found.
            const std::string expected = g_fonts.importTTFFont("DejaVuSans.ttf", c.size, c.strokeWidth, c.strokeColor);
            EXPECT_EQ(font->getName(), expected);
            EXPECT_EQ(config.getFontName(GameFont::CreatureText), expected);
            EXPECT_EQ(font->getGlyphHeight(), g_fonts.getFont(expected)->getGlyphHeight());
            EXPECT_NE(font, defaultFont());
        } else {
            EXPECT_EQ(font, defaultFont());
            EXPECT_EQ(config.getFontName(GameFont::CreatureText), c.descriptor);
            // Counts whole lines equal to this one and does not ask for a single line in total, as
            // a failed import such as that of missing.ttf may log something of its own.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "Font '" + std::string(c.descriptor) + "' not found"), 1)
                << errors.all();
        }
        // This getter names the font in use. For a refused descriptor that is the default font's
        // name, while getFontName still returns the descriptor.
        EXPECT_EQ(config.getCreatureNameFontName(), font->getName());
    }
}

TEST_F(GameFonts, EveryFontItsOwnName)
{
    // In the order of the GameFont values, which the array of getters below has to follow too.
    // Different sizes make a getter that returns another slot's font show up.
    const char* descriptors[] = {"DejaVuSans.ttf|10", "DejaVuSans.ttf|11", "DejaVuSans.ttf|12", "DejaVuSans.ttf|13",
                                 "DejaVuSans.ttf|14"};
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        config.setFontName(GameFont(i), descriptors[i]);
    config.loadFonts();
    const BitmapFontPtr fonts[] = {config.getCreatureTextFont(), config.getAnimatedTextFont(),
                                   config.getStaticTextFont(), config.getWidgetTextFont(), config.getItemCountFont()};
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i) {
        ASSERT_TRUE(fonts[i]) << i;
        // Importing with the same arguments gives the name to compare with; slot i was loaded at
        // size 10 + i.
        EXPECT_EQ(fonts[i]->getName(), g_fonts.importTTFFont("DejaVuSans.ttf", int(10 + i))) << i;
    }
    EXPECT_EQ(config.getCreatureNameFontName(), fonts[0]->getName());
    EXPECT_EQ(config.getAnimatedTextFontName(), fonts[1]->getName());
    EXPECT_EQ(config.getStaticTextFontName(), fonts[2]->getName());
    EXPECT_EQ(config.getWidgetTextFontName(), fonts[3]->getName());
}

// Before loadFonts the game fonts are the font manager's default; without
// one there is no font and no name.
TEST_F(GameFonts, DefaultFontUntilLoaded)
{
    // SetUp gave the slots a name but did not call loadFonts, so the getter falls back to the
    // manager's default.
    EXPECT_EQ(config.getStaticTextFont(), defaultFont());
    EXPECT_EQ(config.getStaticTextFontName(), defaultName);
    // Takes the default font away too. The font getter then returns null, and the name getter has
    // to cope with that and return an empty string.
    g_fonts.clearFonts();
    EXPECT_FALSE(config.getStaticTextFont());
    EXPECT_EQ(config.getWidgetTextFontName(), "");
}

// The imported font's name replaces the descriptor, so a second call finds
// it without importing again.
TEST_F(GameFonts, LoadingAgainFindsTheSameFonts)
{
    config.setFontName(GameFont::ItemCount, "DejaVuSans.ttf|12|1|#00ff00");
    config.loadFonts();
    const BitmapFontPtr first = config.getItemCountFont();
    // Taken after the first load, so it already includes the imported font and any further one
    // comes from the second call.
    const size_t fonts = g_fonts.getFonts().size();
    ErrorLines errors;
    config.loadFonts();
    EXPECT_TRUE(errors.take().empty()) << errors.all();
    // Compares the pointers, so an equal font imported anew would fail.
    EXPECT_EQ(config.getItemCountFont(), first);
    EXPECT_EQ(g_fonts.getFonts().size(), fonts);
}

TEST_F(GameFonts, NewWidgetsTakeTheWidgetFont)
{
    config.setFontName(GameFont::Widget, "DejaVuSans.ttf|15");
    // A widget takes its font name when it is constructed. No widget font is set before loadFonts,
    // so this one gets an empty name.
    EXPECT_EQ(std::make_shared<UIWidget>()->getFont(), "");
    config.loadFonts();
    const BitmapFontPtr widgetFont = config.getWidgetTextFont();
    ASSERT_TRUE(widgetFont);
    // loadFonts also hands the widget font to the font manager, which is how a new widget gets it
    // without knowing the configuration.
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), widgetFont);
    EXPECT_EQ(std::make_shared<UIWidget>()->getFont(), widgetFont->getName());
}

TEST_F(GameFonts, TerminateReleasesTheFiveFonts)
{
    // Five separate fonts, so a slot that is not released shows up under its own index.
    const char* descriptors[] = {"DejaVuSans.ttf|10", "DejaVuSans.ttf|11", "DejaVuSans.ttf|12", "DejaVuSans.ttf|13",
                                 "DejaVuSans.ttf|14"};
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        config.setFontName(GameFont(i), descriptors[i]);
    config.loadFonts();
    // Weak pointers watch the fonts without keeping them alive; a shared pointer here would make
    // the checks after terminate fail.
    std::vector<std::weak_ptr<BitmapFont>> held;
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        held.push_back(config.getFont(GameFont(i)));
    // Drops the manager's own share first. Otherwise the fonts would outlive terminate() and the
    // test could not tell who still holds them.
    g_fonts.clearFonts();
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_FALSE(held[i].expired()) << i; // the configuration still holds them
    config.terminate();
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_TRUE(held[i].expired()) << i;
    // The slot is empty now, so the getter asks the manager for its default and gets none after
    // clearFonts.
    EXPECT_FALSE(config.getFont(GameFont::Widget)); // and the manager has no default left
}

} // namespace
