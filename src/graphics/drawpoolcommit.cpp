/*
 * Carries a pool's recorded frames from the thread that records them to the main thread, and
 * replays them there. release() joins the recorded lists, works out the damage and swaps the
 * result into the committed slot under a spin lock; takeFrame() swaps that slot with the drawn
 * one, so neither side copies objects. A frame-buffer pool whose hashes show no change skips the
 * commit, unless a repaint was asked for or the delay has passed. Nested frame buffer passes are
 * recorded as actions, which run when drawObject() replays the frame.
 */
#include <algorithm>
#include <thread>
#include <vector>

#include "base/log/logger.h"
#include "graphics/drawpool.h"
#include "graphics/drawtrace.h"
#include "graphics/paintertarget.h"
#include "graphics/poolhash.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"

namespace {

void traceMap(const DrawPool& pool, const char* event)
{
    if (pool.getType() != DrawPoolType::MAP || !drawtrace::enabled())
        return;
    DrawTraceRecord r;
    r.event = event;
    r.poolType = 0;
    drawtrace::emit(r);
}

} // namespace

// The exchange takes the lock; while another thread holds it the inner loop only reads, so waiting
// threads do not fight over the cache line with writes.
void DrawPool::lock()
{
    while (m_lock.exchange(true, std::memory_order_acquire))
        while (m_lock.load(std::memory_order_relaxed))
            std::this_thread::yield();
}

// The exchange reads and lowers the flag in one step, so a request raised just after it is kept
// for the next call. The one taken lives on in m_forceCommit until release() commits.
void DrawPool::takeRepaintRequest()
{
    if (!m_repaintRequest.exchange(false, std::memory_order_acq_rel))
        return;
    m_refreshTimer.restart(1000);
    m_forceCommit = true;
}

// The shorter delay counts, and 0 means that delay is off: 0 and 40 give 40, 100 and 40 give 40,
// 30 and 40 give 30, and with two zeros no repaint falls due.
bool DrawPool::isTimeToRepaint() const
{
    uint16_t d = m_refreshDelay;
    if (m_shaderRefreshDelay != 0 && (m_refreshDelay == 0 || m_shaderRefreshDelay < m_refreshDelay))
        d = m_shaderRefreshDelay;
    return d != 0 && m_refreshTimer.elapsed() >= d;
}

bool DrawPool::canRepaint()
{
    // The early return comes before the request is read, so one made while a frame still waits to
    // be taken is kept for a later call.
    if (!m_enabled || hasFrame())
        return false;
    takeRepaintRequest();
    return m_forceCommit || isTimeToRepaint();
}

void DrawPool::clearRecorded()
{
    for (auto& list : m_objectsByDrawOrder)
        drop(list);
    drop(m_objects);
}

void DrawPool::hashFrame()
{
    const auto put = [this](const DrawObject& object) {
        // Objects without coords leave no mark on the hash, which is why releaseFrameBuffer() puts
        // its destination in by itself.
        if (!object.coords)
            return;
        uint64_t h = object.state.hash;
        poolhash::raw(h, uint64_t(object.coords->getVertexCount()));
        poolhash::raw(h, object.coords->getDrawSum());
        m_hashTracker.fold(h);
    };
    for (const DrawObject& object : m_objects)
        put(object);
    for (const auto& list : m_objectsByDrawOrder)
        for (const DrawObject& object : list)
            put(object);
}

void DrawPool::release()
{
    if (m_frameBuffer)
        hashFrame();
    takeRepaintRequest();
    // Skipping relies on the frame buffer still holding the same picture, so a pool without one
    // commits at every release().
    if (m_frameBuffer && !m_forceCommit && m_hashTracker.isUnchanged() && !isTimeToRepaint()) {
        traceMap(*this, "RELEASE_SKIP");
        size_t objects = m_objects.size();
        for (const auto& list : m_objectsByDrawOrder)
            objects += list.size();
        clearRecorded();
        endReuseFrame(objects, false);
        return;
    }
    traceMap(*this, "RELEASE_COMMIT");
    // An unchanged frame committed all the same (the delay passed, or a
    // repaint was asked for) is drawn whole: whatever changed, the hashes do
    // not show it. A new frame buffer is drawn whole by the main thread.
    const bool whole = !m_frameBuffer || m_hashTracker.isUnchanged();
    m_forceCommit = false;
    m_refreshTimer.restart();

    // The frame is put together outside the lock.
    for (auto& list : m_objectsByDrawOrder)
        appendMerged(m_objects, list);
    const size_t objects = m_objects.size();
    m_recorded.drawsNothing =
        std::none_of(m_objects.begin(), m_objects.end(), [](const DrawObject& o) { return o.coords != nullptr; });
    // computeDamage() compares with the last frame recorded, not the last one taken. If frame 2
    // changed only rectangle A and was not taken, and frame 3 changed only B, frame 3 has to carry
    // damage covering both; hence the add() under the lock.
    Damage damage;
    if (m_trackDamage)
        damage = computeDamage(whole);

    lock();
    // A frame the main thread did not take is dropped; what it changed is
    // still to be drawn.
    if (m_hasFrame.load(std::memory_order_relaxed))
        damage.add(m_committedDamage);
    // The frame it replaces is dropped outside the lock.
    m_committedObjects.swap(m_objects);
    m_committedBounds.swap(m_boundsOut);
    m_committedDamage = damage;
    m_committedFrameId = m_recordedFrameId;
    m_committed = m_recorded;
    m_committed.enabled = m_enabled;
    m_hasFrame.store(true, std::memory_order_release);
    unlock();
    drop(m_objects);
    endReuseFrame(objects, m_recorded.drawsNothing);
}

bool DrawPool::takeFrame()
{
    if (!hasFrame())
        return false;
    // Freed outside the lock.
    std::vector<CoordsBufferPtr> idle;
    // A newer frame may be committed between the check and the lock; the newest is then the one
    // taken. After the swaps the committed slot holds the frame drawn before, which the next
    // release() swaps out and drops.
    lock();
    m_committedObjects.swap(m_drawnObjects);
    m_committedBounds.swap(m_drawnBounds);
    std::swap(m_committedDamage, m_drawnDamage);
    std::swap(m_committedFrameId, m_drawnFrameId);
    std::swap(m_committed, m_drawn);
    // With nothing new to draw, the vertex buffers of the frame before are moved out now instead
    // of waiting in the committed slot for the next release().
    if (m_drawn.drawsNothing)
        for (DrawObject& object : m_committedObjects)
            if (object.coords)
                idle.push_back(std::move(object.coords));
    m_hasFrame.store(false, std::memory_order_release);
    unlock();
    return true;
}

void DrawPool::setEnable(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    // Switching on commits nothing here: the next release() carries m_enabled in its frame.
    if (enable)
        return;
    // Nobody records a pool that is off: its being off travels in a frame of
    // its own, an empty one, in place of whatever frame was not taken.
    lock();
    drop(m_committedObjects);
    m_committedBounds.clear();
    m_committedDamage = Damage();
    m_committed.enabled = false;
    m_committed.drawsNothing = true;
    m_hasFrame.store(true, std::memory_order_release);
    unlock();
    // What the frame buffer holds then is not the last frame recorded.
    m_lastFrameTrackable = false;
}

void DrawPool::prepareComposite() const
{
    const Composite& c = m_drawn.composite;
    m_frameBuffer->prepare(c.dest, c.src, c.color);
}

void DrawPool::fitFrameBuffer()
{
    const Size& size = m_drawn.frameBufferSize;
    if (m_frameBuffer && size.isValid() && m_frameBuffer->getSize() != size)
        resize(size);
}

void DrawPool::resize(const Size& size)
{
    if (!m_frameBuffer) {
        m_frameBuffer = makeFrameBuffer();
        m_frameBuffer->setPoolOwned(true);
    }
    if (size.width() < 0 || size.height() < 0 || !m_frameBuffer->resize(size))
        return;
    m_frameBuffer->prepare(Rect(), Rect(), Color::alpha);
    repaint();
}

void DrawPool::bindFrameBuffer(const Size& size, const Color&)
{
    if (m_stateIndex + 1 >= MAX_STATES) {
        g_logger.error("Too many nested frame buffer passes in draw pool {}", int(m_type));
        return;
    }
    if (drawtrace::traceRebind.load(std::memory_order_relaxed) && drawtrace::enabled()) {
        DrawTraceRecord r;
        r.event = "FBO_REBIND";
        r.rect = Rect(0, 0, size.width(), size.height());
        r.poolType = int(m_type);
        drawtrace::emit(r);
    }
    ++m_frameBufferDepth;
    // computeDamage() reads this count: one nested pass makes this frame, and the next, be drawn
    // whole.
    ++m_frameBufferBindCount;
    ++m_stateIndex;
    current() = PoolState();
    // Size and depth are captured by value because the action runs at replay, when recording may
    // have moved on to another pass.
    addAction([this, size, depth = m_frameBufferDepth] {
        PainterTarget& painter = *s_drawTarget;
        PoolState().execute(painter, *this);
        const FrameBufferPtr fb = getFrameBuffer(depth);
        fb->resize(size);
        fb->bind();
    });
}

void DrawPool::releaseFrameBuffer(const Rect& dest, FlipDirection flip)
{
    if (m_frameBufferDepth < 0) {
        g_logger.error("releaseFrameBuffer without a frame buffer pass in draw pool {}", int(m_type));
        return;
    }
    // Stepping back first makes getCurrentState() give the outer state, the one the finished pass
    // is drawn with.
    --m_stateIndex;
    addAction([this, dest, flip, depth = m_frameBufferDepth, state = getCurrentState()] {
        const FrameBufferPtr fb = getFrameBuffer(depth);
        fb->release();
        state.execute(*s_drawTarget, *this);
        const Size size = fb->getSize();
        fb->prepare(dest, Rect(0, 0, size.width(), size.height()), Color::alpha, flip);
        fb->draw();
    });
    if (m_frameBuffer && (dest.width() != 0 || dest.height() != 0))
        m_hashTracker.put(poolhash::point(dest.topLeft()));
    --m_frameBufferDepth;
    m_stateBaseValid = m_stateBaseFast = false; // the outer state and depth are back
}

// Buffers are kept by depth and used again: passes at depths 0 and 1 make two, and a later pass at
// depth 0 gets the first one back.
FrameBufferPtr DrawPool::getFrameBuffer(int index)
{
    if (index >= 0 && size_t(index) < m_frameBuffers.size())
        return m_frameBuffers[index];
    FrameBufferPtr fb = makeFrameBuffer();
    fb->setSmooth(false);
    m_frameBuffers.push_back(fb);
    return fb;
}

void PoolState::execute(PainterTarget& painter, const DrawPool& pool) const
{
    painter.setColor(color);
    painter.setOpacity(opacity);
    painter.setCompositionMode(CompositionMode(compositionMode));
    painter.setBlendEquation(blendEquation);
    painter.setClipRect(clipRect);
    painter.setShaderProgram(shaderProgram);
    painter.setTransformMatrix(transform);
    if (action)
        action();
    if (texture) {
        texture->upload();
        painter.setTexture(texture->getId(), texture->getTransformMatrixId());
        // Adding serves later draws, as this one has already set the texture's own id. Both
        // lookups must fail first, so a texture that has a region in this atlas is not added
        // again.
        const auto& atlas = pool.getAtlas();
        if (atlas && texture->hasFlag(Texture::ATLAS_CACHE) && !texture->getAtlasRegion(atlas->getKind()) &&
            !atlas->findRegion(texture->getId()))
            atlas->addTexture(texture);
    } else {
        painter.setTexture(textureId, textureMatrixId);
    }
}

void DrawPool::drawObject(PainterTarget& painter, const DrawObject& object) const
{
    if (object.action) {
        object.action();
        return;
    }
    if (!object.coords)
        return;
    object.state.execute(painter, *this);
    painter.drawCoords(*object.coords, 0x0004); // GL_TRIANGLES
}
