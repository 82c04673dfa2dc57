// The cooldown, forge-history, exiva, tracker, channel, item-information and
// offer-description events: what each raise hands its Lua handler.
#include <functional>

#include "eventrows.h"

#include "base/core/outfit.h"
#include "game/events/gameevents.h"
#include "game/records/forge.h"
#include "world/things/item.h"

using namespace gametest;

namespace {


// Raises gameevents functions from C++ and compares what reaches the Lua handler with a table
// written as Lua source. Each row given to check holds a label, a closure that raises one event,
// the handler's name and the expected arguments, with n as their count. Many values sit at the
// edge of their type, so a narrowing or a sign change on the way to Lua shows up as a different
// number.
class TrackerEvents : public eventkit::RowTest
{
};

TEST_F(TrackerEvents, EachRaiseHandsItsArguments)
{
    setGame(1310, {});
    // Only the id and head are set. The kill tracker row also expects body to be 0, so it relies
    // on the default of an unset part.
    Outfit outfit;
    outfit.setId(130);
    outfit.setHead(5);
    // Both items have id 0 and differ only in count, 7 against 65535, which is how the item
    // information row tells its two pairs apart.
    const ItemPtr first = Item::create(0);
    first->setCountOrSubType(7);
    const ItemPtr second = Item::create(0);
    second->setCountOrSubType(65535);

    // A function in an expected table is a predicate on that argument, used where no literal can
    // be written. The closures borrow outfit, first and second by reference, so they must run
    // before this body returns. A null item between two others leaves a hole: second stays at
    // index 3 and does not move up to 2.
    check({
        {"spell cooldown pushed whole", [] { gameevents::onSpellCooldown(200, 4294967295u); }, "onSpellCooldown",
         "{n = 2, 200, 4294967295}"},
        {"spell group cooldown", [] { gameevents::onSpellGroupCooldown(255, 1000); }, "onSpellGroupCooldown",
         "{n = 2, 255, 1000}"},
        // A time of 2^31 arrives whole, not negative.
        {"forge history", [] {
             // Lua gets this record as a table keyed by field name, while the quest and cyclopedia
             // tracker records arrive as positional lists.
             ForgeHistoryEntry entry;
             entry.createdAt = 2147483648u;
             entry.actionType = 2;
             entry.description = "fused";
             entry.bonus = 255;
             gameevents::onBrowseForgeHistory(1, 65535, 1, {entry});
         }, "onBrowseForgeHistory",
         "{n = 4, 1, 65535, 1, {{createdAt = 2147483648, actionType = 2, description = 'fused', bonus = 255}}}"},
        {"empty forge history", [] { gameevents::onBrowseForgeHistory(0, 0, 0, {}); }, "onBrowseForgeHistory",
         "{n = 4, 0, 0, 0, {}}"},
        {"exiva options", [] {
             // Four lists follow the six flags. An empty list must arrive as {} and a list holding
             // one empty string as {''}, so the two stay distinct.
             gameevents::onReceiveExivaOptions(true, false, true, false, false, true, {"Ann", "Bo"}, {}, {""}, {"Cy"});
         }, "onReceiveExivaOptions",
         "{n = 10, true, false, true, false, false, true, {'Ann', 'Bo'}, {}, {''}, {'Cy'}}"},
        {"quest tracker", [] {
             gameevents::onQuestTracker(3, {{0, 65535, "a", "b", "c"}, {1410, 2, "", "", "z"}});
         }, "onQuestTracker", "{n = 2, 3, {{0, 65535, 'a', 'b', 'c'}, {1410, 2, '', '', 'z'}}}"},
        {"quest tracker update", [] { gameevents::onUpdateQuestTracker(0, 9, "", "name", "text"); },
         "onUpdateQuestTracker", "{n = 5, 0, 9, '', 'name', 'text'}"},
        {"kill tracker", [&] { gameevents::onKillTracker("Rat", outfit, {first, nullptr, second}); }, "onKillTracker",
         "{n = 3, 'Rat', function(o) return o.type == 130 and o.head == 5 and o.body == 0 end,"
         " {object('Item'), [3] = object('Item')}}"},
        {"kill tracker without items", [&] { gameevents::onKillTracker("", outfit, {}); }, "onKillTracker",
         "{n = 3, '', function(o) return type(o) == 'table' end, {}}"},
        {"cyclopedia tracker pushed whole", [] {
             gameevents::onParseCyclopediaTracker(0, {{65535, 4294967295u, 1, 2, 3, 255}});
         }, "onParseCyclopediaTracker", "{n = 2, 0, {{65535, 4294967295, 1, 2, 3, 255}}}"},
        {"channel event", [] { gameevents::onChannelEvent(65535, "Ann", 3); }, "onChannelEvent",
         "{n = 3, 65535, 'Ann', 3}"},
        {"item information", [&] { gameevents::onItemInfo({{first, "one"}, {second, ""}}); }, "onItemInfo",
         "{n = 1, {{function(i) return i:getCountOrSubType() == 7 end, 'one'}, {function(i) return i:getCountOrSubType() == 65535 end, ''}}}"},
        {"no item information", [] { gameevents::onItemInfo({}); }, "onItemInfo", "{n = 1, {}}"},
        {"offer description pushed whole", [] { gameevents::onParseStoreOfferDescriptions(4294967295u, "Rune"); },
         "onParseStoreOfferDescriptions", "{n = 2, 4294967295, 'Rune'}"},
    });
}

} // namespace
