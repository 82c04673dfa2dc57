// Small feature messages: store offer descriptions, quick-loot containers,
// the local player's harmony, serene state and virtues, passive data, game
// news, the blessings dialog, the resting area, and the few whose content is
// read and dropped. Each reads its whole body before it raises anything.
#include <algorithm>

#include "game/game.h"
#include "game/events/character.h"
#include "game/events/rewards.h"
#include "game/events/trackers.h"
#include "game/events/raise.h"
#include "game/protocol/protocolgame.h"
#include "game/records/blessings.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"

void ProtocolGame::parseStoreOfferDescription(const InputMessagePtr& msg)
{
    const uint32_t offer = msg->getU32();
    // The offer id is already in a local, so reading the string inside the call cannot run ahead
    // of it.
    gameevents::onParseStoreOfferDescriptions(offer, msg->getString());
}

void ProtocolGame::parseQuickLootContainers(const InputMessagePtr& msg)
{
    const bool flag = msg->getU8() != 0;
    std::vector<gameevents::QuickLootEntry> containers;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // The fields go into locals first because the arguments of emplace_back have no fixed
        // evaluation order, and reading them there could swap them.
        const uint8_t kind = msg->getU8();
        const uint16_t id = msg->getU16();
        // An entry takes five bytes from client 1332 on and three before it, where the last value
        // is reported as 0.
        const uint16_t second = g_game.getClientVersion() >= 1332 ? msg->getU16() : 0;
        containers.emplace_back(kind, id, second);
    }
    gameevents::onQuickLootContainers(flag, containers);
}

// The first byte selects which single property follows. The result goes straight to the local
// player; no event is raised here.
void ProtocolGame::parseVirtueState(const InputMessagePtr& msg)
{
    switch (msg->getU8()) {
    case 0: {
        const uint8_t harmony = msg->getU8();
        // The value is read before this test, so the message stays in step even when there is no
        // local player to receive it.
        if (m_localPlayer)
            m_localPlayer->setHarmony(harmony);
        break;
    }
    case 1: {
        const bool serene = msg->getU8() != 0;
        if (m_localPlayer)
            m_localPlayer->setSerene(serene);
        break;
    }
    case 2: {
        std::vector<uint16_t> virtues;
        for (uint8_t n = msg->getU8(); n > 0; --n)
            virtues.push_back(msg->getU16());
        // The whole list is handed over at once, and a count of zero passes an empty list rather
        // than skipping the call.
        if (m_localPlayer)
            m_localPlayer->setVirtues(virtues);
        break;
    }
    default: break;
    }
}

void ProtocolGame::parsePassiveData(const InputMessagePtr& msg)
{
    // The first byte is dropped; the second one selects the layout.
    msg->getU8();
    switch (msg->getU8()) {
    case 0: {
        const uint32_t first = msg->getU32();
        const uint32_t second = msg->getU32();
        gameevents::onPassiveData(first, second, msg->getU8() != 0);
        break;
    }
    // This kind has two bytes of payload that are consumed without raising an event.
    case 1:
        msg->getU8();
        msg->getU8();
        break;
    default: break;
    }
}

void ProtocolGame::parseGameNews(const InputMessagePtr& msg)
{
    const uint32_t value = msg->getU32();
    const uint8_t kind = msg->getU8();
    gameevents::raise("onGameNews", value, kind);
}

void ProtocolGame::parseBlessDialog(const InputMessagePtr& msg)
{
    BlessDialogData data;
    data.totalBless = msg->getU8();
    // The count is both kept in the record and used for the loop, through a copy, so totalBless
    // equals the number of entries in blesses.
    for (uint8_t n = data.totalBless; n > 0; --n) {
        // The reference is valid until the vector grows again, so an entry must be filled before
        // the next emplace_back.
        BlessEntry& entry = data.blesses.emplace_back();
        entry.blessBitwise = msg->getU16();
        entry.playerBlessCount = msg->getU8();
        entry.store = msg->getU8();
    }
    // Nine single bytes in wire order. Moving one of these lines would put values in the wrong
    // fields without any read failing.
    data.premium = msg->getU8();
    data.promotion = msg->getU8();
    data.pvpMinXpLoss = msg->getU8();
    data.pvpMaxXpLoss = msg->getU8();
    data.pveExpLoss = msg->getU8();
    data.equipPvpLoss = msg->getU8();
    data.equipPveLoss = msg->getU8();
    data.skull = msg->getU8();
    data.aol = msg->getU8();
    // The history has its own count byte, separate from totalBless, and may be empty.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        BlessHistoryEntry& log = data.logs.emplace_back();
        log.timestamp = msg->getU32();
        log.colorMessage = msg->getU8();
        log.historyMessage = msg->getString();
    }
    gameevents::onUpdateBlessDialog(data);
}

void ProtocolGame::parseRestingAreaState(const InputMessagePtr& msg)
{
    const uint8_t first = msg->getU8();
    const uint8_t second = msg->getU8();
    gameevents::onRestingAreaState(first, second, msg->getString());
}

void ProtocolGame::parseIgnoredPair(const InputMessagePtr& msg)
{
    msg->getU64();
    msg->getU64();
}

void ProtocolGame::parseIgnoredTypedRecord(const InputMessagePtr& msg)
{
    msg->getU8();
    // The kind decides how much is dropped: one byte for 0, a counted list for 2 and 3, eight
    // bytes for 4, and seven or eight for 5. Other kinds, 1 among them, have nothing before the
    // closing word.
    switch (msg->getU8()) {
    case 0: msg->getU8(); break;
    case 2:
    case 3:
        // Three bytes per element after a two-byte count, so a count of 4 consumes 14 bytes in
        // all.
        for (uint16_t n = msg->getU16(); n > 0; --n) {
            msg->getU16();
            msg->getU8();
        }
        break;
    case 4:
        msg->getU16();
        msg->getU8();
        msg->getU16();
        msg->getU16();
        msg->getU8();
        break;
    case 5:
        msg->getU16();
        msg->getU8();
        msg->getU16();
        msg->getU16();
        // Kind 5 gains a trailing byte from client 1285, growing from seven bytes to eight.
        if (g_game.getClientVersion() >= 1285)
            msg->getU8();
        break;
    default: break;
    }
    msg->getU32(); // every kind ends with it
}

void ProtocolGame::parseIgnoredByteList(const InputMessagePtr& msg)
{
    const uint32_t count = msg->getU32();
    const uint32_t unread = msg->getUnreadSize();
    // The skip is capped at what is left. With a count of 10 and 4 bytes unread, 4 are skipped and
    // the extra read below then fails at the end of the message.
    msg->skipBytes(std::min(count, unread));
    // A count past the end is a short message, not a quiet end.
    if (count > unread)
        msg->getU8();
}

void ProtocolGame::parseIgnoredWord(const InputMessagePtr& msg) { msg->getU16(); }
