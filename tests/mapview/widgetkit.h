#pragma once
// The game widgets in tests: thing types with sprites (a plain item, a
// stackable one, a 2 x 2 one, a second plain one; an outfit, an effect and
// a 3 x 3 missile), the widgets' Lua classes, an item-count font, and one
// interface frame of a widget recorded without a GL context: the rectangles
// added, the frame-buffer passes replayed into recording frame buffers, and
// the frame hash.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../world/creaturekit.h"
#include "assets/spritemanager.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "mapview/uicreature.h"
#include "mapview/uieffect.h"
#include "mapview/uiitem.h"
#include "mapview/uimissile.h"
#include "markup/qvml.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/things/missile.h"
#include "support/paths.h"

namespace widgetkit {

enum ItemId : uint16_t { PlainItem = 100, Coins, Big, Other };

inline const char* WidgetRecords = R"([
  {"groups": [{"sprites": [1]}]},
  {"attrs": [["stackable"]], "groups": [{"sprites": [2]}]},
  {"groups": [{"width": 2, "height": 2, "exact": 64, "sprites": [1, 2, 3, 4]}]},
  {"groups": [{"sprites": [3]}]},
  {"category": 1, "groups": [{"px": 4, "sprites": [1, 2, 3, 4]}]},
  {"category": 1, "groups": [{"px": 4, "sprites": [4, 3, 2, 1]}]},
  {"category": 2, "groups": [{"sprites": [3]}]},
  {"category": 3, "groups": [{"px": 3, "py": 3, "sprites": [1, 2, 3, 4, 1, 2, 3, 4, 1]}]}
])";

// Four opaque sprites of seeded colours.
inline const char* Sprites = R"({"count": 4, "sprites": {"1": {"runs": [{"pixels": 1024}]},
  "2": {"runs": [{"pixels": 1024}]}, "3": {"runs": [{"pixels": 1024}]}, "4": {"runs": [{"pixels": 1024}]}}})";

// A frame-buffer pass of the recorded frame as the replay ran it.
struct Pass
{
    Size size;
    Rect dest;
    FlipDirection flip = FlipDirection::NONE;
};

struct WidgetFrame
{
    std::vector<thingkit::Added> added; // into the interface pool
    std::vector<Pass> passes;
    uint64_t hash = 0;
};

class Widgets : public creaturekit::CreaturesOver<thingkit::DrawWorld>
{
protected:
    std::string thingRecords() const override { return WidgetRecords; }
    std::array<int, 4> thingLastIds() const override { return {Other, 2, 1, 1}; }
    void SetUp() override
    {
        CreaturesOver::SetUp();
        g_lua.registerClass<UIItem, UIWidget>("UIItem");
        g_lua.registerClass<UICreature, UIWidget>("UICreature");
        g_lua.registerClass<UIEffect, UIWidget>("UIEffect");
        g_lua.registerClass<UIMissile, UIWidget>("UIMissile");
        g_lua.registerClass<Item, Thing>("Item");
        dvtest::makeAssets({"spr", (dir / "sprites.spr").string(), "-"}, Sprites);
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
        DrawPool::setDrawTarget(&painter);
    }
    void TearDown() override
    {
        DrawPool::setDrawTarget(nullptr);
        g_gameConfig.setFontName(GameFont::ItemCount, "");
        g_gameConfig.terminate();
        g_fonts.clearFonts();
        CreaturesOver::TearDown();
        g_sprites.terminate();
    }

    // Loads a synthetic bitmap font as the game's item-count font.
    BitmapFontPtr useCountFont()
    {
        const dvtest::CommandResult made =
            dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                        " synthetic " + dvtest::quote(dir.string()) + " countfont --spacing 1 0");
        EXPECT_TRUE(made.ok()) << made.err;
        EXPECT_TRUE(g_fonts.importFont("/countfont"));
        g_gameConfig.setFontName(GameFont::ItemCount, "countfont");
        g_gameConfig.loadFonts();
        return g_gameConfig.getItemCountFont();
    }

    // Applies a style text to the widget.
    static void style(UIWidget& widget, const std::string& text)
    {
        std::istringstream in(text);
        widget.setStyleFromNode(QVMLDocument::parse(in, "/styles/widget.qvml"));
    }

    // One interface frame of the widget, committed and dropped again.
    WidgetFrame record(const UIWidgetPtr& widget)
    {
        takeAdded();
        DrawPool& pool = select(DrawPoolType::FOREGROUND_UI);
        widget->draw(widget->getRect(), DrawPoolType::FOREGROUND_UI);
        WidgetFrame frame;
        for (const thingkit::Added& a : takeAdded())
            if (a.pool == int(DrawPoolType::FOREGROUND_UI))
                frame.added.push_back(a);
        // Only the passes replay: a headless replay cannot upload textures.
        for (int order = 0; order < DrawPool::DRAW_ORDERS; ++order)
            for (const DrawObject& object : pool.getObjects(order))
                if (object.action)
                    object.action();
        if (pool.getFrameBufferCount() > 0)
            if (auto* fb = dynamic_cast<RecordingFrameBuffer*>(pool.getFrameBuffer(0).get());
                fb && fb->prepared.isValid()) {
                frame.passes.push_back({fb->getSize(), fb->prepared, fb->flip});
                fb->prepared = Rect();
                fb->flip = FlipDirection::NONE;
            }
        pool.repaint();
        pool.release();
        frame.hash = pool.getHashTracker().getCurrent();
        pool.takeFrame();
        DrawPoolManager::resetCurrentType();
        return frame;
    }

    // True when something asked the interface pool for a repaint since the
    // last call; the request is consumed.
    bool takeRepaint()
    {
        DrawPool& pool = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        const bool asked = pool.canRepaint();
        if (asked) {
            select(DrawPoolType::FOREGROUND_UI);
            pool.release();
            pool.takeFrame();
            DrawPoolManager::resetCurrentType();
        }
        return asked;
    }

    // The texts the font draws: each glyph's rectangle with its colour.
    static std::vector<std::pair<Rect, Rect>> glyphs(const BitmapFont& font, const std::string& text, const Rect& rect,
                                                     int align)
    {
        std::vector<Point> positions;
        Size box;
        font.computeGlyphPositions(text, align, positions, &box);
        return font.getDrawTextCoords(text, box, align, rect, positions);
    }
    // The rectangles of the frame in one colour, as (dest, src).
    static std::vector<std::pair<Rect, Rect>> inColor(const WidgetFrame& frame, const Color& color)
    {
        std::vector<std::pair<Rect, Rect>> out;
        for (const thingkit::Added& a : frame.added)
            if (a.color == color)
                out.emplace_back(a.dest, a.src);
        return out;
    }
};

} // namespace widgetkit
