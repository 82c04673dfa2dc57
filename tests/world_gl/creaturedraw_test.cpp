// A creature drawn by the GL painter and read back: through the frame-buffer
// path of a shader that passes its texture on, and as a widget picture.
#include <gtest/gtest.h>

#include <sstream>

#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "support/support.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

namespace {

// Sprite 1: 100 clear pixels, then 600 coloured ones, the rest clear.
const char* SPRITES = R"({"count": 1, "sprites": {"1": {"runs": [{"clear": 100, "pixels": 600}]}}})";

const char* PASS_THROUGH = R"(
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;
void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord); }
)";

class CreatureGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        const std::string dir = gltest::tempDir().string();
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_lua.registerClass<Creature>("Creature");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_things.init();
        // make-assets decodes the sprite as it writes it: the reference picture.
        std::istringstream decoded(dvtest::makeAssets({"spr", dir + "/sprites.spr", "-"}, SPRITES));
        for (std::string line; std::getline(decoded, line);)
            if (line.rfind("1 ", 0) == 0)
                spriteHex = line.substr(line.rfind(' ') + 1);
        dvtest::makeAssets({"things", dir + "/things.dat", "-"},
                           R"({"version": 1098, "header": [4660, 100, 1, 0, 0],
                               "records": [{}, {"category": 1, "groups": [{"sprites": [1]}]}]})");
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
        ASSERT_TRUE(g_things.loadDat("/things"));
        g_drawPool.init(32);
        // Straight from the type's texture: the atlas copy draws into frame buffers of its own.
        g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->setAtlas(nullptr);
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        creature.reset();
        g_drawPool.terminate();
        g_shaders.terminate();
        g_textures.clearCache();
        g_dispatcher.poll();
        g_things.terminate();
        g_sprites.terminate();
        g_lua.terminate();
        standInGameInfo().reset();
    }
    // The target's pixels after one frame of the foreground map pool.
    static std::vector<uint8_t> frame(const Size& size, const std::function<void()>& draw)
    {
        gltest::Target target(size);
        target.fill(0, 0, 0, 0);
        // Recorded now, not after the pool's refresh delay.
        g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->repaint();
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, draw);
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
        return target.readAll();
    }
    std::shared_ptr<Monster> monster()
    {
        auto m = std::make_shared<Monster>();
        m->setId(9);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(1);
        m->setOutfit(outfit, false);
        return m;
    }
    static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            n += a[i] != b[i];
        return n;
    }

    bool ready = false;
    std::string spriteHex;
    std::shared_ptr<Monster> creature;
};

TEST_F(CreatureGL, AFrameBufferShaderThatPassesItsTextureOnDrawsAsTheDirectDraw)
{
    creature = monster();
    const Size size(96, 96);
    const std::vector<uint8_t> direct = frame(size, [this] { creature->draw(Point(30, 40)); });

    g_shaders.createFragmentShaderFromCode("pass through", PASS_THROUGH, true);
    const auto shader = g_shaders.getShader("pass through");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->isLinked());
    creature->setShader("pass through");
    ASSERT_NE(creature->getShaderId(), 0);
    const std::vector<uint8_t> shaded = frame(size, [this] { creature->draw(Point(30, 40)); });

    // Something was drawn, at the same pixels.
    EXPECT_NE(differing(direct, std::vector<uint8_t>(direct.size(), 0)), 0u);
    EXPECT_EQ(differing(shaded, direct), 0u);
}

TEST_F(CreatureGL, TheWidgetPictureFillsItsRectangle)
{
    // A 32 px creature in the 64 x 64 picture square sits in its bottom-right quarter.
    creature = monster();
    const std::vector<uint8_t> got = frame(Size(64, 64), [this] { creature->drawOutfit(Rect(0, 0, 64, 64)); });
    ASSERT_EQ(spriteHex.size(), 32u * 32u * 4u * 2u);
    std::vector<uint8_t> want(64 * 64 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t at = size_t((y * 32 + x) * 4 + c) * 2;
                want[size_t(((y + 32) * 64 + x + 32) * 4 + c)] = uint8_t(std::stoi(spriteHex.substr(at, 2), nullptr, 16));
            }
    EXPECT_EQ(differing(got, want), 0u);
}

TEST_F(CreatureGL, GhostModeSetsThePaintersOpacityUntilItEnds)
{
    g_map.beginGhostMode(0.4f);
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 0.4f);
    g_map.endGhostMode();
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f);
}

} // namespace
