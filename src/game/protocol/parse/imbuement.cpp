// The imbuing window: the item's slots and the imbuements that fit them, or
// a scroll's imbuements, with the items they consume.
#include <array>
#include <unordered_map>

#include "assets/thingtype.h"
#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "game/records/imbuement.h"
#include "net/inputmessage.h"
#include "world/things/item.h"

namespace {
// From client 1510 the window type leads the message and an imbuement names
// its tier instead of its group.
constexpr uint16_t TieredImbuements = 1510;
// Indexed by the tier byte of an imbuement, so the order matters: 0, 1 and 2 pick these in turn.
const std::array<std::string, 3> TierNames = {"Basic", "Intricate", "Powerful"};

// The values sent as the leading byte from client 1510. Older clients get no such byte and are
// treated as WindowItem.
enum WindowType : uint8_t { WindowOpen = 0, WindowItem = 1, WindowScroll = 2 };

using Msg = Protocol::InputMessagePtr;

ItemPtr makeItem(uint16_t id, uint16_t count)
{
    ItemPtr item = Item::create(id);
    item->setCountOrSubType(count);
    // Runs after the count is set, so the patterns are updated on an item that already has its
    // amount.
    item->updatePatterns();
    return item;
}

// A u32 count of (id, count) pairs. Nothing is reserved from the count: a
// hostile one ends at the message's end instead.
std::vector<ItemPtr> readItemList(const Msg& msg)
{
    const uint32_t count = msg->getU32();
    std::vector<ItemPtr> items;
    for (uint32_t i = 0; i < count; ++i) {
        // Taken into a local first: as two arguments of one call, id and count could be read in
        // either order.
        const uint16_t id = msg->getU16();
        items.push_back(makeItem(id, msg->getU16()));
    }
    return items;
}
} // namespace

// Reads one imbuement and leaves the message right after it. The list readers and the slot loop
// below rely on this, as the records follow each other without a length.
Imbuement ProtocolGame::getImbuementInfo(const InputMessagePtr& msg)
{
    const bool tiered = g_game.getClientVersion() >= TieredImbuements;
    Imbuement imbuement;
    imbuement.id = msg->getU32();
    imbuement.name = msg->getString();
    imbuement.description = msg->getString();
    if (tiered) {
        imbuement.tier = msg->getU8();
        // Tier 1 gives "Intricate". A tier of 3 or more is accepted with the group "Unknown",
        // since its layout is the same.
        imbuement.group = imbuement.tier < TierNames.size() ? TierNames[imbuement.tier] : "Unknown";
    } else {
        imbuement.group = msg->getString();
    }
    imbuement.imageId = msg->getU16();
    imbuement.duration = msg->getU32();
    // The short circuit matters: for tiered clients no byte is read and the flag is false.
    // Swapping the operands would consume part of the source count.
    imbuement.premiumOnly = !tiered && msg->getU8() != 0;
    const uint8_t sources = msg->getU8();
    for (uint8_t i = 0; i < sources; ++i) {
        const uint16_t id = msg->getU16();
        std::string description = msg->getString();
        // The count comes after the description, so the item can be made only once all three
        // values are read.
        const uint16_t count = msg->getU16();
        imbuement.sources.push_back({makeItem(id, count), std::move(description)});
    }
    imbuement.cost = msg->getU32();
    // Tiered clients receive neither value; the record ends at the cost, and fixed figures fill
    // the fields.
    if (tiered) {
        imbuement.successRate = 100;
        imbuement.protectionCost = 0;
    } else {
        imbuement.successRate = msg->getU8();
        imbuement.protectionCost = msg->getU32();
    }
    return imbuement;
}

namespace {
std::vector<Imbuement> readImbuements(ProtocolGame& protocol, const Msg& msg)
{
    const uint16_t count = msg->getU16();
    std::vector<Imbuement> imbuements;
    for (uint16_t i = 0; i < count; ++i)
        imbuements.push_back(protocol.getImbuementInfo(msg));
    return imbuements;
}

void readItemWindow(ProtocolGame& protocol, const Msg& msg, bool tiered)
{
    if (tiered)
        msg->getU8();
    const uint16_t itemId = msg->getU16();
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    // A missing type and a null type are treated alike, as an item that cannot be resolved.
    const bool resolved = type && !type->isNull();
    // Whether a tier byte follows depends on the item's classification, which is unknown without
    // its type. Tiered clients stop here instead of guessing the layout; older ones go on with no
    // tier byte and tier 0.
    if (!resolved && tiered)
        throw stdext::exception("ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id {}",
                                itemId);
    const uint8_t tier = resolved && type->getClassification() != 0 ? msg->getU8() : 0;
    const uint8_t slotCount = msg->getU8();
    std::unordered_map<int, gameevents::ImbuementSlotEntry> slots;
    for (int slot = 0; slot < slotCount; ++slot) {
        // Only the value 1 marks a filled slot; others take no further bytes and get no map entry.
        // With three slots flagged 1, 0, 1 the map has keys 0 and 2, which is why slotCount is
        // passed to the event as well.
        if (msg->getU8() != 1)
            continue;
        Imbuement imbuement = protocol.getImbuementInfo(msg);
        const uint32_t first = msg->getU32();
        const uint32_t second = msg->getU32();
        slots.emplace(slot, gameevents::ImbuementSlotEntry{std::move(imbuement), first, second});
    }
    // The available imbuements come before the items they consume. Separate statements keep that
    // order, which the event call's arguments would not guarantee.
    const std::vector<Imbuement> imbuements = readImbuements(protocol, msg);
    const std::vector<ItemPtr> items = readItemList(msg);
    gameevents::onImbuementItem(itemId, tier, slotCount, slots, imbuements, items);
}
} // namespace

void ProtocolGame::parseImbuementWindow(const InputMessagePtr& msg)
{
    const bool tiered = g_game.getClientVersion() >= TieredImbuements;
    // Without the leading byte the window is taken as an item's, so the other two cases are
    // reachable from client 1510 only.
    const uint8_t windowType = tiered ? msg->getU8() : uint8_t(WindowItem);
    switch (windowType) {
    case WindowOpen: {
        msg->getU8();
        const uint16_t itemId = msg->getU16();
        const uint32_t value = msg->getU32();
        gameevents::onOpenImbuementWindow(itemId, value);
        break;
    }
    case WindowItem:
        readItemWindow(*this, msg, tiered);
        break;
    case WindowScroll: {
        // Three bytes come before a scroll's lists and are dropped; there is no slot section in
        // this layout.
        for (int i = 0; i < 3; ++i)
            msg->getU8();
        const std::vector<Imbuement> imbuements = readImbuements(*this, msg);
        const std::vector<ItemPtr> items = readItemList(msg);
        gameevents::onImbuementScroll(imbuements, items);
        break;
    }
    default:
        // The layout of an unknown window cannot be read past.
        g_logger.warning("ProtocolGame::parseImbuementWindow: unexpected windowType {}", windowType);
        dropRest(msg);
        break;
    }
}

void ProtocolGame::parseCloseImbuementWindow(const InputMessagePtr&)
{
    gameevents::onCloseImbuementWindow();
}
