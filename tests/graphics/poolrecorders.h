/*
 * Fakes for the two outputs of the draw pools, so a test can look at plain data instead of pixels.
 * The painter's setters overwrite its current state, and drawCoords copies that state together
 * with the coordinates into a PainterCall, so an entry shows what was in force at that draw. The
 * frame buffer writes its operations to a log that several buffers can share, which keeps their
 * relative order. selectPool chooses the pool that later drawing records into.
 */
#pragma once
// A painter and a frame buffer that record what the draw pools replay, so
// recording, commit, swap and replay are tested without GL.
#include <string>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/paintertarget.h"

struct PainterCall
{
    int vertices = 0;
    uint32_t color = 0;
    float opacity = 1.0f;
    uint32_t textureId = 0;
    Matrix3 transform;
    Rect clip;
    std::vector<float> vertexData, texCoords;
};

class RecordingPainter : public PainterTarget
{
public:
    void setColor(const Color& color) override { m_color = color; }
    void setOpacity(float opacity) override { m_opacity = opacity; }
    void setCompositionMode(CompositionMode) override {}
    void setBlendEquation(uint32_t) override {}
    void setClipRect(const Rect& clipRect) override { m_clip = clipRect; }
    void setShaderProgram(PainterShaderProgram*) override {}
    void setTransformMatrix(const Matrix3& matrix) override { m_transform = matrix; }
    void setAlphaWriting(bool) override {}
    void setTexture(uint32_t textureId, uint16_t) override { m_texture = textureId; }
    void setResolution(const Size& resolution, const Matrix3& projection) override
    {
        m_resolution = resolution;
        m_projection = projection;
        ++resolutionChanges;
    }
    void resetState() override { ++resets; }
    void clear() override {}
    void clearRect(const Rect&) override {}
    void drawCoords(const CoordsBuffer& buffer, uint32_t) override
    {
        // Aggregate initialisation: the values must stand in the field order of PainterCall. The
        // two vectors start empty and are filled from the buffer below.
        PainterCall call{buffer.getVertexCount(), m_color.rgba(), m_opacity, m_texture, m_transform, m_clip, {}, {}};
        // The lengths count floats, not vertices. Copies are taken, so the entry does not depend
        // on what later happens to the buffer.
        call.vertexData.assign(buffer.getVertexArray(), buffer.getVertexArray() + buffer.getVertices().size());
        call.texCoords.assign(buffer.getTextureCoordArray(), buffer.getTextureCoordArray() + buffer.getTextureCoords().size());
        calls.push_back(std::move(call));
    }
    const Size& getResolution() const override { return m_resolution; }
    const Matrix3& getProjectionMatrix() const override { return m_projection; }

    std::vector<PainterCall> calls;
    int resets = 0;
    int resolutionChanges = 0;

private:
    Color m_color = Color::white;
    float m_opacity = 1.0f;
    uint32_t m_texture = 0;
    Matrix3 m_transform;
    Rect m_clip;
    Size m_resolution{-1, -1};
    Matrix3 m_projection;
};

// Every recording frame buffer appends "<id>:<what>" to one shared log.
class RecordingFrameBuffer : public FrameBuffer
{
public:
    // The log is held by reference, so the vector must outlive the buffer.
    RecordingFrameBuffer(std::vector<std::string>& log, int id) : FrameBuffer(Headless{}), m_log(log), m_id(id) {}

    bool resize(const Size& size) override
    {
        // An unchanged size returns false and logs nothing, so a "resize" entry marks a real
        // change. The first ordinary size counts as one, because m_size starts at -1 by -1.
        if (size == m_size)
            return false;
        m_size = size;
        note("resize");
        return true;
    }
    void bind() override { note("bind"); }
    void release() override { note("release"); }
    void draw() override { note("draw"); }
    // Writes no log entry; a later call replaces the stored target and flip.
    void prepare(const Rect& dest, const Rect&, const Color&, FlipDirection flip) override
    {
        prepared = dest;
        this->flip = flip;
    }
    Size getSize() const override { return m_size; }

    Rect prepared;
    FlipDirection flip = FlipDirection::NONE;

private:
    // For id 0 and "bind" the entry is "0:bind".
    void note(const char* what) { m_log.push_back(std::to_string(m_id) + ":" + what); }

    std::vector<std::string>& m_log;
    int m_id;
    Size m_size{-1, -1};
};

// Makes a pool current for recording, from a clean state at a scale, without committing.
inline DrawPool& selectPool(DrawPoolType type, float scale = 1.0f)
{
    // The type stays current after the return, until it is changed or reset elsewhere.
    DrawPoolManager::setCurrentType(type);
    DrawPool& pool = *g_drawPool.get(type);
    pool.resetState();
    // Set after the reset, so that the requested scale is what remains.
    pool.setScale(scale);
    return pool;
}
