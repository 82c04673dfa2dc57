// The server's container and inventory messages: Game owns the open containers.
#include "game/game.h"
#include "world/things/container.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

void Game::processOpenContainer(uint8_t containerId, const ItemPtr& containerItem, const std::string& name,
                                uint8_t capacity, bool hasParent, const std::vector<ItemPtr>& items, bool unlocked,
                                bool hasPages, uint16_t containerSize, uint16_t firstIndex)
{
    auto container = std::make_shared<Container>(containerId, capacity, name, containerItem, hasParent, unlocked,
                                                 hasPages, containerSize, firstIndex);
    // The new container is in the map before any callback runs. For an id not seen before,
    // operator[] creates a null entry, so previous is null and nothing is closed.
    ContainerPtr previous = std::exchange(m_containers[containerId], container);
    // The items are handed over before onOpen, so whatever reacts to the opening comes after the
    // contents were added.
    container->onAddItems(items);
    container->onOpen(previous);
    // A reopened id replaces the window's object: the old one closes after the new one opened.
    if (previous)
        previous->onClose();
}

void Game::processCloseContainer(uint8_t containerId)
{
    const auto it = m_containers.find(containerId);
    if (it == m_containers.end())
        return;
    // This copy of the shared pointer keeps the container alive past the erase; a reference into
    // the map would dangle. Erasing first also means that code run by onClose no longer finds this
    // container in m_containers.
    const ContainerPtr container = it->second;
    m_containers.erase(it);
    container->onClose();
}

void Game::processContainerAddItem(uint8_t containerId, const ItemPtr& item, uint16_t slot)
{
    // An update for which getContainer gives null is ignored, as in the update and remove handlers
    // below.
    if (const ContainerPtr container = getContainer(containerId))
        container->onAddItem(item, slot);
}

void Game::processContainerUpdateItem(uint8_t containerId, uint16_t slot, const ItemPtr& item)
{
    if (const ContainerPtr container = getContainer(containerId))
        container->onUpdateItem(slot, item);
}

void Game::processContainerRemoveItem(uint8_t containerId, uint16_t slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = getContainer(containerId))
        container->onRemoveItem(slot, lastItem);
}

void Game::processInventoryChange(uint8_t slot, const ItemPtr& item)
{
    // The item is given its inventory position before the player receives it: slot 3 becomes
    // (65535, 3, 0). A null item skips this step but is still passed on, so the player is told
    // about that slot too. Without a local player the position is set and nothing else happens.
    if (item)
        item->setPosition(Position(0xFFFF, slot, 0), 0);
    if (m_localPlayer)
        m_localPlayer->setInventoryItem(slot, item);
}
