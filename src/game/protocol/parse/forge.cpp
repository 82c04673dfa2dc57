// The forge window's messages, the weapon proficiency messages and the wheel
// of destiny. They change no native state: each is read whole into its
// record and raised; a short body throws before anything is raised. Lists
// grow as they are read, never sized from a wire count.
#include <fmt/format.h>

#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/events/store.h"
#include "game/events/trackers.h"
#include "game/events/wheel.h"
#include "game/protocol/protocolgame.h"
#include "game/records/forge.h"
#include "game/records/wheelgem.h"
#include "net/inputmessage.h"

namespace {
// Numbers passed to g_game.getFeature. The first two shape parseForgeData, the last two add a byte
// and a word between the scrolls and the gems of the wheel message.
constexpr uint8_t FeatureForgeValues = 93;
constexpr uint8_t FeatureForgeConvergence = 119;
constexpr uint8_t FeatureWheelMonkQuest = 130;
constexpr uint8_t FeatureWheelExtraWord = 134;

// Reads and drops `count` bytes, throwing at the end as any read does.
void drop(const Protocol::InputMessagePtr& msg, int count)
{
    for (int i = 0; i < count; ++i)
        msg->getU8();
}

std::vector<ForgeTierPrice> tierPrices(const Protocol::InputMessagePtr& msg)
{
    std::vector<ForgeTierPrice> prices;
    // The count is one byte and each row takes nine, a tier byte and an eight-byte price.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ForgeTierPrice& price = prices.emplace_back();
        price.tier = msg->getU8();
        price.price = msg->getU64();
    }
    return prices;
}

ForgeItem forgeItem(const Protocol::InputMessagePtr& msg, bool withTier = true)
{
    ForgeItem item;
    item.id = msg->getU16();
    // Without a tier the byte is absent from the wire, not zero, so the item takes four bytes
    // instead of five. Passing the wrong flag would shift all later reads.
    item.tier = withTier ? msg->getU8() : 0;
    item.count = msg->getU16();
    return item;
}

// Donors carry a tier, receivers not.
std::vector<ForgeTransfer> transfers(const Protocol::InputMessagePtr& msg)
{
    std::vector<ForgeTransfer> list;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ForgeTransfer& transfer = list.emplace_back();
        // Both lists have their own two-byte count, and the receivers' count comes after the last
        // donor. Either may be empty and the transfer is still kept.
        for (uint16_t a = msg->getU16(); a > 0; --a)
            transfer.donors.push_back(forgeItem(msg));
        for (uint16_t b = msg->getU16(); b > 0; --b)
            transfer.receivers.push_back(forgeItem(msg, false));
    }
    return list;
}
} // namespace

void ProtocolGame::parseForgeData(const InputMessagePtr& msg)
{
    ForgeConfig config;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ForgeClassPrices& prices = config.classPrices.emplace_back();
        prices.classId = msg->getU8();
        prices.tiers = tierPrices(msg);
    }
    // Set ahead of the branch below, so the event carries this flag whichever way the method
    // leaves.
    config.hasConvergence = g_game.getFeature(FeatureForgeConvergence);
    // From client 1316 the two dust limits are words instead of bytes, which accounts for the two
    // bytes' difference in the skipped layout as well.
    const bool wideDust = g_game.getClientVersion() >= 1316;
    // The skipped length matches the single values named further down: eleven bytes with narrow
    // limits, thirteen with wide ones, and two more with convergence. Client 1316 with convergence
    // therefore drops 15. The grade and convergence price lists are not read in this branch, so a
    // new single value below must also be counted here.
    if (!g_game.getFeature(FeatureForgeValues)) {
        // The fixed values in a layout this client does not name: skipped, left 0.
        drop(msg, 13 + (config.hasConvergence ? 2 : 0) - (wideDust ? 0 : 2));
        gameevents::forgeData(config);
        return;
    }
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ForgeFusionGrade& grade = config.fusionGrades.emplace_back();
        grade.tier = msg->getU8();
        grade.exaltedCores = msg->getU8();
    }
    // Both price lists are present or absent together, fusion first. They share one layout, so
    // swapping the calls would raise no error and just exchange the prices.
    if (config.hasConvergence) {
        config.convergenceFusionPrices = tierPrices(msg);
        config.convergenceTransferPrices = tierPrices(msg);
    }
    config.dustPercent = msg->getU8();
    config.dustToSliver = msg->getU8();
    config.sliverToCore = msg->getU8();
    config.dustPercentUpgrade = msg->getU8();
    config.maxDustLevel = wideDust ? msg->getU16() : msg->getU8();
    config.maxDustCap = wideDust ? msg->getU16() : msg->getU8();
    config.normalDustFusion = msg->getU8();
    // The convergence byte sits right after its normal counterpart, here and for transfers below,
    // not in a block at the end. That is why the same test appears twice.
    if (config.hasConvergence)
        config.convergenceDustFusion = msg->getU8();
    config.normalDustTransfer = msg->getU8();
    if (config.hasConvergence)
        config.convergenceDustTransfer = msg->getU8();
    config.fusionChanceBase = msg->getU8();
    config.fusionChanceImproved = msg->getU8();
    config.fusionReduceTierLoss = msg->getU8();
    gameevents::forgeData(config);
}

void ProtocolGame::parseOpenForge(const InputMessagePtr& msg)
{
    ForgeOpenData data;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        // Each fusion item is preceded by a byte that is dropped, so an entry takes six bytes
        // here. The convergence groups below have no such byte.
        msg->getU8();
        data.fusionItems.push_back(forgeItem(msg));
    }
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        // A group whose count is zero still adds an empty vector, so the number of groups matches
        // the wire.
        std::vector<ForgeItem>& group = data.convergenceFusion.emplace_back();
        for (uint8_t m = msg->getU8(); m > 0; --m)
            group.push_back(forgeItem(msg));
    }
    // Two consecutive lists of the same layout, normal before convergence. Separate statements fix
    // the order in which they are read.
    data.transfers = transfers(msg);
    data.convergenceTransfers = transfers(msg);
    data.dustLevel = msg->getU16();
    gameevents::onOpenForge(data);
}

void ProtocolGame::parseForgeHistory(const InputMessagePtr& msg)
{
    const uint16_t first = msg->getU16();
    const uint16_t second = msg->getU16();
    const uint8_t count = msg->getU8();
    std::vector<ForgeHistoryEntry> entries;
    // Counts down a copy because the event also reports the original count.
    for (uint8_t n = count; n > 0; --n) {
        ForgeHistoryEntry& entry = entries.emplace_back();
        entry.createdAt = msg->getU32();
        entry.actionType = msg->getU8();
        entry.description = msg->getString();
        entry.bonus = msg->getU8();
    }
    gameevents::onBrowseForgeHistory(first, second, count, entries);
}

void ProtocolGame::parseCloseForgeWindow(const InputMessagePtr&)
{
    // The message has no body to read; its arrival alone raises the event.
    gameevents::raise("onCloseForgeCloseWindows");
}

void ProtocolGame::parseForgeResult(const InputMessagePtr& msg)
{
    ForgeResult result;
    result.actionType = msg->getU8();
    // Just the value 1 counts as true here and for success: a 2 gives false, unlike the tests
    // against zero used for other flags.
    result.convergence = msg->getU8() == 1;
    result.success = msg->getU8() == 1;
    result.leftItemId = msg->getU16();
    result.leftTier = msg->getU8();
    result.rightItemId = msg->getU16();
    result.rightTier = msg->getU8();
    // For action type 1 the last byte is consumed but not stored, and bonus keeps its initial
    // value.
    if (result.actionType == 1) {
        msg->getU8();
    } else {
        result.bonus = msg->getU8();
        // The bonus decides what follows: one byte for 2, an item id and tier for 4 to 8, and
        // nothing for 0, 1, 3 or anything above 8.
        if (result.bonus == 2) {
            result.coreCount = msg->getU8();
        } else if (result.bonus >= 4 && result.bonus <= 8) {
            // Replaces the left item read earlier. If the message first gave id 100 tier 2 and
            // this part gives id 101 tier 3, the event reports just 101 and 3.
            result.leftItemId = msg->getU16();
            result.leftTier = msg->getU8();
        }
    }
    gameevents::forgeResultData(result);
}

void ProtocolGame::parseWeaponProficiencyExperience(const InputMessagePtr& msg)
{
    const uint16_t id = msg->getU16();
    const uint32_t value = msg->getU32();
    const bool flag = msg->getU8() != 0;
    gameevents::onWeaponProficiencyExperience(id, value, flag);
}

void ProtocolGame::parseWeaponProficiency(const InputMessagePtr& msg)
{
    const uint16_t itemId = msg->getU16();
    const uint32_t value = msg->getU32();
    std::vector<std::vector<uint8_t>> pairs;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // The first byte is taken in its own statement, so each inner vector holds exactly two
        // values in wire order.
        const uint8_t first = msg->getU8();
        pairs.push_back({first, msg->getU8()});
    }
    gameevents::onWeaponProficiency(itemId, value, pairs);
}

// The traces are debug lines: the logger drops them unless it is built to
// keep them, so they cost only their formatting.
void ProtocolGame::parseOpenWheelWindow(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const uint8_t canView = msg->getU8();
    g_logger.debug("[Wheel C++ Parse] parseOpenWheelWindow -> playerId={}", playerId);
    g_logger.debug("[Wheel C++ Parse] canView={}", canView);
    // A refusal ends the body after this byte. The event is raised with the player id alone, and
    // none of the fields below may be read.
    if (canView == 0) {
        g_logger.debug("[Wheel C++ Parse] Servidor respondeu canView=0: player não pode abrir a Wheel of Destiny.");
        gameevents::onDestinyWheel(playerId);
        return;
    }
    const uint16_t protocol = g_game.getProtocolVersion();
    const uint8_t changeState = msg->getU8();
    const uint8_t vocation = msg->getU8();
    g_logger.debug("[Wheel C++ Parse] changeState={} vocationId={}", changeState, vocation);
    const uint16_t points = msg->getU16();
    const uint16_t extraPoints = msg->getU16();
    g_logger.debug("[Wheel C++ Parse] points={} extraPoints={}", points, extraPoints);

    // The slot count is fixed and not sent: 36 words, 72 bytes, always follow. A different number
    // here would misplace everything after the slots.
    constexpr int Slots = 36;
    std::vector<uint16_t> slotPoints;
    for (int slot = 0; slot < Slots; ++slot)
        slotPoints.push_back(msg->getU16());
    g_logger.debug("[Wheel C++ Parse] pointInvested ({} slots)", Slots);
    for (int slot = 0; slot < Slots; ++slot)
        g_logger.debug("  [Slot {:>2}] points={}", slot, slotPoints[size_t(slot)]);

    gameevents::WheelScrolls scrolls;
    const uint16_t scrollCount = msg->getU16();
    g_logger.debug("[Wheel C++ Parse] scrollCount={}", scrollCount);
    for (uint16_t i = 0; i < scrollCount; ++i) {
        const uint16_t id = msg->getU16();
        // The condition groups as both tests together, then the choice, so the byte is read from
        // protocol 1500 on and while something is unread. Otherwise the extra is 0.
        const uint8_t extra = protocol >= 1500 && msg->getUnreadSize() > 0 ? msg->getU8() : 0;
        // A repeated id keeps the last extra received, so the map can hold fewer entries than
        // scrollCount.
        scrolls[id] = extra;
        g_logger.debug("  [Scroll {}] id={} extraPoints={}", i, id, extra);
    }
    // The read happens inside the trace's argument. Removing this line as mere logging would leave
    // the byte unread and shift the gem data by one.
    if (g_game.getFeature(FeatureWheelMonkQuest) && msg->getUnreadSize() > 0)
        g_logger.debug("[Wheel C++ Parse] hasMonkQuest lido (valor={})", msg->getU8());
    // Unlike the byte above, this word has no check for unread data, so a message that ends here
    // fails.
    if (g_game.getFeature(FeatureWheelExtraWord))
        msg->getU16();

    std::vector<uint16_t> activeGems;
    const uint8_t activeCount = msg->getU8();
    g_logger.debug("[Wheel C++ Parse] activeGemCount={}", activeCount);
    for (uint8_t i = 0; i < activeCount; ++i) {
        activeGems.push_back(msg->getU16());
        g_logger.debug("  [ActiveGem {}] index={}", i, activeGems.back());
    }

    std::vector<WheelGem> revealed;
    const uint16_t revealedCount = msg->getU16();
    g_logger.debug("[Wheel C++ Parse] revealedGemCount={}", revealedCount);
    for (uint16_t i = 0; i < revealedCount; ++i) {
        WheelGem& gem = revealed.emplace_back();
        gem.gemID = msg->getU16();
        gem.locked = msg->getU8();
        gem.gemDomain = msg->getU8();
        gem.gemType = msg->getU8();
        gem.lesserBonus = msg->getU8();
        // The type sets how many bonuses were sent: type 0 has the lesser one, type 1 adds the
        // regular one, and type 2 or more adds the supreme one as well. A gem therefore takes six,
        // seven or eight bytes.
        if (gem.gemType >= 1)
            gem.regularBonus = msg->getU8();
        if (gem.gemType >= 2)
            gem.supremeBonus = msg->getU8();
        g_logger.debug("  [RevealedGem {:02}] id={} locked={} domain={} type={} lesser={} regular={} supreme={}", i,
                       gem.gemID, gem.locked, gem.gemDomain, gem.gemType, gem.lesserBonus, gem.regularBonus,
                       gem.supremeBonus);
    }

    // Reads one counted table of position and value bytes, advancing the shared message through
    // the captured reference. The two names serve the traces alone.
    const auto upgrades = [&msg](std::string_view list, std::string_view entry) {
        gameevents::WheelUpgrades table;
        const uint8_t count = msg->getU8();
        g_logger.debug("[Wheel C++ Parse] {} count={}", list, count);
        for (uint8_t i = 0; i < count; ++i) {
            const uint8_t pos = msg->getU8();
            const uint8_t val = msg->getU8();
            // A position sent twice keeps its last value, so the table may be smaller than count.
            table[pos] = val;
            g_logger.debug("  [{} {}] pos={} val={}", entry, i, pos, val);
        }
        return table;
    };
    // Both tables have the same layout, so these two statements must keep their order: the wire
    // sends basic first.
    const gameevents::WheelUpgrades basic = upgrades("basicUpgraded", "BasicUpgrade");
    const gameevents::WheelUpgrades supreme = upgrades("supremeUpgraded", "SupremeUpgrade");

    uint8_t earned = 0;
    // Stays 0 for protocols below 1510, and also when a newer server ends the message without the
    // byte.
    if (protocol >= 1510 && msg->getUnreadSize() > 0) {
        earned = msg->getU8();
        g_logger.debug("[Wheel C++ Parse] earnedFromAchievements={}", earned);
    }
    // A newer server's extra bytes end the message here, never read as opcodes.
    const uint32_t left = msg->getUnreadSize();
    if (left > 0) {
        // The dump is built before the skip, while the bytes are still unread. Each byte becomes
        // two digits and a space, so 10 followed by 255 is logged as 0a ff.
        std::string hex;
        for (const uint8_t byte : msg->peekBytes(left))
            hex += fmt::format("{:02x} ", byte);
        msg->skipBytes(left);
        g_logger.warning("[Wheel C++ Parse] Restaram {} bytes após parseOpenWheelWindow (descartados).", left);
        g_logger.warning("[Wheel C++ Parse] Bytes extras (hex): {}", hex);
    }
    // The last figure was measured before the skip, so it shows how many bytes were discarded, not
    // how many are left now.
    g_logger.debug("[Wheel C++ Parse] resumo -> points={} extraPoints={} slots={} scrolls={} equipedGems={} "
                   "atelierGems={} basicUpgrades={} supremeUpgrades={} earnedFromAchievements={} bytesRestantes={}",
                   points, extraPoints, Slots, scrolls.size(), activeGems.size(), revealed.size(), basic.size(),
                   supreme.size(), earned, left);
    gameevents::onDestinyWheel(playerId, canView, changeState, vocation, points, extraPoints, slotPoints, scrolls,
                               activeGems, revealed, basic, supreme, earned);
}
