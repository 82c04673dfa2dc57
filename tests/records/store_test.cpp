// NPC trade, market, chat-window and store records as scripts receive them.
#include "base/core/gameinfo.h"
#include "game/records/store.h"
#include "game/records/trade.h"
#include "recordtest.h"

namespace {

StoreSubOffer subOffer(bool disabled, uint8_t state)
{
    StoreSubOffer s;
    s.id = 4000000001u;
    s.count = 2;
    s.price = 250;
    s.coinType = 1;
    s.disabled = disabled;
    s.disabledReason = 3;
    s.reasonIdDisable = 4;
    s.state = state;
    s.validUntil = 99;
    s.basePrice = 300;
    s.name = "Potion";
    s.description = "heals";
    s.icons = {"p.png"};
    s.parent = "Consumables";
    return s;
}

StoreOffer offer(uint8_t type)
{
    StoreOffer o;
    o.name = "Offer";
    o.id = 7;
    o.description = "d";
    o.price = 10;
    o.state = 1;
    o.basePrice = 12;
    o.disabled = true;
    o.reasonIdDisable = "sold out";
    o.type = type;
    o.icon = "i.png";
    o.mountId = 11;
    o.itemId = 12;
    o.outfitId = 13;
    o.outfitHead = 1;
    o.outfitBody = 2;
    o.outfitLegs = 3;
    o.outfitFeet = 4;
    o.sex = 1;
    o.maleOutfitId = 128;
    o.femaleOutfitId = 136;
    o.tryOnType = 5;
    o.collection = 6;
    o.popularityScore = 7;
    o.stateNewUntil = 8;
    o.configurable = true;
    o.productsCapacity = 9;
    return o;
}

void pushOffer(uint16_t version, uint8_t type)
{
    standInGameInfo().setClientVersion(version);
    push_luavalue(offer(type));
}

// Keys every offer has after its type keys.
#define OFFER_TAIL "tryOnType = 5, collection = 6, popularityScore = 7, stateNewUntil = 8, productsCapacity = 9"
#define OFFER_OLD "description = 'd', id = 7, price = 10, state = 1, basePrice = 12, disabled = true, " \
                  "reasonIdDisable = 'sold out', "

StoreProducts page(const char* name)
{
    StoreProducts p;
    p.categoryName = name;
    p.redirectId = 3;
    p.disableReasons = {"r1"};
    p.menuFilter = {"all"};
    StoreHomeOffer h;
    h.name = "Home offer";
    h.type = 2;
    h.sexId = 1;
    h.lookHead = 10;
    h.lookBody = 20;
    h.lookLegs = 30;
    h.lookFeet = 40;
    h.icon = "not shown";
    h.price = 4294967295u;
    p.homeOffers = {h};
    StoreOffer o;
    o.name = "Page offer";
    o.type = 7;
    p.offers = {o};
    p.banners = {{"b.png", 1, 77, 2, 3}};
    p.bannerDelay = 5;
    p.tooManyResults = true;
    return p;
}

void pushPage(const char* name)
{
    standInGameInfo().setClientVersion(1310);
    push_luavalue(page(name));
}

#define HOME_OFFER "{name = 'Home offer', unknownByte = 0, id = 0, unknownU16 = 0, price = 4294967295, coinType = 0, " \
                   "disabledReasonIndex = 0, unknownByte2 = 0, type = 2, sexId = 1, " \
                   "outfit = {lookHead = 10, lookBody = 20, lookLegs = 30, lookFeet = 40}, tryOnType = 0, " \
                   "collection = 0, popularityScore = 0, stateNewUntil = 0, userConfiguration = 0, productsCapacity = 0}"
#define PAGE_OFFER "{name = 'Page offer', subOffers = {}, configurable = false, type = 7, tryOnType = 0, " \
                   "collection = 0, popularityScore = 0, stateNewUntil = 0, productsCapacity = 0}"
#define PAGE_HEAD(name) "categoryName = '" name "', redirectId = 3, menuFilter = {'all'}, disableReasons = {'r1'}, "

} // namespace

TEST_F(RecordForms, StoreAndTradeForms)
{
    checkCases({
        {"offer at 1300, type 0",
         [] { pushOffer(1300, 0); },
         "{name = 'Offer', subOffers = {}, " OFFER_OLD "type = 0, icon = 'i.png', " OFFER_TAIL "}"},
        {"offer at 1310, type 1",
         [] { pushOffer(1310, 1); },
         "{name = 'Offer', subOffers = {}, configurable = true, type = 1, mountId = 11, " OFFER_TAIL "}"},
        {"offer at 1300, type 2",
         [] { pushOffer(1300, 2); },
         "{name = 'Offer', subOffers = {}, " OFFER_OLD "type = 2, outfitId = 13, outfitHead = 1, outfitBody = 2, "
         "outfitLegs = 3, outfitFeet = 4, " OFFER_TAIL "}"},
        {"offer at 1310, type 3",
         [] { pushOffer(1310, 3); },
         "{name = 'Offer', subOffers = {}, configurable = true, type = 3, itemId = 12, " OFFER_TAIL "}"},
        {"offer at 1310, type 4",
         [] { pushOffer(1310, 4); },
         "{name = 'Offer', subOffers = {}, configurable = true, type = 4, sex = 1, maleOutfitId = 128, "
         "femaleOutfitId = 136, outfitHead = 1, outfitBody = 2, outfitLegs = 3, outfitFeet = 4, " OFFER_TAIL "}"},
        {"offer at 1310, type 7",
         [] { pushOffer(1310, 7); },
         "{name = 'Offer', subOffers = {}, configurable = true, type = 7, " OFFER_TAIL "}"},
        {"offer at 1300 not disabled: no reason",
         [] {
             standInGameInfo().setClientVersion(1300);
             StoreOffer o = offer(7);
             o.disabled = false;
             push_luavalue(o);
         },
         "{name = 'Offer', subOffers = {}, description = 'd', id = 7, price = 10, state = 1, basePrice = 12, "
         "disabled = false, type = 7, " OFFER_TAIL "}"},
        {"sub-offer at 1300, enabled, state 1",
         [] {
             standInGameInfo().setClientVersion(1300);
             push_luavalue(subOffer(false, 1));
         },
         "{id = 4000000001, count = 2, price = 250, coinType = 1, disabled = false, state = 1, name = 'Potion', "
         "description = 'heals', icons = {'p.png'}, parent = 'Consumables'}"},
        {"sub-offer at 1300, disabled, state 2",
         [] {
             standInGameInfo().setClientVersion(1300);
             push_luavalue(subOffer(true, 2));
         },
         "{id = 4000000001, count = 2, price = 250, coinType = 1, disabled = true, disabledReason = 3, "
         "reasonIdDisable = 4, state = 2, validUntil = 99, basePrice = 300, name = 'Potion', description = 'heals', "
         "icons = {'p.png'}, parent = 'Consumables'}"},
        {"sub-offers inside an offer at 1310",
         [] {
             standInGameInfo().setClientVersion(1310);
             StoreOffer o = offer(7);
             o.subOffers = {subOffer(true, 1), subOffer(false, 2)};
             push_luavalue(o);
         },
         "{name = 'Offer', subOffers = {"
         "{id = 4000000001, count = 2, price = 250, coinType = 1, disabled = true, disabledReason = 3, "
         "reasonIdDisable = 4, state = 1}, "
         "{id = 4000000001, count = 2, price = 250, coinType = 1, disabled = false, state = 2, validUntil = 99, "
         "basePrice = 300}}, configurable = true, type = 7, " OFFER_TAIL "}"},
        {"page Home",
         [] { pushPage("Home"); },
         "{" PAGE_HEAD("Home") "offers = {" HOME_OFFER "}, banners = {{image = 'b.png', bannerType = 1, offerId = 77, "
         "unknownByte1 = 2, unknownByte2 = 3}}, bannerDelay = 5}"},
        {"page home", [] { pushPage("home"); }, "{" PAGE_HEAD("home") "offers = {" PAGE_OFFER "}}"},
        {"page 'Home '", [] { pushPage("Home "); }, "{" PAGE_HEAD("Home ") "offers = {" PAGE_OFFER "}}"},
        {"page Search",
         [] { pushPage("Search"); },
         "{" PAGE_HEAD("Search") "offers = {" PAGE_OFFER "}, tooManyResults = true}"},
        {"category tree: sub-sub-categories dropped",
         [] {
             StoreCategory leaf{"Leaf", {}, 0, {}, "Potions"};
             StoreCategory potions{"Potions", {leaf}, 1, {"p.png"}, "Consumables"};
             StoreCategory runes{"Runes", {leaf, leaf}, 0, {}, "Consumables"};
             push_luavalue(StoreCategory{"Consumables", {potions, runes}, 2, {"c.png", "d.png"}, ""});
         },
         "{name = 'Consumables', state = 2, icons = {'c.png', 'd.png'}, subCategories = {"
         "{name = 'Potions', parent = 'Consumables', state = 1, icons = {'p.png'}, subCategories = {}}, "
         "{name = 'Runes', parent = 'Consumables', state = 0, icons = {}, subCategories = {}}}}"},
        {"chat window",
         [] { push_luavalue(NpcChatWindowData{{4000000000u, 2}, {{1, "yes"}, {65535, "no"}}}); },
         "{npcIds = {4000000000, 2}, buttons = {{id = 1, text = 'yes'}, {id = 65535, text = 'no'}}}"},
        {"NPC sale entries keep their full unsigned prices",
         [] {
             push_luavalue(std::vector<NPCData>{{"Rashid", "Svargrond", 4294967295u, 2147483648u, 3043, "gold"}});
         },
         "{{name = 'Rashid', location = 'Svargrond', salePrice = 4294967295, buyPrice = 2147483648, "
         "currencyObjectTypeId = 3043, currencyQuestFlagDisplayName = 'gold'}}"},
        {"no NPC sale entries", [] { push_luavalue(std::vector<NPCData>{}); }, "{}"},
        {"market data",
         [] { push_luavalue(MarketData{"sword", 17, 200, 3, 3264, 3265}); },
         "{category = 17, name = 'sword', requiredLevel = 200, restrictVocation = 3, showAs = 3264, tradeAs = 3265}"},
    });
}

TEST_F(RecordForms, NpcListCastAppendsEveryTableEntry)
{
    run("value = {{name = 'Ali', salePrice = 5, location = 7}, 5, name = {buyPrice = '12', name = 'Bo'}}");
    std::vector<NPCData> list{{"kept", "", 1, 2, 3, ""}};
    g_lua.getGlobal("value");
    ASSERT_TRUE(luavalue_cast(-1, list));
    g_lua.pop(1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "kept");
    // Traversal order: the array part first, then the hash part.
    EXPECT_EQ(list[1].name, "Ali");
    EXPECT_EQ(list[1].salePrice, 5u);
    EXPECT_EQ(list[1].location, "7"); // a number reads as its text
    EXPECT_EQ(list[1].buyPrice, 0u);
    EXPECT_EQ(list[1].currencyQuestFlagDisplayName, "");
    EXPECT_EQ(list[2].name, "Bo");
    EXPECT_EQ(list[2].buyPrice, 12u);
    EXPECT_EQ(list[2].salePrice, 0u);

    const struct { const char* value; } refused[] = {{"5"}, {"'text'"}, {"nil"}, {"true"}};
    for (const auto& r : refused) {
        run(std::string("value = ") + r.value);
        g_lua.getGlobal("value");
        EXPECT_FALSE(luavalue_cast(-1, list)) << r.value;
        g_lua.pop(1);
        EXPECT_EQ(list.size(), 3u) << r.value;
    }
}

TEST_F(RecordForms, MarketDataCastReadsItsSixKeys)
{
    run("value = {category = 300, name = 'axe', requiredLevel = 70000, restrictVocation = '4', showAs = {}, "
        "tradeAs = 9.7}");
    MarketData data{"old", 1, 1, 1, 1, 1};
    g_lua.getGlobal("value");
    ASSERT_TRUE(luavalue_cast(-1, data));
    g_lua.pop(1);
    EXPECT_EQ(data.category, 300 & 0xFF);
    EXPECT_EQ(data.name, "axe");
    EXPECT_EQ(data.requiredLevel, 70000 & 0xFFFF);
    EXPECT_EQ(data.restrictVocation, 4);
    EXPECT_EQ(data.showAs, 0); // mistyped: 0
    EXPECT_EQ(data.tradeAs, 9);

    MarketData untouched{"old", 1, 2, 3, 4, 5};
    run("value = 'axe'");
    g_lua.getGlobal("value");
    EXPECT_FALSE(luavalue_cast(-1, untouched));
    g_lua.pop(1);
    EXPECT_EQ(untouched.name, "old");
    EXPECT_EQ(untouched.tradeAs, 5);
}
