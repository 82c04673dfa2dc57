// The container windows the server opens, fills and closes, and the items of
// the inventory slots. Each message is read whole before Game sees it, so a
// failing one changes nothing.
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/things/item.h"

namespace {
enum : uint8_t {
    FeatureContainerPagination = 40,
    FeatureContainerCategories = 113,
};

// Asked anew for each message, because the switch changes the wire layout: it adds the page fields
// to an opened container and sets whether, and how wide, a slot is sent.
bool paged()
{
    return g_game.getFeature(FeatureContainerPagination);
}
} // namespace

void ProtocolGame::parseOpenContainer(const InputMessagePtr& msg)
{
    const uint8_t containerId = msg->getU8();
    const ItemPtr containerItem = getItem(msg);
    const std::string name = msg->getString();
    const uint8_t capacity = msg->getU8();
    const bool hasParent = msg->getU8() != 0;
    // Newer clients get one more byte here. It is dropped, but has to be read to reach the fields
    // behind it.
    if (g_game.getClientVersion() >= 1281)
        msg->getU8();
    // These values go to Game as they are when pagination is off: unlocked, no pages, size 0 and
    // first index 0.
    bool unlocked = true;
    bool hasPages = false;
    uint16_t containerSize = 0;
    uint16_t firstIndex = 0;
    if (paged()) {
        unlocked = msg->getU8() != 0;
        hasPages = msg->getU8() != 0;
        containerSize = msg->getU16();
        firstIndex = msg->getU16();
    }
    const uint8_t count = msg->getU8();
    std::vector<ItemPtr> items;
    items.reserve(count);
    // The count is a byte, so i stops at 255 at the latest and can't wrap round.
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(msg));
    // The category block isn't used, yet each entry holds a string of its own length, so it can
    // only be skipped by reading it entry by entry.
    if (g_game.getFeature(FeatureContainerCategories)) {
        msg->getU8();
        const uint8_t categories = msg->getU8();
        for (uint8_t i = 0; i < categories; ++i) {
            msg->getU8();
            msg->getString();
        }
    }
    if (g_game.getClientVersion() >= 1340) {
        msg->getU8();
        msg->getU8();
    }
    g_game.processOpenContainer(containerId, containerItem, name, capacity, hasParent, items, unlocked, hasPages,
                                containerSize, firstIndex);
}

void ProtocolGame::parseCloseContainer(const InputMessagePtr& msg)
{
    g_game.processCloseContainer(msg->getU8());
}

void ProtocolGame::parseContainerAddItem(const InputMessagePtr& msg)
{
    const uint8_t containerId = msg->getU8();
    // Without pagination the message carries no slot, and 0 is passed on instead.
    const uint16_t slot = paged() ? msg->getU16() : 0;
    const ItemPtr item = getItem(msg);
    g_game.processContainerAddItem(containerId, item, slot);
}

void ProtocolGame::parseContainerUpdateItem(const InputMessagePtr& msg)
{
    const uint8_t containerId = msg->getU8();
    // Here the slot is sent in both layouts, as two bytes with pagination and as one without.
    const uint16_t slot = paged() ? msg->getU16() : msg->getU8();
    const ItemPtr item = getItem(msg);
    g_game.processContainerUpdateItem(containerId, slot, item);
}

void ProtocolGame::parseContainerRemoveItem(const InputMessagePtr& msg)
{
    const uint8_t containerId = msg->getU8();
    uint16_t slot = 0;
    ItemPtr lastItem;
    if (paged()) {
        slot = msg->getU16();
        // An id of 0 means that no item follows, and lastItem stays null. Any other id has already
        // been taken off the message, so it is handed to getItem rather than read there again.
        // Without pagination only the slot is sent.
        if (const uint16_t lastId = msg->getU16())
            lastItem = getItem(msg, lastId);
    } else {
        slot = msg->getU8();
    }
    g_game.processContainerRemoveItem(containerId, slot, lastItem);
}

void ProtocolGame::parseAddInventoryItem(const InputMessagePtr& msg)
{
    const uint8_t slot = msg->getU8();
    const ItemPtr item = getItem(msg);
    g_game.processInventoryChange(slot, item);
}
