/*
 * Checks what graphics start-up and shut-down leave behind in GL: limits, pixel packing, function
 * pointers and the lifetime of program and shader names. The tests share one session, so those
 * that replace entry points or terminate graphics undo it before they end. Deletion is deferred:
 * dropping the last reference posts a job, and the GL name goes when the dispatcher is polled on
 * the main thread.
 */
#include <GL/glew.h>

#include <thread>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "glsession.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"

namespace {

TEST(Graphics, InitFactsAndPixelAlignment)
{
    GL_TEST_SETUP();
    EXPECT_TRUE(g_graphics.isInitialized());
    EXPECT_NE(g_graphics.getVersion().find("Compatibility Profile"), std::string::npos) << g_graphics.getVersion();
    EXPECT_FALSE(g_graphics.getRenderer().empty());
    GLint max = 0, unpack = 0, pack = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), max);
    // With 1, rows are tightly packed: a row of three RGB pixels takes 9 bytes, where GL's default
    // of 4 would pad it to 12.
    EXPECT_EQ(unpack, 1);
    EXPECT_EQ(pack, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(g_painter->getResolution(), g_window.getSize());
}

// A driver with only the EXT frame buffer extension: the core names reach it.
TEST(Graphics, ExtFrameBufferAliasing)
{
    GL_TEST_SETUP();
    ASSERT_TRUE(GLEW_EXT_framebuffer_object);
    EXPECT_FALSE(Graphics::aliasFrameBufferExtension()) << "both reported: core functions stay";
    // GLEW's function names are writable pointers, so clearing them and the ARB flag imitates such
    // a driver. Until they are restored only EXPECT is used, because a failed ASSERT would return
    // and leave later tests with the aliases.
    const auto savedGen = glGenFramebuffers;
    const auto savedDelete = glDeleteFramebuffers;
    const auto savedBind = glBindFramebuffer;
    const auto savedAttach = glFramebufferTexture2D;
    const auto savedCheck = glCheckFramebufferStatus;
    const auto savedMipmap = glGenerateMipmap;
    glGenFramebuffers = nullptr;
    glDeleteFramebuffers = nullptr;
    glBindFramebuffer = nullptr;
    glFramebufferTexture2D = nullptr;
    glCheckFramebufferStatus = nullptr;
    glGenerateMipmap = nullptr;
    __GLEW_ARB_framebuffer_object = GL_FALSE;

    EXPECT_TRUE(Graphics::aliasFrameBufferExtension());
    EXPECT_EQ(glGenFramebuffers, glGenFramebuffersEXT);
    EXPECT_EQ(glGenerateMipmap, glGenerateMipmapEXT);
    GLuint texture = 0, frameBuffer = 0;
    // Equal pointers alone do not show that the aliases work, so a 4x4 texture is cleared to red
    // and read back through them.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenerateMipmap(GL_TEXTURE_2D);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &texture);

    __GLEW_ARB_framebuffer_object = GL_TRUE;
    glGenFramebuffers = savedGen;
    glDeleteFramebuffers = savedDelete;
    glBindFramebuffer = savedBind;
    glFramebufferTexture2D = savedAttach;
    glCheckFramebufferStatus = savedCheck;
    glGenerateMipmap = savedMipmap;
    g_painter->refreshState();
}

TEST(Graphics, InitTwiceKeepsTheMaximumAndReplacesThePainter)
{
    GL_TEST_SETUP();
    const int max = g_graphics.getMaxTextureSize();
    const GLuint oldProgram = g_painter->getTexturedProgram()->getProgramId();
    // Nothing is polled between this call and the checks, so the old program has to be gone by the
    // time init returns.
    g_graphics.init();
    EXPECT_EQ(g_graphics.getMaxTextureSize(), max);
    ASSERT_NE(g_painter, nullptr);
    EXPECT_NE(g_painter->getTexturedProgram()->getProgramId(), oldProgram);
    // The old painter's programs were deleted through the main-thread dispatcher.
    EXPECT_FALSE(glIsProgram(oldProgram));
    EXPECT_TRUE(g_painter->getTexturedProgram()->isLinked());
}

TEST(Graphics, DeletionsPostedWhileInitialisedOnly)
{
    GL_TEST_SETUP();
    // From another thread: queued for the main thread, run by its poll.
    auto program = std::make_shared<ShaderProgram>();
    EXPECT_EQ(program->getProgramId(), 0u) << "no GL name before its first use";
    program->bindAttributeLocation(0, "a_Vertex");
    const GLuint early = program->getProgramId();
    // The thread owns the last reference, so the destructor runs there, without a current GL
    // context. join makes sure the deletion is queued before the poll.
    std::thread([p = std::move(program)]() mutable { p.reset(); }).join();
    EXPECT_TRUE(glIsProgram(early));
    g_renderDispatcher.poll();
    EXPECT_FALSE(glIsProgram(early));

    auto shader = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    program = std::make_shared<ShaderProgram>();
    program->bindAttributeLocation(0, "a_Vertex");
    // The names must exist before terminate, since the test drops the objects afterwards and looks
    // for the names by these ids.
    const GLuint late = program->getProgramId(), lateShader = shader->getShaderId();
    g_graphics.terminate();
    EXPECT_EQ(g_painter, nullptr);
    EXPECT_FALSE(g_graphics.isInitialized());
    program.reset();
    shader.reset();
    g_renderDispatcher.poll();
    // Nothing was posted: the names live on with the context.
    EXPECT_TRUE(glIsProgram(late));
    EXPECT_TRUE(glIsShader(lateShader));
    glDeleteProgram(late);
    glDeleteShader(lateShader);
    // Later tests need the painter that terminate removed.
    g_graphics.init();
}

} // namespace
