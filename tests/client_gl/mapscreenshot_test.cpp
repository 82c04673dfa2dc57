// The client's map screenshot: pool 0's frame buffer saved without the map
// frame's border, checked against ImageMagick's crop of the picture drawn
// into it; nothing without a map widget.
#include <GL/glew.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/client.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "support/files.h"
#include "support/wait.h"
#include "ui/uimanager.h"
#include "world/gameconfig.h"

namespace {

void drawPicture(FrameBuffer& frameBuffer, const gltest::GLTexture& texture, const Size& size)
{
    frameBuffer.bind();
    g_painter->setColor(Color::white);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setTexture(texture.name, texture.matrixId);
    CoordsBuffer quad;
    quad.addRect(Rect(0, 0, size.width(), size.height()), Rect(0, 0, size.width(), size.height()));
    g_painter->drawCoords(quad, GL_TRIANGLES);
    g_painter->setCompositionMode(CompositionMode::Normal);
    frameBuffer.release();
}

// A whole PNG: its end chunk written.
bool pngWritten(const std::filesystem::path& file)
{
    static const std::string end("IEND\xae\x42\x60\x82", 8);
    return dvtest::waitUntil(
        [&] {
            g_renderDispatcher.poll();
            const std::string bytes = dvtest::readFile(file);
            return bytes.size() > end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
        },
        std::chrono::seconds(10));
}

TEST(ClientMapScreenshot, PoolZerosFrameBufferWithoutTheBorder)
{
    GL_TEST_SETUP();
    const std::filesystem::path dir = gltest::tempDir();
    ASSERT_TRUE(g_resources.setWriteDir(dir.string()));
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_lua.registerClass<UIMap, UIWidget>("UIMap");
    g_ui.init();
    g_drawPool.init(0);
    ASSERT_EQ(g_gameConfig.getSpriteSize(), 32); // a border of 96

    const Size size(200, 160);
    const gltest::Pattern pattern = gltest::makePattern("map", size);
    gltest::GLTexture texture(size.width(), size.height(), pattern.rgba.data());
    const FrameBufferPtr mapBuffer = g_drawPool.get(DrawPoolType::MAP)->getPoolFrameBuffer();
    ASSERT_TRUE(mapBuffer);

    // No map widget yet: nothing is saved.
    g_client.doMapScreenshot("");
    g_game.processGameStart();
    auto map = std::make_shared<UIMap>();
    map->setId("gameMapPanel");
    g_ui.getRootWidget()->addChild(map);
    g_client.draw(DrawPoolType::MAP);
    ASSERT_EQ(g_client.getMapWidget(), map);
    // The picture stands in for the frame the map pool drew into its buffer.
    mapBuffer->resize(size);
    drawPicture(*mapBuffer, texture, size);

    g_client.doMapScreenshot("");
    const std::filesystem::path file = dir / "screenshot_map.png";
    ASSERT_TRUE(pngWritten(file));
    // Read from (96 / 3, 96 / 1.5) = (32, 64) in GL's bottom-up rows: in the
    // picture's own rows the crop starts 160 - 64 - 64 = 32 from the top.
    const auto want = gltest::magick(pattern.png, "-crop 104x64+32+32 +repage -alpha off");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(gltest::magick(file.string(), ""), want);
    EXPECT_EQ(gltest::run("identify -format %wx%h " + file.string()), "104x64");

    // Offline the widget goes at the next pass: nothing more is saved.
    std::filesystem::remove(file);
    g_game.processDisconnect();
    g_client.preLoad();
    g_client.doMapScreenshot("offline.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_renderDispatcher.poll();
    EXPECT_FALSE(std::filesystem::exists(dir / "offline.png"));
    EXPECT_FALSE(std::filesystem::exists(file));

    map.reset();
    g_drawPool.terminate();
    g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}

} // namespace
