// The market messages, encoded by our game peer from the message tables and
// its own reading of the asset description, fed whole and cut to the real
// message parser: the tier bytes that an item's classification (its own, or
// the one a marketable type gives its trade-as id) decides, the description
// attributes per client version, the offers of a browse in order, and a
// reload of the thing types between two messages.
#include "messagecases.h"

#include <algorithm>
#include <map>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "game/events/market.h"
#include "support/makeassets.h"

using namespace messagecases::names;

namespace {

// The ids follow the positions in items(): its first entry is 100, its sixth 105. That last one
// has no constant here; it is the marketable type that trades as FarAway. Inserting an entry in
// the middle shifts all ids after it, and the expectations below with them.
constexpr uint16_t MarketClassified = 100;  // its own classification, not marketable
constexpr uint16_t TradedAs = 101;    // none of its own; Marketable trades as it
constexpr uint16_t Marketable = 102;  // marketable, classified, trades as TradedAs
constexpr uint16_t MarketPlain = 103;       // nothing anywhere
constexpr uint16_t Unclassified = 104; // marketable without a classification, trades as MarketPlain
constexpr uint16_t FarAway = 5000;    // beyond the item types; a marketable type trades as it

// Not a whole day: 1700000000 is 19675 days plus 80000 seconds, so a time that was not rounded
// down to a day shows up in the statistics test.
constexpr int64_t Now = 1700000000;
int64_t fixedClock() { return Now; }

// The entry is positional: the third value is the id the type trades as and the fifth its name.
// The rest stay the same for all types here.
json market(uint16_t tradeAs, const std::string& name) { return json::array({"market", 1, tradeAs, 0, name, 0, 0}); }

// Describes ids 100 to 105 in order. With a nonzero unclassifiedClass, Unclassified gets that
// classification, and MarketPlain, which it trades as, gains a tier byte through it. The default 0
// leaves the key out altogether, so neither has one.
json items(int unclassifiedClass = 0)
{
    json unclassified = {{"attrs", {market(MarketPlain, "Club")}}};
    if (unclassifiedClass)
        unclassified["classification"] = unclassifiedClass;
    return parserkit::thingsDescription({{{"classification", 2}},
                                         json::object(),
                                         {{"attrs", {market(TradedAs, "Axe")}}, {"classification", 3}},
                                         json::object(),
                                         unclassified,
                                         {{"attrs", {market(FarAway, "Far")}}, {"classification", 1}}});
}

class MarketMessagesTest : public GameTest
{
protected:
    // The clock is replaced before the kit exists and restored after the kit is gone, so the whole
    // life of the kit runs on fixedClock.
    void SetUp() override
    {
        ProtocolGame::setMarketClock(fixedClock);
        kit = std::make_unique<Kit>(Context{1281, {}, 10}, items());
    }
    void TearDown() override
    {
        // The kit is dropped before the base class tears the game down; left to the destructor, it
        // would outlive that teardown.
        kit.reset();
        ProtocolGame::setMarketClock(nullptr);
        GameTest::TearDown();
    }

    std::unique_ptr<Kit> kit;
};

using Entries = std::vector<std::vector<uint16_t>>;

TEST_F(MarketMessagesTest, EnterReadsTiersByClassification)
{
    // Every item but the last is given a tier, including those whose id has no tier byte.
    // MarketPlain is listed with tier 5 and must come out as 0 with its count 9 intact; a parser
    // expecting a byte there would take the tier from the count and shift everything after it. Id
    // 0 covers an id without a type, with the largest 16-bit count.
    const json list = {{{"id", MarketClassified}, {"tier", 4}, {"count", 7}}, {{"id", TradedAs}, {"tier", 1}, {"count", 8}},
                       {{"id", Marketable}, {"tier", 9}, {"count", 2}}, {{"id", MarketPlain}, {"tier", 5}, {"count", 9}},
                       {{"id", Unclassified}, {"tier", 5}, {"count", 3}}, {{"id", FarAway}, {"tier", 2}, {"count", 1}},
                       {{"id", 0}, {"count", 65535}}};
    // The newer form yields id, tier and count per item, with 0 where no tier was sent. TradedAs
    // and FarAway have no classification of their own, so their tiers 1 and 2 prove that the
    // trade-as link is followed, for FarAway even without a loaded type.
    const auto newer = [](const Outcome& out) {
        const auto args = onlyEvent(out, "onMarketEnter");
        EXPECT_EQ(arg<Entries>(args, 0), (Entries{{MarketClassified, 4, 7}, {TradedAs, 1, 8}, {Marketable, 9, 2},
                                                       {MarketPlain, 0, 9}, {Unclassified, 0, 3}, {FarAway, 2, 1},
                                                       {0, 0, 65535}}));
        EXPECT_EQ(arg<uint8_t>(args, 1), 6);
        // This form carries neither a value nor a vocation; both arguments are then -1.
        EXPECT_EQ(arg<int>(args, 2), -1);
        EXPECT_EQ(arg<int>(args, 3), -1);
    };
    // Entries have two numbers here, id and count, as the older form knows no tiers. The returned
    // check runs long after this call has ended, hence the copies taken by [=].
    const auto older = [](uint64_t value, uint8_t vocation) {
        return [=](const Outcome& out) {
            const auto args = onlyEvent(out, "onMarketEnter");
            EXPECT_EQ(arg<Entries>(args, 0), (Entries{{MarketClassified, 7}, {TradedAs, 8}, {Marketable, 2}, {MarketPlain, 9},
                                                           {Unclassified, 3}, {FarAway, 1}, {0, 65535}}));
            EXPECT_EQ(arg<uint8_t>(args, 1), 6);
            EXPECT_EQ(arg<uint64_t>(args, 2), value);
            EXPECT_EQ(arg<uint8_t>(args, 3), vocation);
        };
    };
    const json fields = {{"first", 6}, {"depotItems", 6}, {"items", list}, {"vocation", 3}};
    // 5000000000 does not fit in 32 bits and would come out as 705032704 if cut to them.
    // 4000000000 fits unsigned but not signed, so the narrow rows also catch a sign error.
    json wide = fields, narrow = fields;
    wide["value"] = 5000000000u;
    narrow["value"] = 4000000000u;
    // From 950 to 1280 the vocation comes from the local player. Without one the expected value is
    // 0, not the 3 in the fields; a player left over from elsewhere would change that.
    ASSERT_FALSE(g_game.getLocalPlayer()) << "the vocation below would be the player's";
    messagecases::run(*kit, {
        {"1281: the newer form with tier bytes", {1281, {}}, message("market_enter", fields), newer},
        {"1280: the older form, a 64-bit value", {1280, {}}, message("market_enter", wide), older(5000000000u, 0)},
        {"981: still 64 bits", {981, {}}, message("market_enter", wide), older(5000000000u, 0)},
        {"980: 32 bits", {980, {}}, message("market_enter", narrow), older(4000000000u, 0)},
        {"950: no vocation byte", {950, {}}, message("market_enter", narrow), older(4000000000u, 0)},
        {"949: the vocation is a byte of the message", {949, {}}, message("market_enter", narrow),
         older(4000000000u, 3)},
    });
}

// "t<a>" for each attribute a of the list, the empty ones sent as a zero length.
json texts(const std::vector<int>& attributes, const std::vector<int>& empty = {})
{
    // Each text names its own attribute, so two attributes read in the wrong order end up as a
    // wrong text under a key and not as a match.
    json out = json::object();
    for (const int a : attributes)
        out[std::to_string(a)] = std::find(empty.begin(), empty.end(), a) == empty.end() ? fmt::format("t{}", a) : "";
    return out;
}

// Both ends are included: range(1, 3) gives 1, 2, 3. A from above to gives an empty list.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int a = from; a <= to; ++a)
        out.push_back(a);
    return out;
}

TEST_F(MarketMessagesTest, DetailAttributesStatisticsAndTier)
{
    using Stats = std::vector<gameevents::MarketStatistics>;
    // All 26 texts go to the peer in nearly every row, whatever the version. The keys expected in
    // a row are therefore those its client version has on the wire, not those the row happened to
    // supply.
    const std::vector<int> every = range(1, 26);
    // Builds the check for one row: keys lists the attributes that must arrive, no more and no
    // fewer, and wide tells whether the large amounts exceed 32 bits.
    const auto detail = [](uint16_t item, uint8_t tier, std::vector<int> keys, bool wide) {
        return [=](const Outcome& out) {
            const auto args = onlyEvent(out, "onMarketDetail");
            EXPECT_EQ(arg<uint16_t>(args, 0), item);
            std::map<int, std::string> want;
            for (const int a : keys)
                want[a] = fmt::format("t{}", a);
            // Copied into an ordered map so that a failure prints both sides in the same key
            // order.
            const auto got = arg<std::unordered_map<int, std::string>>(args, 1);
            EXPECT_EQ((std::map<int, std::string>(got.begin(), got.end())), want);
            const Stats purchases = arg<Stats>(args, 2);
            const Stats sales = arg<Stats>(args, 3);
            // The sizes are asserted because the entries are indexed below; a failed assert leaves
            // this lambda, not the whole test.
            ASSERT_EQ(purchases.size(), 2u);
            ASSERT_EQ(sales.size(), 1u);
            const uint64_t big = wide ? 6000000000u : 4000000000u;
            // The time is taken from the first entry and reused in all the comparisons, which
            // makes them check that it is equal everywhere; its actual value is pinned down
            // further on.
            const uint64_t time = purchases[0][0];
            EXPECT_EQ(purchases[0], (gameevents::MarketStatistics{time, 0, 10, 1, 2, big}));
            EXPECT_EQ(purchases[1], (gameevents::MarketStatistics{time, 0, 4294967295u, 0, 0, 0}));
            EXPECT_EQ(sales[0], (gameevents::MarketStatistics{time, 1, 3, big, 5, 6}));
            // A whole day of the injected clock, the same for every entry.
            EXPECT_EQ(time % 86400, 0u);
            // The two bounds enclose exactly 86400 seconds, so a single whole day fits between
            // them. With Now at 1700000000, whose day began at 1699920000, that is 1699833600, the
            // start of the day before.
            EXPECT_GT(time, uint64_t(Now - 2 * 86400));
            EXPECT_LE(time, uint64_t(Now - 86400));
            EXPECT_EQ(arg<uint8_t>(args, 4), tier);
        };
    };
    // Tier 7 is in the fields of every row, yet a row expects 0 where the version or the item has
    // no tier byte. Must use the same big value as detail for the same wide flag.
    const auto fields = [&](uint16_t item, const json& text, bool wide) {
        const uint64_t big = wide ? 6000000000u : 4000000000u;
        return message("market_detail", {{"itemId", item}, {"tier", 7}, {"texts", text},
                                     {"purchases", {{10, 1, 2, big}, {4294967295u, 0, 0, 0}}},
                                     {"sales", {{3, big, 5, 6}}}});
    };
    // Attribute 16 is missing between 15 and 17 for these versions; a parser reading 1 to 16 would
    // file the text of 17 under 16.
    std::vector<int> to15and17 = range(1, 15);
    to15and17.push_back(17);
    // The peer sends "" for an attribute the texts leave out: two zero bytes.
    const json someEmpty = texts(range(1, 23), {2, 16, 23});
    // The empty ones are picked at the start, in the middle and at 23, which comes last on the
    // wire for 1300. If a zero length consumed too little or too much, the texts after it, or the
    // tier, would be wrong.
    std::vector<int> notEmpty;
    for (const int a : range(1, 23))
        if (a != 2 && a != 16 && a != 23)
            notEmpty.push_back(a);
    messagecases::run(*kit, {
        {"1099: 1 to 15", {1099, {}}, fields(MarketClassified, texts(every), false),
         detail(MarketClassified, 0, range(1, 15), false)},
        {"1100: and 17", {1100, {}}, fields(Marketable, texts(every), false),
         detail(Marketable, 0, to15and17, false)},
        {"1269", {1269, {}}, fields(Marketable, texts(every), false), detail(Marketable, 0, to15and17, false)},
        {"1270", {1270, {}}, fields(Marketable, texts(every), false), detail(Marketable, 0, to15and17, false)},
        {"1280: still 1 to 15 and 17, no tier", {1280, {}}, fields(MarketClassified, texts(every), false),
         detail(MarketClassified, 0, to15and17, false)},
        {"1281: 1 to 23, 23 last, a tier", {1281, {}}, fields(MarketClassified, texts(every), true),
         detail(MarketClassified, 7, range(1, 23), true)},
        {"1281: a trade-as id has a tier", {1281, {}}, fields(TradedAs, texts(every), true),
         detail(TradedAs, 7, range(1, 23), true)},
        {"1281: a plain item has none", {1281, {}}, fields(MarketPlain, texts(every), true),
         detail(MarketPlain, 0, range(1, 23), true)},
        {"1282", {1282, {}}, fields(MarketClassified, texts(every), true), detail(MarketClassified, 7, range(1, 23), true)},
        {"1500: 24 and 25 before 23", {1500, {}}, fields(MarketClassified, texts(every), true),
         detail(MarketClassified, 7, range(1, 25), true)},
        {"1510: 26 too", {1510, {}}, fields(MarketClassified, texts(every), true), detail(MarketClassified, 7, every, true)},
        {"1300: a zero length is two bytes and no key", {1300, {}}, fields(MarketClassified, someEmpty, true),
         detail(MarketClassified, 7, notEmpty, true)},
    });
}

// The offers of a browse as {list, item, tier, extra byte, text}.
struct Seen
{
    // The event arguments are joined in the order they are raised, so an empty text shows as two
    // spaces in a row.
    std::vector<std::string> reads;  // "list item tier state text" per onMarketReadOffer
    std::vector<std::vector<uint64_t>> browse;
    std::vector<std::string> names;
};

// Flattens the recorded events into comparable values and checks their order on the way: offers
// first, then the browse, and nothing else. It returns a value, so it can use EXPECT but not the
// ASSERT macros, which need a void function.
Seen seen(const Outcome& out)
{
    Seen s;
    for (const GameEventTap::Event& e : out.events) {
        if (e.name == "onMarketReadOffer") {
            EXPECT_TRUE(s.browse.empty()) << "an offer after the browse";
            const auto& a = e;
            s.reads.push_back(fmt::format("{} {} {} {} {} {} {} {} {} {}", arg<uint8_t>(a, 0),
                                          arg<uint16_t>(a, 1), arg<uint16_t>(a, 2),
                                          arg<uint16_t>(a, 3), arg<std::string>(a, 4),
                                          arg<uint64_t>(a, 5), arg<uint8_t>(a, 6),
                                          arg<uint32_t>(a, 7), arg<uint16_t>(a, 8),
                                          arg<uint8_t>(a, 9)));
        } else if (e.name == "onMarketBrowse") {
            s.browse = arg<std::vector<std::vector<uint64_t>>>(e, 0);
            s.names = arg<std::vector<std::string>>(e, 1);
        } else {
            ADD_FAILURE() << "unexpected event " << e.name;
        }
    }
    return s;
}

TEST_F(MarketMessagesTest, BrowseOffersByRequest)
{
    // The timestamp 4000000000 is beyond a signed 32-bit number and the price 6000000000 beyond
    // any 32-bit one. The second offer has tier 9 on an item without a classification, so it must
    // be reported with 0.
    const json first = {{{"timestamp", 4000000000u}, {"counter", 1}, {"itemId", MarketClassified}, {"tier", 3},
                         {"amount", 5}, {"price", 6000000000u}, {"state", 2}, {"playerName", "Ann"}},
                        {{"timestamp", 2}, {"counter", 2}, {"itemId", MarketPlain}, {"tier", 9}, {"amount", 6},
                         {"price", 7}, {"state", 1}, {"playerName", "Bo"}}};
    const json second = {{{"timestamp", 3}, {"counter", 3}, {"itemId", TradedAs}, {"tier", 1}, {"amount", 8},
                          {"price", 9}, {"state", 4}, {"playerName", "Cy"}}};
    // "list amount counter item text price state timestamp request tier"
    const auto reads = [](std::vector<std::string> want, uint16_t request) {
        // One expected line serves twice: for the event of the single offer and for the matching
        // record of the browse. request is the value reported with the offers, which for 1281
        // request 3 is the item id and not the 3 that was sent.
        return [=](const Outcome& out) {
            const Seen s = seen(out);
            EXPECT_EQ(s.reads, want);
            ASSERT_EQ(s.browse.size(), want.size()) << "no browse event, or not every offer in it";
            ASSERT_EQ(s.names.size(), want.size());
            // A browse record has nine numbers where an offer line has ten parts, since the text
            // travels in the parallel list of names. Putting names[i] back in fifth place makes
            // the two comparable.
            for (size_t i = 0; i < want.size(); ++i) {
                const std::vector<uint64_t>& b = s.browse[i];
                ASSERT_EQ(b.size(), 9u);
                EXPECT_EQ(b[7], request);
                // The browse repeats each read offer without its text.
                EXPECT_EQ(fmt::format("{} {} {} {} {} {} {} {} {} {}", b[0], b[1], b[2], b[3], s.names[i], b[4],
                                      b[5], b[6], b[7], b[8]),
                          want[i]);
            }
        };
    };
    // Takes extra by value and fills in the default offers just where the row gave none. An
    // explicit empty array counts as given, which is how a row gets an empty list.
    const auto browse = [&](int request, json extra = json::object()) {
        extra["request"] = request;
        if (!extra.contains("first"))
            extra["first"] = first;
        if (!extra.contains("second"))
            extra["second"] = second;
        return message("market_browse", extra);
    };
    // In the request 3 row for Marketable, tier 5 belongs to the message, not to the offers, which
    // still report 0. Were that byte left unread, the offer counts after it would be read one byte
    // off.
    std::vector<Row> rows = {
        {"1281 request 1: item, tier, extra byte, no text", {1281, {}}, browse(1),
         reads({"0 5 1 100  6000000000 2 4000000000 1 3", "0 6 2 103  7 1 2 1 0", "1 8 3 101  9 4 3 1 1"}, 1)},
        {"1281 request 2: item and tier only", {1281, {}}, browse(2),
         reads({"0 5 1 100  6000000000 0 4000000000 2 3", "0 6 2 103  7 0 2 2 0", "1 8 3 101  9 0 3 2 1"}, 2)},
        {"1281 request 3 for item 200: text, no item", {1281, {}}, browse(3, {{"itemId", 200}}),
         reads({"0 5 1 200 Ann 6000000000 0 4000000000 200 0", "0 6 2 200 Bo 7 0 2 200 0",
                "1 8 3 200 Cy 9 0 3 200 0"},
               200)},
        {"1281 request 3 for a classified item: its tier consumed", {1281, {}},
         browse(3, {{"itemId", Marketable}, {"tier", 5}}),
         reads({"0 5 1 102 Ann 6000000000 0 4000000000 102 0", "0 6 2 102 Bo 7 0 2 102 0",
                "1 8 3 102 Cy 9 0 3 102 0"},
               Marketable)},
        {"1280 request 0xFFFE: item, no tier, 32-bit price", {1280, {}},
         browse(0xFFFE, {{"first", {{{"timestamp", 1}, {"itemId", MarketClassified}, {"amount", 2}, {"price", 4000000000u}}}}}),
         reads({"0 2 0 100  4000000000 0 1 65534 0", "1 8 3 101  9 0 3 65534 0"}, 0xFFFE)},
        {"1280 request 0xFFFF: item and extra byte", {1280, {}},
         browse(0xFFFF, {{"first", {{{"timestamp", 1}, {"itemId", MarketClassified}, {"amount", 2}, {"price", 4000000000u},
                                     {"state", 2}}}},
                         {"second", json::array()}}),
         reads({"0 2 0 100  4000000000 2 1 65535 0"}, 0xFFFF)},
        {"1280 request 700: a text, the request as item", {1280, {}}, browse(700, {{"first", json::array()}}),
         reads({"1 8 3 700 Cy 9 0 3 700 0"}, 700)},
    };
    // Offers read before a cut stay raised: the cuts have their own test.
    for (Row& row : rows)
        row.cuts = false;
    messagecases::run(*kit, rows);
}

TEST_F(MarketMessagesTest, CutBrowseKeepsTheOffersReadBeforeTheCut)
{
    // One offer with a tier byte and one without, in separate lists, so that their encoded lengths
    // differ: 20 and 19 bytes.
    const json offers = {{{"timestamp", 1}, {"itemId", MarketClassified}, {"tier", 1}, {"playerName", "a"}},
                         {{"timestamp", 2}, {"itemId", MarketPlain}, {"playerName", "b"}}};
    const Context at{1281, {}};
    Kit::apply(at);
    const std::string body = kit->encode({messagecases::message(
        "market_browse", {{"request", 1}, {"first", {offers[0]}}, {"second", {offers[1]}}}, &at)})[0];
    // The uncut body must give both offers first; otherwise the counts expected from the cuts
    // would prove nothing.
    const Outcome whole = kit->feedBody(body, 0xF9, messagecases::noRecord());
    ASSERT_EQ(seen(whole).reads.size(), 2u);
    // byte 0 opcode, 1 request, 2..5 first count, then the first offer of
    // 4 + 2 + 2 + 1 (tier) + 2 + 8 + 1 bytes, the second count, the second
    // offer without a tier.
    const size_t firstEnd = 6 + 20;
    // The context is applied again through the callback, so that a cut does not depend on what the
    // one before it left behind.
    const std::vector<std::string> failures = messagecases::cutFailures(
        *kit, body, [&] { Kit::apply(at); },
        [&](size_t cut, const Outcome& part) {
            const Seen s = seen(part);
            EXPECT_TRUE(s.browse.empty()) << "cut at " << cut;
            // The cut is the number of bytes kept. At 25 the last byte of the first offer is
            // missing and nothing is raised; from 26 on that offer stands. The second would need
            // all 49 bytes, so no cut reaches two.
            EXPECT_EQ(s.reads.size(), cut >= firstEnd ? 1u : 0u) << "cut at " << cut;
        });
    EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, "\n"));
}

TEST_F(MarketMessagesTest, HostileCountsReserveNothing)
{
    const Context at{1281, {}};
    Kit::apply(at);
    // Both counts claim 4294967295 offers while none follow. Parsing has to end at the first read
    // beyond the message, with the eof error and without a browse event.
    const std::string body = kit->encode({messagecases::message(
        "market_browse", {{"request", 2}, {"counts", {4294967295u, 4294967295u}}}, &at)})[0];
    const Outcome out = kit->feedBody(body, 0xF9, messagecases::noRecord(), false);
    const std::vector<std::string> errors = out.lines(Fw::LogError);
    // Asserted, since back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("InputMessage eof reached"), std::string::npos);
    EXPECT_TRUE(out.events.empty());
}

// A flags-only load changes classifications of the loaded types in place: the
// next message must be read by the new ones.
TEST_F(MarketMessagesTest, ReloadedClassificationsDecideTheNextMessage)
{
    const Context at{1281, {}};
    const json enter = messagecases::message(
        "market_enter", {{"first", 1}, {"items", {{{"id", MarketPlain}, {"tier", 6}, {"count", 2}}}}}, &at);
    // The same message as a peer that knows the new classification sends it.
    kit.reset();
    // The old kit is released on its own line first: a plain assignment would build the new one
    // while the old still lived. The encoded body is a string of its own and survives the kit that
    // made it.
    kit = std::make_unique<Kit>(at, items(4));
    const std::string reclassified = kit->encode({enter})[0];
    kit.reset();
    kit = std::make_unique<Kit>(at, items());
    const std::string plain = kit->encode({enter})[0];
    // The one extra byte is the tier of MarketPlain, so the two bodies differ in just what the
    // reload is meant to change.
    ASSERT_EQ(reclassified.size(), plain.size() + 1);

    const auto feed = [&](const std::string& body, Entries want) {
        Kit::apply(at);
        const Outcome out = kit->feedBody(body, 0xF6, messagecases::noRecord());
        EXPECT_EQ(arg<Entries>(onlyEvent(out, "onMarketEnter"), 0), want);
    };
    // Shows the starting state: with the original types no tier is read. Without this, the result
    // after the reload could have been true from the start.
    feed(plain, {{MarketPlain, 0, 2}});

    dvtest::TempDir dir{"reclassify"};
    // Doubled braces are literal ones in fmt::format. The object names Unclassified, while the
    // messages name MarketPlain: the new classification has to reach the latter through the
    // trade-as link.
    dvtest::makeAssets({"encode", "appearances", dir.dir() + "reclassified.dat", "-"},
                       fmt::format("object {{ id: {} flags {{ upgradeclassification {{ upgrade_classification: 4 }} }} }}\n",
                                   Unclassified));
    ASSERT_TRUE(g_resources.addSearchPath(dir.string(), true));
    g_game.enableFeature(100); // flags only, onto the loaded types
    // EXPECT and not ASSERT, so the search path is still removed when the load fails.
    EXPECT_TRUE(g_things.loadAppearances("/reclassified"));
    g_resources.removeSearchPath(dir.string());
    ASSERT_EQ(g_things.getThingType(Unclassified, ThingCategoryItem)->getClassification(), 4);

    // Same kit, same item, but the body now has the tier byte. If the old classification still
    // decided, 6 would be taken for the low byte of the count.
    feed(reclassified, {{MarketPlain, 6, 2}});
}

// The older enter message of client 950 and later has no vocation byte: the
// game's own player gives it. Played over a real connection, since only a
// login gives the game a player.
class MarketOnlineTest : public GameTest
{
protected:
    void SetUp() override { g_clock.setSource(&m_clock); }
    // The game is torn down while the manual clock is still in place. The source must be cleared
    // afterwards, as m_clock dies with the fixture and g_clock would keep a dangling pointer.
    void TearDown() override
    {
        GameTest::TearDown();
        g_clock.setSource(nullptr);
    }
    ManualClock m_clock{1'000'000'000};
};

TEST_F(MarketOnlineTest, OlderEnterTakesThePlayersVocation)
{
    // The player has vocation 5 and the market message is given 9, so the result tells the sources
    // apart: 5 is the player's, 9 would be the message's and 0 no player. player_info comes first
    // in the send because the market message depends on it.
    const json steps = {
        {{"login", json::object()}},
        {{"send", {{"message", "login_answer"}, {"playerId", 268435557}}}},
        {{"send", {{"message", "enter_game"}}}},
        {{"expect", 1}},
        {{"send",
          {{{"message", "player_info"}, {"vocation", 5}},
           {{"message", "market_enter"}, {"value", 77}, {"depotItems", 3}, {"vocation", 9},
            {"items", {{{"id", 3031}, {"count", 2}}}}}}}},
    };
    const json sessions = {{{"client", 1100}, {"features", json::array()}, {"steps", steps}}};
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    setGame(1100, {});
    // The tap exists before the login starts, so the event cannot slip by unrecorded.
    GameEventTap tap;
    g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
    ASSERT_TRUE(pumpUntil([&] { return !tap.named("onMarketEnter").empty(); })) << peer.output();
    const GameEventTap::Event args = tap.named("onMarketEnter").at(0);
    EXPECT_EQ(arg<Entries>(args, 0), (Entries{{3031, 2}}));
    EXPECT_EQ(arg<uint8_t>(args, 1), 3);
    EXPECT_EQ(arg<uint64_t>(args, 2), 77u);
    EXPECT_EQ(arg<uint8_t>(args, 3), 5);
    g_game.forceLogout();
    // The test's clock has to be moved by hand: two seconds pass at once, and the pump after it
    // lets whatever has become due run.
    m_clock.advanceMillis(2000);
    pumpOnce();
    // pumpOnce is handed to the wait so the client keeps running while the peer is waited for; the
    // closing of the connection needs both sides.
    ASSERT_FALSE(peer.waitLine("CLOSED 0", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

} // namespace
