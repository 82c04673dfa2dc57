#include "world/localplayer.h"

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
