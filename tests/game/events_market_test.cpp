// The imbuing window, server error, market and boss cooldown events: what
// each raise hands its Lua handler.
#include "eventrows.h"

#include "game/events/gameevents.h"
#include "game/records/bosstiary.h"
#include "game/records/imbuement.h"
#include "game/records/market.h"
#include "world/things/item.h"

using namespace gametest;

namespace {

class MarketEvents : public eventkit::RowTest
{
};

// Only the id varies, so each imbuement can be recognised by the place it arrives in. The unset
// fields are expected as 0 or ''.
Imbuement imbuement(uint32_t id)
{
    Imbuement i;
    i.id = id;
    i.name = "Vampirism";
    i.group = "Life";
    i.duration = 72000;
    i.premiumOnly = true;
    // 2^31, which a signed 32-bit number would turn negative.
    i.cost = 2147483648u;
    // With a null item the Lua entry must hold the description alone, without an item key.
    i.sources = {{nullptr, "without item"}};
    return i;
}

// The Lua form of imbuement(id).
std::string imbuementForm(uint32_t id)
{
    // Has to list each key that the conversion sends: the comparison reports a key missing here as
    // unexpected, and one too many as missing.
    return "{id = " + std::to_string(id) +
           ", name = 'Vampirism', description = '', group = 'Life', imageId = 0, duration = 72000,"
           " premiumOnly = true, sources = {{description = 'without item'}}, cost = 2147483648, successRate = 0,"
           " protectionCost = 0}";
}

// State repeats the list number, so an offer of list 1 also carries state 1. Apart from list,
// counter and name, all offers are alike.
MarketOffer offer(uint8_t list, uint16_t counter, const std::string& name)
{
    MarketOffer o;
    o.timestamp = 4294967295u;
    o.counter = counter;
    o.listNumber = list;
    o.itemId = 3031;
    o.amount = 2;
    // 2^40 + 1 = 1099511627777. The odd last digit shows that no precision is lost: a 32-bit float
    // would round it to 2^40.
    o.price = (uint64_t(1) << 40) + 1;
    o.playerName = name;
    o.state = list;
    o.browseValue = 65534;
    o.tier = 3;
    return o;
}

TEST_F(MarketEvents, EachRaiseHandsItsArguments)
{
    setGame(1510, {});
    const ItemPtr item = Item::create(0);
    std::unordered_map<int, gameevents::ImbuementSlotEntry> slots;
    // The map's keys reach Lua unshifted, as [0] and [2], and slot 1 stays absent. The map's own
    // order does not matter, because the comparison looks entries up by key.
    slots.emplace(0, gameevents::ImbuementSlotEntry{imbuement(1), 4294967295u, 0});
    slots.emplace(2, gameevents::ImbuementSlotEntry{imbuement(2), 5, 6});

    // A row stores only a const char*, so this string must live until check has returned.
    const std::string withSlots = "{n = 6, 3031, 2, 3, {[0] = {" + imbuementForm(1) + ", 4294967295, 0}, [2] = {" +
                                  imbuementForm(2) + ", 5, 6}}, {" + imbuementForm(7) + "}, {object('Item')}}";

    // Each handler must get a fixed number of arguments. The market row that omits the last two
    // values still has n = 4, with -1 in their places, while the older form fills them with 2^40
    // and 4.
    check({
        {"open window", [] { gameevents::onOpenImbuementWindow(65535, 4294967295u); }, "onOpenImbuementWindow",
         "{n = 2, 65535, 4294967295}"},
        {"slots 0 and 2 occupied", [&] {
             gameevents::onImbuementItem(3031, 2, 3, slots, {imbuement(7)}, {item});
         }, "onImbuementItem", withSlots.c_str()},
        {"no slot occupied", [] { gameevents::onImbuementItem(1, 0, 2, {}, {}, {}); }, "onImbuementItem",
         "{n = 6, 1, 0, 2, {}, {}, {}}"},
        {"empty scroll window", [] { gameevents::onImbuementScroll({}, {}); }, "onImbuementScroll", "{n = 2, {}, {}}"},
        {"window closed", [] { gameevents::onCloseImbuementWindow(); }, "onCloseImbuementWindow", "{n = 0}"},
        {"server error", [] { gameevents::onServerError(255, "down"); }, "onServerError", "{n = 2, 255, 'down'}"},
        {"market from 1281", [] { gameevents::onMarketEnter({{3031, 1, 65535}}, 7); }, "onMarketEnter",
         "{n = 4, {{3031, 1, 65535}}, 7, -1, -1}"},
        {"older market", [] { gameevents::onMarketEnter({{3031, 2}}, 1, (uint64_t(1) << 40), 4); }, "onMarketEnter",
         "{n = 4, {{3031, 2}}, 1, 1099511627776, 4}"},
        {"market detail", [] {
             // The descriptions become a table keyed by their own numbers, 1 and 26, with nothing
             // between. The two statistics lists stay plain arrays of rows.
             gameevents::onMarketDetail(3031, {{1, "heavy"}, {26, "x"}}, {{86400, 0, 4294967295u, 1, 2, 3}},
                                        {{86400, 1, 5, (uint64_t(1) << 40), 0, 0}}, 2);
         }, "onMarketDetail",
         "{n = 5, 3031, {[1] = 'heavy', [26] = 'x'}, {{86400, 0, 4294967295, 1, 2, 3}},"
         " {{86400, 1, 5, 1099511627776, 0, 0}}, 2}"},
        {"market detail, nothing known", [] { gameevents::onMarketDetail(1, {}, {}, {}, 0); }, "onMarketDetail",
         "{n = 5, 1, {}, {}, {}, 0}"},
        {"read offer", [] { gameevents::onMarketReadOffer(offer(1, 9, "Ann")); }, "onMarketReadOffer",
         "{n = 10, 1, 2, 9, 3031, 'Ann', 1099511627777, 1, 4294967295, 65534, 3}"},
        {"browse", [] {
             // Names travel apart from the offers, as a second list matched by position. The empty
             // name must keep its place as '', or 'Cy' would move from the third offer to the
             // second. A single read offer instead carries its name among its arguments.
             gameevents::onMarketBrowse({offer(0, 1, "Ann"), offer(0, 2, ""), offer(1, 3, "Cy")});
         }, "onMarketBrowse",
         "{n = 2, {{0, 2, 1, 3031, 1099511627777, 0, 4294967295, 65534, 3},"
         " {0, 2, 2, 3031, 1099511627777, 0, 4294967295, 65534, 3},"
         " {1, 2, 3, 3031, 1099511627777, 1, 4294967295, 65534, 3}}, {'Ann', '', 'Cy'}}"},
        {"browse with no offers", [] { gameevents::onMarketBrowse({}); }, "onMarketBrowse", "{n = 2, {}, {}}"},
        // Both arrive whole: 2^31 not negative, 2^32 + 5 not 5.
        {"boss cooldowns", [] {
             gameevents::onBossCooldown({{2147483648u, (uint64_t(1) << 32) + 5}, {1, 0}});
         }, "onBossCooldown",
         "{n = 1, {{bossRaceId = 2147483648, cooldownTime = 4294967301}, {bossRaceId = 1, cooldownTime = 0}}}"},
    });
}

} // namespace
