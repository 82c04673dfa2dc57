/*
 * Collects shaders into a GL program, links it on request or when it is bound, and uploads
 * uniforms through a table from slot to location. Adding or removing a shader clears m_linked,
 * which makes the next link() do real work. The order is: add shaders, bind attribute locations,
 * link, look up uniform locations, bind, set values. s_currentProgramId mirrors what bind() and
 * release() last told GL, so a glUseProgram call made elsewhere would put it out of step.
 */
#include "graphics/shaderprogram.h"

#include <GL/glew.h>

#include <algorithm>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "graphics/graphics.h"
#include "graphics/matrix3.h"

uint32_t ShaderProgram::s_currentProgramId = 0;

// GL silently ignores uploads to location -1, so setting a slot that was never looked up does
// nothing.
ShaderProgram::ShaderProgram() { m_uniformLocations.fill(-1); }

uint32_t ShaderProgram::id()
{
    if (!m_programId) {
        m_programId = glCreateProgram();
        if (!m_programId)
            g_logger.error("Unable to create GL shader program");
    }
    return m_programId;
}

ShaderProgram::~ShaderProgram()
{
    if (m_programId && g_graphics.isInitialized())
        g_renderDispatcher.addEvent([id = m_programId] { glDeleteProgram(id); });
    // m_shaders goes next: each shader posts its own deletion.
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    glAttachShader(id(), shader->getShaderId());
    m_linked = false;
    m_shaders.push_back(shader);
    // The first step of MurmurHash3's 64-bit finaliser spreads the small GL name.
    const uint64_t c = uint64_t(m_programId) * 0xff51afd7ed558ccdull;
    // The multiplier is odd and the shift-xor can be undone, so two different program names never
    // share a hash.
    m_hash = c ^ (c >> 33);
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(uint32_t shaderType, std::string_view source)
{
    auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceCode(source)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(const std::string& path)
{
    auto shader = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    if (!shader->compileSourceFile(path)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

void ShaderProgram::removeShader(const ShaderPtr& shader)
{
    const auto it = std::find(m_shaders.begin(), m_shaders.end(), shader);
    if (it == m_shaders.end())
        return;
    glDetachShader(m_programId, shader->getShaderId());
    m_shaders.erase(it);
    m_linked = false;
    m_hash = 0;
}

void ShaderProgram::removeAllShaders()
{
    // The argument refers to an element of the vector itself, so removeShader() must not read it
    // after its erase.
    while (!m_shaders.empty())
        removeShader(m_shaders.front());
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;
    glLinkProgram(id());
    GLint status = GL_FALSE;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status != GL_FALSE;
    if (!m_linked)
        g_logger.traceWarning(log());
    return m_linked;
}

bool ShaderProgram::bind()
{
    if (s_currentProgramId == id())
        return false;
    if (!m_linked && !link())
        return false;
    glUseProgram(m_programId);
    s_currentProgramId = m_programId;
    return true;
}

void ShaderProgram::release()
{
    if (s_currentProgramId != 0) {
        s_currentProgramId = 0;
        glUseProgram(0);
    }
}

std::string ShaderProgram::log() const
{
    GLint length = 0;
    glGetProgramiv(m_programId, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::vector<char> buffer(size_t(length), '\0');
    glGetProgramInfoLog(m_programId, length, nullptr, buffer.data());
    return buffer.data();
}

int ShaderProgram::getAttributeLocation(const char* name) const { return glGetAttribLocation(m_programId, name); }

void ShaderProgram::bindAttributeLocation(int location, const char* name)
{
    // GL applies the binding at the next link, so this belongs before link().
    glBindAttribLocation(id(), GLuint(location), name);
}

void ShaderProgram::bindUniformLocation(int slot, const char* name)
{
    // The location is looked up once and belongs to the current link, so it must be looked up
    // again after a relink. Before a link the slot becomes -1, as it does for a name the linked
    // program does not use. The slot must be 0 to 29.
    m_uniformLocations[size_t(slot)] = m_linked ? glGetUniformLocation(m_programId, name) : -1;
}

void ShaderProgram::setUniformValue(int slot, float value) { glUniform1f(m_uniformLocations[size_t(slot)], value); }

void ShaderProgram::setUniformValue(int slot, float x, float y) { glUniform2f(m_uniformLocations[size_t(slot)], x, y); }

void ShaderProgram::setUniformValue(int slot, int value) { glUniform1i(m_uniformLocations[size_t(slot)], value); }

void ShaderProgram::setUniformValue(int slot, const Color& color)
{
    glUniform4f(m_uniformLocations[size_t(slot)], color.rF(), color.gF(), color.bF(), color.aF());
}

void ShaderProgram::setUniformValue(int slot, const Matrix3& matrix)
{
    // GL_FALSE means no transpose: GL takes the nine floats column by column.
    glUniformMatrix3fv(m_uniformLocations[size_t(slot)], 1, GL_FALSE, matrix.data());
}

void ShaderProgram::enableAttributeArray(int location) { glEnableVertexAttribArray(GLuint(location)); }

void ShaderProgram::disableAttributeArray(int location) { glDisableVertexAttribArray(GLuint(location)); }

void ShaderProgram::setAttributeArray(int location, const float* values)
{
    // Vertex n starts at float 2n, so vertex 3 reads values[6] and values[7]; the array must stay
    // alive until the draw.
    glVertexAttribPointer(GLuint(location), 2, GL_FLOAT, GL_FALSE, 0, values);
}
