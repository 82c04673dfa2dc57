/*
 * Turns an item's id, count, position and tile into the sprite pattern and frame to draw, and
 * keeps its remaining time. updatePatterns stores the pattern, so it has to run again whenever one
 * of its inputs changes; setCount does this itself, setId does not. The remaining time has two
 * forms: whole seconds in m_duration while stopped, and an end time on g_clock while running.
 */
#include "world/things/item.h"

#include <algorithm>
#include <array>

#include "assets/animator.h"
#include "assets/thingtypemanager.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/tiles/tile.h"

namespace {

// The client's fluid of each server fluid number 0 to 20.
constexpr std::array<uint8_t, 21> SERVER_FLUIDS{0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9};

// The (x, y) of a 4 x 2 stack pattern for a count.
std::pair<int, int> stackPattern(int count)
{
    if (count <= 0)
        return {0, 0};
    // Counts 1 to 4 have a column each in the first row; from 5 on, the second row covers ranges,
    // so 30 gives (2, 1).
    if (count < 5)
        return {count - 1, 0};
    if (count < 10)
        return {0, 1};
    if (count < 25)
        return {1, 1};
    if (count < 50)
        return {2, 1};
    return {3, 1};
}

} // namespace

ItemPtr Item::create(uint32_t id)
{
    auto item = std::make_shared<Item>();
    item->setId(id);
    return item;
}

ItemPtr Item::clone() const
{
    auto item = std::make_shared<Item>(*this);
    // The clone gets attachment data of its own before anyone else can see it.
    if (item->hasAttachmentData())
        item->ownAttachmentData();
    return item;
}

void Item::setId(uint32_t id)
{
    // An id outside the table becomes 0, where Effect::setId would keep the former one.
    m_id = id >= 1 && id < g_things.getThingTypes(ThingCategoryItem).size() ? uint16_t(id) : 0;
}

ThingType* Item::getThingType() const
{
    const auto& types = g_things.getThingTypes(ThingCategoryItem);
    return m_id < types.size() ? types[m_id].get() : nullptr;
}

void Item::setCount(int count)
{
    // Kept in 16 bits, so 65537 is stored as 1.
    m_countOrSubType = uint16_t(count);
    updatePatterns();
}

int Item::getSubType() const
{
    if (isSplash() || isFluidContainer())
        return m_countOrSubType;
    return gameInfo().getClientVersion() < 863 ? 1 : 0;
}

uint32_t Item::getDurationTime() const
{
    if (!m_durationRunning)
        return m_duration;
    const int64_t left = m_durationEnd - g_clock.millis();
    // Rounds down: 1500 ms left reads as 1 second.
    return left > 0 ? uint32_t(left / 1000) : 0;
}

void Item::setDurationTime(uint32_t seconds)
{
    m_duration = seconds;
    // A running countdown starts over from now with the new length.
    if (m_durationRunning)
        m_durationEnd = g_clock.millis() + int64_t(seconds) * 1000;
}

void Item::setDurationRunning(bool running)
{
    // m_duration keeps its starting value during the countdown, so a repeated start without this
    // return would give the elapsed time back.
    if (running == m_durationRunning)
        return;
    m_durationRunning = running;
    if (running) {
        m_durationEnd = g_clock.millis() + int64_t(m_duration) * 1000;
        return;
    }
    const int64_t left = m_durationEnd - g_clock.millis();
    // Rounds up, so a stop with 1500 ms left stores 2 seconds and a last fraction of a second is
    // not lost. An end already passed gives 0.
    m_duration = uint32_t(std::max<int64_t>(0, (left + 999) / 1000));
    m_durationEnd = 0;
}

void Item::updatePatterns()
{
    // Cleared first because several branches set only some of the three, and an item without a
    // matching hook must not keep an old pattern.
    m_numPatternX = m_numPatternY = 0;
    const ThingType* t = type();
    if (!t || t->isNull()) // id 0 has the null type: no pattern of its own
        return;
    const int X = t->getNumPatternX(), Y = t->getNumPatternY(), Z = t->getNumPatternZ();
    // A stackable item with another grid falls through to the branches below.
    if (t->isStackable() && X == 4 && Y == 2) {
        const auto [x, y] = stackPattern(m_countOrSubType);
        m_numPatternX = uint8_t(x);
        m_numPatternY = uint8_t(y);
    } else if (t->isHangable()) {
        if (const TilePtr& tile = getTile()) {
            // The tile keeps which hooks its on-bottom things have.
            if (tile->hasFlag(TileHookSouth))
                m_numPatternX = X > 1 ? 1 : 0;
            else if (tile->hasFlag(TileHookEast))
                m_numPatternX = X < 3 ? 0 : 2;
        }
    } else if (t->isSplash() || t->isFluidContainer()) {
        int v = m_countOrSubType;
        // Count 10 is looked up as 7 and lands on (3, 1) of a 4-wide, 2-high grid; without the
        // feature, 10 itself is split into column 2 and row 10 / 4 = 2, each then wrapped to the
        // grid.
        if (hasWorldFeature(worldfeature::ServerFluidNumbers))
            v = size_t(v) < SERVER_FLUIDS.size() ? SERVER_FLUIDS[size_t(v)] : 0;
        m_numPatternX = uint8_t(X > 0 ? (v % 4) % X : 0);
        m_numPatternY = uint8_t(Y > 0 ? (v / 4) % Y : 0);
    } else {
        // Signed remainders of the position, a count below 2 taken as 1.
        m_numPatternX = uint8_t(m_position.x % std::max(1, X));
        m_numPatternY = uint8_t(m_position.y % std::max(1, Y));
        m_numPatternZ = uint8_t(int(m_position.z) % std::max(1, Z));
    }
}

int Item::getAnimationPhase() const
{
    ThingType* t = type();
    if (!t || t->getAnimationPhases() <= 1 || !m_animate)
        return 0;
    if (Animator* animator = t->getIdleAnimator())
        return animator->getPhase();
    const int64_t ticks = std::max<int64_t>(1, g_gameConfig.getItemTicksPerFrame());
    const int64_t phases = t->getAnimationPhases();
    // Taken from the common clock, so items with equal phase counts move together. With 4 phases
    // of 500 ms at 5300: 5300 % 2000 = 1300, which is phase 2.
    return int((g_clock.millis() % (phases * ticks)) / ticks);
}

int Item::getExactSize(int layer, int, int, int, int)
{
    // The caller's pattern and phase arguments are ignored in favour of the item's current ones.
    return Thing::getExactSize(layer, m_numPatternX, m_numPatternY, m_numPatternZ, getAnimationPhase());
}
