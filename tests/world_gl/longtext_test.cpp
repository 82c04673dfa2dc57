// A long creature name and a long speech drawn through the draw pools as the
// map draws them and read back: each picture is Pillow's of the glyphs the
// whole layout of the text puts in the view, and each text holds its bytes
// and little more, drawn or not.
#include <gtest/gtest.h>

#include <functional>

#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "lua/luainterface.h"
#include "pillowtext.h"
#include "support/heapinuse.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/mapviewbase.h"
#include "world/things/statictext.h"

namespace {

constexpr uint32_t Names = 8;
const Size View(160, 64); // narrower than a speech and a long name, lower than them

std::string longWords(size_t length)
{
    std::string text;
    while (text.size() < length)
        text += "the long name of a hostile world goes on ";
    text.resize(length);
    return text;
}

class LongTextsGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        dir = gltest::tempDir();
        g_lua.init();
        g_lua.registerClass<Creature>("Creature");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<StaticText>("StaticText");
        font = gltest::makeFont(dir, "longtexts");
        ASSERT_TRUE(font);
        // The game's fonts: the first imported stands for all of them.
        ASSERT_TRUE(g_fonts.importFont("/longtexts.qvfont"));
        ASSERT_EQ(g_gameConfig.getCreatureTextFont()->getName(), "longtexts");
        g_drawPool.init(32);
        // The window's drawing area, as its resize tells it: what can show.
        viewport = g_graphics.getViewportSize();
        g_graphics.resize(View);
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        g_graphics.resize(viewport);
        g_drawPool.terminate();
        g_dispatcher.poll();
        g_fonts.clearFonts();
        g_lua.terminate();
    }
    // The target's pixels after one frame of the pool.
    static std::vector<uint8_t> frame(DrawPoolType type, const std::function<void()>& draw)
    {
        gltest::Target target(View);
        target.fill(0, 0, 0, 255);
        // Recorded now, not after the pool's refresh delay.
        g_drawPool.get(type)->repaint();
        g_drawPool.preDraw(type, draw);
        g_drawPool.drawPool(type);
        return target.readAll();
    }
    // Pillow's picture of the text's glyphs, laid out in full as one
    // position a byte, in a rectangle at the view's top left (where a text
    // wider and higher than the view is kept), on a canvas wide enough for
    // every glyph that reaches into the view; against got's red, green, blue.
    void expectWholeLayoutShown(const std::string& text, int align, const Color& colour,
                                const std::vector<uint8_t>& got, const char* what)
    {
        std::vector<Point> positions;
        Size box;
        font->computeGlyphPositions(text, align, positions, &box);
        const Size canvas(View.width() + 64, View.height() + 64);
        std::vector<std::pair<Rect, Rect>> onCanvas;
        for (const auto& glyph : font->getDrawTextCoords(text, box, align, Rect(Point(0, 0), box), positions))
            if (Rect(Point(0, 0), canvas).contains(glyph.first))
                onCanvas.push_back(glyph);
        ASSERT_GT(onCanvas.size(), 20u) << what;
        const auto want = gltest::pillowComposition(dir, "longtexts", onCanvas, canvas, colour);
        ASSERT_EQ(want.size(), size_t(canvas.area()) * 4) << what;
        ASSERT_EQ(got.size(), size_t(View.area()) * 4) << what;
        int differing = 0, lit = 0;
        for (int y = 0; y < View.height(); ++y)
            for (int x = 0; x < View.width(); ++x)
                for (int k = 0; k < 3; ++k) {
                    const uint8_t seen = got[size_t(y * View.width() + x) * 4 + size_t(k)];
                    differing += seen != want[size_t(y * canvas.width() + x) * 4 + size_t(k)];
                    lit += seen != 0;
                }
        EXPECT_GT(lit, 200) << what;
        EXPECT_EQ(differing, 0) << what;
    }

    std::filesystem::path dir;
    std::unique_ptr<BitmapFont> font;
    Size viewport;
    bool ready = false;
};

TEST_F(LongTextsGL, ANameOverACreatureShowsItsWholeLayoutAndHoldsItsBytes)
{
    const std::string name = longWords(60'000);
    MapViewPlacement view;
    view.rect = Rect(Point(0, 0), View);
    view.camera = Position(100, 100, 7);
    view.awareRange = {8, 6, 9, 7};

    const int64_t before = dvtest::heapInUse();
    auto monster = std::make_shared<Monster>();
    monster->setId(9);
    monster->setName(name);
    monster->setHealthPercent(100);
    monster->setPosition(Position(100, 100, 7));
    const int64_t held = dvtest::heapInUse() - before;
    RecordProperty("heldBytes", std::to_string(held));
    EXPECT_LE(held, int64_t(name.size()) + 8192) << "a creature named, before it is drawn";

    // Anchored over the view's top, the name's rectangle is kept at its top left.
    const auto got = frame(DrawPoolType::CREATURE_OVERLAY, [&] { monster->drawInformation(view, Point(40, 0), Names); });
    ASSERT_NO_FATAL_FAILURE(expectWholeLayoutShown(name, monster->getNameText().getAlign(),
                                                   monster->getInformationColor(), got, "the name"));
    // A name this long is laid out at each draw and keeps no glyphs.
    const auto& buffer = monster->getNameText().getCoordsBuffer();
    EXPECT_TRUE(!buffer || buffer->getVertexCount() == 0);
}

TEST_F(LongTextsGL, ASpeechShowsItsWholeLayoutAndHoldsItsBytes)
{
    const std::string said = longWords(60'000);
    const int64_t before = dvtest::heapInUse();
    const StaticTextPtr speech = StaticText::create();
    ASSERT_TRUE(speech->addMessage("Ann", Plx::MessageSay, said));
    // The message and its composed, wrapped text.
    const int64_t held = dvtest::heapInUse() - before;
    RecordProperty("heldBytes", std::to_string(held));
    EXPECT_LE(held, 2 * int64_t(said.size()) + int64_t(said.size()) / 8 + 8192) << "a speech, before it is drawn";

    // Its square at the view's top: the speech is kept at the view's top left.
    const auto got = frame(DrawPoolType::FOREGROUND_MAP,
                           [&] { speech->drawText(Point(View.width() / 2, 20), Rect(Point(0, 0), View)); });
    ASSERT_NO_FATAL_FAILURE(expectWholeLayoutShown(speech->getText(), speech->getCachedText().getAlign(),
                                                   speech->getColor(), got, "the speech"));
    const size_t kept = size_t(speech->getCachedText().getCoordsBuffer()->getVertexCount()) / 6;
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, size_t(View.area() / 20));
    speech->clearMessages();
}

} // namespace
