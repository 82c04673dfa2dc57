// Widget images drawn by the real painter and read back with glReadPixels,
// against ImageMagick's crop, tile and resize of the same PNG.
#include <GL/glew.h>

#include <memory>

#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

using gltest::Target;

namespace {

class ImageReadback : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        // Widgets report geometry changes to their Lua objects.
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        // No atlas layers: the replay binds the widget's own texture.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        if (!gltest::haveGL())
            return;
        g_dispatcher.poll(); // the widgets' deferred events end here
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
        g_textures.clearCache();
        g_lua.terminate();
    }

    // Records the widget (as the interface would) into a pool without frame
    // buffer or atlas and replays it into the bound target.
    static void drawWidget(const UIWidgetPtr& widget)
    {
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { widget->draw(widget->getRect(), DrawPoolType::FOREGROUND_UI); });
        g_drawPool.drawPool(DrawPoolType::LIGHT);
    }
    static UIWidgetPtr imaged(const Rect& rect, const std::string& png)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setRect(rect);
        widget->setImageSource("/" + png);
        return widget;
    }
    static std::string file(const gltest::Pattern& pattern) { return pattern.png; }
};

TEST_F(ImageReadback, NineSliceMatchesCroppedAndTiledPieces)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("nine", {10, 10});
    Target target({40, 30});
    auto widget = imaged(Rect(3, 2, 30, 20), "nine.png");
    widget->setImageBorder(4);
    drawWidget(widget);

    // Corners copied, edges and centre tiled from their 2-pixel middles.
    const std::string src = file(pattern);
    const auto piece = [&](const char* crop, const char* size, const char* at) {
        return std::string(" \\( ") + src + " -crop " + crop + " +repage -write mpr:p +delete -size " + size +
               " tile:mpr:p \\) -geometry " + at + " -composite";
    };
    const std::string ops = std::string("-delete 0 -size 30x20 xc:none") + piece("4x4+0+0", "4x4", "+0+0") +
                            piece("2x4+4+0", "22x4", "+4+0") + piece("4x4+6+0", "4x4", "+26+0") +
                            piece("4x2+0+4", "4x12", "+0+4") + piece("2x2+4+4", "22x12", "+4+4") +
                            piece("4x2+6+4", "4x12", "+26+4") + piece("4x4+0+6", "4x4", "+0+16") +
                            piece("2x4+4+6", "22x4", "+4+16") + piece("4x4+6+6", "4x4", "+26+16");
    const auto want = gltest::magick(src, ops);
    ASSERT_EQ(want.size(), size_t(30 * 20 * 4));
    EXPECT_EQ(target.read(Rect(3, 2, 30, 20)), want);
}

TEST_F(ImageReadback, RepeatedMatchesTile)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("tiles", {7, 5});
    Target target({32, 20});
    auto widget = imaged(Rect(1, 1, 20, 12), "tiles.png");
    widget->setImageRepeated(true);
    drawWidget(widget);
    const auto want = gltest::magick("-size 20x12 tile:" + file(pattern), "");
    ASSERT_EQ(want.size(), size_t(20 * 12 * 4));
    EXPECT_EQ(target.read(Rect(1, 1, 20, 12)), want);
}

TEST_F(ImageReadback, FixedRatioMatchesCropAndPointResize)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("ratio", {20, 10});
    Target target({24, 24});
    auto widget = imaged(Rect(2, 2, 20, 20), "ratio.png");
    widget->setImageFixedRatio(true);
    drawWidget(widget);
    const auto want = gltest::magick(file(pattern), "-crop 10x10+5+0 +repage -sample 20x20");
    ASSERT_EQ(want.size(), size_t(20 * 20 * 4));
    EXPECT_EQ(target.read(Rect(2, 2, 20, 20)), want);
}

TEST_F(ImageReadback, SetShaderRightAfterCreationFindsIt)
{
    GL_TEST_SETUP();
    g_shaders.createShader("widget-created-now");
    auto widget = std::make_shared<UIWidget>();
    widget->setShader("widget-created-now");
    EXPECT_FALSE(widget->hasShader()) << "looked up at the next poll";
    g_dispatcher.poll(); // before the main thread ran the creation
    EXPECT_TRUE(widget->hasShader());
    widget->setShader("");
    EXPECT_FALSE(widget->hasShader()) << "an empty name drops it at once";

    // A lookup still queued loses to a later call.
    widget->setShader("widget-created-now");
    widget->setShader("");
    g_dispatcher.poll();
    EXPECT_FALSE(widget->hasShader());
    g_shaders.createShader("widget-second");
    widget->setShader("widget-created-now");
    widget->setShader("widget-second");
    g_dispatcher.poll();
    EXPECT_TRUE(widget->hasShader());
    g_renderDispatcher.poll();
    EXPECT_NE(g_shaders.getShader("widget-second"), g_shaders.getShader("widget-created-now"));

    // Recorded between a set and a reset of the pool's program.
    widget->setRect(Rect(0, 0, 4, 4));
    widget->setBackgroundColor(Color(255, 0, 0, 255));
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        widget->draw(widget->getRect(), DrawPoolType::FOREGROUND_UI);
        EXPECT_EQ(g_drawPool.getCurrentPool()->getCurrentState().shaderProgram, nullptr) << "reset after the widget";
    });
    DrawPool& light = *g_drawPool.get(DrawPoolType::LIGHT);
    ASSERT_TRUE(light.takeFrame());
    int shaded = 0;
    for (const DrawObject& object : light.getDrawnObjects())
        if (object.coords) {
            EXPECT_EQ(object.state.shaderProgram, g_shaders.getShader("widget-second").get()) << "the latest name";
            ++shaded;
        }
    EXPECT_EQ(shaded, 1);
    g_shaders.terminate();
}

} // namespace
