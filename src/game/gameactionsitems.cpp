// Looking at, moving and using things; opening and closing containers.
#include "game/game.h"
#include "game/gameevents.h"
#include "game/protocolgame.h"
#include "world/container.h"
#include "world/item.h"

namespace {
// use() compares against this position and sends InventoryPosition in its place. Both have x 65535
// (0xFFFF), so only y and z tell them apart.
const Position InvalidPosition(65535, 65535, 255);
const Position InventoryPosition(0xFFFF, 0, 0);

// Creatures go by 99 in the messages that name a thing.
uint16_t thingId(const ThingPtr& thing)
{
    return thing->isCreature() ? 99 : uint16_t(thing->getId());
}
} // namespace

void Game::look(const ThingPtr& thing, bool inBattleList)
{
    if (!isActionPossible() || !thing)
        return;
    // Version 960 itself still takes the position form; the look by creature id needs a higher
    // version and the battle list.
    if (thing->isCreature() && inBattleList && m_protocolVersion > 960)
        m_protocol->sendLookCreature(thing->getId());
    else
        m_protocol->sendLook(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()));
}

void Game::move(const ThingPtr& thing, const Position& to, int count)
{
    if (!isActionPossible() || !thing || thing->getPosition() == to)
        return;
    // A count of zero or below goes out as 1.
    m_protocol->sendMove(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()), to, std::max(count, 1));
}

void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    if (!isActionPossible() || !thing || count <= 0)
        return;
    Position to = thing->getPosition();
    // Only z changes: (65535, 64, 3) becomes (65535, 64, 254). A thing already at z 254 equals its
    // target, and move() then sends nothing.
    to.z = 254;
    move(thing, to, count);
}

void Game::use(const ThingPtr& thing)
{
    if (!isActionPossible() || !thing)
        return;
    Position position = thing->getPosition();
    if (position == InvalidPosition)
        position = InventoryPosition;
    const int stackPos = thing->getStackPos();
    // The container id is looked up, not reserved: until m_containers changes, a second use sends
    // the same one.
    m_protocol->sendUseItem(position, thingId(thing), uint8_t(stackPos), uint8_t(findFreeContainerId()));
    gameevents::onUse(position, thingId(thing), stackPos, 0);
}

int Game::open(const ItemPtr& item, const ContainerPtr& previous)
{
    if (!isActionPossible() || !item)
        return -1;
    // A previous container lends its id, so the item is opened under that id instead of the lowest
    // free one. The id is returned without waiting for m_containers to hold it; -1 means nothing
    // was sent.
    const int id = previous ? previous->getId() : findFreeContainerId();
    m_protocol->sendUseItem(item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()), uint8_t(id));
    return id;
}

void Game::openParent(const ContainerPtr& container)
{
    if (isActionPossible() && container)
        m_protocol->sendOpenParentContainer(container->getId());
}

void Game::close(const ContainerPtr& container)
{
    if (isActionPossible() && container)
        m_protocol->sendCloseContainer(container->getId());
}

void Game::refreshContainer(const ContainerPtr& container)
{
    if (isActionPossible() && container)
        m_protocol->sendRefreshContainer(container->getId());
}

void Game::seekInContainer(uint8_t containerId, uint16_t index)
{
    if (isActionPossible())
        m_protocol->sendSeekInContainer(containerId, index);
}

int Game::findFreeContainerId() const
{
    // Takes the first gap: with 0, 1 and 3 open the answer is 2, with none open it is 0.
    int id = 0;
    while (m_containers.contains(id))
        ++id;
    return id;
}

ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const
{
    for (const auto& [id, container] : m_containers)
        if (ItemPtr item = container->findItemById(itemId, subType, tier))
            return item;
    return nullptr;
}

ItemPtr Game::findInventoryItem(uint16_t itemId) const
{
    // Slots 1 to 15 come before the containers, so an item in a slot wins over one in a container.
    // Without a local player only the containers are searched.
    if (m_localPlayer)
        for (uint8_t slot = 1; slot <= 15; ++slot)
            if (ItemPtr item = m_localPlayer->getInventoryItem(slot); item && item->getId() == itemId)
                return item;
    return findItemInContainers(itemId, -1, 0);
}
