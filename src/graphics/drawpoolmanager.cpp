/*
 * Routes drawing calls to the pool selected for the calling thread, and replays the finished
 * frames on the main thread. init() builds the pools and their atlases and must run before
 * anything is added; terminate() takes down the hooks and the pools. On the recording side
 * preDraw() selects a pool, runs the callbacks that add to it and releases the frame. On the
 * drawing side draw() goes through the pools: drawObjects() takes a new frame if there is one and
 * replays it, then drawPool() puts the picture of a frame buffer on the target.
 */
#include "graphics/drawpoolmanager.h"

#include "base/resources/resourcemanager.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/drawtrace.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "markup/configmanager.h"

DrawPoolManager g_drawPool;

namespace {

// Written by the thread that records the map and read by traces on the main thread; relaxed order
// is enough because no other data depends on it.
std::atomic<uint32_t> g_mapColor{Color::white.rgba()};

void traceMap(const char* event, const Rect& dest = Rect(0, 0, -1, -1), const Rect& src = Rect(0, 0, -1, -1),
              int probeHeight = 0)
{
    if (!drawtrace::enabled())
        return;
    DrawTraceRecord r;
    r.event = event;
    r.rect = dest;
    r.srcRect = src;
    r.color = Color(g_mapColor.load(std::memory_order_relaxed));
    r.poolType = 0;
    if (probeHeight > 0)
        drawtrace::probe(r, probeHeight);
    drawtrace::emit(r);
}

void traceAdd(const char* event, const Rect& dest, const Rect& src, const Color& color)
{
    if (!drawtrace::enabled())
        return;
    DrawTraceRecord r;
    r.event = event;
    r.rect = dest;
    r.srcRect = src;
    r.color = color;
    r.poolType = int(DrawPoolManager::getCurrentType());
    drawtrace::emit(r);
}

// Text drawn on a recording thread goes into that thread's pool, through
// its atlas.
class PoolTextTarget final : public TextDrawTarget
{
public:
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color) override
    {
        g_drawPool.addTexturedRect(dest, texture, src, color);
    }
    void addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& buffer, const Color& color) override
    {
        g_drawPool.addTexturedCoordsBuffer(texture, buffer, color);
    }
    Rect getShownArea() const override
    {
        const DrawPool* pool = g_drawPool.getCurrentPool();
        return pool ? pool->getShownArea() : Rect();
    }
};

thread_local PoolTextTarget t_textTarget;

} // namespace

void DrawPoolManager::setCurrentType(DrawPoolType type)
{
    // Set before the early return, so the current pool follows the type even when a foreign text
    // target stays in place.
    t_currentType = type;
    // A target installed by someone else (a test's recorder) stays.
    if (TextDrawTarget::current() && TextDrawTarget::current() != &t_textTarget)
        return;
    const DrawPool* pool = g_drawPool.get(type);
    if (!pool) {
        TextDrawTarget::setCurrent(nullptr);
        return;
    }
    t_textTarget.setAtlasKind(pool->getAtlas() ? pool->getAtlas()->getKind() : -1);
    TextDrawTarget::setCurrent(&t_textTarget);
}

// A configured 0 takes the largest texture size the graphics report, and a negative value turns
// the atlas off: 4096 gives 4096, while -1 gives nullptr and the pools run without one.
std::shared_ptr<TextureAtlas> DrawPoolManager::makeAtlas(int kind, int configured, bool withLinear) const
{
    const int size = configured != 0 ? configured : g_graphics.getMaxTextureSize();
    if (size <= 0)
        return nullptr;
    return std::make_shared<TextureAtlas>(kind, size, withLinear, m_layerFactory);
}

void DrawPoolManager::init(uint16_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
    const auto& config = g_configs.getPublicConfig().graphics;
    const auto mapAtlas = makeAtlas(0, config.mapAtlasSize, false);
    const auto foregroundAtlas = makeAtlas(1, config.foregroundAtlasSize, true);
    if (g_painter)
        DrawPool::setReplaceColorProgram(g_painter->getAlphaMaskProgram().get());
    DrawPool::setDrawTarget(&target());
    for (int i = 0; i < DRAW_POOL_COUNT; ++i) {
        const auto type = DrawPoolType(i);
        m_pools[i] = DrawPool::create(type);
        // The map has an atlas to itself, the light pool has none, and the other pools share the
        // foreground atlas, so a texture removed there is gone for all of them.
        if (type == DrawPoolType::MAP)
            m_pools[i]->setAtlas(mapAtlas);
        else if (type != DrawPoolType::LIGHT)
            m_pools[i]->setAtlas(foregroundAtlas);
    }
    m_size = Size(-1, -1);
    Texture::setAtlasDrop(&DrawPoolManager::removeTextureFromAtlas);
    g_resources.setDrawPoolProbe([] { return DrawPoolManager::isSelected(); });
}

void DrawPoolManager::terminate()
{
    // The hooks go first: removeTextureFromAtlas() walks the pools, so a texture freed while they
    // are being destroyed must not reach it.
    g_resources.setDrawPoolProbe(nullptr);
    Texture::setAtlasDrop(nullptr);
    for (auto& pool : m_pools)
        pool.reset();
    DrawPool::setDrawTarget(nullptr);
}

PainterTarget& DrawPoolManager::target() const { return m_target ? *m_target : *g_painter; }

void DrawPoolManager::addTexturedRectSlow(const Rect& dest, const TexturePtr& texture, const Rect& src,
                                          const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid() || !src.isValid()) {
        traceAdd("ADD_RECT_EMPTY", dest, src, color);
        // Leaving without an add still has to put back state meant for one draw, or it would fall
        // on the next.
        pool->restoreOnceState();
        return;
    }
    traceAdd("ADD_RECT", dest, src, color);
    DrawMethod method;
    method.dest = dest;
    method.src = src;
    pool->add(color, texture, method);
}

void DrawPoolManager::addFilledRect(const Rect& dest, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid()) {
        traceAdd("ADD_FILLED_EMPTY", dest, Rect(0, 0, -1, -1), color);
        pool->restoreOnceState();
        return;
    }
    traceAdd("ADD_FILLED", dest, Rect(0, 0, -1, -1), color);
    DrawMethod method;
    method.dest = dest;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    // Two equal corners leave no area to fill. Three different points on one line, such as (0, 0),
    // (1, 1) and (2, 2), are not caught here and go to the pool.
    if (a == b || a == c || b == c) {
        pool->restoreOnceState();
        return;
    }
    DrawMethod method;
    method.type = DrawMethodType::TRIANGLE;
    method.a = a;
    method.b = b;
    method.c = c;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addBoundingRect(const Rect& dest, const Color& color, uint16_t innerLineWidth)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid() || innerLineWidth == 0) {
        pool->restoreOnceState();
        return;
    }
    DrawMethod method;
    method.type = DrawMethodType::BOUNDING_RECT;
    method.dest = dest;
    method.intValue = innerLineWidth;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color)
{
    DrawMethod method;
    method.dest = Rect(0, 0, -1, -1);
    method.src = Rect(0, 0, -1, -1);
    getCurrentPool()->add(color, texture, method, coords);
}

// The pool must exist, as it is used unchecked. release() follows every add because the main
// thread may take the frame as soon as it is committed.
void DrawPoolManager::preDraw(DrawPoolType type, const std::function<void()>& f, const std::function<void()>& g,
                              const Rect& dest, const Rect& src, const Color& color)
{
    setCurrentType(type);
    DrawPool* pool = getCurrentPool();
    pool->resetState();
    pool->beginFrame();
    if (type == DrawPoolType::MAP) {
        g_mapColor.store(color.rgba(), std::memory_order_relaxed);
        traceMap("PREDRAW_MAP", dest, src);
    }
    if (f)
        f();
    if (g)
        g();
    pool->setViewport(g_graphics.getViewportSize());
    if (pool->hasFrameBuffer()) {
        // The geometry travels with the frame, so the action holds only the pool.
        pool->setComposite(dest, src, color);
        // At replay takeFrame() has already run, so prepareComposite() reads the placement that
        // belongs to the very frame being drawn.
        pool->addAction([pool] { pool->prepareComposite(); });
    }
    pool->release();
    resetCurrentType();
}

void DrawPoolManager::draw()
{
    for (int i = 0; i < DRAW_POOL_COUNT; ++i)
        drawPool(DrawPoolType(i), true);
}

void DrawPoolManager::useScreen(const Size& size)
{
    // init() sets m_size to (-1, -1), so the first valid size is applied; after that, frames
    // recorded at one same size set the resolution once.
    if (!size.isValid() || size == m_size)
        return;
    m_size = size;
    target().setResolution(m_size, Painter::makeProjection(m_size));
}

void DrawPoolManager::drawPool(DrawPoolType type, bool onScreen)
{
    DrawPool* pool = get(type);
    if (!pool)
        return;
    // Comes before the enabled test because a pool switched off says so in a frame, and
    // drawObjects() is what takes it.
    drawObjects(*pool, onScreen);
    if (!pool->isDrawnEnabled())
        return;
    if (!pool->hasFrameBuffer() || pool->getPoolFrameBuffer()->getSize().width() <= 0)
        return; // a frame buffer nobody sized yet has nothing to show
    // Needed again here: drawObjects() returns before setting the resolution when the frame buffer
    // is already up to date.
    if (onScreen)
        useScreen(pool->getDrawnViewport());
    PainterTarget& painter = target();
    painter.resetState();
    pool->runBeforeComposite();
    pool->getPoolFrameBuffer()->draw();
    if (type == DrawPoolType::MAP)
        traceMap("COMPOSITE_TO_SCREEN", Rect(0, 0, -1, -1), Rect(0, 0, -1, -1), painter.getResolution().height());
    pool->runAfterComposite();
}

void DrawPoolManager::drawObjects(DrawPool& pool, bool onScreen)
{
    const bool hasFB = pool.hasFrameBuffer();
    const bool fresh = pool.hasFrame();
    const bool isMap = pool.getType() == DrawPoolType::MAP;
    // A resize empties a frame buffer: until the next frame comes, the one
    // before is painted into it again, at the place it was laid out for.
    if (hasFB && !fresh && !pool.lostDrawnFrame()) {
        if (isMap)
            traceMap("GPU_SKIP_NO_REPAINT");
        return;
    }
    if (fresh) {
        // Taken before the drawn state is read: the size, enabled flag and viewport used below
        // then belong to the same frame as the objects.
        pool.takeFrame();
        pool.fitFrameBuffer();
    }
    const FrameBufferPtr& fb = pool.getPoolFrameBuffer();
    if (!pool.isDrawnEnabled())
        return;
    // Before a frame buffer binds: its release gives the screen's size back.
    if (onScreen)
        useScreen(pool.getDrawnViewport());
    PainterTarget& painter = target();
    // If the frame buffer's texture is no longer the one last painted, drawsDamageOnly() is false
    // and the whole frame is drawn, since there is no earlier picture to build on.
    if (hasFB && pool.drawsDamageOnly()) {
        // The rest of the frame buffer still holds the frame before.
        fb->setClearOnBind(false);
        fb->bind();
        fb->setClearOnBind(true);
        pool.drawDamage(painter);
    } else {
        if (hasFB)
            fb->bind();
        // A pool without a frame buffer gets here on every pass while enabled, and replays the
        // last frame taken whether it is new or not.
        for (const DrawObject& object : pool.getDrawnObjects())
            pool.drawObject(painter, object);
    }
    if (hasFB) {
        if (isMap)
            traceMap("BEFORE_COMPOSITE", Rect(0, 0, -1, -1), Rect(0, 0, -1, -1), fb->getSize().height());
        fb->release();
        pool.framePainted();
    }
    // PoolState::execute() may have added textures to the atlas during the replay, so the flush
    // comes after it, with the pool's own frame buffer already released.
    if (pool.getAtlas())
        pool.getAtlas()->flush();
    // Painting a lost frame again does not count as a new one, so the callback does not hear of it
    // a second time.
    if (hasFB && fresh && m_filledCallback)
        m_filledCallback(pool.getType(), pool.getDrawnFrameId());
}

// Static, so that it can serve as the hook init() installs. Pools that do not exist or have no
// atlas are passed over.
void DrawPoolManager::removeTextureFromAtlas(uint32_t textureId, bool smooth)
{
    for (const auto& pool : g_drawPool.m_pools)
        if (pool && pool->getAtlas())
            pool->getAtlas()->removeTexture(textureId, smooth);
}

std::string DrawPoolManager::getStats() const
{
    // Two pools stand for the two atlases, since the foreground one is shared; with the map atlas
    // turned off the text starts with "map=disabled".
    const auto stats = [this](DrawPoolType type) {
        const DrawPool* pool = get(type);
        return pool && pool->getAtlas() ? pool->getAtlas()->getStats() : std::string("disabled");
    };
    return "map=" + stats(DrawPoolType::MAP) + " | fg=" + stats(DrawPoolType::FOREGROUND_UI);
}
