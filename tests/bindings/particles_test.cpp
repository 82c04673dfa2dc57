// ParticleEffectType, UIParticles and the shader-program classes from Lua;
// the effects come from the sample's particle file.
#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particlemanager.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "ui/uiparticles.h"
#include "support/paths.h"

namespace {

// Every test starts with the sample's particle file imported into the global manager. A test that
// makes a widget keeps it in the Lua global w, because TearDown looks for it there.
class ParticlesBindingTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // The search path goes in before the import, since "/particles/sample.qvps" is looked up
        // through the resource manager.
        g_resources.addSearchPath(dvtest::sourceDir() + "/sample");
        ASSERT_TRUE(g_particles.importParticle("/particles/sample.qvps"));
    }
    void TearDown() override
    {
        // The widget goes first, then the dispatcher gets a pass, and only then is the manager
        // terminated. Tests that never set w skip the destroy.
        run("if w then w:destroy() end w = nil collectgarbage()");
        g_dispatcher.poll();
        g_particles.terminate();
        BindingTest::TearDown();
    }
    // Reads w back from Lua as a shared pointer, so the caller becomes one more owner until its
    // local goes out of scope.
    std::shared_ptr<UIParticles> widget()
    {
        g_lua.getGlobal("w");
        return g_lua.popValue<std::shared_ptr<UIParticles>>();
    }
};

TEST_F(ParticlesBindingTest, EffectTypesTellTheirNameAndDescription)
{
    EXPECT_EQ(eval("ParticleEffectType.create():getName()"), "");
    EXPECT_EQ(eval("ParticleEffectType.create():getDescription()"), "");
    EXPECT_EQ(eval("ParticleEffectType.create():getClassName()"), "ParticleEffectType");

    const auto& types = g_particles.getEffectsTypes();
    // Asserted rather than expected, because at() below throws when the name is missing.
    ASSERT_TRUE(types.contains("campfire"));
    setGlobal("t", types.at("campfire"));
    EXPECT_EQ(eval("t:getName()"), "campfire");
    EXPECT_EQ(eval("t:getDescription()"), "embers rising from a point");
}

TEST_F(ParticlesBindingTest, WidgetAddsSetsAndClearsEffectsByName)
{
    run("w = UIParticles.create() w:addEffect('campfire') w:addEffect('fountain')");
    const auto w = widget();
    ASSERT_TRUE(w);
    // The widget's own list and the manager's running list are checked together, so an effect left
    // behind in only one of them shows up.
    EXPECT_EQ(w->getEffects().size(), 2u);
    EXPECT_EQ(g_particles.getRunningEffects().size(), 2u);

    run("w:addEffect('no such effect')"); // the manager logs it; nothing is added
    EXPECT_EQ(w->getEffects().size(), 2u);

    // Two effects become one: setEffect replaces what was there instead of adding a third.
    run("w:setEffect('fountain')");
    EXPECT_EQ(w->getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getRunningEffects().size(), 1u);

    run("w:clearEffects()");
    EXPECT_TRUE(w->getEffects().empty());
    EXPECT_TRUE(g_particles.getRunningEffects().empty());
    EXPECT_EQ(eval("w:getClassName()"), "UIParticles");
    // The same function value on both tables shows that getId is inherited, not registered again
    // for UIParticles.
    EXPECT_EQ(eval("w.getId == UIWidget.getId"), "true");
}

TEST_F(ParticlesBindingTest, PainterProgramDoesNotReachShaderProgramsTable)
{
    setGlobal("p", std::make_shared<PainterShaderProgram>());
    // A name put into ShaderProgram's table would be visible through p if lookup passed that way,
    // so nil for p.marker proves it does not, while getClassName is still found on LuaObject.
    run("ShaderProgram.marker = function() return 1 end");
    EXPECT_EQ(eval("p:getClassName()"), "PainterShaderProgram");
    EXPECT_EQ(eval("p.marker"), "nil");
    EXPECT_EQ(eval("p.addMultiTexture == PainterShaderProgram.addMultiTexture"), "true");
    EXPECT_EQ(eval("rawget(ShaderProgram, 'addMultiTexture')"), "nil");
    EXPECT_EQ(eval("p.getClassName == LuaObject.getClassName"), "true");
}

TEST_F(ParticlesBindingTest, AddMultiTextureRunsOnTheRenderDispatcher)
{
    const auto program = std::make_shared<PainterShaderProgram>();
    setGlobal("p", program);
    // Called as the logic thread calls it, off the main thread (which waits
    // meanwhile, so Lua still has one user): the texture work is only queued.
    const size_t before = logged().size();
    g_threadPool.submit([this] { run("p:addMultiTexture('/no-such-texture.png')"); }).wait();
    EXPECT_EQ(logged().substr(before).find("no-such-texture"), std::string::npos);
    // The main thread's pass runs it: the missing file is logged, nothing added.
    g_renderDispatcher.poll();
    // Searching from the same offset as the check before the poll ties the message to this pass.
    EXPECT_NE(logged().substr(before).find("no-such-texture"), std::string::npos);
    EXPECT_EQ(program->getMultiTextureCount(), 0u);
}

} // namespace
