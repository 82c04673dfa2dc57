#include "graphics/drawpool.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <optional>

#include "base/log/logger.h"
#include "graphics/drawtrace.h"
#include "graphics/graphics.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/poolhash.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"

const PainterShaderProgram* DrawPool::s_replaceColorProgram = nullptr;
PainterTarget* DrawPool::s_drawTarget = nullptr;

namespace {

DrawPool::FrameBufferFactory& frameBufferFactory()
{
    static DrawPool::FrameBufferFactory factory = [] { return std::make_shared<FrameBuffer>(); };
    return factory;
}

bool isIdentity(const Matrix3& m)
{
    static const uint64_t identity = Matrix3().key(); // matrices compare by key
    return m.key() == identity;
}

void emitSkip(const DrawPool& pool, const Rect& dest, const Rect& src, const Color& color, uint32_t textureId,
              int order)
{
    DrawTraceRecord r;
    r.event = "HASH_SKIP";
    r.rect = dest;
    r.srcRect = src;
    r.clipRect = pool.getCurrentState().clipRect;
    r.color = color;
    r.textureId = textureId;
    r.poolType = int(pool.getType());
    r.drawOrder = order;
    r.opacity = pool.getCurrentState().opacity;
    drawtrace::emit(r);
}

} // namespace

void DrawPool::setFrameBufferFactory(FrameBufferFactory factory)
{
    frameBufferFactory() = factory ? std::move(factory) : [] { return std::make_shared<FrameBuffer>(); };
}

FrameBufferPtr DrawPool::makeFrameBuffer() { return frameBufferFactory()(); }

DrawPool::DrawPool(DrawPoolType type) : m_type(type) {}

DrawPool::~DrawPool() = default;

std::unique_ptr<DrawPool> DrawPool::create(DrawPoolType type)
{
    std::unique_ptr<DrawPool> pool(new DrawPool(type));
    switch (type) {
        case DrawPoolType::MAP:
            pool->m_frameBuffer = makeFrameBuffer();
            pool->m_frameBuffer->setPoolOwned(true);
            pool->m_frameBuffer->setAlphaWriting(false);
            pool->m_frameBuffer->disableBlend();
            break;
        case DrawPoolType::CREATURE_OVERLAY:
        case DrawPoolType::FOREGROUND_MAP:
            pool->m_groupByState = true;
            pool->m_refreshDelay = 2;
            break;
        case DrawPoolType::LIGHT:
            pool->m_hashTracker.setUseSet(true);
            break;
        case DrawPoolType::FOREGROUND_UI:
            pool->m_frameBuffer = makeFrameBuffer();
            pool->m_frameBuffer->setPoolOwned(true);
            pool->m_refreshDelay = 100;
            pool->m_trackDamage = true;
            pool->m_frameBuffers.push_back(makeFrameBuffer());
            break;
        default:
            break;
    }
    return pool;
}

void DrawPool::setOpacity(float opacity, bool once)
{
    if (once && !(m_onceFlags & ONCE_OPACITY)) {
        m_onceBackup.opacity = current().opacity;
        m_onceFlags |= ONCE_OPACITY;
    }
    current().opacity = opacity;
}

void DrawPool::setCompositionMode(int mode, bool once)
{
    if (once && !(m_onceFlags & ONCE_COMPOSITION)) {
        m_onceBackup.compositionMode = current().compositionMode;
        m_onceFlags |= ONCE_COMPOSITION;
    }
    current().compositionMode = mode;
}

void DrawPool::setBlendEquation(uint32_t equation, bool once)
{
    if (once && !(m_onceFlags & ONCE_BLEND)) {
        m_onceBackup.blendEquation = current().blendEquation;
        m_onceFlags |= ONCE_BLEND;
    }
    current().blendEquation = equation;
}

void DrawPool::setShaderProgram(const std::shared_ptr<PainterShaderProgram>& program, bool once,
                                const std::function<void()>& action)
{
    PoolState& state = current();
    if (s_replaceColorProgram && state.shaderProgram == s_replaceColorProgram)
        return;
    if (once && !(m_onceFlags & ONCE_SHADER)) {
        m_onceBackup.shaderProgram = state.shaderProgram;
        m_onceBackup.action = state.action;
        m_onceFlags |= ONCE_SHADER;
    }
    if (program) {
        if (program.get() != s_replaceColorProgram)
            m_shaderRefreshDelay = 50;
        m_shaderProgramsUsed = true;
        state.shaderProgram = program.get();
        state.action = action;
    } else {
        state.shaderProgram = nullptr;
        state.action = nullptr;
    }
}

void DrawPool::resetShaderProgram()
{
    current().shaderProgram = nullptr;
    current().action = nullptr;
}

void DrawPool::restoreOnceState()
{
    if (m_onceFlags == 0)
        return;
    PoolState& state = current();
    if (m_onceFlags & ONCE_OPACITY)
        state.opacity = m_onceBackup.opacity;
    if (m_onceFlags & ONCE_BLEND)
        state.blendEquation = m_onceBackup.blendEquation;
    if (m_onceFlags & ONCE_CLIP)
        state.clipRect = m_onceBackup.clipRect;
    if (m_onceFlags & ONCE_COMPOSITION)
        state.compositionMode = m_onceBackup.compositionMode;
    if (m_onceFlags & ONCE_SHADER) {
        state.shaderProgram = m_onceBackup.shaderProgram;
        state.action = m_onceBackup.action;
    }
    m_onceFlags = 0;
}

namespace {

Matrix3 times(const Matrix3& a, const Matrix3& b)
{
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return Matrix3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}

} // namespace

void DrawPool::setScaleFactor(float factor)
{
    if (factor == m_scaleFactor)
        return;
    m_scaleFactor = factor;
    current().transform = Matrix3(factor, 0, 0, 0, factor, 0, 0, 0, 1);
}

void DrawPool::translate(float x, float y)
{
    current().transform = times(current().transform, Matrix3(1, 0, 0, 0, 1, 0, x, y, 1));
}

void DrawPool::rotate(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    current().transform = times(current().transform, Matrix3(c, s, 0, -s, c, 0, 0, 0, 1));
}

void DrawPool::rotate(float x, float y, float angle)
{
    translate(-x, -y);
    rotate(angle);
    translate(x, y);
}

Rect DrawPool::getShownArea() const
{
    const PoolState& state = getCurrentState();
    Rect area = state.clipRect;
    if (!area.isValid() && !m_frameBuffer)
        area = Rect(Point(0, 0), g_graphics.getViewportSize());
    // The shader maps (x, y) to (m0 x + m3 y + m6, m1 x + m4 y + m7).
    const Matrix3& m = state.transform;
    const bool scalesAndMoves = m[1] == 0.0f && m[3] == 0.0f && m[2] == 0.0f && m[5] == 0.0f && m[8] == 1.0f &&
                                m[0] > 0.0f && m[4] > 0.0f;
    if (!area.isValid() || !scalesAndMoves)
        return {};
    // Outwards, so that a glyph on the edge stays.
    const Point topLeft(int(std::floor((float(area.left()) - m[6]) / m[0])),
                        int(std::floor((float(area.top()) - m[7]) / m[4])));
    const Point bottomRight(int(std::ceil((float(area.right()) - m[6]) / m[0])),
                            int(std::ceil((float(area.bottom()) - m[7]) / m[4])));
    return Rect(topLeft, bottomRight);
}

void DrawPool::pushTransformMatrix() { m_transformStack.push_back(current().transform); }

void DrawPool::popTransformMatrix()
{
    if (m_transformStack.empty()) {
        g_logger.error("popTransformMatrix without a saved transform");
        return;
    }
    current().transform = m_transformStack.back();
    m_transformStack.pop_back();
}

// The destination first: it is what differs between consecutive draws.
bool DrawPool::LastDraw::same(uint64_t hash, const Texture* tex, const DrawMethod& m) const
{
    if (kind == NONE || method.dest != m.dest || stateHash != hash || texture != tex || method.src != m.src)
        return false;
    // A RECT kept only its rectangles: the rest of its method is the default.
    static constexpr DrawMethod plain;
    const DrawMethod& last = kind == RECT ? plain : method;
    return last.type == m.type && last.a == m.a && last.b == m.b && last.c == m.c && last.intValue == m.intValue;
}

uint64_t DrawPool::computeStateBase() const
{
    const PoolState& state = getCurrentState();
    const uint64_t shader = state.shaderProgram ? state.shaderProgram->getHash() : 0;
    if (m_stateBaseValid && shader == m_stateBaseShader)
        return m_stateBase;
    uint64_t s = 0;
    if (m_frameBufferDepth >= 0)
        poolhash::combine(s, m_frameBufferBindCount);
    if (state.blendEquation != BLEND_FUNC_ADD)
        poolhash::combine(s, state.blendEquation);
    if (state.compositionMode != 0)
        poolhash::combine(s, state.compositionMode);
    if (state.opacity < 1.0f) {
        const float opacity = state.opacity == 0.0f ? 0.0f : state.opacity;
        poolhash::combine(s, opacity);
    }
    if (state.clipRect.isValid())
        poolhash::raw(s, poolhash::point(state.clipRect.topLeft()));
    if (state.shaderProgram)
        poolhash::raw(s, shader);
    if (!isIdentity(state.transform))
        poolhash::raw(s, state.transform.key());
    m_stateBase = s;
    m_stateBaseShader = shader;
    m_stateBaseValid = true;
    m_stateBaseFast = !state.shaderProgram;
    return s;
}

inline bool DrawPool::updateHash(const DrawMethod& method, const Texture* texture, const Color& color,
                                 bool force, uint64_t& stateHashOut, uint64_t& drawHash)
{
    const uint64_t s = stateHash(texture, color);
    stateHashOut = s;
    m_states[m_stateIndex].hash = s; // not through current(): the state itself is unchanged
    if (!m_frameBuffer)
        return true;
    if (!force && m_lastDraw.same(s, texture, method))
        return false;

    // The draw itself, every point of it (a size-only change is seen); the
    // state joins at the draw call. A rectangle hashes as the sprite path does.
    switch (method.type) {
        case DrawMethodType::TRIANGLE: {
            uint64_t d = 0;
            for (const Point& p : {method.a, method.b, method.c})
                poolhash::raw(d, uint64_t(int64_t(int32_t((uint32_t(p.x) + 105u) * 15u + uint32_t(p.y)))));
            drawHash = poolhash::mix(d);
            break;
        }
        case DrawMethodType::BOUNDING_RECT:
            drawHash = poolhash::mix(poolhash::corners(method.dest) ^
                                     (uint64_t(method.intValue) << 1 | 1) * 0xff51afd7ed558ccdull);
            break;
        default:
            drawHash = poolhash::quad(method.dest, method.src);
            break;
    }
    m_lastDraw.kind = LastDraw::METHOD;
    m_lastDraw.stateHash = s;
    m_lastDraw.texture = texture;
    m_lastDraw.method = method;
    return true;
}

void DrawPool::buildState(PoolState& state, const TexturePtr& texture, const Texture* atlasTexture,
                          const Color& color) const
{
    state = getCurrentState();
    state.color = color;
    if (atlasTexture) {
        state.textureId = atlasTexture->getId();
        state.textureMatrixId = atlasTexture->getTransformMatrixId();
    } else if (texture && texture->getId() != 0 && texture->hasFlag(Texture::ATLAS_CACHE) &&
               (!m_atlas || !m_atlas->canAdd(*texture))) {
        state.textureId = texture->getId();
        state.textureMatrixId = texture->getTransformMatrixId();
    } else {
        state.texture = texture;
    }
}

CoordsBuffer* DrawPool::newObject(uint64_t hash, const TexturePtr& texture, const Texture* atlasTexture,
                                  const Color& color)
{
    DrawObject& object = m_objectsByDrawOrder[m_currentDrawOrder].emplace_back();
    object.coords = getCoordsBuffer();
    buildState(object.state, texture, atlasTexture, color);
    if (m_groupByState)
        m_coordsByStateHash.emplace(hash, object.coords.get());
    return object.coords.get();
}

void DrawPool::skipped(const Rect& dest, const Rect& src, const Color& color, const Texture* bound)
{
    if (drawtrace::enabled())
        emitSkip(*this, dest, src, color, bound ? bound->getId() : 0, m_currentDrawOrder);
    restoreOnceState();
}

[[gnu::always_inline]] inline void DrawPool::addResolved(const Color& color, const TexturePtr& texture,
                                                         const Texture* atlasTexture,
                                                         const DrawMethod& method,
                                                         const CoordsBufferPtr& coordsBuffer)
{
    const Texture* bound = atlasTexture ? atlasTexture : texture.get();

    uint64_t hash, drawHash = 0;
    if (!updateHash(method, bound, color, coordsBuffer != nullptr, hash, drawHash)) {
        skipped(method.dest, method.src, color, bound);
        return;
    }

    CoordsBuffer* target = coordsFor(hash, texture, atlasTexture, color);
    if (m_frameBuffer) {
        if (coordsBuffer) {
            // The buffer's contents: a text changed in place shows in the hash.
            const CoordsArray& v = coordsBuffer->getVertices();
            const CoordsArray& t = coordsBuffer->getTextureCoords();
            drawHash += poolhash::mix(poolhash::floats(v.data(), v.size()) ^
                                      poolhash::floats(t.data(), t.size()) * 0x9e3779b97f4a7c15ull);
        }
        target->addDrawHash(drawHash);
    }
    if (coordsBuffer)
        target->append(*coordsBuffer);
    else if (method.type == DrawMethodType::RECT && method.src.isValid())
        target->addRect(method.dest, method.src);
    else
        target->add(method);
    if (m_onceFlags != 0)
        restoreOnceState();
}

void DrawPool::add(const Color& color, const TexturePtr& texture, const DrawMethod& drawMethod,
                   const CoordsBufferPtr& coordsBuffer)
{
    const Texture* atlasTexture = nullptr;
    const DrawMethod* method = &drawMethod;
    std::optional<DrawMethod> moved; // built only when the atlas moves the source
    if (texture) {
        const bool withCoords = coordsBuffer && coordsBuffer->getVertexCount() > 0;
        if (!drawMethod.src.isValid() && !withCoords) {
            restoreOnceState();
            return;
        }
        if (m_atlasKind >= 0) {
            const AtlasRegion* region = texture->getAtlasRegion(m_atlasKind);
            if (region && region->atlasTexture) {
                moved.emplace(drawMethod);
                if (moved->src.isValid())
                    moved->src.translate(region->x, region->y);
                atlasTexture = region->atlasTexture;
                method = &*moved;
            }
        }
    }
    // One call site: the whole add path is one function.
    addResolved(color, texture, atlasTexture, *method, coordsBuffer);
}

void DrawPool::setAtlas(std::shared_ptr<TextureAtlas> atlas)
{
    m_atlasKind = atlas ? atlas->getKind() : -1;
    m_atlas = std::move(atlas);
}

void DrawPool::addAction(std::function<void()> action)
{
    auto& list = m_objectsByDrawOrder[m_type == DrawPoolType::MAP ? 2 : 0];
    list.push_back(DrawObject{std::move(action), nullptr, PoolState()});
    m_lastDraw.invalidate();
}

void DrawPool::drop(DrawObject& object)
{
    if (object.coords && m_enabled && object.coords.use_count() == 1) {
        CoordsBuffer& coords = *object.coords;
        m_windowFloats = std::max(m_windowFloats, coords.getVertices().size() + coords.getTextureCoords().size());
        if (coords.getCapacity() <= keptFloats()) {
            coords.clear();
            m_coordsBufferPool.push_back(std::move(object.coords));
        }
    }
    object = DrawObject();
}

void DrawPool::endReuseFrame(size_t objects, bool drawsNothing)
{
    m_windowObjects = std::max(m_windowObjects, objects);
    if (!drawsNothing && ++m_windowFrame < ReuseWindowFrames)
        return;
    m_windowFrame = 0;
    if (drawsNothing) {
        m_windowFloats = m_lastWindowFloats = 0;
        m_windowObjects = objects;
        m_lastWindowObjects = 0;
    } else {
        m_lastWindowFloats = std::exchange(m_windowFloats, 0);
        m_lastWindowObjects = std::exchange(m_windowObjects, 0);
    }
    const size_t floats = keptFloats();
    std::erase_if(m_coordsBufferPool, [floats](const CoordsBufferPtr& b) { return b->getCapacity() > floats; });
    const size_t spares = 2 * std::max(m_windowObjects, m_lastWindowObjects) + 4;
    if (m_coordsBufferPool.size() > spares)
        m_coordsBufferPool.resize(spares);
    if (m_coordsBufferPool.capacity() > 2 * spares)
        m_coordsBufferPool.shrink_to_fit();
}

void DrawPool::drop(std::vector<DrawObject>& objects)
{
    for (DrawObject& object : objects)
        drop(object);
    objects.clear();
}

CoordsBufferPtr DrawPool::getCoordsBuffer()
{
    if (m_coordsBufferPool.empty())
        return std::make_shared<CoordsBuffer>();
    CoordsBufferPtr buffer = std::move(m_coordsBufferPool.back());
    m_coordsBufferPool.pop_back();
    return buffer;
}

void DrawPool::appendMerged(std::vector<DrawObject>& to, std::vector<DrawObject>& from)
{
    auto it = from.begin();
    if (it != from.end() && !to.empty() && to.back().coords && it->coords && to.back().state.hash == it->state.hash) {
        to.back().coords->append(*it->coords);
        drop(*it);
        ++it;
    }
    for (; it != from.end(); ++it)
        to.push_back(std::move(*it));
    from.clear(); // moved-from objects hold nothing
}

void DrawPool::flush()
{
    const int count = drawtrace::flushCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_type == DrawPoolType::MAP && drawtrace::enabled()) {
        DrawTraceRecord r;
        r.event = "FLUSH";
        r.poolType = int(m_type);
        drawtrace::emit(r);
        (void)count;
    }
    m_coordsByStateHash.clear();
    for (auto& list : m_objectsByDrawOrder)
        appendMerged(m_objects, list);
}

void DrawPool::resetState()
{
    m_coordsByStateHash.clear();
    m_hashTracker.reset();
    m_lastDraw.invalidate();
    current() = PoolState();
    m_frameBufferBindCount = 0;
    m_shaderRefreshDelay = 0;
    m_scaleFactor = 1.0f;
}
