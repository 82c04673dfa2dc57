// The store and coin balance messages and the small feature messages,
// encoded by our game peer from the message tables and fed whole to the real
// message parser: the records each raises, the local player's balances and
// virtues, and every cut of each body.
#include "messagecases.h"

#include <chrono>

#include "game/events/character.h"
#include "game/events/store.h"
#include "game/records/blessings.h"
#include "game/records/store.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;
using messagecases::eventTexts;

namespace {

// Many tests hand run() a table of rows: a label, a context, a message and a check of the outcome.
// What a message does to the local player is not seen in the outcome's events but in the player's
// balances or in the Lua text `seen`.
class StoreMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1300, {}, 10}, parserkit::thingsDescription({json::object()}));
        fresh();
    }
    void TearDown() override
    {
        // Lua's `me` goes first and is collected at once, so the Lua state holds no player when
        // the C++ side lets go.
        g_lua.runBuffer("me = nil collectgarbage()", "=store");
        kit->protocol().usePlayer(nullptr);
        player.reset();
        kit.reset();
        GameTest::TearDown();
    }
    // A new local player whose change events append to the global `seen`.
    void fresh()
    {
        player = std::make_shared<LocalPlayer>();
        kit->protocol().usePlayer(player);
        g_lua.pushObject(player);
        g_lua.setGlobal("me");
        // log() builds one callback per event name. It writes the new value before the old one,
        // uses tostring because `..` takes no boolean, and joins a table with commas: virtues that
        // go from an empty list to 1 and 65535 give "virtues {1,65535} {};".
        g_lua.runBuffer("seen = '' "
                        "local function log(name) return function(self, new, old) "
                        "  local function text(v) if type(v) == 'table' then return '{' .. table.concat(v, ',') .. '}' end "
                        "  return tostring(v) end "
                        "  seen = seen .. name .. ' ' .. text(new) .. ' ' .. text(old) .. ';' end end "
                        "me.onHarmonyChange = log('harmony') me.onSereneChange = log('serene') "
                        "me.onVirtuesChange = log('virtues')",
                        "=store");
    }
    // Static, so that lambdas without a capture can call it. getGlobal pushes the value and
    // popString takes it off again, which leaves the Lua stack as it was.
    static std::string seen()
    {
        g_lua.getGlobal("seen");
        const std::string text = g_lua.popString();
        return text;
    }
    // Passes fresh() along so that a row starts with a new player. The coin rows need this: 1281
    // expects a 0 in fourth place although the row before it stored 44 there.
    void run(const std::vector<Row>& rows) { messagecases::run(*kit, rows, [this] { fresh(); }); }

    // Resource types 90 to 93, in the order in which the tests list their expected coin values.
    std::vector<uint64_t> coins() const
    {
        return {player->getResourceBalance(90), player->getResourceBalance(91), player->getResourceBalance(92),
                player->getResourceBalance(93)};
    }

    // TearDown tells the protocol to drop the player before it resets this, since the protocol is
    // reached through the kit.
    std::unique_ptr<Kit> kit;
    LocalPlayerPtr player;
};

// The home page and the products page share one record type, so the caller names the event it
// expects.
StoreProducts pageOf(const Outcome& out, const std::string& event)
{
    return arg<StoreProducts>(onlyEvent(out, event), 0);
}

// Writes an entry with its children in brackets, so that order and nesting fit in one comparison:
// A with the children B and D is "A(B,D,)", and an entry without children is "B()".
std::vector<std::string> categoryNames(const std::vector<StoreCategory>& list)
{
    std::vector<std::string> names;
    for (const StoreCategory& c : list) {
        std::string text = c.name + "(";
        for (const StoreCategory& sub : c.subCategories)
            text += sub.name + ",";
        names.push_back(text + ")");
    }
    return names;
}

// The version and feature 92 decide how many of the four values are sent and where they belong. At
// 1280 with the feature, the value after the first two is the fourth: 44 must land in resource 93,
// and resource 92 stays 0.
TEST_F(StoreMessagesTest, CoinBalancesGoToTheResourceBalances)
{
    const json four = {{"coins", {11, 22, 33, 44}}};
    // The inner lambda copies `balances`, because the outer call's parameter is gone by the time
    // the check runs.
    const auto want = [this](std::vector<uint64_t> balances) {
        return [this, balances](const Outcome& out) {
            EXPECT_TRUE(out.events.empty());
            EXPECT_EQ(coins(), balances);
        };
    };
    run({
        {"flag 0 is the whole message", {1310, {92}}, message("coin_balance", {{"update", 0}}), want({0, 0, 0, 0})},
        {"1280: two balances", {1280, {}}, message("coin_balance", four), want({11, 22, 0, 0})},
        {"1280 with feature 92: the fourth after the two", {1280, {92}}, message("coin_balance", four),
         want({11, 22, 0, 44})},
        {"1281: three", {1281, {}}, message("coin_balance", four), want({11, 22, 33, 0})},
        {"1281 with feature 92: four", {1281, {92}}, message("coin_balance", four), want({11, 22, 33, 44})},
    });
    // Without a local player the body is still read whole.
    kit->protocol().usePlayer(nullptr);
    // This is the widest layout, with four balances, and it has a name because message() takes its
    // address. Without a player there is nowhere to put the values, but they must still be
    // consumed, or the next message would start inside them.
    const Context all{1281, {92}};
    Kit::apply(all);
    const std::string body = kit->encode({messagecases::message("coin_balance", four, &all)})[0];
    const Outcome out = kit->feedBody(body, 0xDF, messagecases::noRecord());
    EXPECT_TRUE(out.passed) << out.why;
}

// 1291 is the dividing line for purchases and history. At 1290 a purchase also carries two
// balances and history reports coin type 1; at 1291 a purchase is its text alone and a history
// entry keeps the coin type it was sent with.
TEST_F(StoreMessagesTest, ErrorCoinsPurchaseAndHistory)
{
    const auto events = [](std::vector<std::string> want) {
        return [want](const Outcome& out) { EXPECT_EQ(eventTexts(out.events), want); };
    };
    const auto history = [](uint32_t first, uint32_t second, std::vector<gameevents::StoreHistoryEntry> want) {
        return [=](const Outcome& out) {
            const auto args = onlyEvent(out, "onParseStoreGetHistory");
            EXPECT_EQ(arg<uint32_t>(args, 0), first);
            EXPECT_EQ(arg<uint32_t>(args, 1), second);
            EXPECT_EQ(arg<std::vector<gameevents::StoreHistoryEntry>>(args, 2), want);
        };
    };
    // The amount is signed in the record: 4294967295 has the same 32 bits as -1 and is expected as
    // -1. The first entry's coin type 3 comes back as 1 in the rows below 1291.
    const json entries = {{{"time", 1700000000}, {"type", 2}, {"amount", -250}, {"coinType", 3}, {"description", "gift"}},
                          {{"time", 5}, {"type", 0}, {"amount", 4294967295u}, {"coinType", 0}, {"description", ""}}};
    // The order of events counts too: for a purchase at 1290 the coin event has to come before the
    // purchase status. The error event puts the text ahead of the type, hence "no coins 3".
    run({
        {"store error", {1300, {}}, message("store_error", {{"errorType", 3}, {"text", "no coins"}}),
         events({"onParseStoreError no coins 3"})},
        {"coins below 1291: one byte, nothing raised", {1290, {92}}, message("store_coin_balance", {{"dropped", 7}}),
         events({})},
        {"coins from 1291", {1291, {}}, message("store_coin_balance", {{"first", 7}, {"second", 4294967295u}}),
         events({"onParseStoreGetCoin 7 4294967295"})},
        {"coins with feature 92 drop one more", {1291, {92}}, message("store_coin_balance", {{"first", 1}, {"second", 2}}),
         events({"onParseStoreGetCoin 1 2"})},
        {"coins flag 0 stops", {1291, {92}}, message("store_coin_balance", {{"update", 0}}), events({})},
        {"purchase to 1290 carries the balances first", {1290, {}},
         message("store_purchase", {{"text", "done"}, {"first", 5}, {"second", 6}}),
         events({"onParseStoreGetCoin 5 6", "onParseStoreGetPurchaseStatus done"})},
        {"purchase from 1291: the message only", {1291, {}}, message("store_purchase", {{"text", "done"}}),
         events({"onParseStoreGetPurchaseStatus done"})},
        {"history below 1097: no page values", {1096, {}}, message("store_history", {{"entries", {entries[0]}}}),
         history(0, 0, {{1700000000, 2, -250, 1, "gift"}})},
        {"history from 1097: the page values", {1097, {}}, message("store_history", {{"pages", {1, 2}}}), history(1, 2, {})},
        {"history from 1097 to 1290: coin type 1", {1290, {}},
         message("store_history", {{"pages", {3, 9}}, {"entries", entries}}),
         history(3, 9, {{1700000000, 2, -250, 1, "gift"}, {5, 0, -1, 1, ""}})},
        {"history from 1291 with its own coin type", {1291, {}},
         message("store_history", {{"pages", {4294967295u, 0}}, {"entries", entries}}),
         history(4294967295u, 0, {{1700000000, 2, -250, 3, "gift"}, {5, 0, -1, 0, ""}})},
    });
}

TEST_F(StoreMessagesTest, CategoriesBecomeTopLevelEntriesWithTheirChildren)
{
    // A and C have no parent; B and D name A. "Orphan" names a parent that is not in the list and
    // "Grandchild" names B, itself a child, so neither is kept: six categories leave four entries.
    const json list = {{{"name", "A"}, {"state", 1}, {"icons", {"a.png", "b.png"}}},
                       {{"name", "B"}, {"parent", "A"}, {"icons", {"c.png"}}},
                       {{"name", "Orphan"}, {"parent", "Nowhere"}},
                       {{"name", "Grandchild"}, {"parent", "B"}},
                       {{"name", "C"}},
                       {{"name", "D"}, {"parent", "A"}, {"state", 2}}};
    // A child is listed inside its parent and again right behind it, which puts D ahead of C
    // although D was sent later. `state` says whether feature 74 is on; without it the states 1
    // and 2 are expected as 0.
    const auto tree = [](bool state) {
        return [state](const Outcome& out) {
            const auto flat = arg<std::vector<StoreCategory>>(onlyEvent(out, "onParseStoreGetCategories"), 0);
            EXPECT_EQ(categoryNames(flat), (std::vector<std::string>{"A(B,D,)", "B()", "D()", "C()"}));
            ASSERT_EQ(flat.size(), 4u);
            EXPECT_EQ(flat[0].icons, (std::vector<std::string>{"a.png", "b.png"}));
            EXPECT_EQ(flat[1].parent, "A");
            EXPECT_EQ(flat[1].icons, std::vector<std::string>{"c.png"});
            EXPECT_EQ(flat[0].state, state ? 1 : 0);
            EXPECT_EQ(flat[2].state, state ? 2 : 0);
        };
    };
    run({
        {"to 1100 the coin balance comes first", {1100, {74}}, message("store_categories", {{"categories", list}, {"coins", {8, 9}}}),
         [&](const Outcome& out) {
             // The tree is checked first, then the two balances sent ahead of the categories: 8
             // and 9, with nothing in the other two.
             tree(true)(out);
             EXPECT_EQ(coins(), (std::vector<uint64_t>{8, 9, 0, 0}));
         }},
        {"1101: no coin balance", {1101, {74}}, message("store_categories", {{"categories", list}}), tree(true)},
        {"1101 to 1290: a dropped text per category, no state without 74", {1290, {}},
         message("store_categories", {{"categories", list}}), tree(false)},
        {"1291", {1291, {74}}, message("store_categories", {{"categories", list}}), tree(true)},
        {"1332 ends with two bytes", {1332, {74}}, message("store_categories", {{"categories", list}}), tree(true)},
    });
}

TEST_F(StoreMessagesTest, CategoriesOfAHostileLengthAreLinear)
{
    // The most a message can carry: half top-level categories, half children
    // of the first. An index per parent name keeps this to one pass; scanning
    // the whole list for each top-level category would take billions of steps.
    constexpr size_t Tops = 32768;
    // 65535 is the highest 16-bit count. It splits into 32768 top-level categories and 32767
    // children of t0, and checking every pair of the two kinds alone would take about a billion
    // steps.
    std::vector<StoreCategory> list(65535);
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < Tops) {
            list[i].name = fmt::format("t{}", i);
        } else {
            list[i].name = "c";
            list[i].parent = "t0";
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // Called directly and not through a message, so the time measured is that of the flattening
    // alone.
    const std::vector<StoreCategory> flat = gameevents::flattenStoreCategories(list);
    // One pass takes a tenth of a second even under the sanitizers; the scan
    // of every pair takes about ten.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // No category is lost, since the children's parent exists. t0 is at 0 and its 32767 children
    // at 1 to 32767, so t1 follows at 65535 - 32768 + 1 = 32768 and t32767 comes last.
    ASSERT_EQ(flat.size(), list.size());
    EXPECT_EQ(flat[0].subCategories.size(), list.size() - Tops);
    EXPECT_EQ(flat[1].parent, "t0");
    EXPECT_EQ(flat[list.size() - Tops + 1].name, "t1");
    EXPECT_EQ(flat.back().name, fmt::format("t{}", Tops - 1));
}

// An offer's type decides which fields end it. The five offers are read one after another, so a
// wrong width in one type would spoil the values of the next, and the banners behind them would
// not line up.
TEST_F(StoreMessagesTest, HomePageOffersOfEveryTypeAndBanners)
{
    const json offers = {
        {{"name", "icon"}, {"unknownByte", 1}, {"id", 4000000000u}, {"unknownU16", 2}, {"price", 250}, {"coinType", 1},
         {"disabledReasonIndex", 7}, {"unknownByte2", 9}, {"type", 0}, {"icon", "x.png"}, {"tryOnType", 1},
         {"collection", 2}, {"popularityScore", 3}, {"stateNewUntil", 4}, {"userConfiguration", 5}, {"productsCapacity", 6}},
        {{"name", "mount"}, {"type", 1}, {"mountClientId", 368}},
        {{"name", "outfit"}, {"type", 2}, {"sexId", 1}, {"lookHead", 10}, {"lookBody", 20}, {"lookLegs", 30}, {"lookFeet", 40}},
        {{"name", "item"}, {"type", 3}, {"itemType", 3031}},
        {{"name", "other"}, {"type", 9}}};
    const json banners = {{{"image", "b.png"}, {"bannerType", 2}, {"offerId", 77}, {"unknownByte1", 3}, {"unknownByte2", 4}}};
    // The reason is the one value that varies between these versions: 0 where it is sent as a
    // text, 7 where it is an index.
    const auto home = [](uint16_t reason) {
        return [reason](const Outcome& out) {
            const StoreProducts page = pageOf(out, "onParseStoreCreateHome");
            EXPECT_EQ(page.categoryName, "Home");
            EXPECT_EQ(page.redirectId, 12u);
            EXPECT_EQ(page.menuFilter, (std::vector<std::string>{"all", "new"}));
            // The home page fills homeOffers and leaves this list empty; the products page does
            // the reverse.
            EXPECT_TRUE(page.offers.empty());
            ASSERT_EQ(page.homeOffers.size(), 5u);
            const StoreHomeOffer& first = page.homeOffers[0];
            EXPECT_EQ(first.unknownByte, 1);
            EXPECT_EQ(first.id, 4000000000u);
            EXPECT_EQ(first.unknownU16, 2);
            EXPECT_EQ(first.price, 250u);
            EXPECT_EQ(first.coinType, 1);
            EXPECT_EQ(first.disabledReasonIndex, reason);
            EXPECT_EQ(first.unknownByte2, 9);
            EXPECT_EQ(first.icon, "x.png");
            // The values 1 to 6 are all different, so two swapped fields would show.
            const std::vector<int> tail = {first.tryOnType, first.collection, first.popularityScore,
                                           int(first.stateNewUntil), first.userConfiguration, first.productsCapacity};
            EXPECT_EQ(tail, (std::vector<int>{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ(page.homeOffers[1].mountClientId, 368);
            const StoreHomeOffer& outfit = page.homeOffers[2];
            EXPECT_EQ(outfit.sexId, 1);
            EXPECT_EQ((std::vector<int>{outfit.lookHead, outfit.lookBody, outfit.lookLegs, outfit.lookFeet}),
                      (std::vector<int>{10, 20, 30, 40}));
            EXPECT_EQ(page.homeOffers[3].itemType, 3031);
            EXPECT_EQ(page.homeOffers[4].type, 9);
            ASSERT_EQ(page.banners.size(), 1u);
            EXPECT_EQ(page.banners[0].image, "b.png");
            EXPECT_EQ(page.banners[0].bannerType, 2);
            EXPECT_EQ(page.banners[0].offerId, 77u);
            EXPECT_EQ(page.banners[0].unknownByte1, 3);
            EXPECT_EQ(page.banners[0].unknownByte2, 4);
            EXPECT_EQ(page.bannerDelay, 15);
        };
    };
    // A copy of the offers in the 1299 layout: the index is taken out and a text put in its place.
    // The text has to be consumed although the record shows no trace of it.
    json at1299 = offers;
    at1299[0].erase("disabledReasonIndex");
    at1299[0]["disabledText"] = "not for you";
    const json page = {{"categoryName", "Home"}, {"redirectId", 12}, {"menuFilter", {"all", "new"}},
                       {"skipped", "0102030405"}, {"banners", banners}, {"bannerDelay", 15}};
    json old = page, newer = page, latest = page;
    old["offers"] = at1299;
    newer["offers"] = offers;
    latest["offers"] = offers;
    latest["disableReasons"] = {"level", "vocation"};
    run({
        {"1299: the disabled reason is a dropped text", {1299, {}}, message("store_offers", old), home(0)},
        {"1300: a reason index", {1300, {}}, message("store_offers", newer), home(7)},
        {"1310: the disable reasons list", {1310, {}}, message("store_offers", latest),
         [&](const Outcome& out) {
             home(7)(out);
             EXPECT_EQ(pageOf(out, "onParseStoreCreateHome").disableReasons,
                       (std::vector<std::string>{"level", "vocation"}));
         }},
    });
}

TEST_F(StoreMessagesTest, ProductOffersAndSubOffers)
{
    // The first sub-offer carries an end time and a base price with its state 2. The second gives
    // two reasons, which makes it disabled, and from 1300 the last of them, 8, is the one kept.
    // The third sets little more than its id, so its base price must come out as 0.
    const json subs = {{{"id", 1}, {"count", 2}, {"price", 300}, {"coinType", 1}, {"state", 2}, {"validUntil", 99},
                        {"basePrice", 400}},
                       {{"id", 5}, {"count", 6}, {"price", 7}, {"reasons", {3, 8}}, {"state", 1}},
                       {{"id", 9}, {"state", 3}}};
    const json offers = {
        {{"name", "icon"}, {"subOffers", subs}, {"type", 0}, {"icon", "i.png"}, {"tryOnType", 1}, {"collection", 2},
         {"popularityScore", 3}, {"stateNewUntil", 4}, {"configurable", true},
         {"products", {{{"text", "p"}, {"byte", 1}, {"value", 2}}, {{"text", "q"}}}}},
        {{"name", "mount"}, {"type", 1}, {"mountId", 5}},
        {{"name", "outfit"}, {"type", 2}, {"outfitId", 6}, {"outfitHead", 1}, {"outfitBody", 2}, {"outfitLegs", 3},
         {"outfitFeet", 4}},
        {{"name", "item"}, {"type", 3}, {"itemId", 7}},
        {{"name", "pair"}, {"type", 4}, {"sex", 1}, {"maleOutfitId", 128}, {"femaleOutfitId", 136}, {"outfitFeet", 9}}};
    // The arguments are what the rows vary: the category name, the collection (2 from 1311, before
    // that 0), the kept reason (0 at 1299, then 8) and the flag that closes a search page.
    const auto products = [](const std::string& category, uint16_t collection, uint16_t reason, bool tooMany) {
        return [=](const Outcome& out) {
            const StoreProducts page = pageOf(out, "onParseStoreCreateProducts");
            EXPECT_EQ(page.categoryName, category);
            EXPECT_EQ(page.tooManyResults, tooMany);
            EXPECT_TRUE(page.homeOffers.empty());
            ASSERT_EQ(page.offers.size(), 5u);
            const StoreOffer& first = page.offers[0];
            ASSERT_EQ(first.subOffers.size(), 3u);
            const StoreSubOffer& sale = first.subOffers[0];
            // Gathered into one list, so that a failure prints the seven fields side by side.
            EXPECT_EQ((std::vector<uint32_t>{sale.id, sale.count, sale.price, sale.coinType, sale.state, sale.validUntil,
                                             sale.basePrice}),
                      (std::vector<uint32_t>{1, 2, 300, 1, 2, 99, 400}));
            EXPECT_FALSE(sale.disabled);
            const StoreSubOffer& off = first.subOffers[1];
            EXPECT_TRUE(off.disabled);
            EXPECT_EQ(off.reasonIdDisable, reason);
            EXPECT_EQ(off.state, 1);
            EXPECT_EQ(off.validUntil, 0u);
            EXPECT_EQ(first.subOffers[2].id, 9u);
            EXPECT_EQ(first.subOffers[2].basePrice, 0u);
            EXPECT_EQ(first.icon, "i.png");
            EXPECT_EQ(first.tryOnType, 1);
            EXPECT_EQ(first.collection, collection);
            EXPECT_EQ(first.popularityScore, 3);
            EXPECT_EQ(first.stateNewUntil, 4u);
            EXPECT_TRUE(first.configurable);
            // The number of entries in the offer's product list, here "p" and "q".
            EXPECT_EQ(first.productsCapacity, 2);
            EXPECT_EQ(page.offers[1].mountId, 5);
            const StoreOffer& outfit = page.offers[2];
            EXPECT_EQ(outfit.outfitId, 6);
            EXPECT_EQ((std::vector<int>{outfit.outfitHead, outfit.outfitBody, outfit.outfitLegs, outfit.outfitFeet}),
                      (std::vector<int>{1, 2, 3, 4}));
            EXPECT_EQ(page.offers[3].itemId, 7);
            const StoreOffer& pair = page.offers[4];
            EXPECT_EQ((std::vector<int>{pair.sex, pair.maleOutfitId, pair.femaleOutfitId, pair.outfitFeet}),
                      (std::vector<int>{1, 128, 136, 9}));
        };
    };
    // Puts the same offers under a name of the caller's choice, since the name itself changes the
    // layout: "Search" has one more byte at its end.
    const auto page = [&](const std::string& name, bool tooMany = false) {
        return message("store_offers", {{"categoryName", name}, {"offers", offers}, {"tooManyResults", tooMany}});
    };
    // The versions come in neighbouring pairs, 1299 and 1300 for the reasons, 1310 and 1311 for
    // the collection, so that each change is pinned to one version. The last row spells its
    // category "home" in lower case and gets the products event.
    run({
        {"1299: reasons are dropped texts", {1299, {}}, page("Mounts"), products("Mounts", 0, 0, false)},
        {"1300: the last reason stays", {1300, {}}, page("Mounts"), products("Mounts", 0, 8, false)},
        {"1310: the collection is still a dropped text", {1310, {}}, page("Mounts"), products("Mounts", 0, 8, false)},
        {"1311: a collection number", {1311, {}}, page("Mounts"), products("Mounts", 2, 8, false)},
        {"Search reads its last byte", {1311, {}}, page("Search", true), products("Search", 2, 8, true)},
        {"a home offer only from 1291", {1291, {}},
         message("store_offers", {{"categoryName", "home"}, {"offers", {offers[3]}}}),
         [](const Outcome& out) { EXPECT_EQ(pageOf(out, "onParseStoreCreateProducts").offers.size(), 1u); }},
    });
}

// In the layout used at 1096 and 1290 the disabled reason is a text, a sub-offer has texts and
// icons but no numbers, and one of the offer's icons is kept.
TEST_F(StoreMessagesTest, OlderOfferLayout)
{
    // Three icons are sent for the offer, and the record is expected to hold the last,
    // "three.png". The sub-offer keeps its icons as a list.
    const json offer = {{"id", 41}, {"name", "Premium"}, {"description", "30 days"}, {"price", 250}, {"state", 2},
                        {"stateNewUntil", 1000}, {"basePrice", 300}, {"disabled", true}, {"reasonIdDisable", "level"},
                        {"icons", {"one.png", "two.png", "three.png"}},
                        {"subOffers", {{{"name", "s"}, {"description", "d"}, {"icons", {"i"}}, {"parent", "p"}}}}};
    // Two conditions meet here. The reason text depends on feature 74 alone; the time 1000 and the
    // base price 300 need both the feature and a version of at least 1097, so they are expected
    // just at 1290 with 74.
    const auto older = [](bool stateFields, bool since1097) {
        return [=](const Outcome& out) {
            const StoreProducts page = pageOf(out, "onParseStoreCreateProducts");
            EXPECT_EQ(page.categoryName, "Home"); // the home page has no own layout here
            ASSERT_EQ(page.offers.size(), 1u);
            const StoreOffer& o = page.offers[0];
            EXPECT_EQ(o.id, 41u);
            EXPECT_EQ(o.name, "Premium");
            EXPECT_EQ(o.description, "30 days");
            EXPECT_EQ(o.price, 250u);
            EXPECT_EQ(o.state, 2);
            EXPECT_EQ(o.stateNewUntil, stateFields && since1097 ? 1000u : 0u);
            EXPECT_EQ(o.basePrice, stateFields && since1097 ? 300u : 0u);
            EXPECT_TRUE(o.disabled);
            EXPECT_EQ(o.reasonIdDisable, stateFields ? "level" : "");
            EXPECT_EQ(o.icon, "three.png");
            EXPECT_EQ(o.type, 0);
            ASSERT_EQ(o.subOffers.size(), 1u);
            const StoreSubOffer& s = o.subOffers[0];
            EXPECT_EQ(s.name, "s");
            EXPECT_EQ(s.description, "d");
            EXPECT_EQ(s.icons, std::vector<std::string>{"i"});
            EXPECT_EQ(s.parent, "p");
            // The parentheses matter: vector(6, 0) is six zeros, while braces would give the two
            // values 6 and 0.
            EXPECT_EQ((std::vector<uint32_t>{s.id, s.count, s.price, s.coinType, s.state, s.basePrice}),
                      (std::vector<uint32_t>(6, 0)));
        };
    };
    const json page = message("store_offers", {{"categoryName", "Home"}, {"offers", {offer}}});
    // Lua sees the offers of the older "Home" page as those of any page.
    const auto inLua = [](const Outcome& out) {
        // Turns the record into its Lua form and looks at it from a script. The `and` keeps the
        // script from indexing nil if the list is empty. "1 Premium nil" means one offer, its
        // name, and no banners on a page of this kind.
        push_luavalue(pageOf(out, "onParseStoreCreateProducts"));
        g_lua.setGlobal("page");
        g_lua.runBuffer("shown = #page.offers .. ' ' .. tostring(page.offers[1] and page.offers[1].name) "
                        ".. ' ' .. tostring(page.banners)",
                        "=store");
        g_lua.getGlobal("shown");
        EXPECT_EQ(g_lua.popString(), "1 Premium nil");
    };
    run({
        {"1290: the page in Lua", {1290, {74}}, page, inLua},
        {"1290 with feature 74", {1290, {74}}, page, older(true, true)},
        {"1096 with feature 74: no state fields before 1097", {1096, {74}}, page, older(true, false)},
        {"1290 without 74", {1290, {}}, page, older(false, true)},
    });
}

// The body says that 65535 bytes are to be skipped but does not have them. The read must end in
// the eof error, with no page raised and nothing read beyond the buffer.
TEST_F(StoreMessagesTest, OfferSkipPastTheEndIsAShortMessage)
{
    Kit::apply({1300, {}});
    const std::string body = kit->encode({messagecases::message(
        "store_offers", {{"categoryName", "Mounts"}, {"skipLength", 65535}})})[0];
    // No sentinel is added, so the end of the body is the end of the input.
    const Outcome out = kit->feedBody(body, 0xFC, messagecases::noRecord(), false);
    const std::vector<std::string> errors = out.lines(Fw::LogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("InputMessage eof reached"), std::string::npos);
    EXPECT_TRUE(out.events.empty());
    EXPECT_FALSE(out.readPastEnd);
}

// --- the small feature messages ---------------------------------------------

TEST_F(StoreMessagesTest, FeatureMessages)
{
    // An empty `want` is a check of its own: the message must raise nothing at all.
    const auto events = [](std::vector<std::string> want) {
        return [want](const Outcome& out) { EXPECT_EQ(eventTexts(out.events), want); };
    };
    const auto loot = [](std::vector<gameevents::QuickLootEntry> want) {
        return [want](const Outcome& out) {
            const auto args = onlyEvent(out, "onQuickLootContainers");
            EXPECT_TRUE(arg<bool>(args, 0));
            EXPECT_EQ(arg<std::vector<gameevents::QuickLootEntry>>(args, 1), want);
        };
    };
    // The third numbers, 7 and 8, reach the record at 1332; at 1331 the same fields give 0 in
    // their place.
    const json containers = {{1, 3031, 7}, {31, 65535, 8}};
    // Several of these messages branch on a kind, which sets how much follows; kind 7 of the
    // passive data stops right there. 1284 and 1285 stand on either side of a byte added to kind
    // 5. A passive flag of 2 comes out as true, so the flag is not compared with 1.
    run({
        {"offer description", {1300, {}}, message("store_offer_description", {{"offerId", 4000000000u}, {"text", "soft"}}),
         events({"onParseStoreOfferDescriptions 4000000000 soft"})},
        {"quick loot at 1331: no second id", {1331, {}}, message("quick_loot_containers", {{"fallback", true}, {"containers", containers}}),
         loot({{1, 3031, 0}, {31, 65535, 0}})},
        {"quick loot at 1332", {1332, {}}, message("quick_loot_containers", {{"fallback", true}, {"containers", containers}}),
         loot({{1, 3031, 7}, {31, 65535, 8}})},
        {"passive data kind 0", {1300, {}}, message("passive_data", {{"kind", 0}, {"first", 5}, {"second", 4294967295u}, {"flag", 2}}),
         events({"onPassiveData 5 4294967295 true"})},
        {"passive data kind 1 reads two bytes", {1300, {}}, message("passive_data", {{"kind", 1}}), events({})},
        {"passive data kind 7 reads nothing more", {1300, {}}, message("passive_data", {{"kind", 7}}), events({})},
        {"game news", {1300, {}}, message("game_news", {{"value", 70000}, {"kind", 2}}), events({"onGameNews 70000 2"})},
        {"resting area", {1300, {}}, message("resting_area_state", {{"first", 1}, {"second", 0}, {"text", "rest"}}),
         events({"onRestingAreaState 1 0 rest"})},
        {"ignored pair", {1200, {}}, message("ignored_pair", {{"first", 1}, {"second", 2}}), events({})},
        {"typed record kind 0", {1300, {}}, message("ignored_typed_record", {{"kind", 0}}), events({})},
        {"typed record kind 2", {1300, {}}, message("ignored_typed_record", {{"kind", 2}, {"entries", {1, 2, 3}}}), events({})},
        {"typed record kind 3", {1300, {}}, message("ignored_typed_record", {{"kind", 3}, {"entries", {1}}}), events({})},
        {"typed record kind 4", {1300, {}}, message("ignored_typed_record", {{"kind", 4}}), events({})},
        {"typed record kind 5 at 1284: no extra byte", {1284, {}}, message("ignored_typed_record", {{"kind", 5}}), events({})},
        {"typed record kind 5 at 1285: one more byte", {1285, {}}, message("ignored_typed_record", {{"kind", 5}}), events({})},
        {"typed record other kinds", {1300, {}}, message("ignored_typed_record", {{"kind", 9}}), events({})},
        {"byte list", {1300, {}}, message("ignored_byte_list", {{"data", "0102030405"}}), events({})},
        {"byte list of 0 reads only the count", {1300, {}}, message("ignored_byte_list"), events({})},
        {"ignored word", {1300, {}}, message("ignored_word", {{"value", 9}}), events({})},
    });
}

// The lists go by position: a bless is its bits, the player's count and the store's number, and
// the nine losses run from premium to aol. They are numbered 1 to 9, so a swapped pair would show.
// totalBless is expected to match the two blesses sent.
TEST_F(StoreMessagesTest, BlessDialog)
{
    run({{"blessings dialog", {1300, {}},
          message("bless_dialog", {{"blesses", {{1, 2, 3}, {65535, 0, 1}}},
                               {"losses", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                               {"logs", {{4000000000u, 2, "bought"}}}}),
          [](const Outcome& out) {
              const BlessDialogData d = arg<BlessDialogData>(onlyEvent(out, "onUpdateBlessDialog"), 0);
              EXPECT_EQ(d.totalBless, 2);
              ASSERT_EQ(d.blesses.size(), 2u);
              EXPECT_EQ(d.blesses[1].blessBitwise, 65535);
              EXPECT_EQ(d.blesses[0].playerBlessCount, 2);
              EXPECT_EQ(d.blesses[0].store, 3);
              EXPECT_EQ((std::vector<int>{d.premium, d.promotion, d.pvpMinXpLoss, d.pvpMaxXpLoss, d.pveExpLoss,
                                          d.equipPvpLoss, d.equipPveLoss, d.skull, d.aol}),
                        (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
              ASSERT_EQ(d.logs.size(), 1u);
              EXPECT_EQ(d.logs[0].timestamp, 4000000000u);
              EXPECT_EQ(d.logs[0].colorMessage, 2);
              EXPECT_EQ(d.logs[0].historyMessage, "bought");
          }}});
}

TEST_F(StoreMessagesTest, ByteListCountsPastTheEndAreShortMessages)
{
    // The list holds five bytes, so 6 is the smallest count that runs past the end. 4294967295 is
    // the largest; adding it to a position in 32 bits would wrap round and could pass for a place
    // inside the body.
    for (const uint32_t count : {6u, 4294967295u}) {
        SCOPED_TRACE(count);
        Kit::apply({1300, {}});
        const std::string body =
            kit->encode({messagecases::message("ignored_byte_list", {{"data", "0102030405"}, {"count", count}})})[0];
        // The kit's sentinel would count as the list's bytes: none is added.
        const Outcome out = kit->feedBody(body, 0x63, messagecases::noRecord(), false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        ASSERT_FALSE(errors.empty()) << "a quiet end";
        EXPECT_NE(errors.back().find("InputMessage eof reached"), std::string::npos);
        EXPECT_FALSE(out.readPastEnd);
    }
}

TEST_F(StoreMessagesTest, VirtueStateOnTheLocalPlayer)
{
    // Encodes without a context of its own, so Kit::apply has to run before the first call. The
    // outcome's events must be empty, because virtue changes go to the player and not to the game.
    const auto feed = [this](const json& fields) {
        const std::string body = kit->encode({messagecases::message("virtue_state", fields)})[0];
        const Outcome out = kit->feedBody(body, 0xC1, messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_TRUE(out.events.empty());
    };
    Kit::apply({1300, {}});
    feed({{"kind", 0}, {"value", 5}});
    feed({{"kind", 0}, {"value", 5}});
    feed({{"kind", 1}, {"value", 2}});
    feed({{"kind", 1}, {"value", 1}});
    feed({{"kind", 2}, {"virtues", {1, 65535}}});
    feed({{"kind", 2}, {"virtues", {1, 65535}}});
    feed({{"kind", 2}, {"virtues", json::array()}});
    feed({{"kind", 9}});
    // A repeated harmony of 5 raises again, as "5 5", and so does serene, where both 2 and 1 give
    // true. The virtues are compared with the list held: the repeat is silent, and emptying it
    // raises once. Kind 9 leaves no trace.
    EXPECT_EQ(seen(), "harmony 5 0;harmony 5 5;serene true false;serene true true;virtues {1,65535} {};"
                      "virtues {} {1,65535};");
    EXPECT_EQ(player->getHarmony(), 5);
    EXPECT_TRUE(player->isSerene());
    EXPECT_TRUE(player->getVirtues().empty());

    // Without a local player the bodies are read whole and change nothing.
    kit->protocol().usePlayer(nullptr);
    g_lua.runBuffer("seen = ''", "=store");
    feed({{"kind", 0}, {"value", 9}});
    feed({{"kind", 2}, {"virtues", {3}}});
    EXPECT_EQ(seen(), "");
    // The fixture still holds the player, so it can be asked directly: harmony is the 5 from
    // before, not the 9 just sent.
    EXPECT_EQ(player->getHarmony(), 5);
}

TEST_F(StoreMessagesTest, VirtueStateCuts)
{
    // One body carries a single value and the other a list. A cut after the first virtue must not
    // leave {1} on the player, so the list has to be complete before it is stored.
    for (const json& fields : {json{{"kind", 0}, {"value", 1}}, json{{"kind", 2}, {"virtues", {1, 2}}}}) {
        Kit::apply({1300, {}});
        const std::string body = kit->encode({messagecases::message("virtue_state", fields)})[0];
        // fresh() gives a new player and empties `seen`, so that a change is put down to the cut
        // that caused it.
        const std::vector<std::string> failures = messagecases::cutFailures(
            *kit, body, [this] { fresh(); },
            [](size_t cut, const Outcome&) { EXPECT_EQ(seen(), "") << "the cut at " << cut << " changed the player"; });
        EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, "\n"));
    }
}

} // namespace
