/*
 * Makes a GL shader object, feeds it source text and posts the deletion of its name when it ends.
 * The file route only reads the text and then joins the same compile step. After a failed compile,
 * log() fetches GL's message.
 */
#include "graphics/shader.h"

#include <GL/glew.h>

#include <exception>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/graphics.h"

Shader::Shader(uint32_t shaderType) : m_shaderType(shaderType)
{
    m_shaderId = glCreateShader(shaderType);
    if (!m_shaderId)
        g_logger.error("Unable to create GL shader");
}

Shader::~Shader()
{
    if (m_shaderId && g_graphics.isInitialized())
        g_renderDispatcher.addEvent([id = m_shaderId] { glDeleteShader(id); });
}

bool Shader::compileSourceCode(std::string_view source)
{
    // The view may lack a closing NUL, so the text is copied behind the prefix; GL copies it in
    // turn, so this local may go afterwards.
    std::string text = "#define lowp\n#define mediump\n#define highp\n";
    text.append(source);
    const char* c_text = text.c_str();
    glShaderSource(m_shaderId, 1, &c_text, nullptr);
    glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& path)
{
    std::string source;
    try {
        source = g_resources.readFileContents(path);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load shader source form file '{}': {}", path, e.what());
        return false;
    }
    return compileSourceCode(source);
}

std::string Shader::log() const
{
    GLint length = 0;
    glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing NUL, so 1 means an empty log.
    if (length <= 1)
        return {};
    std::vector<char> buffer(size_t(length), '\0');
    glGetShaderInfoLog(m_shaderId, length, nullptr, buffer.data());
    return buffer.data();
}
