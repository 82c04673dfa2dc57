#pragma once
// An extra outfit-type picture a creature wears over or under its outfit,
// with its own offsets per direction, addons, colours, opacity, size and
// shader. Templates live in g_paperdolls; creatures hold copies or templates.
#include <array>
#include <cstdint>
#include <memory>

#include "base/core/clock.h"
#include "base/core/luaobject.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "world/declarations.h"

class DrawPool;
class LightView;
class Outfit;
class PainterShaderProgram;
class ThingType;

class Paperdoll : public LuaObject
{
public:
    Paperdoll(uint16_t id, uint16_t thingId) : m_id(id), m_thingId(thingId) {}

    // Every field copied, the Lua fields shared.
    PaperdollPtr clone() const;

    uint16_t getId() const { return m_id; }
    uint16_t getThingId() const { return m_thingId; }
    uint8_t getPriority() const { return m_priority; }
    void setPriority(uint8_t priority) { m_priority = priority; }
    // Bytes of percent: values past 2.55 stay at 255, below 0 at 0.
    float getSpeed() const { return m_speed / 100.0f; }
    void setSpeed(float speed) { m_speed = percent(speed); }
    float getOpacity() const { return m_opacity / 100.0f; }
    void setOpacity(float opacity) { m_opacity = percent(opacity); }
    float getSizeFactor() const { return m_sizeFactor; }
    void setSizeFactor(float factor) { m_sizeFactor = factor; }
    // An unknown name leaves none.
    void setShader(const std::string& name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }

    // All eight entries, normal and mounted.
    void setOnTop(bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setMountOffset(int16_t x, int16_t y);
    // Directions outside 0 to 3 change nothing.
    void setOnTopByDir(uint8_t direction, bool onTop);
    void setMountOnTopByDir(uint8_t direction, bool onTop);
    void setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop = false);
    void setMountDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop = false);
    // The entry of the current direction; mounted picks the mount table.
    bool isOnTop(bool mounted = false) const { return entry(mounted).onTop; }
    Point getOffset(bool mounted = false) const { return {entry(mounted).x, entry(mounted).y}; }

    void setUseMountPattern(bool v) { m_useMountPattern = v; }
    bool isUsingMountPattern() const { return m_useMountPattern; }
    void setShowOnMount(bool v) { m_showOnMount = v; }
    bool isShowingOnMount() const { return m_showOnMount; }
    void setCanDrawOnUI(bool v) { m_canDrawOnUI = v; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setOnlyAddon(bool v) { m_onlyAddon = v; }
    bool isOnlyAddon() const { return m_onlyAddon; }
    void setAddons(uint32_t addons) { m_addons = addons; }
    uint32_t getAddons() const { return m_addons; }
    // All bits of the mask.
    bool hasAddon(uint32_t mask) const { return (m_addons & mask) == mask; }
    void setAddon(uint32_t mask) { m_addons |= mask; }
    void removeAddon(uint32_t mask) { m_addons &= ~mask; }

    // All four colour indexes.
    void setColor(uint8_t index) { m_head = m_body = m_legs = m_feet = index; }
    void setHeadColor(uint8_t index) { m_head = index; }
    void setBodyColor(uint8_t index) { m_body = index; }
    void setLegsColor(uint8_t index) { m_legs = index; }
    void setFeetColor(uint8_t index) { m_feet = index; }
    uint8_t getHeadColor() const { return m_head; }
    uint8_t getBodyColor() const { return m_body; }
    uint8_t getLegsColor() const { return m_legs; }
    uint8_t getFeetColor() const { return m_feet; }
    void setColorByOutfit(const Outfit& outfit);

    // Only addons, drawing on the interface, addons, size and the entries;
    // priority, colours, speed, opacity, mount flags and shader stay.
    void reset();

    // The sprite column (0 to 3), set by the creature.
    void setDirection(uint8_t direction) { m_direction = direction & 3; }
    uint8_t getDirection() const { return m_direction; }
    ThingType* getThingType() const { return m_type; }
    // Set once by the registry.
    void setThingType(ThingType* type) { m_type = type; }

    // One of the creature's two passes: drawn only when the entry's on-top
    // flag is onTop. A phase of 0 takes the paperdoll's own.
    void draw(Point dest, uint16_t animationPhase, bool mounted, bool onTop, bool drawThings, const Color& color,
              LightView* lightView = nullptr);
    void drawLight(const Point& dest, bool mounted, LightView* lightView);
    uint16_t getCurrentAnimationPhase();

private:
    struct DirEntry
    {
        bool onTop = true;
        int32_t x = 0, y = 0;
    };
    const DirEntry& entry(bool mounted) const { return (mounted ? m_mountEntries : m_entries)[m_direction]; }
    // One y pattern: the base layer, then the colour masks multiplied over it.
    void drawPattern(const Point& dest, int yPattern, int zPattern, int phase, const Color& color, DrawPool* pool) const;
    static uint8_t percent(float value);

    uint8_t m_priority = 1;
    uint8_t m_head = 0, m_body = 0, m_legs = 0, m_feet = 0;
    uint8_t m_speed = 100;
    uint8_t m_opacity = 100;
    uint16_t m_id = 0;
    uint16_t m_thingId = 0;
    uint32_t m_addons = 0;
    bool m_onlyAddon = false;
    bool m_canDrawOnUI = true;
    bool m_useMountPattern = false;
    bool m_showOnMount = true;
    ThingType* m_type = nullptr;
    float m_sizeFactor = 1.0f;
    Stopwatch m_animationTimer;
    uint8_t m_direction = 0; // always 0 to 3: it indexes the entry tables
    std::array<DirEntry, 4> m_entries{};
    std::array<DirEntry, 4> m_mountEntries{};
    std::shared_ptr<PainterShaderProgram> m_shader;
};
