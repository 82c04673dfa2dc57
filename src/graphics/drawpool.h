#pragma once
// One layer of a frame: recorded as draw objects on the thread that builds
// the frame, committed under a spin lock and replayed on the main thread.
// Consecutive draws of one state hash share a coordinates buffer, so many
// sprites make one GL draw. Pools with their own frame buffer hash the whole
// frame and skip the commit of an unchanged frame until their delay passed.
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/core/clock.h"
#include "graphics/atlasregion.h"
#include "graphics/drawmethod.h"
#include "graphics/drawpooltype.h"
#include "graphics/framebuffer.h"
#include "graphics/framehashtracker.h"
#include "graphics/poolhash.h"
#include "graphics/poolstate.h"
#include "graphics/texture.h"

class PainterShaderProgram;
class TextureAtlas;

class alignas(64) DrawPool
{
public:
    static constexpr int DRAW_ORDERS = 5;
    static constexpr int MAX_STATES = 10;
    enum OnceFlag : uint32_t { ONCE_OPACITY = 1, ONCE_CLIP = 2, ONCE_SHADER = 4, ONCE_COMPOSITION = 8, ONCE_BLEND = 16 };

    // How pools make their frame buffers; tests install recording ones.
    using FrameBufferFactory = std::function<FrameBufferPtr()>;
    static void setFrameBufferFactory(FrameBufferFactory factory);
    // The painter's replace-colour program: shader changes never replace it.
    static void setReplaceColorProgram(const PainterShaderProgram* program) { s_replaceColorProgram = program; }
    // The painter that replays recorded frame-buffer passes (main thread).
    static void setDrawTarget(PainterTarget* target) { s_drawTarget = target; }

    static std::unique_ptr<DrawPool> create(DrawPoolType type);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // Recording side.
    void setOpacity(float opacity, bool once = false);
    void setCompositionMode(int mode, bool once = false);
    void setBlendEquation(uint32_t equation, bool once = false);
    void setClipRect(const Rect& clipRect) { current().clipRect = clipRect; }
    void setShaderProgram(const std::shared_ptr<PainterShaderProgram>& program, bool once = false,
                          const std::function<void()>& action = {});
    void resetShaderProgram();
    void restoreOnceState();
    void setScaleFactor(float factor);
    void translate(float x, float y);
    void rotate(float angle);
    void rotate(float x, float y, float angle);
    void pushTransformMatrix();
    void popTransformMatrix();

    void setDrawOrder(uint8_t order) { m_currentDrawOrder = order < DRAW_ORDERS ? order : DRAW_ORDERS - 1; }
    uint8_t getDrawOrder() const { return m_currentDrawOrder; }
    float getScaleFactor() const { return m_scaleFactor; }
    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    // Recording side. Off, the pool hands the main thread an empty frame
    // that draws nothing; on again, its next frame is drawn.
    void setEnable(bool enable);
    bool isEnabled() const { return m_enabled; }
    void setGroupByState(bool group) { m_groupByState = group; }
    // A frame-buffer pool that compares each committed frame with the one
    // before: the main thread then draws only the rectangle the changed
    // draws cover and keeps the rest of its frame buffer (the interface pool;
    // the map pool can follow the same way).
    void setTrackDamage(bool track) { m_trackDamage = track; }
    void setBeforeComposite(std::function<void()> f) { m_beforeComposite = std::move(f); }
    void setAfterComposite(std::function<void()> f) { m_afterComposite = std::move(f); }
    const std::shared_ptr<TextureAtlas>& getAtlas() const { return m_atlas; }
    void setAtlas(std::shared_ptr<TextureAtlas> atlas);
    DrawPoolType getType() const { return m_type; }
    const PoolState& getCurrentState() const { return m_states[m_stateIndex]; }
    // Recording side: the part of the current drawing coordinates that can
    // show (the clip rect, else the screen for a pool drawn straight onto
    // it), brought back through a transform that only scales and moves;
    // invalid when that is not known (a frame-buffer pool without a clip, a
    // rotation).
    Rect getShownArea() const;
    // False while no state of the pool can have a shader program: a cheaper
    // question than the current state's program.
    bool hasUsedShaderPrograms() const { return m_shaderProgramsUsed; }

    void add(const Color& color, const TexturePtr& texture, const DrawMethod& method,
             const CoordsBufferPtr& coordsBuffer = nullptr);
    // The common sprite (dest and src valid, no coordinates buffer): records
    // exactly what add() records for it, without building a DrawMethod.
    // Inline: it runs for every sprite of a frame.
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color);
    void addAction(std::function<void()> action);
    CoordsBufferPtr getCoordsBuffer();
    void flush();
    void resetState();

    // Frame end and repaint timing (recording side).
    void release();
    bool canRepaint();
    bool isTimeToRepaint() const;
    // Recording side: a value that decides the picture but that the draws do
    // not show (a widget's item id) goes into the frame hash of a
    // frame-buffer pool, so a change of it is a changed frame.
    void putFrameHash(uint64_t value)
    {
        if (m_frameBuffer)
            m_hashTracker.put(value);
    }
    // Any thread: the next release commits.
    void repaint() { m_repaintRequest.store(true, std::memory_order_release); }
    void setPendingFrameId(uint32_t id) { m_pendingFrameId = id; }
    // Frame start, after resetState: the pending frame id becomes the recorded one.
    void beginFrame() { m_recordedFrameId = m_pendingFrameId; }
    // Where the pool's frame buffer goes on the screen, for the frame being recorded.
    void setComposite(const Rect& dest, const Rect& src, const Color& color) { m_recorded.composite = {dest, src, color}; }
    // The size of the screen the frame being recorded is laid out for.
    void setViewport(const Size& size) { m_recorded.viewport = size; }
    // The size of the frame buffer the frames recorded from now on are laid
    // out in: the main thread resizes the buffer as it takes the first of
    // them, so a frame is never squeezed into a buffer of another size.
    void setFrameBufferSize(const Size& size) { m_recorded.frameBufferSize = size; }

    // Main thread.
    void resize(const Size& size);
    bool hasFrameBuffer() const { return m_frameBuffer != nullptr; }
    const FrameBufferPtr& getPoolFrameBuffer() const { return m_frameBuffer; }
    void bindFrameBuffer(const Size& size, const Color& color = Color::white);
    void releaseFrameBuffer(const Rect& dest, FlipDirection flip = FlipDirection::NONE);
    FrameBufferPtr getFrameBuffer(int index);
    void drawObject(PainterTarget& painter, const DrawObject& object) const;

    // The hand-over (main thread, DrawPoolManager::drawObjects).
    bool hasFrame() const { return m_hasFrame.load(std::memory_order_acquire); }
    bool takeFrame();
    const std::vector<DrawObject>& getDrawnObjects() const { return m_drawnObjects; }
    // Main thread, after takeFrame: whether the pool was on when the taken
    // frame was recorded (else it draws nothing), and the screen size it was
    // laid out for (invalid when none was given).
    bool isDrawnEnabled() const { return m_drawn.enabled; }
    const Size& getDrawnViewport() const { return m_drawn.viewport; }
    // Main thread, after takeFrame: the frame buffer at the taken frame's size, when it has one.
    void fitFrameBuffer();
    // Main thread: the drawn frame's composite geometry onto the pool's frame buffer.
    void prepareComposite() const;
    // Main thread, after takeFrame: whether the frame buffer holds the frame
    // before and only the taken frame's damage needs drawing (cleared, then
    // the objects over it clipped to it); framePainted after each drawing.
    bool drawsDamageOnly() const;
    void drawDamage(PainterTarget& painter) const;
    void framePainted();
    // Main thread: the frame buffer was resized (emptied) since the drawn
    // frame was painted into it, so that frame is to be painted again.
    bool lostDrawnFrame() const;
    // What the taken frame changed: whole, or a rectangle (empty: nothing),
    // and the drawn area of each of its objects.
    struct Damage
    {
        bool whole = true;
        Rect rect{0, 0, -1, -1};
        void add(const Damage& other);
    };
    const Damage& getDrawnDamage() const { return m_drawnDamage; }
    uint32_t getDrawnFrameId() const { return m_drawnFrameId; }
    void runBeforeComposite() const { if (m_beforeComposite) m_beforeComposite(); }
    void runAfterComposite() const { if (m_afterComposite) m_afterComposite(); }

    // For tests and stats: the recorded lists and the frame hashes.
    const std::vector<DrawObject>& getObjects(int drawOrder) const { return m_objectsByDrawOrder[drawOrder]; }
    const std::vector<DrawObject>& getFlushedObjects() const { return m_objects; }
    const FrameHashTracker& getHashTracker() const { return m_hashTracker; }
    // Recording side: what a pool's draws fold into its frame hash beside
    // the draw calls (the light view's sources).
    FrameHashTracker& getHashTracker() { return m_hashTracker; }
    // The one-byte spin lock of the frame hand-over, for data that a pool's
    // recording side hands to its actions in the same way (the light map).
    void lockHandOver() { lock(); }
    void unlockHandOver() { unlock(); }
    int getFrameBufferDepth() const { return m_frameBufferDepth; }
    size_t getFrameBufferCount() const { return m_frameBuffers.size(); }
    size_t getSpareBuffers() const { return m_coordsBufferPool.size(); }
    // Buffers go back to the free list while their room is within twice the
    // largest object of the last two windows of frames (and a floor); at a
    // window's end the free list lets go of what is past that, and of
    // buffers past twice the objects a frame made. A frame that draws
    // nothing keeps only the floor, and the main thread lets go of the frame
    // it replaces: nothing would record into those buffers.
    static constexpr uint16_t ReuseWindowFrames = 64;
    static constexpr size_t KeptFloatsFloor = 4096;

private:
    explicit DrawPool(DrawPoolType type);
    // Every writer of the state goes through here, so the cached state hash
    // is dropped with each change.
    PoolState& current()
    {
        m_stateBaseValid = m_stateBaseFast = false;
        return m_states[m_stateIndex];
    }
    uint64_t computeStateBase() const;
    uint64_t stateHash(const Texture* texture, const Color& color) const;
    void addResolved(const Color& color, const TexturePtr& texture, const Texture* atlasTexture,
                     const DrawMethod& method,
                     const CoordsBufferPtr& coordsBuffer);
    // False for an exact repeat of the last draw; `stateHash` gets the draw's
    // state hash and, in a frame-buffer pool, `drawHash` the draw's own.
    bool updateHash(const DrawMethod& method, const Texture* texture, const Color& color, bool force,
                    uint64_t& stateHash, uint64_t& drawHash);
    // Frame-buffer pools: each recorded draw call into the frame hash.
    void hashFrame();
    // The frame in `m_objects` against the last committed one.
    Damage computeDamage(bool whole);
    void buildState(PoolState& state, const TexturePtr& texture, const Texture* atlasTexture, const Color& color) const;
    // The buffer a draw of state hash `hash` goes into; a new object when none takes it.
    CoordsBuffer* coordsFor(uint64_t hash, const TexturePtr& texture, const Texture* atlasTexture, const Color& color);
    CoordsBuffer* newObject(uint64_t hash, const TexturePtr& texture, const Texture* atlasTexture, const Color& color);
    void skipped(const Rect& dest, const Rect& src, const Color& color, const Texture* bound);
    void appendMerged(std::vector<DrawObject>& to, std::vector<DrawObject>& from);
    void clearRecorded();
    void takeRepaintRequest();
    void lock();
    void unlock() { m_lock.store(false, std::memory_order_release); }
    // Objects end only here, on the recording side: buffers nobody else
    // holds go back to the free list (without a new allocation next frame).
    void drop(DrawObject& object);
    void drop(std::vector<DrawObject>& objects);
    // At a frame's release, with the frame's object count: the reuse window
    // moves on, and the free list is trimmed at its end.
    void endReuseFrame(size_t objects, bool drawsNothing);
    size_t keptFloats() const { return 2 * std::max(m_windowFloats, m_lastWindowFloats) + KeptFloatsFloor; }

    // The last draw kept, so that only an exact repeat is dropped.
    struct LastDraw
    {
        // RECT: a textured rectangle whose other method fields are taken as
        // their defaults, so sprite repeats compare and store the rectangles only.
        enum Kind : uint8_t { NONE, METHOD, RECT } kind = NONE;
        uint64_t stateHash = 0;
        const Texture* texture = nullptr;
        DrawMethod method;
        bool same(uint64_t hash, const Texture* tex, const DrawMethod& m) const;
        void invalidate() { kind = NONE; }
        // The same for a textured rectangle with a default DrawMethod otherwise.
        bool sameRect(uint64_t hash, const Texture* tex, const Rect& dest, const Rect& src) const;
        void setRect(uint64_t hash, const Texture* tex, const Rect& dest, const Rect& src);
    };

    bool m_enabled = true;
    bool m_groupByState = false;
    // Set for good by the first shader program a state gets: until then no
    // state has one (every program enters through setShaderProgram).
    bool m_shaderProgramsUsed = false;
    int8_t m_frameBufferDepth = -1;
    uint16_t m_refreshDelay = 0;
    uint16_t m_shaderRefreshDelay = 0;
    uint32_t m_onceFlags = 0;
    uint64_t m_frameBufferBindCount = 0;
    struct OnceBackup
    {
        float opacity = 1.0f;
        uint32_t blendEquation = BLEND_FUNC_ADD;
        int compositionMode = 0;
        Rect clipRect{0, 0, -1, -1};
        PainterShaderProgram* shaderProgram = nullptr;
        std::function<void()> action;
    } m_onceBackup;
    std::array<PoolState, MAX_STATES> m_states;
    uint8_t m_stateIndex = 0;
    DrawPoolType m_type = DrawPoolType::NO_POOL;
    uint8_t m_currentDrawOrder = 0;
    bool m_forceCommit = false;
    Stopwatch m_refreshTimer;
    FrameHashTracker m_hashTracker;
    LastDraw m_lastDraw;
    // The state hash without colour and texture, kept between draws of one
    // state (and the shader program's hash it was made with).
    mutable bool m_stateBaseValid = false;
    // Valid and made without a shader program (whose hash may change): current as it stands.
    mutable bool m_stateBaseFast = false;
    mutable uint64_t m_stateBase = 0;
    mutable uint64_t m_stateBaseShader = 0;
    std::vector<Matrix3> m_transformStack;
    std::vector<FrameBufferPtr> m_frameBuffers;
    std::array<std::vector<DrawObject>, DRAW_ORDERS> m_objectsByDrawOrder;
    std::vector<DrawObject> m_objects;
    std::vector<DrawObject> m_committedObjects;
    std::vector<DrawObject> m_drawnObjects;
    uint32_t m_committedFrameId = 0, m_drawnFrameId = 0, m_pendingFrameId = 0, m_recordedFrameId = 0;
    std::vector<CoordsBufferPtr> m_coordsBufferPool;
    // The reuse window (recording side): the most floats an object used and
    // the most objects a frame made, in this window and the last.
    size_t m_windowFloats = 0, m_lastWindowFloats = 0;
    size_t m_windowObjects = 0, m_lastWindowObjects = 0;
    uint16_t m_windowFrame = 0;
    std::unordered_map<uint64_t, CoordsBuffer*> m_coordsByStateHash;
    float m_scale = 1.0f;
    float m_scaleFactor = 1.0f;
    FrameBufferPtr m_frameBuffer;
    std::function<void()> m_beforeComposite, m_afterComposite;
    std::shared_ptr<TextureAtlas> m_atlas;
    int m_atlasKind = -1; // the atlas's region slot in textures
    std::atomic<bool> m_repaintRequest{false};
    struct Composite
    {
        Rect dest, src;
        Color color = Color::white;
    };
    // What the main thread draws a frame with beside its objects: recorded,
    // then committed and taken with the frame lists.
    struct FrameSettings
    {
        Composite composite;
        Size viewport;
        Size frameBufferSize; // invalid: the buffer keeps its size
        bool enabled = true;
        bool drawsNothing = false; // no object with coordinates
    };
    FrameSettings m_recorded, m_committed, m_drawn;
    // Damage tracking: each object's hash and drawn area, for the last
    // committed frame and the one being committed (recording side); the
    // areas travel with the frame to the main thread.
    struct DrawSummary
    {
        uint64_t hash;
        Rect bounds;
        bool operator==(const DrawSummary&) const = default;
    };
    bool m_trackDamage = false;
    bool m_lastFrameTrackable = false;
    std::vector<DrawSummary> m_lastFrame, m_frameSummary;
    std::vector<Rect> m_boundsOut, m_committedBounds, m_drawnBounds;
    Damage m_committedDamage, m_drawnDamage;
    std::weak_ptr<Texture> m_paintedTexture; // main thread: what the cached frame lies in
    bool m_painted = false;                  // main thread: a frame was painted into the frame buffer


    alignas(64) std::atomic<bool> m_hasFrame{false};
    alignas(64) std::atomic<bool> m_lock{false};
    char m_pad[63] = {};

    static FrameBufferPtr makeFrameBuffer();

    static const PainterShaderProgram* s_replaceColorProgram;
    static PainterTarget* s_drawTarget;
};

inline bool DrawPool::LastDraw::sameRect(uint64_t hash, const Texture* tex, const Rect& dest, const Rect& src) const
{
    if (kind == RECT) [[likely]]
        return method.dest == dest && stateHash == hash && texture == tex && method.src == src;
    return kind == METHOD && same(hash, tex, DrawMethod{DrawMethodType::RECT, dest, src, {}, {}, {}, 0});
}

inline void DrawPool::LastDraw::setRect(uint64_t hash, const Texture* tex, const Rect& dest, const Rect& src)
{
    kind = RECT;
    stateHash = hash;
    texture = tex;
    method.dest = dest;
    method.src = src;
}

// The state part of a draw's hash: what decides whether draws can share a
// buffer. Without a shader program a valid cache is current: every state
// write drops it.
inline uint64_t DrawPool::stateHash(const Texture* texture, const Color& color) const
{
    uint64_t s = m_stateBaseFast ? m_stateBase : computeStateBase();
    if (color.rgba() != Color::white.rgba())
        poolhash::raw(s, uint64_t(color.rgba()));
    if (texture)
        poolhash::raw(s, texture->getHash());
    return s;
}

inline CoordsBuffer* DrawPool::coordsFor(uint64_t hash, const TexturePtr& texture, const Texture* atlasTexture,
                                         const Color& color)
{
    auto& list = m_objectsByDrawOrder[m_currentDrawOrder];
    if (!list.empty() && list.back().coords && list.back().state.hash == hash) [[likely]]
        return list.back().coords.get();
    if (m_groupByState) {
        const auto it = m_coordsByStateHash.find(hash);
        if (it != m_coordsByStateHash.end())
            return it->second;
    }
    return newObject(hash, texture, atlasTexture, color);
}

// add() for a valid textured rectangle, step for step: the same hashes, the
// same repeat drop, the same objects and coordinates.
// Always inline: the compiler's size limit would otherwise make it a call.
[[gnu::always_inline]] inline void DrawPool::addTexturedRect(const Rect& dest, const TexturePtr& texture,
                                                             const Rect& src, const Color& color)
{
    const Texture* const tex = texture.get();
    const Texture* atlasTexture = nullptr;
    // The source in place unless the atlas moves it: no copy on the common path.
    const Rect* from = &src;
    Rect moved;
    if (m_atlasKind >= 0 && tex) {
        const AtlasRegion* region = tex->getAtlasRegion(m_atlasKind);
        if (region && region->atlasTexture) {
            moved = src.translated(region->x, region->y);
            from = &moved;
            atlasTexture = region->atlasTexture;
        }
    }
    const Texture* bound = atlasTexture ? atlasTexture : tex;
    const uint64_t s = stateHash(bound, color);
    m_states[m_stateIndex].hash = s;
    if (m_frameBuffer) {
        if (m_lastDraw.sameRect(s, bound, dest, *from)) [[unlikely]] {
            skipped(dest, *from, color, bound);
            return;
        }
        m_lastDraw.setRect(s, bound, dest, *from);
        CoordsBuffer* coords = coordsFor(s, texture, atlasTexture, color);
        coords->addDrawHash(poolhash::quad(dest, *from));
        coords->addRect(dest, *from);
    } else {
        coordsFor(s, texture, atlasTexture, color)->addRect(dest, *from);
    }
    if (m_onceFlags != 0)
        restoreOnceState();
}
