#pragma once
// The one object that turns drawing state into GL state and issues the draw
// calls (main thread, g_painter). It keeps a shadow copy of every GL state it
// controls, so a setter that changes nothing costs no GL call, and owns the
// four built-in programs. Vertex data is read from the caller's arrays in
// client memory: there are no buffer objects.
#include <atomic>
#include <memory>

#include "graphics/paintershaderprogram.h"
#include "graphics/paintertarget.h"

class Texture;

class Painter : public PainterTarget
{
public:
    // Needs GL blending on and the window's context current.
    Painter();
    ~Painter() override;

    // The orthographic projection of a target: (0, 0) top-left, y downwards.
    static Matrix3 makeProjection(const Size& size);

    // Pushes the whole shadow state to GL, unconditionally.
    void refreshState();
    // Colour, opacity, blending, clip, custom program, alpha writing and
    // transform to their defaults; texture, resolution and projection stay.
    void resetState() override;

    void setCompositionMode(CompositionMode mode) override;
    void setBlendEquation(uint32_t equation) override;
    void resetBlendEquation();
    void setClipRect(const Rect& clipRect) override;
    void resetClipRect() { setClipRect(Rect()); }
    void setAlphaWriting(bool enable) override;
    void resetAlphaWriting() { setAlphaWriting(false); }
    void setTexture(uint32_t textureId, uint16_t textureMatrixId) override;
    // Its GL name and matrix id; none is (0, 0). Does not upload.
    void setTexture(const std::shared_ptr<Texture>& texture);
    void setResolution(const Size& resolution, const Matrix3& projection = Matrix3()) override;
    // The height of the surface drawn on (the window's drawing area); 0 while
    // a frame buffer is bound, whose height is the resolution's. A resolution
    // of another size sits at the surface's top-left, as the frame it draws
    // was laid out: GL counts viewport and scissor rows from the bottom.
    void setSurfaceHeight(int height);
    int getSurfaceHeight() const { return m_surfaceHeight; }
    // The GL row of the target's bottom edge on the surface.
    int getViewportY() const { return surfaceRows() - m_resolution.height(); }

    // These only store; the next draw uploads through the program.
    void setColor(const Color& color) override { m_color = color; }
    // The one setter other threads call (ghost mode from the logic thread).
    void setOpacity(float opacity) override { m_opacity.store(opacity, std::memory_order_relaxed); }
    void setShaderProgram(PainterShaderProgram* program) override { m_shaderProgram = program; }
    void setTransformMatrix(const Matrix3& matrix) override;
    void setProjectionMatrix(const Matrix3& matrix);
    void setTextureMatrix(const Matrix3* matrix) { m_textureMatrix = matrix; }

    void clear() override;
    void clearRect(const Rect& rect) override;
    void drawCoords(const CoordsBuffer& buffer, uint32_t mode) override;
    // A line strip of `count` points (x, y floats) in the current colour, without opacity.
    void drawLine(const float* vertices, int count, int width);

    const Size& getResolution() const override { return m_resolution; }
    const Matrix3& getProjectionMatrix() const override { return m_projectionMatrix; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const Color& getColor() const { return m_color; }
    float getOpacity() const { return m_opacity.load(std::memory_order_relaxed); }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    const Rect& getClipRect() const { return m_clipRect; }
    uint32_t getTextureId() const { return m_textureId; }
    PainterShaderProgram* getDrawProgram() const { return m_drawProgram; }
    const PainterShaderProgramPtr& getAlphaMaskProgram() const { return m_alphaMaskProgram; }
    const PainterShaderProgramPtr& getTexturedProgram() const { return m_texturedProgram; }
    const PainterShaderProgramPtr& getSolidProgram() const { return m_solidProgram; }
    const PainterShaderProgramPtr& getLineProgram() const { return m_lineProgram; }

private:
    static PainterShaderProgramPtr makeProgram(const char* vertexMain, const char* vertexBody,
                                               const char* fragmentMain, const char* fragmentBody);
    void applyCompositionMode();
    void applyClipRect();
    void applyViewport();
    int surfaceRows() const { return m_surfaceHeight > 0 ? m_surfaceHeight : m_resolution.height(); }

    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix = nullptr;
    uint32_t m_blendEquation;
    bool m_alphaWriting = false;
    uint32_t m_textureId = 0;
    std::atomic<float> m_opacity{1.0f};
    PainterShaderProgram* m_shaderProgram = nullptr;
    CompositionMode m_compositionMode = CompositionMode::Normal;
    Color m_color = Color::white;
    Size m_resolution{-1, -1};
    int m_surfaceHeight = 0;
    Rect m_clipRect;
    PainterShaderProgram* m_drawProgram = nullptr;
    PainterShaderProgramPtr m_texturedProgram;
    PainterShaderProgramPtr m_solidProgram;
    PainterShaderProgramPtr m_alphaMaskProgram;
    PainterShaderProgramPtr m_lineProgram;
};

extern std::unique_ptr<Painter> g_painter;
