#pragma once
// The map's view: which tiles around a camera are shown, how many across and
// down, how big, and where on the screen; which map position lies under a
// screen point and what the mouse hovers. Logic thread only, but for the
// frame-buffer resize it posts to the drawing loop.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/clock.h"
#include "base/core/position.h"
#include "base/stdext/geometry.h"
#include "graphics/drawpooltype.h"
#include "graphics/lightview.h"
#include "mapview/mapshader.h"
#include "world/map/awarerange.h"
#include "world/declarations.h"
#include "world/map/mapviewbase.h"

class DrawPool;
class PainterShaderProgram;
class PlatformWindow;
class Texture;

namespace Plx {
enum FloorViewMode : uint8_t { NORMAL = 0, FADE = 1, LOCKED = 2, ALWAYS = 3, ALWAYS_WITH_TRANSPARENCY = 4 };
enum AntialiasingMode : uint8_t { ANTIALIASING_DISABLED = 0, ANTIALIASING_ENABLED = 1, ANTIALIASING_SMOOTH_RETRO = 2 };
}

// The per-frame record tiles and creatures draw with; the map reads it
// through its side of the view.
using MapDrawInfo = MapViewPlacement;

// What the view keeps of one floor. The floor's fade timer is the map's side
// of the view (getFloorFadeTimer), which the map reads while it draws.
struct FloorCache
{
    std::vector<TilePtr> lightTiles; // tiles that bound light: opaque, full ground or lit
    std::vector<TilePtr> tiles;      // the tiles to draw, in cache order
};

class MapView : public MapViewBase
{
public:
    // Ends with setVisibleDimension(15, 11).
    MapView();
    ~MapView() override;

    // The logic thread's preparation before the pools of a pass are recorded.
    void preLoad();

    // Odd sides of at least 3, within the map's aware range unless
    // limitVisibleDimension is off; refusals are logged and change nothing.
    void setVisibleDimension(const Size& dimension);
    // False, changing nothing, when the frame buffer would pass the texture limit.
    bool updateGeometry(const Size& dimension);
    // 0 a sharp frame buffer, 1 a smooth one, 2 smooth at twice the tile
    // size; the smoothing is posted to the drawing loop, the geometry redone.
    void setAntiAliasingMode(Plx::AntialiasingMode mode);

    // Shader.
    // The program of that name (none when unknown) faded in and out over the
    // times in seconds; the drawing loop applies it. The same program as the
    // current one posts nothing.
    void setShader(const std::string& name, float fadeIn, float fadeOut) override;
    // Adds the map pool's action that installs the composite callbacks with
    // this frame's camera and source rectangle.
    void registerEvents();
    std::shared_ptr<PainterShaderProgram> getShader() const { return m_mapShader->getShader(); }
    std::shared_ptr<PainterShaderProgram> getNextShader() const { return m_mapShader->getNextShader(); }
    bool isSwitchingShader() const { return m_mapShader->isSwitching(); }
    // What the composite callbacks hold.
    const std::shared_ptr<MapShader>& getMapShader() const { return m_mapShader; }

    // Lights.
    // The world's light, dark below the sea floor, at least the minimum
    // ambient light; lights are drawn only while it is dark.
    void updateLight() override;
    bool isDrawingLights() const { return m_drawLights && m_lightView->isDark(); }
    // On: the light view is sized for the view and the tiles collected again.
    void setDrawLights(bool enable);
    // Records the light pass into the current pool (the light pool): each
    // floor from the deepest, its shades, then its lights.
    void drawLights();

    // Camera.
    // The followed creature's position while following, else the free camera.
    Position getCameraPosition() const;
    // None: the camera stays put (the followed creature's square, else the
    // map's centre) and following ends.
    void followCreature(const CreaturePtr& creature) override;
    // Ends following.
    void setCameraPosition(const Position& position);
    // Pixels; whole sprite sizes move the free camera by tiles.
    void move(int x, int y);
    void onCameraMove(const Point& offset) override;
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_followingCreature && m_follow; }

    // The widget's map rectangle on the screen, before each frame.
    void updateRect(const Rect& rect);
    // The part of the frame buffer shown in a destination of that size: its
    // aspect ratio, centred in the visible area.
    Rect calcFramebufferSource(const Size& destSize) const;
    // The map position under a window point; invalid outside the map rectangle.
    Position getPosition(const Point& point) const;
    // A point relative to a map rectangle of that size.
    Position transformPositionTo(const Point& point, const Size& size) const;
    // Frame-buffer pixels of a square, relative to the camera or to another position.
    Point positionToViewPoint(const Position& position) const;
    Point positionToViewPoint(const Position& position, const Position& relativeTo) const;
    // The tile a click at the position means, across the visible floors.
    TilePtr getTopTile(Position position) const;
    std::vector<CreaturePtr> getSpectators(bool multiFloor) const;
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const;

    // Hover.
    void updateCursor(const Position& position);
    void selectTile(const Position& position);
    void unselectTile();
    void onKeyEvent(const InputEvent& event) override;
    const Position& getHoverPosition() const { return m_hoverPosition; }
    // The map widget's mouse moves remember the square they updated the cursor for.
    void setHoverPosition(const Position& position) { m_hoverPosition = position; }
    const TilePtr& getSelectedTile() const { return m_selectedTile; }
    // Where the mouse position is read and cursors are set: g_window unless
    // another one is given.
    void setWindow(PlatformWindow* window) { m_window = window; }
    PlatformWindow& window() const;

    // Visible floors and the tile cache.
    // Rebuilds the cache when asked; runs on the pool for a large view.
    void updateVisibleTiles();
    // checkLimits: a roof over the camera or its open neighbours hides the floors above.
    uint8_t calcFirstVisibleFloor(bool checkLimits) const;
    uint8_t calcLastVisibleFloor() const;
    // 0..1; below 1 only while a floor fades in mode FADE.
    float getFadeLevel(uint8_t z) const;
    // Holds until unlockFirstVisibleFloor, whatever the floor view mode.
    void lockFirstVisibleFloor(uint8_t floor);
    void unlockFirstVisibleFloor();
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation) override;

    // The frame.
    // Records the cached floors into the calling thread's pool (the map pool).
    void drawFloor();
    // Records the texts over the map into the current pool (the foreground map
    // pool); rect is the widget's rectangle on the screen.
    void drawForeground(const Rect& rect);
    // Empty: none.
    void setCrosshairTexture(const std::string& path);

    void requestVisibleTilesUpdate() override { m_mustUpdateVisibleTilesCache = true; }
    void resetLastCamera() { m_lastCameraPosition = Position(); }

    // Settings.
    void setDrawNames(bool enable) { m_drawNames = enable; }
    void setDrawHealthBars(bool enable) { m_drawHealthBars = enable; }
    void setDrawManaBar(bool enable) { m_drawManaBar = enable; }
    void setDrawHarmony(bool enable) { m_drawHarmony = enable; }
    void setDrawHighlightTarget(bool enable) { m_drawHighlightTarget = enable; }
    void setCursorAnimations(bool enable) { m_cursorAnimations = enable; }
    void setFloorFading(uint16_t ms) { m_floorFading = ms; }
    void setLimitVisibleDimension(bool enable) { m_limitVisibleDimension = enable; }
    void setMinimumAmbientLight(float intensity);
    void setShadowFloorIntensity(float intensity);
    // Clears the visible dimension so that the next setVisibleDimension runs.
    void setDrawViewportEdge(bool enable);
    // Forgets the last camera and asks for a tile update.
    void setFloorViewMode(Plx::FloorViewMode mode);

    bool isDrawingNames() const { return m_drawNames; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    bool isDrawingHarmony() const { return m_drawHarmony; }
    bool isDrawingHighlightTarget() const { return m_drawHighlightTarget; }
    bool isDrawingViewportEdge() const { return m_drawViewportEdge; }
    bool isUsingViewportEdge() const { return m_useViewportEdge; }
    bool isCursorAnimations() const { return m_cursorAnimations; }
    bool isLimitVisibleDimension() const { return m_limitVisibleDimension; }
    bool isLargeView() const { return m_largeView; }
    bool isShiftPressed() const { return m_shiftPressed; }
    bool mustUpdateVisibleTilesCache() const { return m_mustUpdateVisibleTilesCache; }
    bool mustUpdateVisibleCreaturesCache() const { return m_mustUpdateVisibleCreaturesCache; }
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    float getShadowFloorIntensity() const { return m_shadowFloorIntensity; }
    Plx::AntialiasingMode getAntiAliasingMode() const { return Plx::AntialiasingMode(m_antiAliasingMode); }
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    const Rect& getRectDimension() const { return m_rectDimension; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    const AwareRange& getViewport() const { return m_viewport; }
    const std::array<AwareRange, 9>& getViewportDirections() const { return m_viewportDirection; }
    const MapDrawInfo& getDrawInfo() const { return m_placement; }
    // The map's rectangle on the screen.
    const Rect& getRect() const { return m_placement.rect; }
    const Position& getCustomCameraPosition() const { return m_customCameraPosition; }
    uint8_t getLockedFirstVisibleFloor() const { return m_lockedFirstVisibleFloor; }
    const std::vector<FloorCache>& getFloors() const { return m_floors; }
    const std::vector<std::vector<FloorCache>>& getThreadFloors() const { return m_threadFloors; }
    const LightViewPtr& getLightView() const { return m_lightView; }

protected:
    struct FloorRange
    {
        uint8_t min, max;
    };
    void updateFadeTimers(const Position& camera, uint8_t previousFirst, uint8_t firstToCollect);
    // Diagonals [firstDiagonal, endDiagonal) of every floor from the last
    // visible one up to firstFloor, widening range; reads the map only.
    void collectRange(int firstDiagonal, int endDiagonal, uint8_t firstFloor, bool checkCovered,
                      std::vector<FloorCache>& target, FloorRange& range) const;
    void updateVisibleTilesParallel(uint8_t firstFloor, bool checkCovered);

    // An upper floor drawn see-through in ALWAYS_WITH_TRANSPARENCY.
    struct TransparentFloor
    {
        bool enabled = false;
        Position reference; // the camera's projection onto the floor
    };
    // Frame-buffer point of a square relative to the camera.
    Point tilePoint(const Position& position, const Position& camera) const;
    // Screen point of a square in the widget's rectangle.
    Point screenPoint(const Position& position, const Rect& rect) const;
    void drawFloorTiles(DrawPool& pool, const std::vector<TilePtr>& tiles, uint32_t baseFlags,
                        const Position& camera, const TransparentFloor& transparent);
    void drawQueuedTile(DrawPool& pool, Tile& tile, uint32_t flags, const Position& camera,
                        const TransparentFloor& transparent);
    void drawCrosshair(const Position& camera);
    // Cells of the light map: the map's aware area, or the draw dimension
    // when that is larger on either side.
    Size lightMapSize() const;

    // The driver's largest texture side; -1 before the graphics start.
    virtual int getMaxTextureSize() const;

    uint8_t m_lockedFirstVisibleFloor = 255;
    // The lock asked for with lockFirstVisibleFloor; 255 for none.
    uint8_t m_explicitLockedFloor = 255;
    // Tasks of the parallel update: the pool's worker count, read on first use.
    size_t m_updateWorkers = 0;
    uint8_t m_cachedLastVisibleFloor = 0;
    uint8_t m_floorMin = 0;
    uint8_t m_floorMax = 0;
    float m_minimumAmbientLight = 0;
    float m_shadowFloorIntensity = 0;
    Rect m_rectDimension;
    Size m_drawDimension;
    Size m_visibleDimension;
    Point m_virtualCenterOffset;
    Position m_customCameraPosition;
    Position m_hoverPosition;
    std::array<AwareRange, 9> m_viewportDirection{};
    AwareRange m_viewport;
    bool m_limitVisibleDimension = true;
    bool m_mustUpdateVisibleTilesCache = true;
    bool m_mustUpdateVisibleCreaturesCache = true;
    bool m_resetCoveredCache = true;
    bool m_drawHealthBars = true;
    bool m_drawManaBar = true;
    bool m_drawNames = true;
    bool m_follow = true;
    bool m_drawLights = true;
    bool m_drawHarmony = true;
    bool m_fadeFinished = false;
    bool m_useViewportEdge = false;
    bool m_drawViewportEdge = false;
    bool m_drawHighlightTarget = false;
    bool m_shiftPressed = false;
    bool m_largeView = false;
    bool m_cursorAnimations = true;
    int m_fadeType = 0;
    uint8_t m_antiAliasingMode = Plx::ANTIALIASING_DISABLED;
    std::vector<FloorCache> m_floors;
    // drawFloor's walking queue, kept to reuse its storage; the floor's cache
    // holds the tiles while they wait, so no reference is counted per tile.
    std::vector<Tile*> m_walkingQueue;
    std::vector<std::vector<FloorCache>> m_threadFloors;
    std::shared_ptr<MapShader> m_mapShader;
    LightViewPtr m_lightView;
    CreaturePtr m_followingCreature;
    TilePtr m_selectedTile;
    std::shared_ptr<Texture> m_crosshairTexture;
    DrawPool* m_pool = nullptr;
    PlatformWindow* m_window = nullptr;
};
using MapViewPtr = std::shared_ptr<MapView>;
