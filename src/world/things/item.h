#pragma once
// The thing of the item category: ground, walls, goods, containers, fluids.
// It adds a count or fluid sub-type, charges, tier, a duration clock and a
// tooltip; its sprite pattern follows count, fluid, wall hook or position.
#include <cstdint>
#include <string>

#include "world/things/thing.h"

class Item : public Thing
{
public:
    // An id outside the item list leaves id 0 (no type: draws nothing).
    static ItemPtr create(uint32_t id);
    // The same state with attachment lists of its own (the entries shared);
    // on no tile.
    ItemPtr clone() const;

    void draw(const Point& dest, bool drawThings = true, LightView* lightView = nullptr) override;
    void drawLight(const Point& dest, LightView* lightView) override;
    // 1 to below the item count; anything else stores 0.
    void setId(uint32_t id) override;
    void setPosition(const Position& pos, uint8_t stackPos = 0) override { Thing::setPosition(pos, stackPos); }
    bool isItem() const override { return true; }
    // Always the item's own pattern and phase; the arguments are ignored.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    void onPositionChange(const Position&, const Position&) override { updatePatterns(); }
    ThingType* getThingType() const override;

    // The raw field; setCount stores it and recomputes the pattern.
    int getCountOrSubType() const { return m_countOrSubType; }
    void setCountOrSubType(uint16_t value) { m_countOrSubType = value; }
    void setCount(int count);
    // The field for a stackable type, else 1.
    int getCount() const { return isStackable() ? m_countOrSubType : 1; }
    // The field for splashes and fluid containers; else 1 before client 863, 0 after.
    int getSubType() const;

    const std::string& getTooltip() const { return m_tooltip; }
    void setTooltip(std::string tooltip) { m_tooltip = std::move(tooltip); }
    uint8_t getTier() const { return m_tier; }
    void setTier(uint8_t tier) { m_tier = tier; }
    uint32_t getCharges() const { return m_charges; }
    void setCharges(uint32_t charges) { m_charges = charges; }
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }

    // Whole seconds left: the stored value while stopped, the time to the
    // end while running (0 once past it).
    uint32_t getDurationTime() const;
    void setDurationTime(uint32_t seconds);
    bool isDurationRunning() const { return m_durationRunning; }
    // Stopping keeps the remaining seconds rounded up.
    void setDurationRunning(bool running);

    // The phase to draw: the type's idle animator, else the clock in step
    // for every item of the type.
    int getAnimationPhase() const;
    // Recomputes x, y (and z by position) from the count, hook, fluid or position.
    void updatePatterns();

private:
    void internalDraw(int phase, const Point& dest, const Color& color, bool drawThings, bool marked,
                      LightView* lightView);
    // The draw-order trace of the watched appearance that did not draw.
    void traceHidden(const Point& dest) const;

    uint16_t m_countOrSubType = 0;
    uint32_t m_duration = 0;      // seconds, while the clock is stopped
    int64_t m_durationEnd = 0;    // clock ms, while it runs
    bool m_durationRunning = false;
    uint32_t m_charges = 0;
    uint8_t m_tier = 0;
    Color m_color = Color::white;
    std::string m_tooltip;
};
