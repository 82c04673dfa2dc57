/*
 * Exercises a font manager against bitmap descriptors and a TrueType file in a temporary folder:
 * which font becomes a default, where an import lands in the list, and what a failed load leaves
 * behind. Each test starts from an initialised manager with no fonts, writes the descriptors it
 * needs, imports them by file name and then looks at names, defaults and log lines. The name
 * inside a descriptor is independent of its file name, and several tests rely on the two being
 * different. Imports build on each other within a test, so their order is part of what is tested.
 */
#include <gtest/gtest.h>

#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "graphics/ttfloader.h"
#include "ttffixture.h"

using namespace ttftest;

namespace {

class FontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the grid texture that each descriptor refers to; without it the descriptor imports
        // would fail for want of a texture.
        fonts.make("synthetic", "grid");
        fonts.copy("DejaVuSans.ttf", "fonts/DejaVuSans.ttf");
        manager.init();
    }
    void TearDown() override { manager.terminate(); }

    // A descriptor named `file`.qvfont drawing from grid.png.
    void descriptor(const std::string& file, const std::string& name, const std::string& extra = "")
    {
        // `extra` is appended as it stands, so its lines need the two-space indent and a final
        // newline to become further children of Font.
        fonts.write(file + ".qvfont",
                    "Font\n  name: " + name + "\n  texture: grid\n  height: 14\n  glyph-size: 8 12\n" + extra);
    }
    // Keeps the order of getFonts, so a comparison checks the position of a font as well as its
    // presence.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const BitmapFontPtr& font : manager.getFonts())
            out.push_back(font->getName());
        return out;
    }

    // Declared before the manager and so destroyed after it: the folder outlives the fonts loaded
    // from it.
    TTFFolder fonts;
    FontManager manager;
};

TEST_F(FontManagerTest, DefaultAndWidgetDefaultSequence)
{
    descriptor("one", "one");
    descriptor("two", "two");
    descriptor("three", "three");
    descriptor("four", "four", "  widget-default: true\n");
    descriptor("five", "five", "  default: true\n  widget-default: true\n");
    struct Step
    {
        const char* file;
        const char* defaultFont;
        const char* widgetFont; // "" for none
    };
    // One manager goes through all the rows, so each row gives the state after its own import and
    // those above it.
    const Step steps[] = {
        {"one", "one", ""},     // the first font becomes the default
        {"two", "one", "two"},  // the next one the widget default, there being none
        {"three", "one", "two"},
        {"four", "one", "four"},
        {"five", "five", "four"}, // became the default: the widget default is left alone
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(manager.importFont(s.file)) << s.file;
        ASSERT_TRUE(manager.getDefaultFont());
        EXPECT_EQ(manager.getDefaultFont()->getName(), s.defaultFont) << s.file;
        // Null after the first import, hence the conditional below, which turns it into the "" of
        // the table.
        const BitmapFontPtr& widget = manager.getDefaultWidgetFont();
        EXPECT_EQ(widget ? widget->getName() : "", s.widgetFont) << s.file;
    }
    // The default flags move the defaults only; the list stays in import order.
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
}

TEST_F(FontManagerTest, ReplacementMovesTheFontToTheEnd)
{
    descriptor("a", "a");
    descriptor("b", "b");
    descriptor("a-again", "a");
    ASSERT_TRUE(manager.importFont("a"));
    // Held by value: this pointer keeps the first font alive after the manager has dropped it.
    const BitmapFontPtr first = manager.getFont("a");
    ASSERT_TRUE(manager.importFont("b.qvfont"));
    ASSERT_TRUE(manager.importFont("a-again"));
    // The import of a-again takes the old "a" out of a, b and appends the new one, giving b, a.
    // The font's name decides this, not the file's.
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_NE(manager.getFont("a"), first);
    // A holder keeps drawing with the replaced font.
    EXPECT_EQ(first->getName(), "a");
    EXPECT_TRUE(first->getTexture());
}

// The size argument is not used for descriptors, and a name with ".ttf" in
// it goes to the TrueType loader.
TEST_F(FontManagerTest, LoaderChoice)
{
    descriptor("sized", "sized");
    ASSERT_TRUE(manager.importFontWithSize("sized", 14));
    EXPECT_EQ(manager.getFont("sized")->getGlyphHeight(), 14) << "the descriptor's height, not the size";

    EXPECT_TRUE(manager.importFont("fonts/DejaVuSans.ttf"));
    // Without a size argument the font is loaded at 12, and the size is part of the registered
    // name.
    EXPECT_TRUE(manager.fontExists("DejaVuSans_12"));
    EXPECT_TRUE(manager.importFontWithSize("fonts/DejaVuSans.ttf", 20));
    EXPECT_TRUE(manager.fontExists("DejaVuSans_20"));
    EXPECT_FALSE(manager.fontExists("dejavusans_12")) << "names are case-sensitive";

    // ".ttf" inside a ".qvfont" name is a descriptor.
    descriptor("odd.ttf", "odd");
    EXPECT_TRUE(manager.importFont("odd.ttf.qvfont"));
    EXPECT_TRUE(manager.fontExists("odd"));
}

TEST_F(FontManagerTest, TrueTypeNeverTouchesTheWidgetDefault)
{
    EXPECT_EQ(manager.importTTFFont("fonts/DejaVuSans.ttf", 12), "DejaVuSans_12");
    ASSERT_TRUE(manager.getDefaultFont());
    EXPECT_EQ(manager.getDefaultFont()->getName(), "DejaVuSans_12");
    EXPECT_FALSE(manager.getDefaultWidgetFont());

    descriptor("d", "d");
    ASSERT_TRUE(manager.importFont("d"));
    EXPECT_EQ(manager.getDefaultWidgetFont()->getName(), "d");
    // The extra arguments enter the name, 2 as s2 and black as 000000ff with alpha last, so this
    // variant does not replace a plain font of the same file.
    EXPECT_EQ(manager.importTTFFont("fonts/DejaVuSans.ttf", 16, 2, Color::black), "DejaVuSans_16_s2_000000ff");
    EXPECT_EQ(manager.getDefaultFont()->getName(), "DejaVuSans_12");
    EXPECT_EQ(manager.getDefaultWidgetFont()->getName(), "d");

    // Loaded again: replaced, one entry of the name, at the end.
    EXPECT_EQ(manager.importTTFFont("fonts/DejaVuSans.ttf", 12), "DejaVuSans_12");
    // The list was DejaVuSans_12, d, DejaVuSans_16_s2_000000ff; loading the first again moves it
    // behind the other two.
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "DejaVuSans_16_s2_000000ff", "DejaVuSans_12"}));

    LogLines log;
    // Failure is reported as an empty name, which importFont below turns into false.
    EXPECT_EQ(manager.importTTFFont("fonts/missing.ttf", 12), "");
    EXPECT_TRUE(log.has("TTF font file not found: fonts/missing.ttf")) << log.all();
    EXPECT_TRUE(log.has("Failed to load TTF font: fonts/missing.ttf")) << log.all();
    EXPECT_FALSE(manager.importFont("fonts/missing.ttf"));
}

TEST_F(FontManagerTest, GetFontFallsBackToTheDefault)
{
    descriptor("base", "base");
    ASSERT_TRUE(manager.importFont("base"));
    {
        LogLines log;
        // An unknown name yields the default font rather than null, so the log line is the only
        // sign of the miss.
        EXPECT_EQ(manager.getFont("nope"), manager.getDefaultFont());
        EXPECT_TRUE(log.has("Font 'nope' not found")) << log.all();
        EXPECT_EQ(manager.getFont("base")->getName(), "base");
    }
    manager.clearFonts();
    EXPECT_TRUE(manager.getFonts().empty());
    EXPECT_FALSE(manager.getDefaultWidgetFont());
    LogLines log;
    // With the list cleared there is no default left to fall back on, and the result is null.
    EXPECT_FALSE(manager.getFont("base"));
    EXPECT_TRUE(log.has("Font 'base' not found"));
    // The next font added becomes the default again.
    ASSERT_TRUE(manager.importFont("base"));
    EXPECT_EQ(manager.getDefaultFont()->getName(), "base");
}

// A descriptor that fails to load leaves the loaded font of that name in place.
TEST_F(FontManagerTest, FailedReloadKeepsTheLoadedFont)
{
    descriptor("keep", "keep");
    ASSERT_TRUE(manager.importFont("keep"));
    // Kept to compare identity: a new font that merely had the same name would not pass.
    const BitmapFontPtr loaded = manager.getFont("keep");

    struct Case
    {
        const char* what;
        std::string text;
    };
    // Most of these texts carry the name "keep", so removing the old font before the new one has
    // loaded completely would show up here.
    const Case cases[] = {
        {"no texture", "Font\n  name: keep\n  height: 14\n  glyph-size: 8 12\n"},
        {"no height", "Font\n  name: keep\n  texture: grid\n  glyph-size: 8 12\n"},
        {"bad glyph size", "Font\n  name: keep\n  texture: grid\n  height: 14\n  glyph-size: eight\n"},
        {"no name", "Font\n  texture: grid\n  height: 14\n  glyph-size: 8 12\n"},
        {"no Font", "Other\n  name: keep\n"},
    };
    for (const Case& c : cases) {
        fonts.write("broken.qvfont", c.text);
        LogLines log;
        EXPECT_FALSE(manager.importFont("broken")) << c.what;
        // The message names the file passed to importFont; what follows the colon depends on the
        // cause and is left unchecked.
        EXPECT_TRUE(log.has("Unable to load font from file 'broken': ")) << c.what << "\n" << log.all();
        EXPECT_EQ(manager.getFont("keep"), loaded) << c.what;
        EXPECT_EQ(names(), (std::vector<std::string>{"keep"})) << c.what;
    }
    LogLines log;
    EXPECT_FALSE(manager.importFont("absent"));
    EXPECT_TRUE(log.has("Unable to load font from file 'absent': ")) << log.all();
}

TEST_F(FontManagerTest, TerminateStopsTheLoader)
{
    // A load that succeeds first shows that the later failure comes from terminate and not from
    // the file.
    ASSERT_FALSE(manager.importTTFFont("fonts/DejaVuSans.ttf", 12).empty());
    manager.terminate();
    EXPECT_TRUE(manager.getFonts().empty());
    EXPECT_FALSE(manager.getDefaultFont());
    LogLines log;
    EXPECT_EQ(manager.importTTFFont("fonts/DejaVuSans.ttf", 12), "");
    EXPECT_TRUE(log.has("FreeType library not initialized. Call TTFLoader::init() first")) << log.all();
    // Gives TearDown an initialised manager to terminate.
    manager.init();
}

} // namespace
