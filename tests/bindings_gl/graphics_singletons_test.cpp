// g_app's second block, g_graphics, g_atlas, g_textures, g_ui, g_fonts,
// g_particles and g_shaders from Lua, with the window's GL context current.
#include <GL/glew.h>

#include <filesystem>

#include "app/graphicalapplication.h"
#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "graphics/particlemanager.h"
#include "graphics/shadermanager.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "session.h"

using namespace bindgl;

namespace {

// The managers are global and outlive a test, so whatever a test loads into them is dropped here
// before the next one starts.
class GraphicsBindings : public BindingGLTest
{
protected:
    void TearDown() override
    {
        // TearDown also runs after a test skipped for want of a display, and the managers are then
        // left alone.
        if (haveDisplay()) {
            g_shaders.terminate();
            g_textures.terminate(); // ends a live reload too
            g_fonts.clearFonts();
            g_particles.terminate();
            g_ui.clearStyles();
            // Releases the mouse even when a test ends before its own reset.
            g_ui.resetMouseOwner();
        }
        // Comes last, so the managers are emptied while the base fixture is still up.
        BindingGLTest::TearDown();
    }
};

// Uses the map uniforms, so the compiler keeps them.
const char* const TINT = "varying vec2 v_TexCoord; uniform vec2 u_MapCenterCoord; uniform float u_MapZoom;"
                         " uniform sampler2D u_Tex0; void main() {"
                         " gl_FragColor = texture2D(u_Tex0, v_TexCoord) * vec4(u_MapCenterCoord, u_MapZoom, 1.0); }";

} // namespace

TEST_F(GraphicsBindings, CaseScript)
{
    REQUIRE_DISPLAY();
    runCaseScript("graphics_singletons.lua");
}

TEST_F(GraphicsBindings, AppFlagsAndScalesAreStored)
{
    REQUIRE_DISPLAY();
    // The scales 1.5, 0.25 and 3 are exact in a float, so the comparisons below can ask for
    // equality without a tolerance.
    run("g_app.optimize(false) g_app.forceEffectOptimization(false) g_app.setDrawEffectOnTop(true)"
        " g_app.setDrawTexts(false) g_app.setCreatureInformationScale(1.5) g_app.setAnimatedTextScale(0.25)"
        " g_app.setStaticTextScale(3)");
    EXPECT_FALSE(g_app.isOptimized());
    EXPECT_FALSE(g_app.isForcedEffectOptimization());
    EXPECT_TRUE(g_app.isDrawingEffectsOnTop());
    EXPECT_EQ(eval("g_app.isDrawingTexts()"), "false");
    EXPECT_EQ(g_app.getCreatureInformationScale(), 1.5f);
    EXPECT_EQ(g_app.getAnimatedTextScale(), 0.25f);
    EXPECT_EQ(g_app.getStaticTextScale(), 3.0f);
    EXPECT_EQ(eval("g_app.isOnInputEvent()"), "false");
    run("g_app.setLoadingAsyncTexture(true)");
    EXPECT_TRUE(g_app.isLoadingAsyncTexture());
    run("g_app.setLoadingAsyncTexture(false)");
    EXPECT_FALSE(g_app.isLoadingAsyncTexture());
    // The fixture's teardown does not touch g_app, so the test itself sets these flags and scales
    // again for whatever runs next.
    run("g_app.optimize(true) g_app.forceEffectOptimization(true) g_app.setDrawEffectOnTop(false) g_app.setDrawTexts(true)"
        " g_app.setCreatureInformationScale(1) g_app.setAnimatedTextScale(1) g_app.setStaticTextScale(1)");
    EXPECT_EQ(eval("g_app.isDrawingTexts()"), "true");
}

TEST_F(GraphicsBindings, HudScaleSetsTheDisplayDensity)
{
    REQUIRE_DISPLAY();
    // Fixes the window size the widths below are worked out from: 400 / 2 = 200 at density 2, and
    // 400 / 1 = 400 at density 1.
    g_graphics.resize({400, 300});
    EXPECT_EQ(eval("g_app.isScaled()"), "false");
    run("g_app.setHUDScale(2)");
    EXPECT_EQ(eval("tostring(g_app.isScaled()) .. ' ' .. g_window.getDisplayDensity()"), "true 2");
    // The flag and the density are read straight after the call, but the root widget's width only
    // after the loop has been pumped.
    pumpFor(20);
    // The interface is laid out at the window size divided by the density.
    EXPECT_EQ(g_ui.getRootWidget()->getWidth(), 200);
    // Also leaves the density at 1 for later tests, since the teardown does not reset it.
    run("g_app.setHUDScale(1)");
    EXPECT_EQ(eval("tostring(g_app.isScaled()) .. ' ' .. g_window.getDisplayDensity()"), "false 1");
    pumpFor(20);
    EXPECT_EQ(g_ui.getRootWidget()->getWidth(), 400);
}

TEST_F(GraphicsBindings, GraphicsFactsAreTheDriversOwn)
{
    REQUIRE_DISPLAY();
    // Asks the driver directly, so the expected text holds on any machine. glGetString needs the
    // current context and returns unsigned characters, hence the cast.
    const auto gl = [](GLenum name) { return std::string(reinterpret_cast<const char*>(glGetString(name))); };
    EXPECT_EQ(eval("g_graphics.getVendor()"), gl(GL_VENDOR));
    EXPECT_EQ(eval("g_graphics.getRenderer()"), gl(GL_RENDERER));
    EXPECT_EQ(eval("g_graphics.getVersion()"), gl(GL_VERSION));
    g_graphics.resize({123, 45});
    // Writing to the returned table must not reach the graphics state: after v.width = 1 a new
    // call still gives 123x45, and v keeps its own height of 45.
    run("v = g_graphics.getViewportSize() v.width = 1");
    EXPECT_EQ(eval("g_graphics.getViewportSize().width .. 'x' .. g_graphics.getViewportSize().height .. ' ' .. v.height"),
              "123x45 45");
}

TEST_F(GraphicsBindings, AtlasStatsWithoutAtlases)
{
    REQUIRE_DISPLAY();
    // No draw pool is made here, so neither pool has an atlas.
    EXPECT_EQ(eval("g_atlas.getStats()"), "map=disabled | fg=disabled");
}

TEST_F(GraphicsBindings, TexturesPreloadIntoTheCache)
{
    REQUIRE_DISPLAY();
    // Two images for two paths: tile.png is put in the cache from C++ first, while fresh.png is
    // left for preload to load.
    for (const char* name : {"tile.png", "fresh.png"})
        ASSERT_TRUE(dvtest::run("convert -size 4x4 xc:'#2080c0' PNG32:" + dvtest::quote(workDir() / name)).ok());
    const TexturePtr tile = g_textures.getTexture("/tile.png");
    ASSERT_NE(tile, nullptr);
    // The texture must start out not smooth, or the change made by the first preload would prove
    // nothing.
    ASSERT_FALSE(tile->isSmooth());
    const size_t before = g_textures.cacheSize();
    // The cached texture itself takes the flag.
    run("g_textures.preload('/tile.png', true)");
    EXPECT_TRUE(tile->isSmooth());
    run("g_textures.preload('/tile.png', false)");
    EXPECT_FALSE(tile->isSmooth());
    // Preloading a cached path changes the flag on the existing entry and adds no second one.
    EXPECT_EQ(g_textures.cacheSize(), before);
    run("g_textures.preload('/fresh.png', true)");
    EXPECT_EQ(g_textures.cacheSize(), before + 1);
    // A missing file is logged and raises no Lua error, and the count stays at before + 1, so the
    // failure takes no place in the cache.
    run("g_textures.preload('/missing.png', false)");
    EXPECT_NE(takeLog().find("missing"), std::string::npos);
    EXPECT_EQ(g_textures.cacheSize(), before + 1);
    run("g_textures.clearCache()");
    EXPECT_EQ(g_textures.cacheSize(), 0u);
    EXPECT_FALSE(g_textures.isLiveReloading());
    // Called twice to show that liveReload is not a toggle: the second call leaves reloading on.
    // The fixture's teardown ends it.
    run("g_textures.liveReload() g_textures.liveReload()");
    EXPECT_TRUE(g_textures.isLiveReloading());
}

TEST_F(GraphicsBindings, FontsImportByFileAndSize)
{
    REQUIRE_DISPLAY();
    const std::filesystem::path ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The test relies on this font being installed on the machine and stops here if it is not.
    ASSERT_TRUE(std::filesystem::exists(ttf));
    // The copy puts the font where the Lua path '/DejaVuSans.ttf' finds it. Overwriting lets the
    // test run again in a directory that already holds one.
    std::filesystem::copy_file(ttf, workDir() / "DejaVuSans.ttf", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(eval("g_fonts.importFont('/DejaVuSans.ttf')"), "true");
    // A font is filed under its file name without the extension, an underscore and the size.
    // Importing at 12 gives DejaVuSans_12 and no other size.
    EXPECT_EQ(eval("tostring(g_fonts.fontExists('DejaVuSans_12')) .. ' ' .. tostring(g_fonts.fontExists('DejaVuSans_20'))"),
              "true false");
    // Removes the first import, so that DejaVuSans_12 below can come only from importFontWithSize.
    run("g_fonts.clearFonts()");
    EXPECT_EQ(eval("g_fonts.fontExists('DejaVuSans_12')"), "false");
    // importFont is importFontWithSize at 12.
    EXPECT_EQ(eval("g_fonts.importFontWithSize('/DejaVuSans.ttf', 12)"), "true");
    // A second size of the same file is added beside the first and does not replace it.
    EXPECT_EQ(eval("g_fonts.importFontWithSize('/DejaVuSans.ttf', 20)"), "true");
    EXPECT_EQ(eval("tostring(g_fonts.fontExists('DejaVuSans_12')) .. ' ' .. tostring(g_fonts.fontExists('DejaVuSans_20'))"),
              "true true");
    EXPECT_EQ(eval("g_fonts.importFont('/no-such-font.ttf')"), "false");
}

TEST_F(GraphicsBindings, ParticleEffectTypesComeAsAFreshTable)
{
    REQUIRE_DISPLAY();
    // In Lua, next on an empty table gives nil, so this checks that no effect is left over from
    // elsewhere.
    EXPECT_EQ(eval("next(g_particles.getEffectsTypes())"), "nil");
    // The effect's emitter refers to the particle type spark by name, so the file defines both. It
    // is imported below without its extension.
    dvtest::writeFile(workDir() / "sparks.qvps",
                      "Particle\n  name: spark\n  duration: 1\n"
                      "Effect\n  name: burst\n  description: a burst of sparks\n"
                      "  System\n    Emitter\n      burst-count: 2\n      particle-type: spark\n");
    EXPECT_EQ(eval("g_particles.importParticle('/sparks')"), "true");
    EXPECT_EQ(eval("g_particles.importParticle('/absent')"), "false");
    // Keeps the effect in burst, then removes it from the returned table only.
    run("types = g_particles.getEffectsTypes() burst = types.burst types.burst = nil");
    EXPECT_EQ(eval("burst:getClassName() .. ' ' .. burst:getDescription()"), "ParticleEffectType a burst of sparks");
    // A new call still lists burst while the edited table does not, so a script cannot unregister
    // an effect by changing the table it was given.
    EXPECT_EQ(eval("tostring(g_particles.getEffectsTypes().burst ~= nil) .. ' ' .. tostring(types.burst)"), "true nil");
    // Only the effect is counted; the particle type spark from the same file is not.
    EXPECT_EQ(g_particles.getEffectsTypes().size(), 1u);
    run("g_particles.terminate()");
    EXPECT_EQ(eval("next(g_particles.getEffectsTypes())"), "nil");
}

TEST_F(GraphicsBindings, ShadersAreBuiltAndDroppedOnTheMainThread)
{
    REQUIRE_DISPLAY();
    // Passing the source as a global spares quoting it inside the Lua chunk.
    g_lua.pushString(TINT);
    g_lua.setGlobal("TINT");
    // Three calls are queued from the logic thread: a good shader, one that cannot compile, and
    // the map setup of the good one.
    runOnLogicThread("g_shaders.createFragmentShaderFromCode('tint', TINT, true)"
                     " g_shaders.createFragmentShaderFromCode('broken', 'void main() { not glsl }', false)"
                     " g_shaders.setupMapShader('tint')");
    // The manager files the name at once; the program is built by the posted task.
    const PainterShaderProgramPtr tint = g_shaders.getShader("tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_FALSE(tint->isLinked()) << "no GL work on the logic thread";
    // Runs the posted tasks on this thread, which has the GL context. The order counts: the map
    // setup needs the program that the create task builds.
    g_renderDispatcher.poll();
    EXPECT_TRUE(tint->isLinked());
    EXPECT_TRUE(tint->isUseFramebuffer()) << "the flag of the create call";
    // A location of -1 means the uniform was not found. TINT uses the zoom in its output, so a
    // linked program has it.
    EXPECT_NE(tint->getUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM), -1) << "the map setup ran after the create";
    EXPECT_EQ(eval("g_shaders.getShader('tint'):getClassName()"), "PainterShaderProgram");
    // A shader that failed to build is no longer found by its name, just like one that was never
    // created.
    EXPECT_EQ(eval("g_shaders.getShader('broken')"), "nil");
    EXPECT_EQ(eval("g_shaders.getShader('nothing')"), "nil");

    // clear returns nothing and drops the programs only when the main thread drains its queue.
    runOnLogicThread("cleared = select('#', g_shaders.clear())");
    // select('#', ...) counts the returned values, which tells returning nothing (0) from
    // returning a nil (1).
    EXPECT_EQ(eval("cleared"), "0");
    EXPECT_EQ(eval("g_shaders.getShader('tint') ~= nil"), "true");
    // Before the poll tint is still filed, and the count of 1 shows that broken is not.
    EXPECT_EQ(g_shaders.size(), 1u);
    g_renderDispatcher.poll();
    EXPECT_EQ(eval("g_shaders.getShader('tint')"), "nil");
    EXPECT_EQ(g_shaders.size(), 0u);
}

TEST_F(GraphicsBindings, UiStylesWidgetsAndGrabs)
{
    REQUIRE_DISPLAY();
    // The style has to be imported before main.qvui is loaded, because that file builds a Panel
    // and takes its size from here.
    dvtest::writeFile(workDir() / "panels.qvui", "Panel < UIWidget\n  width: 40\n  height: 30\n");
    dvtest::writeFile(workDir() / "main.qvui", "Panel\n  id: mainPanel\n");
    EXPECT_EQ(eval("g_ui.importStyle('/panels', false)"), "true");
    EXPECT_EQ(eval("g_ui.importStyle('/no-such-style', false)"), "false");
    // An unknown style gives an empty name, hence the trailing colon with nothing after it. A nil
    // would raise an error in the Lua concatenation.
    EXPECT_EQ(eval("g_ui.getStyleName('Panel') .. ':' .. g_ui.getStyleClass('Panel') .. ':' .. g_ui.getStyleName('Nope')"),
              "Panel:UIWidget:");
    EXPECT_EQ(eval("type(g_ui.getStyle('Panel'))"), "table");
    EXPECT_EQ(eval("g_ui.getStyle('Nope')"), "nil");

    // displayUI is loadUI under the root widget.
    run("shown = g_ui.displayUI('/main') loaded = g_ui.loadUI('/main', g_ui.getRootWidget())");
    EXPECT_EQ(eval("shown:getParent() == g_ui.getRootWidget() and loaded:getParent() == g_ui.getRootWidget()"), "true");
    // The id comes from main.qvui and the width of 40 from the imported style, so both files took
    // part.
    EXPECT_EQ(eval("shown:getId() .. ' ' .. shown:getWidth()"), "mainPanel 40");
    EXPECT_EQ(eval("g_ui.loadUI('/absent', nil)"), "nil");
    // The doubled backslash leaves \n for Lua to turn into the line break between the tag and its
    // property.
    EXPECT_EQ(eval("g_ui.loadUIFromString('Panel\\n  id: fromText\\n', shown):getParent() == shown"), "true");
    EXPECT_EQ(eval("g_ui.createWidget('Panel', shown):getParent() == shown"), "true");
    EXPECT_EQ(eval("g_ui.createWidget('Nope', shown)"), "nil");

    // A node crosses as a table; anything else is a cast error.
    EXPECT_NE(errorOf("g_ui.createWidgetFromQVML('Panel', shown)"), "");
    EXPECT_NE(errorOf("g_ui.createWidgetFromQVML(nil, shown)"), "");
    // A table converts to a node without a tag: no style of that name, so nil and the reason logged.
    takeLog();
    EXPECT_EQ(eval("g_ui.createWidgetFromQVML({id = 'fromNode', width = 5}, shown)"), "nil");
    EXPECT_NE(takeLog().find("'' is not a defined style"), std::string::npos);

    EXPECT_EQ(eval("tostring(g_ui.isMouseGrabbed()) .. ' ' .. tostring(g_ui.isKeyboardGrabbed())"), "false false");
    // Both shown and loaded carry this id under the root, and either will do as the owner. Only
    // the mouse flag may change; the keyboard grab is kept apart.
    g_ui.setMouseOwner(g_ui.getRootWidget()->getChildById("mainPanel"));
    EXPECT_EQ(eval("tostring(g_ui.isMouseGrabbed()) .. ' ' .. tostring(g_ui.isKeyboardGrabbed())"), "true false");
    g_ui.resetMouseOwner();
    EXPECT_EQ(eval("g_ui.getDraggingWidget()"), "nil");
    run("g_ui.setDebugBoxesDrawing(true)");
    EXPECT_EQ(eval("g_ui.isDrawingDebugBoxes()"), "true");
    // The teardown clears styles but destroys no widgets, so the two trees are removed here, and
    // with shown go the children created under it.
    run("g_ui.setDebugBoxesDrawing(false) shown:destroy() loaded:destroy()");
}
