#pragma once
// The map's side of a map view: the notifications the map sends to every
// view, the fields the map reads while it places things and widgets, and the
// tiles drawn in the view's foreground pass (those showing a text or a
// timer). The map view derives from it and overrides the notifications.
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/clock.h"
#include "base/core/luaobject.h"
#include "base/core/position.h"
#include "base/stdext/geometry.h"
#include "world/map/awarerange.h"
#include "world/declarations.h"

struct InputEvent;

// Where the view draws the map this frame.
struct MapViewPlacement
{
    Rect rect;       // the map's rectangle on the screen
    Rect srcRect;    // the part of the frame buffer shown
    Point drawOffset; // the top-left of srcRect
    float horizontalStretchFactor = 1.0f;
    float verticalStretchFactor = 1.0f;
    float scaleFactor = 1.0f;
    Position camera;
    AwareRange awareRange;
};

class MapViewBase : public LuaObject
{
public:
    enum TileOperation : uint8_t { TileAdded = 0, TileRemoved = 1, TileCleaned = 2 };

    // Every notification does nothing here.
    // A thing was added or removed, or the tile cleaned (also a creature's step).
    virtual void onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation);
    // The followed creature moved by a pixel offset within its step.
    virtual void onCameraMove(const Point& offset);
    // The world light changed.
    virtual void updateLight();
    // On the logic thread, for every key event of the window.
    virtual void onKeyEvent(const InputEvent& event);
    virtual void requestVisibleTilesUpdate();
    // None: the camera stays where the followed creature stood.
    virtual void followCreature(const CreaturePtr& creature);
    // The map's shader by name, faded in and out over the times in seconds.
    virtual void setShader(const std::string& name, float fadeIn, float fadeOut);

    // Appended unless already listed; the first equal entry removed.
    void addForegroundTile(const TilePtr& tile);
    void removeForegroundTile(const TilePtr& tile);
    void clearForegroundTiles() { m_foregroundTiles.clear(); }
    const std::vector<TilePtr>& getForegroundTiles() const { return m_foregroundTiles; }

    const MapViewPlacement& getPlacement() const { return m_placement; }
    const Position& getCameraPosition() const { return m_placement.camera; }
    const Point& getDrawOffset() const { return m_placement.drawOffset; }
    const Point& getMoveOffset() const { return m_moveOffset; }
    uint16_t getTileSize() const { return m_tileSize; }
    uint8_t getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    uint8_t getFloorViewMode() const { return m_floorViewMode; }
    uint16_t getFloorFading() const { return m_floorFading; }
    const Position& getLastCameraPosition() const { return m_lastCameraPosition; }
    // The next frame draws as if the camera had moved.
    void resetLastCamera() { m_lastCameraPosition = Position(); }
    // The fade timer of a floor, none above max-z.
    const Stopwatch* getFloorFadeTimer(uint8_t z) const { return z < m_floorFadeTimers.size() ? &m_floorFadeTimers[z] : nullptr; }

protected:
    // One fade timer per floor, 0 to max-z.
    MapViewBase();

    MapViewPlacement m_placement;
    Point m_moveOffset;
    uint16_t m_tileSize = 0;
    uint8_t m_cachedFirstVisibleFloor = 0;
    uint8_t m_floorViewMode = 0;
    uint16_t m_floorFading = 500;
    Position m_lastCameraPosition;
    std::vector<Stopwatch> m_floorFadeTimers;
    std::vector<TilePtr> m_foregroundTiles;
};
