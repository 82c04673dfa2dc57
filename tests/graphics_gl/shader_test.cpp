/*
 * Compiles, links and binds shader programs in a live GL session and checks what the objects
 * report against the log and GL's own state. Compile failures are counted before and after a step,
 * because the log also holds lines from earlier tests. A program's hash serves as the sign of what
 * is attached to it: a failed addition must leave it alone. Tests that bind a program release it
 * at the end, so the next one starts with none current.
 */
#include <GL/glew.h>

#include "glsession.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadersources.h"

using gltest::countLog;

namespace {

// The vertex stage for the hand-built programs below. It needs no uniforms, so a link can fail
// only through the other shader.
const char* const vertexSource = R"(
attribute vec2 a_Vertex;
void main() { gl_Position = vec4(a_Vertex, 0.0, 1.0); }
)";

TEST(Shaders, BuiltInProgramsLink)
{
    GL_TEST_SETUP();
    const int failures = countLog("Failed to compile shader");
    g_graphics.init(); // a fresh painter builds them again
    for (const auto* program : {g_painter->getTexturedProgram().get(), g_painter->getSolidProgram().get(),
                                g_painter->getAlphaMaskProgram().get(), g_painter->getLineProgram().get()}) {
        EXPECT_TRUE(program->isLinked());
        EXPECT_EQ(program->getAttributeLocation("a_Vertex"), 0);
        // GL answers -1 for a name that is not an active uniform, so any other value shows that
        // the linked program really uses it.
        EXPECT_NE(program->getUniformLocation(PainterShaderProgram::COLOR_UNIFORM), -1);
        EXPECT_NE(program->getHash(), 0u);
    }
    // The line program has no opacity; the others multiply by it.
    EXPECT_EQ(g_painter->getLineProgram()->getUniformLocation(PainterShaderProgram::OPACITY_UNIFORM), -1);
    EXPECT_NE(g_painter->getSolidProgram()->getUniformLocation(PainterShaderProgram::OPACITY_UNIFORM), -1);
    EXPECT_EQ(g_painter->getTexturedProgram()->getAttributeLocation("a_TexCoord"), 1);
    EXPECT_EQ(countLog("Failed to compile shader"), failures);
}

TEST(Shaders, PrecisionQualifiersCompile)
{
    GL_TEST_SETUP();
    Shader shader(GL_FRAGMENT_SHADER);
    // Precision qualifiers come from GLSL ES, yet the same source has to compile on the desktop GL
    // used here.
    EXPECT_TRUE(shader.compileSourceCode(R"(
uniform lowp vec4 u_Color;
varying mediump vec2 v_TexCoord;
void main() { highp float x = v_TexCoord.x; gl_FragColor = u_Color * x; }
)")) << shader.log();
}

TEST(Shaders, SyntaxErrorLogsAndLeavesProgramUnchanged)
{
    GL_TEST_SETUP();
    PainterShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource));
    const uint64_t hash = program.getHash();
    // A vertex shader alone is enough to link: compatibility GL covers the missing fragment stage
    // with fixed functions.
    ASSERT_TRUE(program.link());
    const int before = countLog("Failed to compile shader: ");
    // The semicolon after vec4(1.0) is missing, which is the syntax error.
    EXPECT_FALSE(program.addShaderFromSourceCode(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0) }"));
    EXPECT_EQ(countLog("Failed to compile shader: "), before + 1);
    // The log names the error (GL's text, not ours).
    EXPECT_GT(gltest::logLines().back().message.size(), std::string("Failed to compile shader: ").size());
    EXPECT_EQ(program.getHash(), hash);
    EXPECT_TRUE(program.isLinked());
}

TEST(Shaders, FailingLinkWarnsAtEveryBindAndKeepsTheCurrentProgram)
{
    GL_TEST_SETUP();
    PainterShaderProgram good;
    good.addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource);
    good.addShaderFromSourceCode(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_TRUE(good.link());
    // Calls a function nobody defines: compiles, fails to link.
    PainterShaderProgram bad;
    ASSERT_TRUE(bad.addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource));
    // The prototype satisfies the compiler. The missing body is noticed only when the linker looks
    // for it.
    ASSERT_TRUE(bad.addShaderFromSourceCode(GL_FRAGMENT_SHADER, "vec4 missing(); void main() { gl_FragColor = missing(); }"));

    // With a good program current, a failed bind that changed GL's program would show up below.
    good.bind();
    const size_t before = gltest::logLines().size();
    EXPECT_FALSE(bad.bind());
    EXPECT_FALSE(bad.bind());
    size_t warnings = 0;
    for (size_t i = before; i < gltest::logLines().size(); ++i)
        warnings += gltest::logLines()[i].level == Fw::LogWarning;
    EXPECT_EQ(warnings, 2u);
    GLint current = 0;
    // Asks GL as well as the class, since the class keeps its own record of the current program
    // and the two must agree.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), good.getProgramId());
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), good.getProgramId());
    EXPECT_FALSE(bad.isLinked());
    ShaderProgram::release();
}

TEST(Shaders, UnreadableFileLogsTwiceAndAddsNothing)
{
    GL_TEST_SETUP();
    PainterShaderProgram program;
    const int before = countLog("Failed to compile shader: ");
    EXPECT_FALSE(program.addShaderFromSourceFile("/shaders/missing.frag"));
    EXPECT_EQ(countLog("Unable to load shader source form file '/shaders/missing.frag': "), 1);
    EXPECT_EQ(countLog("Failed to compile shader: "), before + 1);
    EXPECT_EQ(program.getHash(), 0u) << "no shader attached";
}

TEST(Shaders, AddingAShaderForcesANewLink)
{
    GL_TEST_SETUP();
    PainterShaderProgram program;
    program.addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource);
    program.addShaderFromSourceCode(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_TRUE(program.link());
    auto extra = std::make_shared<Shader>(GL_VERTEX_SHADER);
    // This second vertex shader has no main, which GL allows as long as another shader of the same
    // stage supplies one.
    ASSERT_TRUE(extra->compileSourceCode("float unused() { return 1.0; }"));
    program.addShader(extra);
    EXPECT_FALSE(program.isLinked());
    // The bind links first and returns true because the current program changes. False has two
    // meanings: a failed link, as in the test above, or a program that is already current.
    EXPECT_TRUE(program.bind());
    EXPECT_TRUE(program.isLinked());
    EXPECT_FALSE(program.bind()); // already current: no GL call
    program.removeShader(extra);
    EXPECT_EQ(program.getHash(), 0u);
    ShaderProgram::release();
}

} // namespace
