#pragma once
// What the draw pools, frame buffers and the atlas need of a painter: the
// setters and drawCoords they replay recorded draws through. The GL Painter
// implements it; a recording painter implements it to test replay headless.
#include <cstdint>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/compositionmode.h"
#include "graphics/matrix3.h"

class CoordsBuffer;
class PainterShaderProgram;

class PainterTarget
{
public:
    virtual ~PainterTarget() = default;

    virtual void setColor(const Color& color) = 0;
    virtual void setOpacity(float opacity) = 0;
    virtual void setCompositionMode(CompositionMode mode) = 0;
    virtual void setBlendEquation(uint32_t equation) = 0;
    virtual void setClipRect(const Rect& clipRect) = 0;
    virtual void setShaderProgram(PainterShaderProgram* program) = 0;
    virtual void setTransformMatrix(const Matrix3& matrix) = 0;
    virtual void setAlphaWriting(bool enable) = 0;
    // A GL texture name and its texture-matrix id; 0 keeps the binding.
    virtual void setTexture(uint32_t textureId, uint16_t textureMatrixId) = 0;
    // Size of the target and its projection; the default matrix means the
    // orthographic projection of the size.
    virtual void setResolution(const Size& resolution, const Matrix3& projection = Matrix3()) = 0;
    virtual void resetState() = 0;
    virtual void clear() = 0;
    virtual void clearRect(const Rect& rect) = 0;
    // One batch; mode is a GL primitive (GL_TRIANGLES, GL_TRIANGLE_STRIP).
    virtual void drawCoords(const CoordsBuffer& buffer, uint32_t mode) = 0;

    virtual const Size& getResolution() const = 0;
    virtual const Matrix3& getProjectionMatrix() const = 0;
};
