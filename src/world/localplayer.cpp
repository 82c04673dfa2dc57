/*
 * Queues the predicted steps of the user's character and stores its inventory; each new step
 * starts from the newest predicted position, and canWalk holds the queue to the step limit
 * worldHost gives.
 */
#include "world/localplayer.h"

#include "lua/luacallfield.h"
#include "world/item.h"
#include "world/worldhost.h"

void LocalPlayer::preWalk(Plx::Direction direction)
{
    m_preWalks.push_back(getLastPrewalkingPosition().translatedToDirection(direction));
}

bool LocalPlayer::canWalk(bool /*ignoreLock*/) const
{
    if (getHealthPercent() == 0)
        return false;
    const uint8_t maxSteps = worldHost().getWalkMaxSteps();
    if (maxSteps == 0)
        return m_preWalks.empty();
    return m_preWalks.size() < maxSteps;
}

void LocalPlayer::setInventoryItem(uint8_t slot, const ItemPtr& item)
{
    if (slot >= m_inventory.size() || m_inventory[slot] == item)
        return;
    // The slot changes before the event is raised, so a handler that reads it back finds the new
    // item.
    const ItemPtr old = std::exchange(m_inventory[slot], item);
    callLuaField("onInventoryChange", int(slot), item, old);
}
