#pragma once
// A small animated picture that follows a map object: a thing type's look or
// an image file, with per-direction offsets, a loop count and its Lua
// fields. Held by shared pointers; the registry hands out clones.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/thingtypedata.h"
#include "base/core/clock.h"
#include "base/core/luaobject.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "base/core/thread.h"
#include "world/attached/attachableobject.h"

class PainterShaderProgram;
class Texture;
class ThingType;

class AttachedEffect : public LuaObject
{
public:
    static AttachedEffectPtr create(uint16_t thingId, ThingCategory category);
    // A copy of the data sharing this effect's Lua fields, with its own timers.
    AttachedEffectPtr clone() const;

    uint16_t getId() const { return m_id; }
    void setId(uint16_t id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    float getSpeed() const { return m_speed / 100.0f; }
    // Bytes of percent: values past 2.55 stay at 255.
    void setSpeed(float speed) { m_speed = percent(speed); }
    float getOpacity() const { return m_opacity / 100.0f; }
    void setOpacity(float opacity) { m_opacity = percent(opacity); }
    uint16_t getDuration() const { return m_duration; }
    void setDuration(uint16_t duration) { m_duration = duration; }
    int8_t getLoop() const { return m_loop; }
    void setLoop(int8_t loop) { m_loop = loop; m_loopEnded = false; }
    Plx::Direction getDirection() const { return Plx::Direction(m_direction); }
    void setDirection(Plx::Direction direction) { m_direction = std::min<uint8_t>(direction, 7); }
    void setHideOwner(bool v) { m_hideOwner = v; }
    bool isHidingOwner() const { return m_hideOwner; }
    void setTransform(bool v) { m_transform = v; }
    bool isTransform() const { return m_transform; }
    void setDisableWalkAnimation(bool v) { m_disableWalkAnimation = v; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation; }
    void setPermanent(bool v) { m_permanent = v; }
    bool isPermanent() const { return m_permanent; }
    void setFollowOwner(bool v) { m_followOwner = v; }
    bool isFollowingOwner() const { return m_followOwner; }
    void setCanDrawOnUI(bool v) { m_canDrawOnUI = v; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    uint16_t getThingId() const { return m_thingId; }
    uint8_t getThingCategory() const { return m_thingCategory; }
    const std::string& getImagePath() const { return m_imagePath; }
    bool isSmooth() const { return m_smooth; }

    void setOnTop(bool onTop);
    void setOffset(int16_t x, int16_t y);
    // Directions above 7 change nothing.
    void setOnTopByDir(Plx::Direction direction, bool onTop);
    void setDirOffset(Plx::Direction direction, int8_t x, int8_t y, bool onTop = false);
    bool isOnTop(Plx::Direction direction) const { return direction < 8 && m_offsets[direction].onTop; }
    Point getOffset(Plx::Direction direction) const;

    void setBounce(uint8_t minimum, uint8_t maximum, uint16_t speed) { m_bounce = {minimum, maximum, speed, {}}; }
    void setPulse(uint8_t minimum, uint8_t maximum, uint16_t speed) { m_pulse = {minimum, maximum, speed, {}}; }
    void setFade(uint8_t minimum, uint8_t maximum, uint16_t speed) { m_fade = {minimum, maximum, speed, {}}; }
    // Minimum, maximum and speed of a wave as set.
    using WaveSetting = std::array<uint16_t, 3>;
    WaveSetting getBounce() const { return m_bounce.setting(); }
    WaveSetting getPulse() const { return m_pulse.setting(); }
    WaveSetting getFade() const { return m_fade.setting(); }
    void setSize(const Size& size) { m_size = size; }
    const Size& getSize() const { return m_size; }
    void setDrawOrder(uint8_t order) { m_drawOrder = order; }
    uint8_t getDrawOrder() const { return m_drawOrder; }
    void setLight(const Light& light) { m_light = light; }
    const Light& getLight() const { return m_light; }
    // An unknown name leaves no shader.
    void setShader(const std::string& name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }
    const Outfit& getOutfit() const { return m_outfit; }
    void setOutfit(const Outfit& outfit) { m_outfit = outfit; }
    // Relative to the sprite size; restarts the animation.
    void move(const Position& from, const Position& to);
    const Point& getMoveDistance() const { return m_toPoint; }

    // Drawn after this one at the same point; itself or an ancestor is
    // refused, since a cycle would be drawn for ever.
    bool attachEffect(const AttachedEffectPtr& child);
    const std::vector<AttachedEffectPtr>& getEffects() const { return m_effects; }

    ThingType* getThingType() const;
    int getCurrentAnimationPhase();
    void draw(const Point& dest, bool onTop, LightView* lightView = nullptr, bool drawThings = true);
    void drawLight(const Point& dest, LightView* lightView);

private:
    friend class AttachedEffectManager;
    struct Wave
    {
        uint8_t minimum = 0, maximum = 0;
        uint16_t speed = 0;
        Stopwatch timer;
        bool isActive() const { return maximum > 0 && speed > 0; }
        WaveSetting setting() const { return {minimum, maximum, speed}; }
        int value(float scale) const;
    };
    // A fresh lock for every copy.
    struct Lock
    {
        Lock() = default;
        Lock(const Lock&) {}
        Lock& operator=(const Lock&) { return *this; }
        SpinLock lock;
    };
    // The loop step of a draw; false when the last loop ended.
    bool countLoop(int phase);
    void drawSelf(const Point& dest, LightView* lightView, bool drawThings, int phase, int64_t elapsed);
    bool hasAncestor(const AttachedEffect* effect) const;
    struct DirOffset
    {
        bool onTop = false;
        int32_t x = 0, y = 0;
    };
    static uint8_t percent(float value);

    int8_t m_loop = -1;
    uint8_t m_speed = 100;
    uint8_t m_opacity = 100;
    uint16_t m_id = 0;
    uint16_t m_duration = 0;
    bool m_hideOwner = false;
    bool m_transform = false;
    bool m_canDrawOnUI = true;
    bool m_disableWalkAnimation = false;
    bool m_permanent = false;
    bool m_smooth = true;
    bool m_followOwner = false;
    uint16_t m_thingId = 0;
    uint8_t m_thingCategory = ThingInvalidCategory;
    Stopwatch m_animationTimer;
    uint8_t m_direction = 0;
    std::array<DirOffset, 8> m_offsets{};
    std::string m_imagePath;
    std::string m_name;
    std::vector<AttachedEffectPtr> m_effects;
    uint8_t m_lastPhase = 0;
    bool m_loopEnded = false;
    uint8_t m_drawOrder = 2;
    uint32_t m_frameIndex = 0;
    Outfit m_outfit;
    Light m_light;
    Size m_size{-1, -1};
    Wave m_bounce, m_pulse, m_fade;
    std::shared_ptr<PainterShaderProgram> m_shader;
    std::shared_ptr<Texture> m_texture;
    Point m_toPoint;
    // The draw-time state: the map and the interface draw on different threads.
    mutable Lock m_drawLock;
};
