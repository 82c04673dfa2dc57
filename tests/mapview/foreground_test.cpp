// The foreground pass: static texts at their screen points, brought back
// through the pool's scale, animated texts of the camera's floor, and the
// texts of the foreground tiles 5 pixels down; compared with the same texts
// drawn at points worked out by hand, under the same pool scale.
#include <gtest/gtest.h>

#include "../graphics/fontfixture.h"
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "mapviewkit.h"
#include "support/support.h"
#include "world/things/animatedtext.h"
#include "world/things/statictext.h"
#include "world/worldhost.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

// Also notes the scale factor of the pool each text is drawn into.
class ScaledTarget : public fonttest::RecordingTarget
{
public:
    // Forwards to the base recorder first and notes the scale second, so a text's buffer and its
    // scale end up at the same index. drawn pairs the two lists by that index, so both have to
    // grow by one on every call.
    void addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& buffer, const Color& color) override
    {
        RecordingTarget::addTexturedCoordsBuffer(texture, buffer, color);
        scales.push_back(g_drawPool.getCurrentPool()->getScaleFactor());
    }
    std::vector<float> scales;
};

// Each text's vertices, then the pool's scale factor.
std::vector<std::vector<float>> drawn(const ScaledTarget& target)
{
    std::vector<std::vector<float>> out;
    for (size_t i = 0; i < target.buffers.size(); ++i) {
        const CoordsBufferPtr& coords = target.buffers[i].first;
        out.emplace_back(coords->getVertexArray(), coords->getVertexArray() + coords->getVertices().size());
        // The scale joins the vertices as one more float, so texts with equal vertices still
        // compare unequal when they were drawn under different pool scales.
        out.back().push_back(target.scales[i]);
    }
    return out;
}

} // namespace

// Fixture that adds a generated bitmap font, the StaticText class binding and a ready view to the
// view world. The tests draw once through the view and once by hand, then compare the two
// recordings.
class Foreground : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_lua.registerClass<StaticText>("StaticText");
        // The font is generated into the test's own directory by a Python script, so these tests
        // need python3 at this path; a failed run stops the set-up with the script's error output.
        const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                      " synthetic " + dvtest::quote(dir.string()) + " viewtext");
        ASSERT_TRUE(made.ok()) << made.err;
        ASSERT_TRUE(g_fonts.importFont("/viewtext.qvfont"));
        view = makeView();
    }
    void TearDown() override
    {
        // Texts go first and the dispatchers are drained while the view and the fonts still exist;
        // only then are those released, and the base fixture is torn down last.
        g_map.cleanTexts();
        pollTexts();
        view.reset();
        g_fonts.clearFonts();
        standInWorldHost().reset();
        ViewWorld::TearDown();
    }
    // Runs the queued work of both dispatchers. The tests call it after adding or setting texts
    // and before they count or draw them.
    static void pollTexts()
    {
        g_dispatcher.poll();
        for (int i = 0; i < 3; ++i)
            g_mapTextDispatcher.poll();
    }

    std::shared_ptr<TestView> view;
};

TEST_F(Foreground, TextsAtTheirScreenPoints)
{
    place({100, 100, 7}, {item(Ground)});
    const TilePtr tile = place({98, 97, 7}, {item(Ground)});
    tile->setText("here", Color::white);
    pollTexts();
    // The tile is handed to the view directly, as this test never runs preLoad to gather tiles.
    view->addForegroundTile(tile);
    auto text = StaticText::create();
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "hello"));
    g_map.addStaticText(text, Position(103, 102, 7));
    pollTexts();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);

    // A destination of the visible area's size: no stretch, the source at (32, 32).
    view->setCameraPosition(Position(100, 100, 7));
    // 480x352 is 15x11 squares of 32 pixels. The corner at (10, 20) is off the origin, so a pass
    // that forgot to add the destination's corner would miss the expected points.
    const Rect rect(10, 20, 480, 352);
    view->updateRect(rect);
    ASSERT_EQ(view->getDrawInfo().drawOffset, Point(32, 32));

    struct Case
    {
        float scale;
        Point text; // (103 + 8 - 100) * 32 - 32 + 10, (102 + 6 - 100) * 32 - 32 + 20, then unscaled
    };
    // At scale 1.5 the point is 330 / 1.5 = 220 and 244 / 1.5 = 162.67, which is cut to 162 and
    // not rounded up.
    const Case cases[] = {{1.0f, {330, 244}}, {1.5f, {220, 162}}};
    // The tile at (98 + 8 - 100) * 32 - 32 + 10, (97 + 6 - 100) * 32 - 32 + 20, 5 down.
    const Point tilePoint(170, 84 + 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The view learns the scale from the world host, while the run by hand below sets the same
        // value on the pool itself.
        standInWorldHost().staticTextScale = c.scale;
        DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP);
        std::vector<std::vector<float>> mine, expected;
        {
            ScaledTarget target;
            view->drawForeground(rect);
            mine = drawn(target);
        }
        {
            ScaledTarget target;
            pool.setScaleFactor(c.scale);
            text->drawText(c.text, rect);
            // The static text's scale ends before the tile's text is drawn, and the static text
            // comes first; both the scale and the order are part of the comparison.
            pool.setScaleFactor(1.0f);
            tile->drawTexts(tilePoint);
            expected = drawn(target);
        }
        // Exactly one static and one tile text must have been recorded; otherwise two empty
        // recordings would count as equal.
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(mine, expected);
    }
}

TEST_F(Foreground, AnimatedTextsOnTheCameraFloorAtTheirScreenPoints)
{
    place({100, 100, 7}, {item(Ground)});
    const auto font = g_fonts.getFont("viewtext");
    ASSERT_TRUE(font);
    const auto make = [&](const std::string& text, const Position& at) {
        auto animated = std::make_shared<AnimatedText>(text, 180);
        animated->setFont(font);
        g_map.addAnimatedText(animated, at);
        return animated;
    };
    const AnimatedTextPtr shown = make("12", Position(103, 102, 7));
    make("34", Position(104, 103, 6)); // a floor up: not drawn
    pollTexts();
    // Both texts are on the map, so the single one recorded below shows that the floor decides
    // what is drawn.
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u);

    view->setCameraPosition(Position(100, 100, 7));
    const Rect rect(10, 20, 480, 352);
    view->updateRect(rect);
    // (103 + 8 - 100) * 32 - 32 + 10, (102 + 6 - 100) * 32 - 32 + 20: the text scales its own point.
    const Point point(330, 244);
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        standInWorldHost().animatedTextScale = scale;
        DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP);
        std::vector<std::vector<float>> mine, expected;
        {
            ScaledTarget target;
            view->drawForeground(rect);
            mine = drawn(target);
        }
        // The pass has to leave the pool at scale 1, or whatever is drawn into it next would be
        // scaled too.
        EXPECT_EQ(pool.getScaleFactor(), 1.0f);
        {
            ScaledTarget target;
            pool.setScaleFactor(scale);
            // The same point serves both scales: unlike the static text's, it is not divided by
            // 1.5 beforehand.
            shown->drawText(point, rect);
            pool.setScaleFactor(1.0f);
            expected = drawn(target);
        }
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(mine, expected);
    }
}
