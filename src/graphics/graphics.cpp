#include "graphics/graphics.h"

#include <GL/glew.h>

#include "base/log/logger.h"
#include "graphics/fontmanager.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"

Graphics g_graphics;

std::string Graphics::getGLString(unsigned int name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

bool Graphics::aliasFrameBufferExtension()
{
    if (!GLEW_EXT_framebuffer_object || GLEW_ARB_framebuffer_object)
        return false;
    glGenFramebuffers = glGenFramebuffersEXT;
    glDeleteFramebuffers = glDeleteFramebuffersEXT;
    glBindFramebuffer = glBindFramebufferEXT;
    glFramebufferTexture2D = glFramebufferTexture2DEXT;
    glCheckFramebufferStatus = glCheckFramebufferStatusEXT;
    glGenerateMipmap = glGenerateMipmapEXT;
    return true;
}

void Graphics::init()
{
    const auto store = [](GLenum name, std::string& field) {
        if (const GLubyte* text = glGetString(name))
            field = reinterpret_cast<const char*>(text);
    };
    store(GL_VENDOR, m_vendor);
    store(GL_RENDERER, m_renderer);
    store(GL_VERSION, m_version);
    store(GL_EXTENSIONS, m_extensions);
    g_logger.info("GPU {}", getGLString(GL_RENDERER));
    g_logger.info("OpenGL {}", getGLString(GL_VERSION));

    // Some entry points of the compatibility context are reported only as
    // extensions; without this GLEW leaves them null.
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK)
        g_logger.fatal(fmt::format("Unable to init GLEW: {}", reinterpret_cast<const char*>(glewGetErrorString(status))));
    // glewInit can leave a GL error behind; clear it so later checks see their own.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    aliasFrameBufferExtension();

    glEnable(GL_BLEND);
    // Rows of 1-, 2- and 3-channel images need not be 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (m_maxTextureSize == -1 || maxTextureSize < m_maxTextureSize)
        m_maxTextureSize = maxTextureSize;

    m_initialized.store(true, std::memory_order_release);
    g_painter = std::make_unique<Painter>();
    g_fonts.init();
}

void Graphics::terminate()
{
    // Fonts first, while their textures can still delete their GL names.
    g_fonts.terminate();
    g_textures.terminate();
    g_painter.reset();
    m_initialized.store(false, std::memory_order_release);
}
