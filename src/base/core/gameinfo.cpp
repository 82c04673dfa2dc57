/*
 * Routes game-state queries through one replaceable pointer with a settable fallback, and
 * range-checks feature bits before reading or writing them.
 */
#include "base/core/gameinfo.h"

#include <stdexcept>

namespace {
// Not owned: an installed source must outlive its use here.
GameInfo* g_source = nullptr;

void checkFeature(uint8_t feature)
{
    if (feature >= GameInfo::FeatureCount)
        throw std::out_of_range("invalid bitset position");
}
} // namespace

bool StandInGameInfo::getFeature(uint8_t feature) const
{
    checkFeature(feature);
    return m_features.test(feature);
}

void StandInGameInfo::setFeature(uint8_t feature, bool on)
{
    checkFeature(feature);
    m_features.set(feature, on);
}

StandInGameInfo& standInGameInfo()
{
    // Built on first call, so other files' static initialisers can already use it.
    static StandInGameInfo standIn;
    return standIn;
}

GameInfo& gameInfo()
{
    return g_source ? *g_source : standInGameInfo();
}

void setGameInfo(GameInfo* source)
{
    g_source = source;
}
