/*
 * Checks how g_shaders creates programs in two steps: the name is registered on the calling
 * thread, while compiling, linking and numbering run as a task on the main thread. A caller
 * already on the main thread gets that task run at once; work from another thread waits for
 * g_renderDispatcher.poll(). The tests follow this path through duplicates, failures, file names,
 * map uniforms and extra textures. The managers are global, so the fixture empties them after each
 * test and ids start from 1 again.
 */
#include <GL/glew.h>

#include <thread>

#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "support/support.h"

namespace {

// Every uniform here feeds the output colour, because a linker may drop an unused one and its
// location would then read -1. The global coordinate and walk offset uniforms are absent, which
// the caching test below relies on.
const char* const MAP_FRAGMENT = R"(
varying vec2 v_TexCoord;
uniform vec2 u_MapCenterCoord;
uniform float u_MapZoom;
uniform sampler2D u_Tex0;
void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord) * vec4(u_MapCenterCoord, u_MapZoom, 1.0); }
)";

class ShaderManagerGL : public ::testing::Test
{
protected:
    void SetUp() override { GL_TEST_SETUP(); }
    void TearDown() override
    {
        // Names, ids and cached textures would otherwise carry over, and the tests that expect id
        // 1 would fail.
        g_shaders.terminate();
        g_textures.clearCache();
    }
};

TEST_F(ShaderManagerGL, CreatedNamesAreFoundAtOnceAndKeepTheFirstProgram)
{
    g_shaders.createFragmentShaderFromCode("map", MAP_FRAGMENT);
    const PainterShaderProgramPtr map = g_shaders.getShader("map");
    ASSERT_NE(map, nullptr) << "registered on the calling thread";
    EXPECT_TRUE(map->isLinked()) << "the main thread runs its task at once";
    // A taken name is not replaced: the same pointer comes back, so holders of the first program
    // keep the one in use.
    g_shaders.createFragmentShaderFromCode("map", "void main() { gl_FragColor = vec4(1.0); }");
    EXPECT_EQ(g_shaders.getShader("map"), map);
    g_shaders.createShader("plain", true);
    const PainterShaderProgramPtr plain = g_shaders.getShader("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isUseFramebuffer());

    // Ids count from 1 in order of creation. The refused second "map" used none up, so "plain"
    // gets 2, and 0 and 3 find nothing.
    EXPECT_EQ(map->getManagerId(), 1);
    EXPECT_EQ(plain->getManagerId(), 2);
    EXPECT_EQ(g_shaders.getShaderById(0), nullptr);
    EXPECT_EQ(g_shaders.getShaderById(1), map);
    EXPECT_EQ(g_shaders.getShaderById(2), plain);
    EXPECT_EQ(g_shaders.getShaderById(3), nullptr);
}

TEST_F(ShaderManagerGL, CreatesFromAnotherThreadRunOnTheMainThreadInOrder)
{
    std::thread logic([] {
        g_shaders.createFragmentShaderFromCode("late", MAP_FRAGMENT);
        g_shaders.createShader("late"); // the name is taken already: dropped
        g_shaders.setupMapShader("late");
    });
    // After the join all three calls have been made, so the checks below see a settled state and
    // do not race with the thread.
    logic.join();
    // Found at once, as a widget's posted lookup needs; built by the main thread's task.
    const PainterShaderProgramPtr late = g_shaders.getShader("late");
    ASSERT_NE(late, nullptr);
    // Between registration and the poll the program is only a shell: not linked, no GL name, and
    // manager id 0, which stands for no id yet.
    EXPECT_FALSE(late->isLinked());
    EXPECT_EQ(late->getProgramId(), 0u) << "no GL work off the main thread";
    EXPECT_EQ(late->getManagerId(), 0);
    EXPECT_EQ(g_shaders.getShaderById(1), nullptr);
    // Tasks run in the order they were posted. The setup has to follow the build, since uniform
    // locations exist only in a linked program.
    g_renderDispatcher.poll();
    EXPECT_EQ(g_shaders.getShader("late"), late);
    EXPECT_EQ(g_shaders.getShaderById(1), late);
    EXPECT_TRUE(late->isLinked()) << "the text program, not the empty one";
    EXPECT_NE(late->getUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM), -1) << "setup ran after the create";
    EXPECT_EQ(late->getManagerId(), 1);
    EXPECT_EQ(g_shaders.size(), 1u);
}

TEST_F(ShaderManagerGL, SyntaxErrorLogsAndUnregisters)
{
    const int before = gltest::countLog("Unable to load fragment shader 'broken'");
    g_shaders.createFragmentShaderFromCode("broken", "void main() { this is not glsl }");
    g_dispatcher.poll();
    // A failed compile takes the name back, so a lookup gives null and not a program that can
    // never link.
    EXPECT_EQ(g_shaders.getShader("broken"), nullptr);
    EXPECT_EQ(gltest::countLog("Unable to load fragment shader 'broken'"), before + 1);
    EXPECT_EQ(g_shaders.getShaderById(1), nullptr) << "the id is not handed to another program";
    g_shaders.setupMapShader("broken"); // nothing to set up, nothing logged
}

TEST_F(ShaderManagerGL, FragmentFilesGetFragAddedOnlyWhenMissing)
{
    dvtest::writeFile(gltest::tempDir() / "tint.frag", MAP_FRAGMENT);
    // "/tint" gains the extension and "/tint.frag" keeps its name, so both reach the same file.
    // "/absent" is looked up as "/absent.frag", as the log line shows.
    g_shaders.createFragmentShader("a", "/tint");
    g_shaders.createFragmentShader("b", "/tint.frag");
    g_shaders.createFragmentShader("c", "/absent");
    g_dispatcher.poll();
    for (const char* name : {"a", "b"}) {
        ASSERT_NE(g_shaders.getShader(name), nullptr) << name;
        EXPECT_TRUE(g_shaders.getShader(name)->isLinked()) << name;
    }
    EXPECT_EQ(g_shaders.getShader("c"), nullptr);
    EXPECT_GE(gltest::countLog("Unable to load fragment shader 'c' from source file '/absent.frag'"), 1);
}

TEST_F(ShaderManagerGL, MapShaderCachesUniformLocations)
{
    g_shaders.createFragmentShaderFromCode("map", MAP_FRAGMENT);
    g_shaders.setupMapShader("map");
    const PainterShaderProgramPtr map = g_shaders.getShader("map");
    ASSERT_NE(map, nullptr);
    GLuint program = 0;
    // Binding is used to learn the program's GL name from GL itself. The locations can then be
    // queried directly and compared with the cached ones.
    map->bind();
    glGetIntegerv(GL_CURRENT_PROGRAM, reinterpret_cast<GLint*>(&program));
    ShaderProgram::release();
    EXPECT_EQ(map->getUniformLocation(ShaderManager::MAP_CENTER_COORD_UNIFORM),
              glGetUniformLocation(program, "u_MapCenterCoord"));
    EXPECT_EQ(map->getUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM), glGetUniformLocation(program, "u_MapZoom"));
    EXPECT_NE(map->getUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM), -1);
    // The source declares neither of these uniforms. Setup accepts that and leaves -1, which GL
    // ignores when a uniform is set.
    EXPECT_EQ(map->getUniformLocation(ShaderManager::MAP_GLOBAL_COORD_UNIFORM), -1);
    EXPECT_EQ(map->getUniformLocation(ShaderManager::MAP_WALKOFFSET_UNIFORM), -1);
}

TEST_F(ShaderManagerGL, AFourthExtraTextureIsRefused)
{
    for (int i = 0; i < 4; ++i) {
        const auto file = gltest::tempDir() / ("extra" + std::to_string(i) + ".png");
        // The red values 0, 40, 80 and 120 make four different pictures.
        const dvtest::CommandResult made = dvtest::run("convert -size 2x2 xc:'rgb(" + std::to_string(40 * i) +
                                                       ",0,0)' PNG32:" + dvtest::quote(file));
        ASSERT_TRUE(made.ok()) << made.err;
    }
    g_shaders.createFragmentShaderFromCode("multi", MAP_FRAGMENT);
    const int before = gltest::countLog("Cannot add more multi textures to shader, the max is 3");
    for (int i = 0; i < 4; ++i)
        g_shaders.addMultiTexture("multi", "/extra" + std::to_string(i));
    // An unknown shader name is tolerated and adds nothing to the message count checked below,
    // which rises by one for "/extra3" alone.
    g_shaders.addMultiTexture("nobody", "/extra0");
    g_dispatcher.poll();
    const PainterShaderProgramPtr multi = g_shaders.getShader("multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->getMultiTextureCount(), 3u);
    EXPECT_EQ(gltest::countLog("Cannot add more multi textures to shader, the max is 3"), before + 1);

    multi->bindMultiTextures();
    // The extra textures take units 1 to 3 and leave unit 0 to the painter. Unit 1 holds
    // "/extra0", unit 3 holds "/extra2".
    for (int unit = 1; unit <= 3; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        GLint bound = 0, wrap = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        const TexturePtr texture = g_textures.getTexture("/extra" + std::to_string(unit - 1));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(GLuint(bound), texture->getId()) << unit;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The loop changed GL behind the painter's back. Unit 0 and the painter's recorded texture are
    // put back so that its record matches GL again.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
}

} // namespace
