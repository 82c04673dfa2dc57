// Tile, a map square with what stands on it: its stack, the things the
// game's actions aim at, its flags, selection, text, timer and fill.
// isCovered and isCompletelyCovered are bound a second time after
// isSelected, as the scripts' table has always listed them; the second
// binding replaces the first.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/tiles/tile.h"

namespace bindings {

void registerTiles()
{
    using L = Tile;
    constexpr std::string_view T = "Tile";
    g_lua.registerClass<Tile, AttachableObject>(T);
    member<L, &L::clean>(T, "clean");
    member<L, &L::addThing>(T, "addThing");
    member<L, &L::getThing>(T, "getThing");
    member<L, &L::getThings>(T, "getThings");
    member<L, &L::getItems>(T, "getItems");
    member<L, &L::getThingStackPos>(T, "getThingStackPos");
    member<L, &L::getThingCount>(T, "getThingCount");
    member<L, &L::getTopThing>(T, "getTopThing");
    member<L, &L::removeThing>(T, "removeThing");
    member<L, &L::getTopLookThing>(T, "getTopLookThing");
    member<L, &L::getTopUseThing>(T, "getTopUseThing");
    member<L, &L::getTopCreature>(T, "getTopCreature");
    member<L, &L::getTopMoveThing>(T, "getTopMoveThing");
    member<L, &L::getTopMultiUseThing>(T, "getTopMultiUseThing");
    member<L, &L::getPosition>(T, "getPosition");
    member<L, &L::getCreatures>(T, "getCreatures");
    member<L, &L::getGround>(T, "getGround");
    member<L, &L::isWalkable>(T, "isWalkable");
    member<L, &L::hasElevation>(T, "hasElevation");
    member<L, &L::hasFloorChange>(T, "hasFloorChange");
    member<L, &L::isCovered>(T, "isCovered");
    member<L, &L::isCompletelyCovered>(T, "isCompletelyCovered");
    member<L, &L::isFullGround>(T, "isFullGround");
    member<L, &L::isFullyOpaque>(T, "isFullyOpaque");
    member<L, &L::isLookPossible>(T, "isLookPossible");
    member<L, &L::isEmpty>(T, "isEmpty");
    member<L, &L::isClickable>(T, "isClickable");
    member<L, &L::isPathable>(T, "isPathable");
    member<L, &L::hasCreatures>(T, "hasCreatures");
    member<L, &L::select>(T, "select");
    member<L, &L::unselect>(T, "unselect");
    member<L, &L::isSelected>(T, "isSelected");
    member<L, &L::isCovered>(T, "isCovered");
    member<L, &L::isCompletelyCovered>(T, "isCompletelyCovered");
    member<L, &L::setText>(T, "setText");
    member<L, &L::getText>(T, "getText");
    member<L, &L::setTimer>(T, "setTimer");
    member<L, &L::getTimer>(T, "getTimer");
    member<L, &L::setFill>(T, "setFill");
    member<L, &L::canShoot>(T, "canShoot");
}

} // namespace bindings
