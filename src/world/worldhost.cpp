#include "world/worldhost.h"

#include <atomic>

#include "world/map/mapviewbase.h"
#include "world/standinworldhost.h"

namespace {
// Read by recorders on pool workers; installed once at start-up.
std::atomic<WorldHost*> g_host{nullptr};
}

WorldHost& worldHost()
{
    WorldHost* host = g_host.load(std::memory_order_acquire);
    return host ? *host : standInWorldHost();
}

void setWorldHost(WorldHost* host)
{
    g_host.store(host, std::memory_order_release);
}

StandInWorldHost& standInWorldHost()
{
    static StandInWorldHost standIn;
    return standIn;
}

ContainerPtr StandInWorldHost::getContainer(int id) const
{
    for (const auto& [containerId, container] : containers)
        if (containerId == id)
            return container;
    return nullptr;
}

bool StandInWorldHost::takeKeyboardWalkStop()
{
    if (keyboardWalkStops == 0)
        return false;
    --keyboardWalkStops;
    return true;
}

bool StandInWorldHost::walk(Plx::Direction direction)
{
    walks.push_back(direction);
    return walkAnswer;
}

void StandInWorldHost::autoWalk(const std::vector<Plx::Direction>& directions, const Position& start)
{
    autoWalks.emplace_back(directions, start);
}

void StandInWorldHost::addForegroundTile(const TilePtr& tile)
{
    if (mapView)
        mapView->addForegroundTile(tile);
}

void StandInWorldHost::removeForegroundTile(const TilePtr& tile)
{
    if (mapView)
        mapView->removeForegroundTile(tile);
}
