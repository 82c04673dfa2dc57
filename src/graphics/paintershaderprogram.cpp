/*
 * Linking fixes the attribute slots, looks up the uniforms and uploads the cached values, so that
 * cache and GL agree from the start. After that each setter compares its argument with the cache,
 * and on a difference binds the program, uploads and then records the value. The extra textures
 * take the units their samplers were given at link time, and are bound again for each textured
 * draw.
 */
#include "graphics/paintershaderprogram.h"

#include <GL/glew.h>

#include "base/core/clock.h"
#include "base/log/logger.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram() = default;

bool PainterShaderProgram::link()
{
    m_startTime = g_clock.seconds();
    // GL applies attribute locations at the next link, so these calls must come before it.
    bindAttributeLocation(VERTEX_ATTR, "a_Vertex");
    bindAttributeLocation(TEXCOORD_ATTR, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    // Uniform uploads go to the program in use, so it has to be bound first; a failed link returns
    // before this and uploads nothing.
    bind();
    bindUniformLocations();
    release();
    return true;
}

void PainterShaderProgram::bindUniformLocations()
{
    bindUniformLocation(TRANSFORM_MATRIX_UNIFORM, "u_TransformMatrix");
    bindUniformLocation(PROJECTION_MATRIX_UNIFORM, "u_ProjectionMatrix");
    bindUniformLocation(TEXTURE_MATRIX_UNIFORM, "u_TextureMatrix");
    bindUniformLocation(COLOR_UNIFORM, "u_Color");
    bindUniformLocation(OPACITY_UNIFORM, "u_Opacity");
    bindUniformLocation(TIME_UNIFORM, "u_Time");
    bindUniformLocation(TEX0_UNIFORM, "u_Tex0");
    bindUniformLocation(TEX1_UNIFORM, "u_Tex1");
    bindUniformLocation(TEX2_UNIFORM, "u_Tex2");
    bindUniformLocation(TEX3_UNIFORM, "u_Tex3");
    bindUniformLocation(RESOLUTION_UNIFORM, "u_Resolution");

    // GL starts uniforms at zero while the cache starts elsewhere. Without these uploads,
    // setOpacity(1) on a new program would find 1 already cached and return, leaving the shader
    // with opacity 0.
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, m_transformMatrix);
    setUniformValue(PROJECTION_MATRIX_UNIFORM, m_projectionMatrix);
    setUniformValue(TEXTURE_MATRIX_UNIFORM, m_textureMatrix ? *m_textureMatrix : Matrix3());
    setUniformValue(COLOR_UNIFORM, m_color);
    setUniformValue(OPACITY_UNIFORM, m_opacity);
    setUniformValue(TIME_UNIFORM, m_time);
    // Samplers hold unit numbers, not texture names: unit 0 is the painter's own texture, 1 to 3
    // the extra ones in the order they were added.
    setUniformValue(TEX0_UNIFORM, 0);
    setUniformValue(TEX1_UNIFORM, 1);
    setUniformValue(TEX2_UNIFORM, 2);
    setUniformValue(TEX3_UNIFORM, 3);
    setUniformValue(RESOLUTION_UNIFORM, float(m_resolution.width()), float(m_resolution.height()));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix == m_transformMatrix)
        return;
    bind();
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, matrix);
    m_transformMatrix = matrix;
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix == m_projectionMatrix)
        return;
    bind();
    setUniformValue(PROJECTION_MATRIX_UNIFORM, matrix);
    m_projectionMatrix = matrix;
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* matrix)
{
    // A matrix edited in place under the same pointer is not uploaded again; a change needs
    // another pointer.
    if (matrix == m_textureMatrix)
        return;
    bind();
    setUniformValue(TEXTURE_MATRIX_UNIFORM, matrix ? *matrix : Matrix3());
    m_textureMatrix = matrix;
}

void PainterShaderProgram::setColor(const Color& color)
{
    if (color == m_color)
        return;
    bind();
    setUniformValue(COLOR_UNIFORM, color);
    m_color = color;
}

void PainterShaderProgram::setOpacity(float opacity)
{
    if (opacity == m_opacity)
        return;
    bind();
    setUniformValue(OPACITY_UNIFORM, opacity);
    m_opacity = opacity;
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    if (resolution == m_resolution)
        return;
    bind();
    setUniformValue(RESOLUTION_UNIFORM, float(resolution.width()), float(resolution.height()));
    m_resolution = resolution;
}

void PainterShaderProgram::updateTime()
{
    // Seconds since the last link. Draws that see the same clock value share one upload.
    const float time = g_clock.seconds() - m_startTime;
    if (time == m_time)
        return;
    bind();
    setUniformValue(TIME_UNIFORM, time);
    m_time = time;
}

void PainterShaderProgram::bindMultiTextures()
{
    if (m_multiTextures.empty())
        return;
    for (size_t i = 0; i < m_multiTextures.size(); ++i) {
        // Index 0 goes to unit 1, so two extra textures occupy units 1 and 2, matching u_Tex1 and
        // u_Tex2.
        glActiveTexture(GLenum(GL_TEXTURE0 + 1 + i));
        glBindTexture(GL_TEXTURE_2D, m_multiTextures[i]->getId());
    }
    // Painter::setTexture binds on the active unit; without this it would replace an extra texture
    // instead of the main one.
    glActiveTexture(GL_TEXTURE0);
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    // The limit follows from the samplers u_Tex1 to u_Tex3.
    if (m_multiTextures.size() >= 3) {
        g_logger.error("Cannot add more multi textures to shader, the max is 3");
        return;
    }
    const TexturePtr texture = g_textures.getTexture(file, false);
    // A texture that cannot be had uses up no unit, so the next one added takes its place.
    if (!texture)
        return;
    texture->setSmooth(true);
    texture->setRepeat(true);
    // Uploaded here because bindMultiTextures only asks for the GL name while drawing.
    texture->upload();
    m_multiTextures.push_back(texture);
}
