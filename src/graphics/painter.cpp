/*
 * State such as blending, clip and alpha writing is compared with the member that mirrors it and
 * reaches GL only on a change; matrices, colour, opacity and the custom program are merely stored
 * until a draw. drawCoords picks a program, uploads the stored values through it and issues the
 * batch; drawLine does the same with the line program. Viewport and scissor are computed from
 * members alone, so they can be applied again whenever the resolution or surface height moves
 * them. GL state changed elsewhere goes unnoticed until refreshState pushes the members again.
 */
#include "graphics/painter.h"

#include <GL/glew.h>

#include "base/window/platformwindow.h"
#include "graphics/coordsbuffer.h"
#include "graphics/shadersources.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"

// Null at start-up: the constructor makes GL calls, so it cannot run during static initialisation.
std::unique_ptr<Painter> g_painter;

// Scales pixels to GL's -1..1 range, with the translation in the last three values. For 800x600, x
// = 800 gives 800 * 0.0025 - 1 = 1, and y = 600 gives 600 * -2/600 + 1 = -1, the bottom edge.
Matrix3 Painter::makeProjection(const Size& size)
{
    return {2.0f / float(size.width()), 0, 0, 0, -2.0f / float(size.height()), 0, -1, 1, 1};
}

PainterShaderProgramPtr Painter::makeProgram(const char* vertexMain, const char* vertexBody, const char* fragmentMain,
                                             const char* fragmentBody)
{
    auto program = std::make_shared<PainterShaderProgram>();
    // The body is appended to the main source to form one shader; null means the main source is
    // already complete, as for the line program.
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, std::string(vertexMain) + (vertexBody ? vertexBody : ""));
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, std::string(fragmentMain) + (fragmentBody ? fragmentBody : ""));
    program->link();
    return program;
}

Painter::Painter() : m_blendEquation(GL_FUNC_ADD)
{
    // m_resolution starts at (-1, -1), so a real window size passes the equality test and sets up
    // projection and viewport.
    setResolution(g_window.getSize());

    using namespace ShaderSources;
    m_texturedProgram = makeProgram(vertexMainTextured, vertexPosition, ShaderSources::fragmentMain, fragmentTexturedPixel);
    m_solidProgram = makeProgram(vertexMainPlain, vertexPosition, ShaderSources::fragmentMain, fragmentSolidPixel);
    m_alphaMaskProgram = makeProgram(vertexMainTextured, vertexPosition, ShaderSources::fragmentMain, fragmentAlphaMaskPixel);
    m_lineProgram = makeProgram(lineVertexShader, nullptr, lineFragmentShader, nullptr);

    ShaderProgram::release();
    refreshState();
    // Attribute array 1 stays on: only untextured draws and lines turn it off.
    glEnableVertexAttribArray(PainterShaderProgram::VERTEX_ATTR);
    glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
}

Painter::~Painter() = default;

void Painter::refreshState()
{
    applyViewport();
    applyCompositionMode();
    glBlendEquation(m_blendEquation);
    applyClipRect();
    // With no texture recorded there is nothing to restore, and the GL binding is left alone.
    if (m_textureId != 0)
        glBindTexture(GL_TEXTURE_2D, m_textureId);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
}

// Goes through the comparing setters where they exist, so resetting state that is already at its
// default makes no GL calls.
void Painter::resetState()
{
    if (m_color != Color::white)
        m_color = Color::white;
    setOpacity(1.0f);
    setCompositionMode(CompositionMode::Normal);
    setBlendEquation(GL_FUNC_ADD);
    setClipRect(Rect());
    setShaderProgram(nullptr);
    setAlphaWriting(false);
    setTransformMatrix(Matrix3());
}

void Painter::setCompositionMode(CompositionMode mode)
{
    if (mode == m_compositionMode)
        return;
    m_compositionMode = mode;
    applyCompositionMode();
}

void Painter::applyCompositionMode()
{
    switch (m_compositionMode) {
    case CompositionMode::Normal:
        // Alphas add, so a transparent target takes the drawn alpha as it is.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case CompositionMode::Multiply:
        // Gives source * destination + destination * (1 - source alpha): a fully transparent black
        // source leaves the target unchanged. glBlendFunc sets the alpha factors too, replacing
        // the separate ones of Normal.
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode::Addition:
        glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    case CompositionMode::Overwrite:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case CompositionMode::UnderDestination:
        // The source fills in only as far as the target is transparent: at target alpha 1 it adds
        // nothing, at 0 it is taken whole.
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        break;
    case CompositionMode::ModulateDestination:
        // The source only scales what is already there; white leaves the target as it was.
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        break; // unknown modes keep the blending in force
    }
}

void Painter::setBlendEquation(uint32_t equation)
{
    if (equation == m_blendEquation)
        return;
    m_blendEquation = equation;
    glBlendEquation(equation);
}

void Painter::resetBlendEquation() { setBlendEquation(GL_FUNC_ADD); }

void Painter::setClipRect(const Rect& clipRect)
{
    if (clipRect == m_clipRect)
        return;
    m_clipRect = clipRect;
    applyClipRect();
}

void Painter::applyClipRect()
{
    const Rect& r = m_clipRect;
    // An empty rectangle means no clipping, not that everything is clipped away.
    if (r.right() < r.left() || r.bottom() < r.top()) {
        glScissor(0, 0, m_resolution.width(), m_resolution.height());
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // GL's origin is the bottom-left corner; the rectangle's corners are
    // inclusive, its top row the surface's top row.
    glEnable(GL_SCISSOR_TEST);
    // With 600 surface rows, a clip from (10, 20) to (109, 69) gives y = 600 - 69 - 1 = 530 and a
    // size of 100x50: GL rows 530 to 579, which are rows 20 to 69 from the top.
    glScissor(r.left(), surfaceRows() - r.bottom() - 1, r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

void Painter::setAlphaWriting(bool enable)
{
    if (enable == m_alphaWriting)
        return;
    m_alphaWriting = enable;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, enable ? GL_TRUE : GL_FALSE);
}

void Painter::setTexture(uint32_t textureId, uint16_t textureMatrixId)
{
    if (textureId == m_textureId)
        return;
    m_textureId = textureId;
    // Zero is recorded but the GL binding stays. drawCoords then skips textured batches, and
    // setting the earlier texture again binds it anew because the recorded id no longer matches.
    if (textureId == 0)
        return;
    const Matrix3* matrix = g_textureMatrices.getTextureMatrix(textureMatrixId);
    if (matrix != m_textureMatrix)
        m_textureMatrix = matrix;
    // Binds on the active unit, which must be unit 0; bindMultiTextures selects it again for this
    // reason.
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void Painter::setTexture(const std::shared_ptr<Texture>& texture)
{
    if (texture)
        setTexture(texture->getId(), texture->getTransformMatrixId());
    else
        setTexture(0, 0);
}

void Painter::setResolution(const Size& resolution, const Matrix3& projection)
{
    if (resolution == m_resolution)
        return;
    const Matrix3 matrix = projection == Matrix3() ? makeProjection(resolution) : projection;
    setProjectionMatrix(matrix);
    // Must be stored before applyViewport, which reads the size from the member.
    m_resolution = resolution;
    applyViewport();
}

// Viewport and scissor both count rows from the surface's bottom, so both move. A 600-row
// resolution on a 720-row surface gets viewport y = 120, which puts it against the top edge.
void Painter::setSurfaceHeight(int height)
{
    if (height == m_surfaceHeight)
        return;
    m_surfaceHeight = height;
    applyViewport();
    applyClipRect();
}

void Painter::applyViewport() { glViewport(0, getViewportY(), m_resolution.width(), m_resolution.height()); }

void Painter::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix != m_transformMatrix)
        m_transformMatrix = matrix;
}

void Painter::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix != m_projectionMatrix)
        m_projectionMatrix = matrix;
}

void Painter::clear()
{
    // glClear obeys the scissor box and the colour mask: the clip limits it, and alpha is kept
    // while alpha writing is off.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Painter::clearRect(const Rect& rect)
{
    // A copy, not a reference: setClipRect overwrites m_clipRect, and the old clip is needed
    // afterwards.
    const Rect previous = m_clipRect;
    setClipRect(rect);
    clear();
    setClipRect(previous);
}

void Painter::drawCoords(const CoordsBuffer& buffer, uint32_t mode)
{
    const int vertexCount = buffer.getVertexCount();
    if (vertexCount == 0)
        return;
    // Texture coordinates decide the kind of draw. A textured batch without a texture is dropped,
    // as it would sample whatever was bound last.
    const bool textured = buffer.getTextureCoords().size() >= 2;
    if (textured && m_textureId == 0)
        return;

    PainterShaderProgram* program = m_shaderProgram;
    // A custom program wins over the built-in ones. The pointer is not owned, so the program must
    // outlive its use here.
    if (!program)
        program = textured ? m_texturedProgram.get() : m_solidProgram.get();
    m_drawProgram = program;
    program->bind();
    program->setTransformMatrix(m_transformMatrix);
    program->setProjectionMatrix(m_projectionMatrix);
    // Opacity is read at the draw itself, so a value stored by another thread takes effect from
    // the next batch on.
    program->setOpacity(getOpacity());
    program->setColor(m_color);
    program->setResolution(m_resolution);
    program->updateTime();

    if (textured) {
        program->setTextureMatrix(m_textureMatrix);
        program->bindMultiTextures();
        ShaderProgram::setAttributeArray(PainterShaderProgram::TEXCOORD_ATTR, buffer.getTextureCoordArray());
    } else {
        // Left on, GL would read texture coordinates through the pointer of an earlier draw, whose
        // array may be gone or shorter than this batch.
        glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
    }
    // Only the address is handed over; GL reads the array during glDrawArrays, so the buffer must
    // stay unchanged until that returns.
    ShaderProgram::setAttributeArray(PainterShaderProgram::VERTEX_ATTR, buffer.getVertexArray());
    glDrawArrays(mode, 0, vertexCount);
    if (!textured)
        glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
}

void Painter::drawLine(const float* vertices, int count, int width)
{
    m_lineProgram->bind();
    m_lineProgram->setTransformMatrix(m_transformMatrix);
    m_lineProgram->setProjectionMatrix(m_projectionMatrix);
    m_lineProgram->setTextureMatrix(m_textureMatrix);
    m_lineProgram->setColor(m_color);

    // Smoothing is not mirrored in a member, so it is switched off again below; otherwise later
    // draws would inherit it.
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(float(width));
    // Lines carry positions only. The array is turned back on after the draw because textured
    // draws in drawCoords expect it enabled and do not enable it themselves.
    glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
    ShaderProgram::setAttributeArray(PainterShaderProgram::VERTEX_ATTR, vertices);
    glDrawArrays(GL_LINE_STRIP, 0, count);
    glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
    glDisable(GL_LINE_SMOOTH);
}
