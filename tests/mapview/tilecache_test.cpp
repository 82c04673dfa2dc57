// The cache of the tiles a view draws: their order, the light lists, the
// culling of covered tiles, and the parallel update of large views.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "mapviewkit.h"

using namespace mapviewkit;

namespace {

// Keeps the order of the tiles, so comparing two results checks the drawing order as well as the
// members.
std::vector<Position> positions(const std::vector<TilePtr>& tiles)
{
    std::vector<Position> out;
    for (const TilePtr& tile : tiles)
        out.push_back(tile->getPosition());
    return out;
}

} // namespace

// Places tiles on the map, runs one update of the view with look(), and reads the lists collected
// for each floor.
class TileCache : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        view = makeView();
    }
    void TearDown() override
    {
        view.reset();
        ViewWorld::TearDown();
    }
    // One update: the camera, then the rectangle of 576 x 448, which is 18 x 14 squares of 32
    // pixels, then the preload. The lists read afterwards are those for this camera.
    void look(const Position& camera)
    {
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 576, 448));
        view->preLoad();
    }

    std::shared_ptr<TestView> view;
    const Position camera{100, 100, 7};
};

// The ground reaches well past the view on all sides, so the edges of the result come from the
// view and not from the end of the map. The count is 18 x 14 = 252 squares plus 17 from the extra
// row, 269.
TEST_F(TileCache, AFullFloorIsCollectedDiagonalByDiagonalWithTheRowBelow)
{
    for (int x = 80; x <= 120; ++x)
        for (int y = 80; y <= 120; ++y)
            place({x, y, 7}, {item(Ground)});
    look(camera);

    // Columns 0..17 and rows 0..13 of the 18 x 14 draw dimension from the
    // top-left square (camera - (8, 6)), and row 14 but its last column;
    // each diagonal from its lowest square up to the right.
    std::vector<std::tuple<int, int, int>> expected; // diagonal, column, row
    for (int ix = 0; ix < 18; ++ix)
        for (int iy = 0; iy <= 14; ++iy)
            if (iy < 14 || ix < 17)
                expected.emplace_back(ix + iy, ix, iy);
    // Sorting by diagonal and then column gives the drawing order: on one diagonal a smaller
    // column means a lower row. Diagonal 2 becomes (0, 2), (1, 1), (2, 0).
    std::sort(expected.begin(), expected.end());
    std::vector<Position> order;
    // The top-left square is 100 - 8 = 92 and 100 - 6 = 94.
    for (const auto& [d, ix, iy] : expected)
        order.emplace_back(92 + ix, 94 + iy, 7);

    const auto& floors = view->getFloors();
    EXPECT_EQ(floors[7].tiles.size(), 269u);
    EXPECT_EQ(positions(floors[7].tiles), order);
    EXPECT_EQ(view->floorMin(), 7);
    EXPECT_EQ(view->floorMax(), 7);
    for (int z = 0; z < 7; ++z)
        EXPECT_TRUE(floors[z].tiles.empty()) << z;
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache());
}

// A tile one floor up is drawn one square further left and up. So (93, 95, 6) falls on (92, 94),
// the first square of the view, and (111, 109, 5), two floors up, on (109, 107), the last one: 92
// + 17 and 94 + 13. (92, 95, 6) falls on column 91 and is left out.
TEST_F(TileCache, UpperFloorsAreCollectedWhereTheyCoverTheView)
{
    place(camera, {item(Ground)});
    // Over the view's top-left and bottom-right squares, one and two floors
    // up; a tile just outside the view's top-left corner is not reached.
    place({93, 95, 6}, {item(Plain)});
    place({111, 109, 5}, {item(Plain)});
    place({92, 95, 6}, {item(Plain)});
    place({150, 150, 6}, {}); // an empty tile: nothing to draw
    look(camera);

    const auto& floors = view->getFloors();
    EXPECT_EQ(positions(floors[6].tiles), (std::vector<Position>{{93, 95, 6}}));
    EXPECT_EQ(positions(floors[5].tiles), (std::vector<Position>{{111, 109, 5}}));
    EXPECT_EQ(view->floorMin(), 5);
    EXPECT_EQ(view->floorMax(), 7);

    // The next update empties what the last one collected.
    g_map.cleanTile({111, 109, 5});
    look(camera);
    EXPECT_TRUE(view->getFloors()[5].tiles.empty());
    // The lowest floor number has to follow the removal, from 5 to 6; it is worked out anew and
    // not only ever lowered.
    EXPECT_EQ(view->floorMin(), 6);
}

TEST_F(TileCache, LightListsHoldLitFullGroundAndOpaqueTiles)
{
    // Both squares lie on the diagonal x + y = 201, so the lower one, (100, 101), comes first. The
    // plain ground at the camera and the item without light are drawn but stay out of the light
    // list.
    const std::vector<Position> lit = {{100, 101, 7}, {101, 100, 7}};
    place(camera, {item(Ground)});
    place(lit[0], {item(FullGround)});
    place(lit[1], {item(Plain), item(Lamp)});
    place({102, 100, 7}, {item(Plain)});
    look(camera);
    EXPECT_EQ(positions(view->getFloors()[7].lightTiles), lit);
    EXPECT_EQ(view->getFloors()[7].tiles.size(), 4u);
}

// Culling needs a large view and floors above at full opacity. While those fade in, the covered
// square can still be seen through them and must be collected. The square (104, 102, 7) lies under
// (105, 103, 6), the first of the four full grounds.
TEST_F(TileCache, OnlyAFadedInLargeViewCullsCoveredTiles)
{
    // The square is hidden by four full grounds one floor up.
    const Position covered(104, 102, 7);
    struct Case
    {
        const char* name;
        int side;
        Plx::FloorViewMode mode;
        bool collected;
    };
    const std::vector<Case> cases = {
        {"small view", 15, Plx::NORMAL, true},
        {"large view", 121, Plx::NORMAL, false},
        {"large view fading in", 121, Plx::FADE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(camera, {item(Ground)});
        place(covered, {item(FullGround)});
        for (const Position& p : {Position(105, 103, 6), Position(106, 103, 6), Position(105, 104, 6), Position(106, 104, 6)})
            place(p, {item(FullGround)});
        // A step from under a roof starts the fade-in of the floors above.
        place({102, 100, 7}, {item(Ground)});
        place({102, 100, 6}, {item(Ground)});

        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(Size(c.side, c.side));
        view->setFloorViewMode(c.mode);
        view->setFloorFading(500);
        look({102, 100, 7});
        // The first look stands under the ground at (102, 100, 6), the second in the open; the
        // change between them starts the fade, so both are needed.
        look(camera);
        ASSERT_EQ(view->isLargeView(), c.side > 115);
        if (c.mode == Plx::FADE)
            ASSERT_LT(view->getFadeLevel(0), 1.0f);

        const auto tiles = positions(view->getFloors()[7].tiles);
        EXPECT_EQ(std::find(tiles.begin(), tiles.end(), covered) != tiles.end(), c.collected);
        const auto lights = positions(view->getFloors()[7].lightTiles);
        EXPECT_NE(std::find(lights.begin(), lights.end(), covered), lights.end()) << "lights see culled tiles";
        // The four covering grounds and the roof tile, collected in all three cases.
        EXPECT_EQ(positions(view->getFloors()[6].tiles).size(), 5u);

        // The cases share one view and one map, so the tiles and the remembered camera are cleared
        // before the next case.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        view->resetLastCamera();
    }
}

// Views of many floors: scattered tiles, lit ones, and full grounds that
// cover some squares.
class ParallelTileCache : public TileCache
{
protected:
    void fill(int radius)
    {
        for (int z = 4; z <= 7; ++z)
            for (int x = camera.x - radius; x <= camera.x + radius; ++x)
                for (int y = camera.y - radius; y <= camera.y + radius; ++y) {
                    // A fixed formula instead of random numbers, so each update sees the same map
                    // and a failure can be repeated. For (100, 100, 7) the sum is 2035 = 185 x 11,
                    // so h is 0 and the square gets a full ground. Values from 5 up leave the
                    // square without a tile.
                    const int h = (x * 7 + y * 13 + z * 5) % 11;
                    if (h < 2)
                        place({x, y, uint8_t(z)}, {item(FullGround)});
                    else if (h < 4)
                        place({x, y, uint8_t(z)}, {item(Ground), item(Lamp)});
                    else if (h == 4)
                        place({x, y, uint8_t(z)}, {item(Plain)});
                }
    }
    using Lists = std::vector<std::pair<std::vector<Position>, std::vector<Position>>>;
    // Forgetting the last camera and requesting an update make the view collect again although the
    // camera has not moved; otherwise the lists of the previous worker count could be compared
    // with themselves.
    Lists update(size_t workers, bool large = true)
    {
        view->setUpdateWorkers(workers);
        view->setLargeView(large);
        view->resetLastCamera();
        view->requestVisibleTilesUpdate();
        look(camera);
        Lists out;
        // The positions are copied out, because the view's own lists are emptied by the next
        // update while the single-threaded result is still needed.
        for (const FloorCache& floor : view->getFloors())
            out.emplace_back(positions(floor.tiles), positions(floor.lightTiles));
        return out;
    }
};

TEST_F(ParallelTileCache, WorkersGiveTheSingleThreadedLists)
{
    for (const int side : {121, 301}) {
        SCOPED_TRACE(side);
        // Half the side plus 8 squares, 68 for a side of 121, takes the tiles past the edge of the
        // view.
        fill(side / 2 + 8);
        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(Size(side, side));
        view->setFloorViewMode(Plx::ALWAYS);
        ASSERT_TRUE(view->isLargeView());

        const Lists single = update(1);
        size_t tiles = 0;
        for (const auto& floor : single)
            tiles += floor.first.size();
        // Guards against comparing nearly empty lists. More tiles than the view has squares, 14641
        // for a side of 121, cannot come from a few scattered ones.
        ASSERT_GT(tiles, size_t(side * side));
        const uint8_t floorMin = view->floorMin(), floorMax = view->floorMax();
        EXPECT_EQ(floorMin, 4);
        EXPECT_EQ(floorMax, 7);
        // One count below and one above the number of filled floors, which is four.
        for (const size_t workers : {2u, 12u}) {
            SCOPED_TRACE(workers);
            const Lists lists = update(workers);
            for (size_t z = 0; z < lists.size(); ++z) {
                // Equality includes the order, so the parts collected by the workers must be
                // joined in drawing order. EXPECT_TRUE keeps a failure from printing thousands of
                // positions.
                EXPECT_TRUE(lists[z].first == single[z].first) << "tiles of floor " << z;
                EXPECT_TRUE(lists[z].second == single[z].second) << "lights of floor " << z;
            }
            EXPECT_EQ(view->floorMin(), floorMin);
            EXPECT_EQ(view->floorMax(), floorMax);
        }
        // The next side starts from an empty map.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
    }
}
