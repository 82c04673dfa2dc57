// The windows the server opens: the text and list editors, the outfit
// window, the exiva options, tutorial hints, minimap flags, item
// descriptions and modal dialogs.
#include "base/core/outfit.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/things/item.h"

namespace {
// Numbers passed to getFeature. They decide whether a field is on the wire or how wide it is,
// alongside the direct tests of the client version.
constexpr uint8_t FeatureMounts = 12;
constexpr uint8_t FeatureMinimapFlagRemove = 38;
constexpr uint8_t FeatureLookTypeU16 = 42;
constexpr uint8_t FeatureOutfitList = 49;
constexpr uint8_t FeatureWriterDate = 51;
constexpr uint8_t FeatureEditTextItem = 101;
constexpr uint8_t FeatureCountU16 = 104;
constexpr uint8_t FeatureWingsAuras = 118;
constexpr uint8_t FeatureFamiliars = 123;

using Msg = Protocol::InputMessagePtr;

// Up to client 1280 a list's count is a byte.
uint16_t readListCount(const Msg& msg)
{
    // Only the chosen side is read, so this takes two bytes from client 1281 on and one below it.
    return g_game.getClientVersion() >= 1281 ? msg->getU16() : msg->getU8();
}

// The mode byte of an outfit-window entry; mode 1 carries a value nobody reads.
uint8_t readMode(const Msg& msg)
{
    // Mode 1 takes five bytes in all and any other mode just this one.
    const uint8_t mode = msg->getU8();
    if (mode == 1)
        msg->getU32();
    return mode;
}

// The outfits come in one of two forms. With the list feature each has its look type, name, addons
// and, from client 1281, a mode. Without it the server sends only the first and last look type,
// and every number between them becomes an entry with no name, no addons and mode 0.
Game::OutfitList readOutfits(const Msg& msg)
{
    const uint16_t client = g_game.getClientVersion();
    Game::OutfitList outfits;
    if (g_game.getFeature(FeatureOutfitList)) {
        const uint16_t count = readListCount(msg);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t lookType = msg->getU16();
            std::string name = msg->getString();
            const uint8_t addons = msg->getU8();
            const uint8_t mode = client >= 1281 ? readMode(msg) : 0;
            outfits.emplace_back(lookType, std::move(name), addons, mode);
        }
        return outfits;
    }
    const bool wide = g_game.getFeature(FeatureLookTypeU16);
    const int first = wide ? msg->getU16() : msg->getU8();
    const int last = wide ? msg->getU16() : msg->getU8();
    // Both ends are included: 128 and 134 give seven entries, and a last below the first gives
    // none. The counter is an int so that it can step past 65535; a 16-bit one would wrap to 0 and
    // never finish.
    for (int lookType = first; lookType <= last; ++lookType)
        outfits.emplace_back(lookType, std::string(), 0, 0);
    return outfits;
}

// Serves mounts and familiars alike. The caller reads the count, because its width differs between
// the two, and says whether entries carry a mode; without one the mode is 0.
Game::MountList readMounts(const Msg& msg, uint16_t count, bool withMode)
{
    Game::MountList mounts;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg->getU16();
        std::string name = msg->getString();
        const uint8_t mode = withMode ? readMode(msg) : 0;
        mounts.emplace_back(id, std::move(name), mode);
    }
    return mounts;
}

Game::IdNames readIdNames(const Msg& msg)
{
    const uint8_t count = msg->getU8();
    Game::IdNames entries;
    for (uint8_t i = 0; i < count; ++i) {
        // Taken in a statement of its own so that the id is read before the name, whatever order
        // the compiler gives the call's arguments.
        const uint16_t id = msg->getU16();
        entries.emplace_back(id, msg->getString());
    }
    return entries;
}

// Entries as (id, text); the text comes first on the wire.
Game::IdNames readTextIds(const Msg& msg)
{
    const uint8_t count = msg->getU8();
    Game::IdNames entries;
    for (uint8_t i = 0; i < count; ++i) {
        // The text must be off the wire before the id byte is read inside the call below. These
        // ids are one byte, where readIdNames has words.
        std::string text = msg->getString();
        entries.emplace_back(msg->getU8(), std::move(text));
    }
    return entries;
}

std::vector<std::string> readNames(const Msg& msg)
{
    const uint16_t count = msg->getU16();
    std::vector<std::string> names;
    for (uint16_t i = 0; i < count; ++i)
        names.push_back(msg->getString());
    return names;
}
} // namespace

void ProtocolGame::parseEditText(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    const uint32_t windowId = msg->getU32();
    uint16_t itemId = 0;
    // The item comes either whole, as getItem reads it, or as a bare id. Only the id goes on to
    // the event, but the whole form must be read in full to reach the length after it.
    if (client >= 1010 || g_game.getFeature(FeatureEditTextItem))
        itemId = getItem(msg)->getId();
    else
        itemId = msg->getU16();
    const uint16_t maxLength = msg->getU16();
    const std::string text = msg->getString();
    const std::string writer = msg->getString();
    // A byte between the writer and the date that is read and not used. It depends on the client
    // version and the date on a feature, so either can be there without the other.
    if (client >= 1281)
        msg->getU8();
    const std::string date = g_game.getFeature(FeatureWriterDate) ? msg->getString() : std::string();
    g_game.processEditText(windowId, itemId, maxLength, text, writer, date);
}

void ProtocolGame::parseEditList(const InputMessagePtr& msg)
{
    const uint8_t doorId = msg->getU8();
    const uint32_t windowId = msg->getU32();
    const std::string text = msg->getString();
    // The door id is first on the wire but second in this call.
    g_game.processEditList(windowId, doorId, text);
}

// Collects the whole window before raising it once. The current outfit stays changeable because
// its mount flags arrive only after the lists. Lists whose feature is off are passed on empty,
// with nothing read for them.
void ProtocolGame::parseOpenOutfitWindow(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    Outfit current = getOutfit(msg, true);
    if (client >= 1281) {
        // The mount's colours come with the outfit when it has a mount.
        if (current.getMount() == 0)
            for (int i = 0; i < 4; ++i)
                msg->getU8();
        // Read for every client from 1281, with or without a mount, and not used.
        msg->getU16();
    }
    const Game::OutfitList outfits = readOutfits(msg);
    Game::MountList mounts;
    if (g_game.getFeature(FeatureMounts)) {
        // The mount count follows the client's list width, and entries carry a mode only from
        // 1281. Familiars below always have a word for the count and always a mode.
        const uint16_t count = readListCount(msg);
        mounts = readMounts(msg, count, client >= 1281);
    }
    Game::MountList familiars;
    if (g_game.getFeature(FeatureFamiliars)) {
        const uint16_t count = msg->getU16();
        familiars = readMounts(msg, count, true);
    }
    if (client >= 1281) {
        // One unused byte, then the mounted and random-mount flags. Older clients send none of the
        // three, and the outfit stays as getOutfit made it.
        msg->getU8();
        current.setMounted(msg->getU8() != 0);
        current.setRandomizeMount(msg->getU8() != 0);
    }
    Game::IdNames wings, auras, effects, shaders;
    // One feature covers all four lists. They look the same on the wire, so the order wings,
    // auras, effects, shaders is what tells them apart.
    if (g_game.getFeature(FeatureWingsAuras)) {
        wings = readIdNames(msg);
        auras = readIdNames(msg);
        effects = readIdNames(msg);
        shaders = readIdNames(msg);
    }
    g_game.processOpenOutfitWindow(current, outfits, mounts, familiars, wings, auras, effects, shaders);
}

void ProtocolGame::parseExivaOptions(const InputMessagePtr& msg)
{
    // Six flag bytes, each true for any value but 0, followed by four lists of names. The loops
    // fill both arrays in wire order, and the call passes them on in the same order.
    bool flags[6];
    for (bool& flag : flags)
        flag = msg->getU8() != 0;
    std::vector<std::string> lists[4];
    for (auto& list : lists)
        list = readNames(msg);
    gameevents::onReceiveExivaOptions(flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], lists[0], lists[1],
                                      lists[2], lists[3]);
}

void ProtocolGame::parseTutorialHint(const InputMessagePtr& msg)
{
    g_game.processTutorialHint(msg->getU8());
}

void ProtocolGame::parseAutomapFlag(const InputMessagePtr& msg)
{
    if (g_game.getClientVersion() >= 1200) {
        // From client 1200 a subtype byte comes first, and only subtype 0 has the layout read
        // below. Any other throws before the position is read, so no flag is added or removed.
        const uint8_t subtype = msg->getU8();
        if (subtype != 0)
            throw stdext::exception("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}",
                                    subtype);
    }
    const Position position = getPosition(msg);
    const uint8_t icon = msg->getU8();
    const std::string description = msg->getString();
    // The byte is read only when the feature is on; without it every message adds a flag. The
    // position, icon and text are read the same way for adding and removing.
    const bool remove = g_game.getFeature(FeatureMinimapFlagRemove) && msg->getU8() != 0;
    if (remove)
        g_game.processRemoveAutomapFlag(position, icon, description);
    else
        g_game.processAddAutomapFlag(position, icon, description);
}

void ProtocolGame::parseItemInfo(const InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    std::vector<gameevents::ItemInfoEntry> entries;
    // Reserving from the count is bounded here, as a byte allows at most 255 entries.
    entries.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t id = msg->getU16();
        // The count is a word with the feature and a byte without, and it is stored in 16 bits
        // either way.
        const uint16_t countOrSubType = g_game.getFeature(FeatureCountU16) ? msg->getU16() : msg->getU8();
        std::string description = msg->getString();
        ItemPtr item = Item::create(id);
        // The count is set before updatePatterns is called, so the item already holds it at that
        // point.
        item->setCountOrSubType(countOrSubType);
        item->updatePatterns();
        entries.emplace_back(std::move(item), std::move(description));
    }
    gameevents::onItemInfo(entries);
}

void ProtocolGame::parseModalDialog(const InputMessagePtr& msg)
{
    const uint32_t dialogId = msg->getU32();
    const std::string title = msg->getString();
    const std::string message = msg->getString();
    // Buttons come before choices on the wire, though the event takes the choices nearly last.
    // Both lists are read in statements of their own to keep that order.
    const Game::IdNames buttons = readTextIds(msg);
    const Game::IdNames choices = readTextIds(msg);
    const uint8_t first = msg->getU8();
    const uint8_t second = msg->getU8();
    const bool priority = msg->getU8() != 0;
    // From client 971 the two bytes before the priority flag arrive in the other order. Bytes 1
    // and 2 go to the event as 2, 1 on such a client and as 1, 2 on an older one; first and second
    // are named for the wire order only.
    const bool swapped = g_game.getClientVersion() >= 971;
    g_game.processModalDialog(dialogId, title, message, buttons, swapped ? second : first, swapped ? first : second,
                              choices, priority);
}
