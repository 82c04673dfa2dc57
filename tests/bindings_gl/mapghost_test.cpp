// g_map's ghost mode from Lua: the painter's opacity while it lasts, and a
// refused opacity that leaves it as it was.
#include "bindings/registration.h"
#include "graphics/painter.h"
#include "session.h"

namespace {

class MapGhostMode : public BindingGLTest
{
protected:
    void TearDown() override
    {
        if (g_painter)
            g_painter->setOpacity(1.0f);
        BindingGLTest::TearDown();
    }
};

} // namespace

TEST_F(MapGhostMode, SetsThePaintersOpacityUntilItEnds)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(g_painter);
    bindings::registerMapSingletons();
    run("g_map.beginGhostMode(0.25)");
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 0.25f);
    const std::string error = errorOf("g_map.beginGhostMode({})");
    EXPECT_NE(error.find("attempt to cast a 'table' lua value to 'float'"), std::string::npos) << error;
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 0.25f);
    run("g_map.endGhostMode()");
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f);
}
