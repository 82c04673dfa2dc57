// On a real map: the tile a click means, the creatures in view, and the
// hover highlight and cursor.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/window/inputevent.h"
#include "mapviewkit.h"

using namespace mapviewkit;

// Drives a map view over a small hand-placed map and checks which tile a mouse position resolves
// to, which creatures are listed, which cursor the window is asked for and which tile is
// highlighted. Most tests walk a table of rows, placing things in the shared g_map, building a
// view, setting its visible floors and last camera, and then asking it. Because g_map outlives a
// row, the tile and cursor tables clean their tiles before the next one. Cursor results are read
// from the calls recorded by the window, and the selection tests end with a key event that repeats
// the hover without a mouse move.
class Hover : public ViewWorld
{};

// The camera on floor 7, floors 5 to 9 visible: a position is looked up from
// floor 5 down along the view diagonal.
TEST_F(Hover, TopTileSearchesTheFloorsAlongTheDiagonal)
{
    // For a camera at (100, 100, 7) the diagonal adds one to x and y per floor up and takes one
    // off per floor down. That gives (102, 102, 5), (101, 101, 6), (100, 100, 7) and (99, 99, 8),
    // so a tile placed elsewhere must not be found.
    struct Row
    {
        const char* name;
        std::vector<std::pair<Position, uint16_t>> tiles; // one item each
        // The last floor searched. The tile at (99, 99, 8) is found with 9 here and missed with 7.
        uint8_t floorMax;
        Position expected; // invalid: none
    } const rows[] = {
        {"clickable on the first floor", {{{102, 102, 5}, Ground}, {{100, 100, 7}, Ground}}, 9, {102, 102, 5}},
        {"a look-through floor is skipped", {{{102, 102, 5}, GhostGround}, {{101, 101, 6}, Ground}}, 9, {101, 101, 6}},
        {"the camera's floor needs no clicking", {{{102, 102, 5}, GhostGround}, {{100, 100, 7}, GhostGround}}, 9,
         {100, 100, 7}},
        {"below the camera", {{{99, 99, 8}, Ground}}, 9, {99, 99, 8}},
        {"below the last floor", {{{99, 99, 8}, Ground}}, 7, {}},
        {"off the diagonal", {{{100, 100, 6}, Ground}, {{100, 100, 5}, Ground}}, 9, {}},
        {"nothing", {}, 9, {}},
    };
    for (const Row& row : rows) {
        const auto view = makeView();
        view->setVisibleFloors(5, row.floorMax);
        view->setLastCamera(Position(100, 100, 7));
        for (const auto& [at, id] : row.tiles)
            place(at, {item(id)});
        // The position asked for is on the camera's floor, so a result on another floor can come
        // only from the diagonal search.
        const TilePtr tile = view->getTopTile(Position(100, 100, 7));
        if (row.expected.isValid()) {
            // Stops the test before the next line dereferences a null tile.
            ASSERT_NE(tile, nullptr) << row.name;
            EXPECT_EQ(tile->getPosition(), row.expected) << row.name;
        } else
            EXPECT_EQ(tile, nullptr) << row.name;
        // The map is shared by the rows. A Ground left at (102, 102, 5) by the first row would be
        // the first hit of later rows and hide the tile they expect.
        for (const auto& [at, id] : row.tiles)
            g_map.cleanTile(at);
    }
    // An invalid position gives no tile at all, whatever the camera.
    EXPECT_EQ(makeView()->getTopTile(Position()), nullptr);
}

TEST_F(Hover, TransparentFloorsTakeTheTileUnderTheMouse)
{
    const auto view = makeView();
    view->setFloorViewMode(Plx::ALWAYS_WITH_TRANSPARENCY);
    view->setVisibleFloors(5, 7);
    view->setLastCamera(Position(100, 100, 7));
    // This tile is on the diagonal of (102, 100, 7): two floors up adds two to x and y. A floor
    // search from there would return it, so getting the square on floor 7 instead shows that no
    // search was made.
    place(Position(104, 102, 5), {item(Ground)});
    place(Position(102, 100, 7), {item(GhostGround)});
    // The same pairing one square further east: (103, 100, 7) goes up to (105, 102, 5). Both
    // squares hold a clickable Ground, so the higher floor wins as soon as the floors are
    // searched.
    place(Position(105, 102, 5), {item(Ground)});
    place(Position(103, 100, 7), {item(Ground)});

    // Within two squares of the camera: the square itself, even unclickable.
    ASSERT_NE(view->getTopTile(Position(102, 100, 7)), nullptr);
    EXPECT_EQ(view->getTopTile(Position(102, 100, 7))->getPosition(), Position(102, 100, 7));
    EXPECT_EQ(view->getTopTile(Position(101, 98, 7)), nullptr) << "no tile there: no search either";
    // Three squares away the floors are searched.
    EXPECT_EQ(view->getTopTile(Position(103, 100, 7))->getPosition(), Position(105, 102, 5));

    // Only the mode changes here. The same mouse position now goes through the floor search and
    // ends on the tile two floors up.
    view->setFloorViewMode(Plx::NORMAL);
    EXPECT_EQ(view->getTopTile(Position(102, 100, 7))->getPosition(), Position(104, 102, 5));
}

// The 15 x 11 view's range is 8, 6, 9, 7 around the camera; its sight range
// is one less to the left and top and two less to the right and bottom.
TEST_F(Hover, SpectatorRangesEndAtTheirEdges)
{
    const auto view = makeView();
    const Position camera(100, 100, 7);
    view->setCameraPosition(camera);
    g_map.setCentralPosition(camera);
    // Each edge has a square on it and one just past it. Around (100, 100) the view spans x 92 to
    // 109 and y 94 to 107, and the sight spans x 93 to 107 and y 95 to 105. So x 108 is in view
    // but out of sight, and x 110 is in neither.
    struct Row
    {
        Position at;
        bool inView, inSight;
    } const rows[] = {
        {{92, 100, 7}, true, false},  {{91, 100, 7}, false, false}, {{93, 100, 7}, true, true},
        {{109, 100, 7}, true, false}, {{110, 100, 7}, false, false}, {{107, 100, 7}, true, true},
        {{108, 100, 7}, true, false}, {{100, 94, 7}, true, false},  {{100, 93, 7}, false, false},
        {{100, 95, 7}, true, true},   {{100, 107, 7}, true, false}, {{100, 108, 7}, false, false},
        {{100, 105, 7}, true, true},  {{100, 106, 7}, true, false}, {{100, 100, 6}, false, false},
    };
    std::vector<CreaturePtr> creatures;
    uint32_t id = 1;
    for (const Row& row : rows) {
        // One creature per row, kept at the row's index, so that creatures[i] and rows[i] belong
        // together in the checks below. The ids differ so that no two rows share a creature.
        creatures.push_back(creature(id++));
        place(row.at, {item(Ground), creatures.back()});
    }
    const auto view_ = view->getSpectators(false);
    const auto sight = view->getSightSpectators(false);
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Looks for the creature of the current row by pointer, so a hit means this very creature
        // and not one with equal data.
        const auto has = [&](const std::vector<CreaturePtr>& list) {
            return std::find(list.begin(), list.end(), creatures[i]) != list.end();
        };
        EXPECT_EQ(has(view_), rows[i].inView) << rows[i].at.toString();
        EXPECT_EQ(has(sight), rows[i].inSight) << rows[i].at.toString();
    }
    // The last row stands on floor 6, directly above the camera. It is missing from both lists
    // above because they were asked for with false, one floor, and must appear once every floor is
    // asked for.
    const auto everyFloor = view->getSpectators(true);
    EXPECT_NE(std::find(everyFloor.begin(), everyFloor.end(), creatures.back()), everyFloor.end())
        << "the floor above is among every floor's";
}

// Cursor ids are given from 1 in the order the names are loaded.
TEST_F(Hover, CursorTellsWhatLiesUnderTheMouse)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> things; // "monster", "npc" or an item
        // The place in this list decides the expected id: with walk, containercursor, default a
        // chest gives "set 2". An absent name makes the choice move on to another rule or, where
        // none fits, to "restore".
        std::vector<std::string> cursors;
        bool quickLootFeature;
        std::vector<std::string> calls;
    } const rows[] = {
        {"monster", {"monster"}, {"attack", "walk", "default"}, false, {"set 1"}},
        {"no attack cursor: on to the container", {"chest", "monster"}, {"walk", "containercursor", "default"}, false,
         {"set 2"}},
        {"npc", {"npc"}, {"attack", "talk"}, false, {"set 2"}},
        {"npc without talk: no rule fits", {"npc"}, {"attack", "walk"}, false, {"restore"}},
        {"corpse with quick loot", {"corpse"}, {"containercursor", "quicklootcursor"}, true, {"set 2"}},
        {"corpse without it", {"corpse"}, {"containercursor", "quicklootcursor"}, false, {"set 1"}},
        {"quick loot not loaded", {"corpse"}, {"containercursor", "walk"}, true, {"set 2"}},
        {"usable", {"lever"}, {"walk", "pointinghand"}, false, {"set 2"}},
        {"walkable", {"plain"}, {"default", "walk"}, false, {"set 2"}},
        {"a wall: default", {"wall"}, {"default", "walk"}, false, {"set 1"}},
        {"nothing loaded: the window's own", {"plain"}, {}, false, {"restore"}},
    };
    const Position at(100, 100, 7);
    for (const Row& row : rows) {
        // Loaded anew for each row, since the ids depend on the row's own list: walk is 2 in the
        // first row and 1 in the second.
        loadCursors(row.cursors);
        // Set in both directions on every row, so that the corpse rows do not inherit the value of
        // the row before.
        standInGameInfo().setFeature(83, row.quickLootFeature);
        std::vector<ThingPtr> things{item(Ground)};
        // The copy into a std::string makes the comparisons below compare text. On the const char*
        // itself they would compare addresses.
        for (const std::string thing : row.things) {
            if (thing == "monster")
                things.push_back(creature<Monster>(1));
            else if (thing == "npc")
                things.push_back(creature<Npc>(2));
            else
                things.push_back(item(thing == "chest"    ? Chest
                                      : thing == "corpse" ? Corpse
                                      : thing == "lever"  ? Lever
                                      : thing == "wall"   ? Wall
                                                          : Plain));
        }
        place(at, things);
        const auto view = makeView();
        view->setVisibleFloors(7, 7);
        view->setLastCamera(at);
        view->updateCursor(at);
        // The whole list of calls is compared, so a second cursor change during one update fails
        // as well as a wrong one.
        EXPECT_EQ(window.calls, row.calls) << row.name;
        g_map.cleanTile(at);
    }
}

TEST_F(Hover, CursorWithoutTileOrAnimationsIsTheDefault)
{
    // walk gets id 1 and default id 2, so "set 2" below means the default and "set 1" the cursor
    // for a walkable tile.
    loadCursors({"walk", "default"});
    const Position at(100, 100, 7);
    place(at, {item(Ground)});
    const auto view = makeView();
    view->setVisibleFloors(7, 7);
    view->setLastCamera(at);

    view->updateCursor(Position(101, 100, 7));
    EXPECT_EQ(window.calls, std::vector<std::string>{"set 2"}) << "no tile";
    window.calls.clear();
    view->setCursorAnimations(false);
    view->updateCursor(at);
    EXPECT_EQ(window.calls, std::vector<std::string>{"set 2"}) << "animations off";
    window.calls.clear();
    view->setCursorAnimations(true);
    view->updateCursor(at);
    EXPECT_EQ(window.calls, std::vector<std::string>{"set 1"});

    // A widget's cursor stays until the widget gives it back.
    ASSERT_TRUE(g_mouse.pushCursor("default"));
    // Whatever the push itself recorded is dropped, so that the check below sees the calls of
    // updateCursor alone.
    window.calls.clear();
    view->updateCursor(at);
    EXPECT_TRUE(window.calls.empty());
}

// The highlight: the map's tile while Shift is up (filtered selection),
// the tile a click means while it is held (any thing).
TEST_F(Hover, ShiftSelectsThroughTheTopTile)
{
    const Position at(100, 100, 7);
    const ItemPtr upperVeil = item(Veil), cameraVeil = item(Veil);
    // One floor up and one square further on both axes puts this tile on the diagonal of (100,
    // 100, 7), so it is the one a click there means, while the map's own tile at the hover
    // position is the camera's.
    const TilePtr upper = place(Position(101, 101, 6), {item(Ground), upperVeil});
    const TilePtr camera = place(at, {item(Ground), cameraVeil});
    const auto view = makeView();
    view->setVisibleFloors(6, 7);
    view->setLastCamera(at);

    view->updateCursor(at);
    EXPECT_EQ(view->getSelectedTile(), nullptr) << "no highlight unless asked for";
    view->setDrawHighlightTarget(true);
    view->updateCursor(at);
    ASSERT_EQ(view->getSelectedTile(), camera);
    EXPECT_TRUE(camera->isSelected());
    EXPECT_NE(camera->getSelectedThing(), cameraVeil) << "a filtered selection passes over it";

    InputEvent event;
    event.keyboardModifiers = Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier;
    view->onKeyEvent(event);
    EXPECT_FALSE(view->isShiftPressed()) << "Ctrl is not Shift";
    // Shift re-runs the hover at the hover position, which the mouse sets.
    view->setCameraPosition(at);
    // The 480 x 352 rectangle shows 15 x 11 squares of 32 pixels. Pixel (225, 161) is one pixel
    // inside column 7, row 5, the middle square, which is the camera's.
    window.setMouse(Point(7 * 32 + 1, 5 * 32 + 1));
    view->updateRect(Rect(0, 0, 480, 352));
    // The key events below carry no position, so the selection they make is meaningful only if the
    // hover position is already the one intended.
    ASSERT_EQ(view->getHoverPosition(), at);
    event.keyboardModifiers = Fw::KeyboardShiftModifier;
    view->onKeyEvent(event);
    EXPECT_TRUE(view->isShiftPressed());
    EXPECT_EQ(view->getSelectedTile(), upper);
    EXPECT_TRUE(upper->isSelected());
    EXPECT_FALSE(camera->isSelected()) << "the old highlight is dropped";
    EXPECT_EQ(upper->getSelectedThing(), upperVeil) << "any thing";

    // Letting Shift go must run the hover again too, or the highlight would stay on the upper tile
    // until the mouse moved.
    event.keyboardModifiers = Fw::KeyboardNoModifier;
    view->onKeyEvent(event);
    EXPECT_EQ(view->getSelectedTile(), camera);
    EXPECT_FALSE(upper->isSelected());

    // Dropping the highlight has two sides: the view forgets the tile, and the tile itself stops
    // being marked as selected.
    view->unselectTile();
    EXPECT_EQ(view->getSelectedTile(), nullptr);
    EXPECT_FALSE(camera->isSelected());
}
