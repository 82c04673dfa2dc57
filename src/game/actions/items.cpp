// Looking at, moving and using things; opening and closing containers.
#include "assets/thingtypemanager.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "world/things/container.h"
#include "world/things/item.h"

namespace {
const Position InvalidPosition(65535, 65535, 255);
const Position InventoryPosition(0xFFFF, 0, 0);
constexpr uint8_t FeatureItemTier = 86;

// Creatures go by 99 in the messages that name a thing.
uint16_t thingId(const ThingPtr& thing)
{
    return thing->isCreature() ? 99 : uint16_t(thing->getId());
}
} // namespace

void Game::look(const ThingPtr& thing, bool inBattleList)
{
    // The null test has to come before any use of thing, as the branch below dereferences it
    // straight away.
    if (!isActionPossible() || !thing)
        return;
    // Only versions above 960 look up a battle list creature by its id. At 960 and below it is
    // named by position like anything else, with 99 as its thing id.
    if (thing->isCreature() && inBattleList && m_protocolVersion > 960)
        m_protocol->sendLookCreature(thing->getId());
    else
        m_protocol->sendLook(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()));
}

void Game::move(const ThingPtr& thing, const Position& to, int count)
{
    if (!isActionPossible() || !thing || thing->getPosition() == to)
        return;
    // A count of zero or less is raised to 1, so a caller that has no count can pass 0.
    m_protocol->sendMove(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()), to, std::max(count, 1));
}

void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    // Counts of zero or less are refused here, because move() would otherwise turn them into 1.
    if (!isActionPossible() || !thing || count <= 0)
        return;
    Position to = thing->getPosition();
    // Only z is replaced; x and y still come from the thing. From (65535, 64, 3) the destination
    // becomes (65535, 64, 254), which differs from the current position, so move() does not drop
    // it.
    to.z = 254;
    move(thing, to, count);
}

void Game::use(const ThingPtr& thing)
{
    if (!isActionPossible() || !thing)
        return;
    Position position = thing->getPosition();
    // Only an exact match in all three coordinates counts as having no position. The replacement
    // is used for both the message and the event, so the two agree.
    if (position == InvalidPosition)
        position = InventoryPosition;
    const int stackPos = thing->getStackPos();
    // This is the same message open() sends, so a free container id goes along with the use of any
    // thing.
    m_protocol->sendUseItem(position, thingId(thing), uint8_t(stackPos), uint8_t(findFreeContainerId()));
    gameevents::onUse(position, thingId(thing), stackPos, 0);
}

// Returns the container id that was asked for, or -1 if nothing was sent. With previous given, its
// id is reused; otherwise the lowest free one is taken. The id is not reserved in m_containers
// here, so a second call before the container is registered can return the same number.
int Game::open(const ItemPtr& item, const ContainerPtr& previous)
{
    if (!isActionPossible() || !item)
        return -1;
    const int id = previous ? previous->getId() : findFreeContainerId();
    m_protocol->sendUseItem(item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()), uint8_t(id));
    return id;
}

void Game::openParent(const ContainerPtr& container)
{
    if (isActionPossible() && container)
        m_protocol->sendOpenParentContainer(container->getId());
}

// Only the request goes out. The entry stays in m_containers, and its id stays taken for
// findFreeContainerId(), until something else removes it.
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

// Finds the lowest unused id, filling gaps first: with 0, 1 and 3 in use the result is 2, and with
// no containers it is 0.
int Game::findFreeContainerId() const
{
    int id = 0;
    while (m_containers.contains(id))
        ++id;
    return id;
}

// The first match in the order of m_containers wins; null means that no container returned an
// item.
ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const
{
    for (const auto& [id, container] : m_containers)
        if (ItemPtr item = container->findItemById(itemId, subType, tier))
            return item;
    return nullptr;
}

// Slots 1 to 15 are searched before the containers, so an item in a slot wins over the same id in
// a container. Without a local player only the containers are searched. The result may be null.
ItemPtr Game::findInventoryItem(uint16_t itemId) const
{
    if (m_localPlayer)
        for (uint8_t slot = 1; slot <= 15; ++slot)
            if (ItemPtr item = m_localPlayer->getInventoryItem(slot); item && item->getId() == itemId)
                return item;
    return findItemInContainers(itemId, -1, 0);
}

void Game::rotate(const ThingPtr& thing)
{
    if (isActionPossible() && thing)
        m_protocol->sendRotateItem(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()));
}

void Game::wrap(const ThingPtr& thing)
{
    if (isActionPossible() && thing)
        m_protocol->sendWrapItem(thing->getPosition(), thingId(thing), uint8_t(thing->getStackPos()));
}

void Game::useInventoryItem(uint16_t itemId)
{
    // Item ids index the type table, so 0 and anything from its size upwards are refused. With 100
    // entries, ids 1 to 99 pass.
    if (!isActionPossible() || itemId == 0 || itemId >= g_things.getThingTypes(ThingCategoryItem).size())
        return;
    m_protocol->sendUseItem(InventoryPosition, itemId, 0, 0);
    gameevents::onUse(InventoryPosition, itemId, 0, 0);
}

void Game::useWith(const ItemPtr& item, const ThingPtr& target)
{
    if (!isActionPossible() || !item || !target)
        return;
    Position position = item->getPosition();
    if (position == InvalidPosition)
        position = InventoryPosition;
    const uint16_t id = uint16_t(item->getId());
    const int stackPos = item->getStackPos();
    sendUseWith(position, id, stackPos, target);
}

void Game::useInventoryItemWith(uint16_t itemId, const ThingPtr& target)
{
    if (!isActionPossible() || !target)
        return;
    // Old clients name an inventory item by where it is.
    if (m_clientVersion < 780) {
        // If the item is found, useWith() sends its real position and stack position. If not, the
        // call falls through to the general inventory position below instead of failing.
        if (const ItemPtr item = findInventoryItem(itemId)) {
            useWith(item, target);
            return;
        }
    }
    sendUseWith(InventoryPosition, itemId, 0, target);
}

// Does no checks of its own: target is dereferenced at once, so callers must have tested it and
// isActionPossible() first.
void Game::sendUseWith(const Position& position, uint16_t itemId, int stackPos, const ThingPtr& target)
{
    // A creature target is named by id alone, which does not depend on where it stands; other
    // targets need position, thing id and stack position.
    if (target->isCreature())
        m_protocol->sendUseOnCreature(position, itemId, uint8_t(stackPos), target->getId());
    else
        m_protocol->sendUseItemWith(position, itemId, uint8_t(stackPos), target->getPosition(), thingId(target),
                                    uint8_t(target->getStackPos()));
    gameevents::onUseWith(position, itemId, target, stackPos);
}

void Game::browseField(const Position& position)
{
    if (isActionPossible())
        m_protocol->sendBrowseField(position);
}

void Game::equipItem(const ItemPtr& item)
{
    if (!isActionPossible() || !item)
        return;
    // The tier is sent only if the server feature is on and the item has a classification;
    // otherwise its count or subtype goes instead.
    if (getFeature(FeatureItemTier) && item->getClassification() != 0)
        m_protocol->sendEquipItemWithTier(uint16_t(item->getId()), item->getTier());
    else
        m_protocol->sendEquipItem(uint16_t(item->getId()), item->getCountOrSubType());
}

void Game::equipItemId(uint16_t itemId, uint8_t tier)
{
    if (!isActionPossible())
        return;
    const auto& types = g_things.getThingTypes(ThingCategoryItem);
    // The range test must come first, since it guards the indexing, and the entry itself may be
    // null. An unknown id counts as unclassified and is still sent.
    const bool classified = itemId < types.size() && types[itemId] && types[itemId]->getClassification() > 0;
    if (getFeature(FeatureItemTier) && classified)
        m_protocol->sendEquipItemWithTier(itemId, tier);
    else
        m_protocol->sendEquipItem(itemId, tier);
}

void Game::requestItemInfo(const ItemPtr& item, uint8_t index)
{
    if (isActionPossible() && item)
        m_protocol->sendRequestItemInfo(uint16_t(item->getId()), uint8_t(item->getSubType()), index);
}

void Game::mount(bool mounted)
{
    if (isActionPossible())
        m_protocol->sendMountStatus(mounted);
}
