// Damage tracking of a frame-buffer pool: each committed frame's draw calls
// are compared with the previous frame's, and the main thread draws again
// only the rectangle that the changed ones cover (old and new places),
// clipped to it, over what its frame buffer already holds.
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/drawpool.h"
#include "graphics/paintertarget.h"
#include "graphics/poolhash.h"

namespace {

constexpr uint64_t ACTION_HASH = 0x51ed27d3a1b4c9f7ull;

bool isIdentity(const Matrix3& m)
{
    static const uint64_t identity = Matrix3().key();
    return m.key() == identity;
}

// Every pixel the vertices can touch once moved by the transform (an affine
// one: its last column is (0, 0, 1)), with a pixel to spare on each side.
Rect boundsOf(const CoordsArray& vertices, const Matrix3& transform, bool identity)
{
    if (vertices.size() < 2)
        return Rect(0, 0, -1, -1);
    float minX = vertices[0], maxX = minX, minY = vertices[1], maxY = minY;
    const float* v = vertices.data();
    for (size_t i = 2; i + 1 < vertices.size(); i += 2) {
        minX = std::min(minX, v[i]);
        maxX = std::max(maxX, v[i]);
        minY = std::min(minY, v[i + 1]);
        maxY = std::max(maxY, v[i + 1]);
    }
    if (!identity) {
        const Matrix3& m = transform;
        const float xs[2] = {minX, maxX}, ys[2] = {minY, maxY};
        minX = minY = INFINITY;
        maxX = maxY = -INFINITY;
        for (const float x : xs)
            for (const float y : ys) {
                const float tx = x * m[0] + y * m[3] + m[6], ty = x * m[1] + y * m[4] + m[7];
                minX = std::min(minX, tx);
                maxX = std::max(maxX, tx);
                minY = std::min(minY, ty);
                maxY = std::max(maxY, ty);
            }
    }
    const auto clamp = [](float f) { return int(std::clamp(f, float(INT_MIN / 4), float(INT_MAX / 4))); };
    Rect out;
    out.setCoords(clamp(std::floor(minX)) - 1, clamp(std::floor(minY)) - 1, clamp(std::ceil(maxX)),
                  clamp(std::ceil(maxY)));
    return out;
}

bool isAffine(const Matrix3& m) { return m[2] == 0.0f && m[5] == 0.0f && m[8] == 1.0f; }

// The painter with every clip narrowed to one rectangle (already inside the
// object's own clip): the object draws only inside the damage.
class ClippedTarget final : public PainterTarget
{
public:
    ClippedTarget(PainterTarget& target, const Rect& limit) : m_target(target), m_limit(limit) {}

    void setColor(const Color& color) override { m_target.setColor(color); }
    void setOpacity(float opacity) override { m_target.setOpacity(opacity); }
    void setCompositionMode(CompositionMode mode) override { m_target.setCompositionMode(mode); }
    void setBlendEquation(uint32_t equation) override { m_target.setBlendEquation(equation); }
    void setClipRect(const Rect&) override { m_target.setClipRect(m_limit); }
    void setShaderProgram(PainterShaderProgram* program) override { m_target.setShaderProgram(program); }
    void setTransformMatrix(const Matrix3& matrix) override { m_target.setTransformMatrix(matrix); }
    void setAlphaWriting(bool enable) override { m_target.setAlphaWriting(enable); }
    void setTexture(uint32_t id, uint16_t matrixId) override { m_target.setTexture(id, matrixId); }
    void setResolution(const Size& resolution, const Matrix3& projection) override
    {
        m_target.setResolution(resolution, projection);
    }
    void resetState() override { m_target.resetState(); }
    void clear() override { m_target.clear(); }
    void clearRect(const Rect& rect) override { m_target.clearRect(rect); }
    void drawCoords(const CoordsBuffer& buffer, uint32_t mode) override { m_target.drawCoords(buffer, mode); }
    const Size& getResolution() const override { return m_target.getResolution(); }
    const Matrix3& getProjectionMatrix() const override { return m_target.getProjectionMatrix(); }

private:
    PainterTarget& m_target;
    Rect m_limit;
};

} // namespace

void DrawPool::Damage::add(const Damage& other)
{
    whole = whole || other.whole;
    rect |= other.rect;
}

DrawPool::Damage DrawPool::computeDamage(bool whole)
{
    // Drawn elsewhere (nested frame buffers), moved by a projective
    // transform or animated by a shader: such a frame is drawn whole, and so
    // is the next.
    bool trackable = m_frameBufferBindCount == 0;
    m_frameSummary.clear();
    for (const DrawObject& object : m_objects) {
        if (!object.coords) {
            m_frameSummary.push_back({ACTION_HASH, Rect(0, 0, -1, -1)});
            continue;
        }
        const PoolState& state = object.state;
        const bool identity = isIdentity(state.transform);
        if (state.shaderProgram || (!identity && !isAffine(state.transform)))
            trackable = false;
        uint64_t h = state.hash;
        poolhash::raw(h, uint64_t(object.coords->getVertexCount()));
        poolhash::raw(h, object.coords->getDrawSum());
        Rect bounds = boundsOf(object.coords->getVertices(), state.transform, identity);
        if (state.clipRect.isValid()) {
            poolhash::rect(h, state.clipRect);
            bounds &= state.clipRect;
        }
        m_frameSummary.push_back({h, bounds});
    }

    Damage damage;
    damage.whole = whole || !trackable || !m_lastFrameTrackable;
    if (!damage.whole) {
        // Draws before the first and after the last difference are the same
        // draws in the same order: only those between changed.
        const auto& before = m_lastFrame;
        const auto& now = m_frameSummary;
        size_t first = 0;
        while (first < before.size() && first < now.size() && before[first] == now[first])
            ++first;
        size_t tail = 0;
        while (tail < before.size() - first && tail < now.size() - first &&
               before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        for (size_t i = first; i < before.size() - tail; ++i)
            damage.rect |= before[i].bounds;
        for (size_t i = first; i < now.size() - tail; ++i)
            damage.rect |= now[i].bounds;
    }
    m_lastFrameTrackable = trackable;
    m_lastFrame.swap(m_frameSummary);
    m_boundsOut.clear();
    for (const DrawSummary& summary : m_lastFrame)
        m_boundsOut.push_back(summary.bounds);
    return damage;
}

bool DrawPool::drawsDamageOnly() const
{
    return m_trackDamage && m_frameBuffer && !m_drawnDamage.whole && m_drawnBounds.size() == m_drawnObjects.size() &&
           m_paintedTexture.lock() == m_frameBuffer->getTexture();
}

void DrawPool::drawDamage(PainterTarget& painter) const
{
    const Rect& damage = m_drawnDamage.rect;
    if (damage.isValid())
        painter.clearRect(damage);
    for (size_t i = 0; i < m_drawnObjects.size(); ++i) {
        const DrawObject& object = m_drawnObjects[i];
        if (object.action) {
            object.action();
            continue;
        }
        const Rect visible = m_drawnBounds[i] & damage;
        if (!visible.isValid())
            continue;
        ClippedTarget clipped(painter, visible);
        drawObject(clipped, object);
    }
    painter.setClipRect(Rect(0, 0, -1, -1));
}

void DrawPool::framePainted()
{
    m_paintedTexture = m_frameBuffer->getTexture();
    m_painted = true;
}

bool DrawPool::lostDrawnFrame() const
{
    return m_painted && m_frameBuffer && m_paintedTexture.lock() != m_frameBuffer->getTexture();
}
