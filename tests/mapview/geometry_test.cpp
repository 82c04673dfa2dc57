// The view's state after construction, the geometry a visible dimension
// gives, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "mapviewkit.h"

using namespace mapviewkit;

namespace {

// Writes left, top, right, bottom. to_string prints the sides as numbers even if they are stored
// in bytes, which a stream would print as characters.
std::string text(const AwareRange& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
std::string text(const Size& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Everything the geometry derives, in one comparable line.
std::string geometryOf(const MapView& view)
{
    std::ostringstream out;
    const Rect& frame = view.getRectDimension();
    // The directions are indexed north 0, east 1, south 2, west 3, the diagonals 4 to 7, and 8 for
    // none. The line below names south before east, and the expected strings follow that order.
    const auto& dirs = view.getViewportDirections();
    out << "visible " << text(view.getVisibleDimension()) << " draw " << text(view.getDrawDimension()) << " tile "
        << view.getTileSize() << " scale " << view.getDrawInfo().scaleFactor << " frame " << frame.left() << ","
        << frame.top() << "-" << frame.right() << "," << frame.bottom() << " centre " << view.getVirtualCenterOffset().x
        << "," << view.getVirtualCenterOffset().y << " large " << view.isLargeView() << " aware "
        << text(view.getDrawInfo().awareRange) << " north " << text(dirs[0]) << " south " << text(dirs[2])
        << " east " << text(dirs[1]) << " west " << text(dirs[3]);
    for (int d = 4; d < 8; ++d)
        out << " diagonal " << text(dirs[d]);
    out << " none " << text(dirs[8]) << " viewport " << text(view.getViewport()) << " edge "
        << view.isUsingViewportEdge() << " light " << text(view.getLightView()->getMapSize()) << "/"
        << view.getLightView()->getTileSize();
    return out.str();
}

// Reads the size from the map pool and not from the view, because the two can differ while a
// resize is still waiting to run.
Size poolFrameBuffer() { return g_drawPool.get(DrawPoolType::MAP)->getPoolFrameBuffer()->getSize(); }

} // namespace

// Adds nothing to the kit's fixture; it only gives these tests a suite name of their own.
class Geometry : public ViewWorld
{};

TEST_F(Geometry, ConstructionEndsWithTheFifteenByElevenView)
{
    // Set before the view is made, as the number of floor caches follows from it at construction.
    g_gameConfig.setMapMaxZ(15);
    const auto view = makeView();
    // The draw area is 3 larger each way: 15 + 3 = 18 and 11 + 3 = 14. At 32 pixels that is
    // 576x448, so the frame's inclusive corner is (575, 447). The centre is half the draw area
    // less one: 18 / 2 - 1 = 8 and 14 / 2 - 1 = 6.
    EXPECT_EQ(geometryOf(*view),
              "visible 15x11 draw 18x14 tile 32 scale 1 frame 0,0-575,447 centre 8,6 large 0 aware 8,6,9,7 "
              "north 9,7,9,7 south 9,7,9,7 east 10,6,10,6 west 10,6,10,6 diagonal 10,7,10,7 diagonal 10,7,10,7 "
              "diagonal 10,7,10,7 diagonal 10,7,10,7 none 8,6,8,6 viewport 8,6,8,6 edge 0 light 18x14/32");
    EXPECT_EQ(poolFrameBuffer(), Size(576, 448)) << "the resize ran on the main thread at once";

    // The fields the geometry does not touch keep their initial values.
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), 255);
    EXPECT_EQ(view->getFloorFading(), 500);
    EXPECT_EQ(view->getCachedFirstVisibleFloor(), 0);
    EXPECT_FALSE(view->getCameraPosition().isValid());
    EXPECT_FALSE(view->getLastCameraPosition().isValid());
    EXPECT_FALSE(view->getHoverPosition().isValid());
    EXPECT_FALSE(view->getDrawInfo().camera.isValid());
    EXPECT_FALSE(view->getDrawInfo().rect.isValid());
    EXPECT_FALSE(view->getDrawInfo().srcRect.isValid());
    EXPECT_TRUE(view->isLimitVisibleDimension());
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_TRUE(view->mustUpdateVisibleCreaturesCache());
    EXPECT_TRUE(view->isDrawingNames() && view->isDrawingHealthBars() && view->isDrawingManaBar());
    EXPECT_TRUE(view->isDrawingHarmony() && view->isCursorAnimations());
    EXPECT_FALSE(view->isDrawingLights()) << "lights are drawn in the dark only; the light view starts in daylight";
    EXPECT_FALSE(view->isDrawingViewportEdge() || view->isDrawingHighlightTarget() || view->isShiftPressed());
    EXPECT_FALSE(view->isSwitchingShader());
    EXPECT_EQ(view->getAntiAliasingMode(), Plx::ANTIALIASING_DISABLED);
    EXPECT_EQ(view->getFloorViewMode(), Plx::NORMAL);
    EXPECT_EQ(view->getFollowingCreature(), nullptr);
    EXPECT_EQ(view->getFloors().size(), 16u);
    // Each thread of the pool has a full set of floor lists of its own, as deep as the view's.
    ASSERT_EQ(view->getThreadFloors().size(), g_threadPool.size());
    for (const auto& worker : view->getThreadFloors())
        EXPECT_EQ(worker.size(), 16u);

    // A maximum of 7 gives floors 0 to 7, so 8 caches. The setting is global, which is why it is
    // put back to 15 afterwards.
    g_gameConfig.setMapMaxZ(7);
    EXPECT_EQ(makeView()->getFloors().size(), 8u) << "one cache per floor up to max-z";
    g_gameConfig.setMapMaxZ(15);
}

// Each row from the constructed 15 x 11 view.
TEST_F(Geometry, DimensionGivesEveryDerivedField)
{
    // The first five fields are the input, the last two the outcome. The frame buffer is the draw
    // area times the tile: 13x9 draws 16x12 squares, and at 32 pixels that is 512x384. A texture
    // limit of -1 is used where the buffer is not to be bounded.
    struct Row
    {
        Size dimension;
        Plx::AntialiasingMode mode;
        uint8_t spriteSize;
        int textureLimit;
        // The light map's size in the rows depends on this range. Left 8 and top 6 give 2 * 8 + 1
        // = 17 by 2 * 6 + 1 = 13, used when the draw area is narrower, as with 13x9. The 512 wide
        // draw area exceeds 2 * 255 + 1 = 511, so there the light map is 512x6 like the draw area.
        AwareRange mapAware;
        // The scale is halved until the longer side is at most 100: 203 goes to 101 and then 50,
        // which is two halvings, so scale 0.25 and tile 8. 509 takes three, by 254 and 127 to 63,
        // for scale 0.125 and tile 4. The large view begins between 115 and 117 across.
        std::string geometry;
        Size frameBuffer;
    } const rows[] = {
        {{13, 9}, Plx::ANTIALIASING_DISABLED, 32, -1, {8, 6, 9, 7},
         "visible 13x9 draw 16x12 tile 32 scale 1 frame 0,0-511,383 centre 7,5 large 0 aware 7,5,8,6 "
         "north 8,6,8,6 south 8,6,8,6 east 9,5,9,5 west 9,5,9,5 diagonal 9,6,9,6 diagonal 9,6,9,6 "
         "diagonal 9,6,9,6 diagonal 9,6,9,6 none 7,5,7,5 viewport 7,5,7,5 edge 0 light 17x13/32",
         {512, 384}},
        // Smooth with scale 2 doubles the tile and the frame buffer.
        {{15, 11}, Plx::ANTIALIASING_SMOOTH_RETRO, 32, 4096, {8, 6, 9, 7},
         "visible 15x11 draw 18x14 tile 64 scale 2 frame 0,0-1151,895 centre 8,6 large 0 aware 8,6,9,7 "
         "north 9,7,9,7 south 9,7,9,7 east 10,6,10,6 west 10,6,10,6 diagonal 10,7,10,7 diagonal 10,7,10,7 "
         "diagonal 10,7,10,7 diagonal 10,7,10,7 none 8,6,8,6 viewport 8,6,8,6 edge 0 light 18x14/64",
         {1152, 896}},
        // Smooth alone keeps the scale; the sprite size sets the tile.
        {{15, 11}, Plx::ANTIALIASING_ENABLED, 64, -1, {8, 6, 9, 7},
         "visible 15x11 draw 18x14 tile 64 scale 1 frame 0,0-1151,895 centre 8,6 large 0 aware 8,6,9,7 "
         "north 9,7,9,7 south 9,7,9,7 east 10,6,10,6 west 10,6,10,6 diagonal 10,7,10,7 diagonal 10,7,10,7 "
         "diagonal 10,7,10,7 diagonal 10,7,10,7 none 8,6,8,6 viewport 8,6,8,6 edge 0 light 18x14/64",
         {1152, 896}},
        // A frame buffer exactly at the limit passes.
        {{31, 31}, Plx::ANTIALIASING_DISABLED, 32, 1088, {40, 40, 41, 41},
         "visible 31x31 draw 34x34 tile 32 scale 1 frame 0,0-1087,1087 centre 16,16 large 0 aware 16,16,17,17 "
         "north 17,17,17,17 south 17,17,17,17 east 18,16,18,16 west 18,16,18,16 diagonal 18,17,18,17 "
         "diagonal 18,17,18,17 diagonal 18,17,18,17 diagonal 18,17,18,17 none 16,16,16,16 viewport 16,16,16,16 "
         "edge 0 light 81x81/32",
         {1088, 1088}},
        // Past 100 tiles the scale halves; 101 is not yet a large view.
        {{101, 101}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 101x101 draw 104x104 tile 16 scale 0.5 frame 0,0-1663,1663 centre 51,51 large 0 aware 51,51,52,52 "
         "north 52,52,52,52 south 52,52,52,52 east 53,51,53,51 west 53,51,53,51 diagonal 53,52,53,52 "
         "diagonal 53,52,53,52 diagonal 53,52,53,52 diagonal 53,52,53,52 none 51,51,51,51 viewport 51,51,51,51 "
         "edge 0 light 511x511/16",
         {1664, 1664}},
        {{115, 115}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 115x115 draw 118x118 tile 16 scale 0.5 frame 0,0-1887,1887 centre 58,58 large 0 aware 58,58,59,59 "
         "north 59,59,59,59 south 59,59,59,59 east 60,58,60,58 west 60,58,60,58 diagonal 60,59,60,59 "
         "diagonal 60,59,60,59 diagonal 60,59,60,59 diagonal 60,59,60,59 none 58,58,58,58 viewport 58,58,58,58 "
         "edge 0 light 511x511/16",
         {1888, 1888}},
        {{117, 117}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 117x117 draw 120x120 tile 16 scale 0.5 frame 0,0-1919,1919 centre 59,59 large 1 aware 59,59,60,60 "
         "north 60,60,60,60 south 60,60,60,60 east 61,59,61,59 west 61,59,61,59 diagonal 61,60,61,60 "
         "diagonal 61,60,61,60 diagonal 61,60,61,60 diagonal 61,60,61,60 none 59,59,59,59 viewport 59,59,59,59 "
         "edge 0 light 511x511/16",
         {1920, 1920}},
        // The side is halved as an integer: 201 becomes 100 and stops.
        {{201, 3}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 201x3 draw 204x6 tile 16 scale 0.5 frame 0,0-3263,95 centre 101,2 large 1 aware 101,2,102,3 "
         "north 102,3,102,3 south 102,3,102,3 east 103,2,103,2 west 103,2,103,2 diagonal 103,3,103,3 "
         "diagonal 103,3,103,3 diagonal 103,3,103,3 diagonal 103,3,103,3 none 101,2,101,2 viewport 101,2,101,2 "
         "edge 0 light 511x511/16",
         {3264, 96}},
        {{203, 3}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 203x3 draw 206x6 tile 8 scale 0.25 frame 0,0-1647,47 centre 102,2 large 1 aware 102,2,103,3 "
         "north 103,3,103,3 south 103,3,103,3 east 104,2,104,2 west 104,2,104,2 diagonal 104,3,104,3 "
         "diagonal 104,3,104,3 diagonal 104,3,104,3 diagonal 104,3,104,3 none 102,2,102,2 viewport 102,2,102,2 "
         "edge 0 light 511x511/8",
         {1648, 48}},
        // At the largest aware range the counts stop at 255 instead of wrapping.
        {{509, 3}, Plx::ANTIALIASING_DISABLED, 32, -1, {255, 255, 255, 255},
         "visible 509x3 draw 512x6 tile 4 scale 0.125 frame 0,0-2047,23 centre 255,2 large 1 aware 255,2,255,3 "
         "north 255,3,255,3 south 255,3,255,3 east 255,2,255,2 west 255,2,255,2 diagonal 255,3,255,3 "
         "diagonal 255,3,255,3 diagonal 255,3,255,3 diagonal 255,3,255,3 none 255,2,255,2 viewport 255,2,255,2 "
         "edge 0 light 512x6/4",
         {2048, 24}},
    };
    for (const Row& row : rows) {
        // Sprite size and aware range are global, so every row sets both, and does so before its
        // view is constructed.
        g_gameConfig.setSpriteSize(row.spriteSize);
        g_map.setAwareRange(row.mapAware);
        // A new view per row keeps the mode, limit and size of one row out of the next.
        const auto view = makeView();
        view->textureLimit = row.textureLimit;
        // The flags are up after construction; clearing them lets the check below show that the
        // new geometry raised them again.
        view->clearUpdateFlags();
        // The mode recalculates the geometry by itself. Rows that ask for 15x11 already have that
        // size, so theirs comes from the construction and the mode, not from a change of
        // dimension.
        view->setAntiAliasingMode(row.mode);
        view->setVisibleDimension(row.dimension);
        EXPECT_EQ(geometryOf(*view), row.geometry) << text(row.dimension);
        EXPECT_EQ(poolFrameBuffer(), row.frameBuffer) << text(row.dimension);
        // The map pool draws at the view's scale.
        EXPECT_EQ(g_drawPool.get(DrawPoolType::MAP)->getCurrentState().transform.data()[0],
                  view->getDrawInfo().scaleFactor)
            << text(row.dimension);
        // A change of geometry makes both the tile and the creature lists out of date.
        EXPECT_TRUE(view->mustUpdateVisibleTilesCache() && view->mustUpdateVisibleCreaturesCache())
            << text(row.dimension);
        // Besides proving that the row logged nothing, this empties the log for the next one.
        EXPECT_TRUE(takeErrors().empty()) << text(row.dimension);
    }
}

TEST_F(Geometry, RefusalsLogAndChangeNothing)
{
    // The rows also fix the order of the checks: 2x2 is both even and too small, yet it is
    // reported as even. A single side of 1 is enough to be too small. 13x9 needs a buffer 16 * 32
    // = 512 wide, one over 511, and in smooth mode 16 * 64 = 1024, over 1000.
    struct Row
    {
        Size dimension;
        int textureLimit;
        Plx::AntialiasingMode mode;
        std::string error; // empty: refused without a message
    } const rows[] = {
        {{2, 2}, -1, Plx::ANTIALIASING_DISABLED, "visible dimension must be odd"},
        {{16, 11}, -1, Plx::ANTIALIASING_DISABLED, "visible dimension must be odd"},
        {{15, 10}, -1, Plx::ANTIALIASING_DISABLED, "visible dimension must be odd"},
        {{1, 1}, -1, Plx::ANTIALIASING_DISABLED, "reach max zoom in"},
        {{1, 7}, -1, Plx::ANTIALIASING_DISABLED, "reach max zoom in"},
        {{-1, 7}, -1, Plx::ANTIALIASING_DISABLED, "reach max zoom in"},
        // 17 across passes twice the map's aware left of 8.
        {{17, 11}, -1, Plx::ANTIALIASING_DISABLED, ""},
        {{15, 13}, -1, Plx::ANTIALIASING_DISABLED, ""},
        {{13, 9}, 511, Plx::ANTIALIASING_DISABLED, "reached max zoom out"},
        {{13, 9}, 1000, Plx::ANTIALIASING_SMOOTH_RETRO, "reached max zoom out"},
    };
    for (const Row& row : rows) {
        const auto view = makeView();
        // The limit is lowered only after construction, because the first 15x11 view needs a
        // buffer 576 pixels wide and would itself be refused.
        view->textureLimit = row.textureLimit;
        if (row.mode != Plx::ANTIALIASING_DISABLED) {
            view->setAntiAliasingMode(row.mode);
            // The mode alone already asked for a frame buffer past the limit.
            ASSERT_EQ(takeErrors().size(), 1u);
        }
        // Taken after the mode change, so the comparison covers the refused dimension alone.
        const std::string before = geometryOf(*view);
        const Size poolBefore = poolFrameBuffer();
        view->clearUpdateFlags();
        view->setVisibleDimension(row.dimension);
        EXPECT_EQ(geometryOf(*view), before) << text(row.dimension);
        EXPECT_EQ(poolFrameBuffer(), poolBefore) << text(row.dimension);
        // A refused dimension must not cause the lists to be rebuilt either.
        EXPECT_FALSE(view->mustUpdateVisibleTilesCache() || view->mustUpdateVisibleCreaturesCache());
        const auto errors = takeErrors();
        if (row.error.empty())
            EXPECT_TRUE(errors.empty()) << text(row.dimension);
        else {
            ASSERT_EQ(errors.size(), 1u) << text(row.dimension);
            // Only a part of the message is matched, so its other wording may change without
            // breaking the test.
            EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
        }
    }
}

TEST_F(Geometry, UnlimitedViewPastTheAwareRangeUsesTheViewportEdge)
{
    const auto view = makeView();
    // With the limit on, 17x11 would be refused without a message, as the previous test shows.
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(17, 11));
    EXPECT_EQ(view->getVisibleDimension(), Size(17, 11));
    EXPECT_TRUE(view->isUsingViewportEdge());
    // The view's range is still bounded by the map's.
    EXPECT_EQ(text(view->getDrawInfo().awareRange), "8,6,9,7");
    // A geometry refused for its frame buffer keeps the flag too.
    view->textureLimit = 100;
    // 13x9 fits the aware range and would switch the edge off, but its 512 pixel buffer is over
    // the limit of 100. The refusal has to come before the flag is touched.
    view->setVisibleDimension(Size(13, 9));
    EXPECT_EQ(view->getVisibleDimension(), Size(17, 11));
    EXPECT_TRUE(view->isUsingViewportEdge());
    // The one expected error is taken here, so the check at the end of the test can ask for an
    // empty log.
    EXPECT_EQ(takeErrors().size(), 1u);
    view->textureLimit = -1;

    view->setVisibleDimension(Size(15, 11));
    EXPECT_FALSE(view->isUsingViewportEdge()) << "back within the range, the setting holds";

    // The setting clears the dimension so the same one is not skipped.
    view->setDrawViewportEdge(true);
    EXPECT_EQ(view->getVisibleDimension(), Size(0, 0));
    view->setVisibleDimension(Size(15, 11));
    EXPECT_EQ(view->getVisibleDimension(), Size(15, 11));
    // 15x11 is within the aware range, so this time the edge is in use because of the setting and
    // not because of the size.
    EXPECT_TRUE(view->isUsingViewportEdge());
    EXPECT_TRUE(takeErrors().empty());
}

// The frame buffer belongs to the drawing loop: from the logic thread the
// resize waits for the main thread's dispatcher.
TEST_F(Geometry, FrameBufferResizeIsPostedToTheMainThread)
{
    const auto view = makeView();
    EXPECT_EQ(poolFrameBuffer(), Size(576, 448));
    std::thread logic([&] { view->setVisibleDimension(Size(13, 9)); });
    // Joined before any check, so the view is no longer being changed while it is read.
    logic.join();
    // The view's own geometry changes at once on the calling thread; only the buffer keeps its old
    // size until the poll.
    EXPECT_EQ(view->getVisibleDimension(), Size(13, 9));
    EXPECT_EQ(poolFrameBuffer(), Size(576, 448));
    // The test's thread plays the part of the main thread here: the poll runs the waiting resize,
    // to 16 * 32 = 512 by 12 * 32 = 384.
    g_renderDispatcher.poll();
    EXPECT_EQ(poolFrameBuffer(), Size(512, 384));
}

TEST_F(Geometry, SettingsStoreTheirValues)
{
    const auto view = makeView();
    view->setDrawNames(false);
    view->setDrawHealthBars(false);
    view->setDrawManaBar(false);
    view->setDrawHarmony(false);
    view->setDrawHighlightTarget(true);
    view->setCursorAnimations(false);
    view->setFloorFading(120);
    view->setMinimumAmbientLight(0.25f);
    view->setShadowFloorIntensity(0.75f);
    view->setFloorViewMode(Plx::ALWAYS_WITH_TRANSPARENCY);
    // The terms are joined with or, so a single setting that stayed on fails the check.
    EXPECT_FALSE(view->isDrawingNames() || view->isDrawingHealthBars() || view->isDrawingManaBar() ||
                 view->isDrawingHarmony() || view->isCursorAnimations());
    EXPECT_TRUE(view->isDrawingHighlightTarget());
    EXPECT_EQ(view->getFloorFading(), 120);
    // 0.25 and 0.75 have exact float values, so they can be compared without a tolerance.
    EXPECT_EQ(view->getMinimumAmbientLight(), 0.25f);
    EXPECT_EQ(view->getShadowFloorIntensity(), 0.75f);
    EXPECT_EQ(view->getFloorViewMode(), Plx::ALWAYS_WITH_TRANSPARENCY);

    view->clearUpdateFlags();
    // Asking for tiles raises just that one flag; the creature list is not marked along with it.
    view->requestVisibleTilesUpdate();
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_FALSE(view->mustUpdateVisibleCreaturesCache());
}

// The view gives up what it holds in a fixed order, the caches last.
TEST_F(Geometry, DestructionReleasesInOrder)
{
    // Static because member functions of a local struct cannot use the automatic variables of the
    // enclosing function. It outlives the test, so it is cleared before use in case the test is
    // repeated in one process.
    static std::vector<std::string> released;
    released.clear();
    // A tile that writes its name down when the last reference to it goes, which turns the order
    // of release into a list that can be compared.
    struct NotedTile : Tile
    {
        NotedTile(const Position& p, std::string name) : Tile(p), name(std::move(name)) {}
        ~NotedTile() override { released.push_back(name); }
        std::string name;
    };
    // The same for the followed creature; there is just one, so its name is fixed.
    struct NotedMonster : Monster
    {
        ~NotedMonster() override { released.push_back("creature"); }
    };

    auto view = makeView();
    {
        // The objects are passed in as temporaries and the test keeps no reference, so each one
        // dies exactly when the view lets go of it.
        view->floors()[7].tiles.push_back(std::make_shared<NotedTile>(Position(1, 1, 7), "floor"));
        view->threadFloors()[0][7].tiles.push_back(std::make_shared<NotedTile>(Position(2, 2, 7), "worker"));
        view->addForegroundTile(std::make_shared<NotedTile>(Position(3, 3, 7), "foreground"));
        view->followCreature(std::make_shared<NotedMonster>());
    }
    // Nothing has been released yet, which shows that the view itself holds all four.
    EXPECT_TRUE(released.empty());
    view.reset();
    // This is the reverse of the order in which they were added above, so releasing them in the
    // order of arrival would fail.
    EXPECT_EQ(released, (std::vector<std::string>{"creature", "foreground", "worker", "floor"}));
}
