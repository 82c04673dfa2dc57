// The store, NPC window, teleport, world light and forge events: what each
// raise hands its Lua handler, compared with Lua literals.
#include <functional>

#include "eventkit.h"

#include "game/events/gameevents.h"
#include "game/records/forge.h"
#include "game/records/store.h"
#include "game/records/trade.h"
#include "world/creatures/localplayer.h"

using namespace gametest;

namespace {

// One raise and what its handler must receive. Unlike the rows of the reward tests, a row here can
// also demand silence.
struct StoreRow
{
    // Shown by SCOPED_TRACE with a failure, which is how a failing row is told from its
    // neighbours.
    const char* name;
    std::function<void()> raise;
    // Also the key under eventCalls where the caught calls are recorded.
    const char* event;
    const char* expected; // nullptr: the handler is not called
};

class StoreEvents : public eventkit::EventTest
{
protected:
    // Every row starts afresh: game version, empty record, catching handler, then the raise. The
    // checks are EXPECTs, so a failing row is reported and the rows after it still run.
    void check(const std::vector<StoreRow>& rows)
    {
        for (const StoreRow& row : rows) {
            SCOPED_TRACE(row.name);
            setGame(1310, {});
            // Several rows share an event, onWorldLightChange for one, and the count of exactly
            // one call is meant per row, so calls of an earlier row must not remain.
            run("eventCalls = {}");
            catchEvent(row.event);
            row.raise();
            // Without a literal there is nothing to compare; the row ends once the handler is
            // known to have stayed silent.
            if (!row.expected) {
                EXPECT_EQ(calls(row.event), 0);
                continue;
            }
            EXPECT_EQ(calls(row.event), 1);
            // An empty string means the recorded call matches the literal.
            EXPECT_EQ(callDiffers(row.event, row.expected), "");
        }
    }
};

// The icon is derived from the name, so "Runes" gets "Runes.png" and every category can be told by
// its icon too. An empty parent makes a top-level category.
StoreCategory category(const std::string& name, const std::string& parent, uint8_t state = 0)
{
    StoreCategory c;
    c.name = name;
    c.parent = parent;
    c.state = state;
    c.icons = {name + ".png"};
    return c;
}

// The name is what decides the handler in HomePageChosenByNameAndVersion; the redirectId, the
// largest 32-bit value, is read back there to show that the page's data came along.
StoreProducts page(const std::string& name)
{
    StoreProducts p;
    p.categoryName = name;
    p.redirectId = 4294967295u;
    p.bannerDelay = 9;
    p.tooManyResults = true;
    return p;
}

TEST_F(StoreEvents, EachRaiseHandsItsArguments)
{
    NpcChatWindowData window;
    window.npcIds = {4294967295u, 7};
    // The second button pairs the largest 16-bit id with an empty text, which must arrive as ''
    // and not drop the button.
    window.buttons = {{1, "Yes"}, {65535, ""}};

    // Items is the one top-level category, with Runes and Tools below it. Deep hangs below Runes,
    // a level too far down, and Stray names a parent that isn't in the list. The expected table
    // holds Items with its two children nested, then the same two again as entries of their own;
    // Deep and Stray appear nowhere.
    const std::vector<StoreCategory> family = {category("Items", ""), category("Runes", "Items", 2),
                                               category("Tools", "Items"), category("Deep", "Runes"),
                                               category("Stray", "Nowhere")};

    // The fields not set here are expected as 0 or false, so the handler can count on every key
    // being there.
    ForgeResult result;
    result.actionType = 1;
    result.convergence = true;
    result.leftItemId = 65535;
    result.bonus = 4;

    ForgeConfig config;
    // The price is 2^32 + 5 = 4294967301; its low 32 bits alone would read 5.
    config.classPrices = {{1, {{2, (uint64_t(1) << 32) + 5}}}};
    config.fusionGrades = {{3, 4}};
    config.maxDustCap = 65535;
    config.convergenceDustFusion = 6;
    config.hasConvergence = false;

    ForgeOpenData open;
    open.fusionItems = {{3031, 1, 65535}};
    // The first group is empty on purpose: it must stay as {} at index 1, so that the group with
    // item 5 keeps index 2.
    open.convergenceFusion = {{}, {{5, 2, 1}}};
    // One transfer with a donor and no receivers; convergenceTransfers is left unset and must
    // arrive as an empty table.
    open.transfers = {{{{1, 0, 1}}, {}}};
    open.dustLevel = 100;

    // The store text has a zero byte inside, hence the explicit length 5: built from the bare
    // literal, the string would end after "te". In the light rows the braces give intensity first,
    // then colour, so {250, 215} is expected as color = 215, intensity = 250. Equal lights raise
    // nothing, while a change of colour alone is enough.
    check({
        {"store init", [] { gameevents::onStoreInit(std::string("te\0xt", 5), 65535); }, "onStoreInit",
         "{n = 2, 'te\\0xt', 65535}"},
        {"npc window", [&] { gameevents::onNpcChatWindow(window); }, "onNpcChatWindow",
         "{n = 1, {npcIds = {4294967295, 7}, buttons = {{id = 1, text = 'Yes'}, {id = 65535, text = ''}}}}"},
        {"npc window closed", [] { gameevents::onNpcChatWindowClose(); }, "onNpcChatWindowClose", "{n = 0}"},
        {"categories all with parents", [] {
             // The parent of A isn't in the list and the parent of B has a parent itself, so there
             // is no top-level category and the result is empty.
             gameevents::onParseStoreGetCategories({category("A", "X"), category("B", "A")});
         }, "onParseStoreGetCategories", "{n = 1, {}}"},
        {"one top-level category with two children", [&] { gameevents::onParseStoreGetCategories(family); },
         "onParseStoreGetCategories",
         "{n = 1, {"
         " {name = 'Items', state = 0, icons = {'Items.png'}, subCategories = {"
         "   {name = 'Runes', parent = 'Items', state = 2, icons = {'Runes.png'}, subCategories = {}},"
         "   {name = 'Tools', parent = 'Items', state = 0, icons = {'Tools.png'}, subCategories = {}}}},"
         " {name = 'Runes', parent = 'Items', state = 2, icons = {'Runes.png'}, subCategories = {}},"
         " {name = 'Tools', parent = 'Items', state = 0, icons = {'Tools.png'}, subCategories = {}}}}"},
        {"no categories", [] { gameevents::onParseStoreGetCategories({}); }, "onParseStoreGetCategories",
         "{n = 1, {}}"},
        {"coins pushed whole", [] { gameevents::onParseStoreGetCoin(4294967295u, 0); }, "onParseStoreGetCoin",
         "{n = 2, 4294967295, 0}"},
        {"purchase status", [] { gameevents::onParseStoreGetPurchaseStatus("bought"); },
         "onParseStoreGetPurchaseStatus", "{n = 1, 'bought'}"},
        {"history", [] {
             // The -5 has to keep its sign right beside unsigned values at the top of their range.
             gameevents::onParseStoreGetHistory(3, 4294967295u, {{4294967295u, 255, -5, 1, "gift"}, {0, 0, 0, 0, ""}});
         }, "onParseStoreGetHistory",
         "{n = 3, 3, 4294967295, {{4294967295, 255, -5, 1, 'gift'}, {0, 0, 0, 0, ''}}}"},
        {"empty history", [] { gameevents::onParseStoreGetHistory(0, 0, {}); }, "onParseStoreGetHistory",
         "{n = 3, 0, 0, {}}"},
        {"store error", [] { gameevents::onParseStoreError("no coins", 3); }, "onParseStoreError",
         "{n = 2, 'no coins', 3}"},
        {"changed light", [] { gameevents::onWorldLightChange({250, 215}, {0, 12}); }, "onWorldLightChange",
         "{n = 2, {color = 215, intensity = 250}, {color = 12, intensity = 0}}"},
        {"equal lights", [] { gameevents::onWorldLightChange({40, 3}, {40, 3}); }, "onWorldLightChange", nullptr},
        {"same intensity, other colour", [] { gameevents::onWorldLightChange({40, 3}, {40, 4}); },
         "onWorldLightChange", "{n = 2, {color = 3, intensity = 40}, {color = 4, intensity = 40}}"},
        {"forge result", [&] { gameevents::forgeResultData(result); }, "forgeResultData",
         "{n = 1, {actionType = 1, convergence = true, success = false, leftItemId = 65535, leftTier = 0,"
         " rightItemId = 0, rightTier = 0, bonus = 4, coreCount = 0}}"},
        // Prices arrive whole, not cut to their low 32 bits.
        {"forge data", [&] { gameevents::forgeData(config); }, "forgeData",
         "{n = 1, {classPrices = {{classId = 1, tiers = {{tier = 2, price = 4294967301}}}},"
         " fusionGrades = {{tier = 3, exaltedCores = 4}}, convergenceFusionPrices = {}, convergenceTransferPrices = {},"
         " dustPercent = 0, dustToSliver = 0, sliverToCore = 0, dustPercentUpgrade = 0, maxDustLevel = 0,"
         " maxDustCap = 65535, normalDustFusion = 0, normalDustTransfer = 0, fusionChanceBase = 0,"
         " fusionChanceImproved = 0, fusionReduceTierLoss = 0, hasConvergence = false}}"},
        {"open forge", [&] { gameevents::onOpenForge(open); }, "onOpenForge",
         "{n = 1, {fusionItems = {{id = 3031, tier = 1, count = 65535}}, convergenceFusion = {{}, {{id = 5, tier = 2, count = 1}}},"
         " transfers = {{donors = {{id = 1, tier = 0, count = 1}}, receivers = {}}}, convergenceTransfers = {},"
         " dustLevel = 100}}"},
    });
}

// The page named exactly "Home" is the home page from client 1291 on.
TEST_F(StoreEvents, HomePageChosenByNameAndVersion)
{
    // Each row names the handler that must be called and the one that must stay silent. The rows
    // fix both sides of the version limit, 1290 and 1291, and show that the name is compared with
    // its case: "home" counts as an ordinary page.
    const struct
    {
        const char* name;
        uint16_t version;
        const char* event;
        const char* other;
    } rows[] = {
        {"Home", 1290, "onParseStoreCreateProducts", "onParseStoreCreateHome"},
        {"Home", 1291, "onParseStoreCreateHome", "onParseStoreCreateProducts"},
        {"home", 1291, "onParseStoreCreateProducts", "onParseStoreCreateHome"},
        {"Search", 1291, "onParseStoreCreateProducts", "onParseStoreCreateHome"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.version));
        // The version has to be set before the raise, since the raise picks the handler by it.
        setGame(row.version, {});
        run("eventCalls = {}");
        // Both handlers are caught, so a page sent to the wrong one, or to both, is seen.
        catchEvents({"onParseStoreCreateProducts", "onParseStoreCreateHome"});
        gameevents::onParseStoreCreateProducts(page(row.name));
        EXPECT_EQ(calls(row.other), 0);
        // An ASSERT, because the lines below index the first recorded call and would have nothing
        // to read without it.
        ASSERT_EQ(calls(row.event), 1);
        // eval gives its result as text, which is why numbers are compared with strings here.
        EXPECT_EQ(eval(std::string("eventCalls.") + row.event + "[1].n"), "1");
        EXPECT_EQ(eval(std::string("eventCalls.") + row.event + "[1][1].categoryName"), row.name);
        EXPECT_EQ(eval(std::string("eventCalls.") + row.event + "[1][1].redirectId"), "4294967295");
    }
}

TEST_F(StoreEvents, TeleportHandsThePlayerAndBothPositions)
{
    // Caught once for both raises; the record keeps them in order as call 1 and call 2.
    catchEvent("onTeleport");
    const LocalPlayerPtr player = std::make_shared<LocalPlayer>();
    player->setName("Knight");
    // The second position has 65535, 65535, 255 and is expected as nil: the literal for this call
    // has n = 3 but no third entry. An x of 65535 alone, as in the first position, still gives a
    // table.
    gameevents::onTeleport(player, Position(65535, 10, 7), Position(65535, 65535, 255));
    // Neither a null player nor two equal positions hold the event back.
    gameevents::onTeleport(nullptr, Position(1, 2, 3), Position(1, 2, 3));
    EXPECT_EQ(callDiffers("onTeleport", "{n = 3, function(p) return p:getName() == 'Knight' end, {x = 65535, y = 10, z = 7}}"), "");
    // The explicit indices 2 and 3 leave the first argument nil, while n = 3 shows that it was
    // still passed. The closing 2 selects the second call.
    EXPECT_EQ(callDiffers("onTeleport", "{n = 3, [2] = {x = 1, y = 2, z = 3}, [3] = {x = 1, y = 2, z = 3}}", 2), "");
    // The handler sees the player under its most derived class.
    EXPECT_EQ(eval("eventCalls.onTeleport[1][1]:getClassName()"), "LocalPlayer");
}

} // namespace
