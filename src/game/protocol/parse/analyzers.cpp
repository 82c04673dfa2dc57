// The analyzer and tracker windows and the supply stash. Each message is
// read whole before anything is raised, so a short one changes nothing;
// lists grow as they are read, never sized from a wire count.
#include <string>
#include <vector>

#include "assets/thingtypemanager.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "game/records/imbuement.h"
#include "game/records/party.h"
#include "net/inputmessage.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

namespace {
// Whether the item type of the id carries a classification; an id without
// a type has none.
bool classified(uint16_t itemId)
{
    // The size is one past the highest id, and 0 stands for no item; both are turned away before
    // the lookup.
    if (itemId < 1 || itemId >= g_things.getThingTypes(ThingCategoryItem).size())
        return false;
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && type->getClassification() != 0;
}
} // namespace

// The count is read once, as the loop starts; each entry is an item id and an amount, kept as a
// pair of 32-bit numbers.
void ProtocolGame::parseSupplyStash(const InputMessagePtr& msg)
{
    std::vector<std::vector<uint32_t>> entries;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t itemId = msg->getU16();
        const uint32_t amount = msg->getU32();
        entries.push_back({itemId, amount});
    }
    // Older protocols end the message with another word; it is read and dropped so that the next
    // message starts at the right byte.
    if (g_game.getProtocolVersion() < 1410)
        msg->getU16();
    gameevents::onSupplyStashEnter(entries);
}

void ProtocolGame::parsePlayerFlagByte(const InputMessagePtr& msg)
{
    const bool available = msg->getU8() != 0;
    // Read before the player is looked at, so the byte is consumed even when there is no local
    // player.
    if (g_game.getProtocolVersion() >= 1220)
        msg->getU8();
    if (m_localPlayer)
        m_localPlayer->setSupplyStashAvailable(available);
}

// Reads three leading values, then 37 bytes per member (4 + 1 + 4 times 8), then an optional list
// of names that is tied to the members by memberID.
void ProtocolGame::parsePartyAnalyzer(const InputMessagePtr& msg)
{
    const uint32_t first = msg->getU32();
    const uint32_t second = msg->getU32();
    const uint8_t value = msg->getU8();
    std::vector<PartyMemberStats> members;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        PartyMemberStats& member = members.emplace_back();
        member.memberID = msg->getU32();
        member.highlight = msg->getU8();
        member.loot = msg->getU64();
        member.supply = msg->getU64();
        member.damage = msg->getU64();
        member.healing = msg->getU64();
    }
    std::vector<PartyMemberName> names;
    // A zero here ends the message: no count of names follows it.
    if (msg->getU8() != 0) {
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            PartyMemberName& name = names.emplace_back();
            name.memberID = msg->getU32();
            name.memberName = msg->getString();
        }
    }
    // Read whole even when the raise drops it as too soon.
    gameevents::onPartyAnalyzer(*this, first, second, value, members, names);
}

void ProtocolGame::parseImbuementTracker(const InputMessagePtr& msg)
{
    std::vector<ImbuementTrackerItem> items;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ImbuementTrackerItem entry;
        entry.slot = msg->getU8();
        entry.item = getItem(msg);
        entry.totalSlots = msg->getU8();
        for (uint8_t j = 0; j < entry.totalSlots; ++j) {
            // An empty slot is this one byte with nothing after it, and it adds no entry. With
            // three slots of which only the middle one is filled, just index 1 is written, and
            // slot.id keeps that position.
            if (msg->getU8() == 0)
                continue;
            ImbuementSlot& slot = entry.slots[j];
            slot.id = j;
            slot.name = msg->getString();
            slot.iconId = msg->getU16();
            slot.duration = msg->getU32();
            slot.state = msg->getU8() != 0;
        }
        items.push_back(std::move(entry));
    }
    gameevents::onUpdateImbuementTracker(items);
}

void ProtocolGame::parseCyclopediaTracker(const InputMessagePtr& msg)
{
    // Older clients get no such byte; reading one would shift the count and all entries after it.
    const uint8_t value = g_game.getClientVersion() >= 1320 ? msg->getU8() : 0;
    std::vector<gameevents::CyclopediaTrackerEntry> entries;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // Read into locals one by one, because C++ does not fix the order in which the arguments
        // of a call are evaluated.
        const uint16_t a = msg->getU16();
        const uint32_t b = msg->getU32();
        const uint16_t c = msg->getU16();
        const uint16_t d = msg->getU16();
        const uint16_t e = msg->getU16();
        const uint8_t f = msg->getU8();
        entries.emplace_back(a, b, c, d, e, f);
    }
    gameevents::onParseCyclopediaTracker(value, entries);
}

void ProtocolGame::parseImpactTracker(const InputMessagePtr& msg)
{
    const uint8_t kind = msg->getU8();
    const uint32_t value = msg->getU32();
    uint8_t extra = 0;
    std::string text;
    // The kind decides the tail: 1 has a byte, 2 a byte and a string, and the others nothing, so
    // extra and text keep their empty values.
    if (kind == 1) {
        extra = msg->getU8();
    } else if (kind == 2) {
        extra = msg->getU8();
        text = msg->getString();
    }
    gameevents::onImpactTracker(kind, value, extra, text);
}

// Walks over the prices without keeping them. An entry takes 6 bytes before 1281, and after that
// 10, or 11 for a classified item.
void ProtocolGame::parseItemsPrices(const InputMessagePtr& msg)
{
    const bool wide = g_game.getClientVersion() >= 1281;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t itemId = msg->getU16();
        if (wide) {
            // The message does not say whether this byte is present; the loaded item types do. If
            // they differ from the server's, all later entries are read from the wrong place.
            if (classified(itemId))
                msg->getU8();
            msg->getU64();
        } else {
            msg->getU32();
        }
    }
}

void ProtocolGame::parseSupplyTracker(const InputMessagePtr& msg) { gameevents::onSupplyTracker(msg->getU16()); }

void ProtocolGame::parseLootStats(const InputMessagePtr& msg)
{
    // The item comes first on the wire, so it is read in a statement of its own before the name.
    const ItemPtr item = getItem(msg);
    const std::string name = msg->getString();
    gameevents::onLootStats(item, name);
}
