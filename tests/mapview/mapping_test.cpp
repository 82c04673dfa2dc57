// The camera, the frame-buffer source and the map position under a window
// point. The arithmetic is checked against tests/mapview/geometry_model.py,
// a separate transcription of the view's rules in Python.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "mapviewkit.h"
#include "support/support.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

// Writes a position the way the comparisons expect it, so that an invalid one is the single word
// "-" and still fills its place in a line of space-separated results.
std::string text(const Position& p) { return p.isValid() ? fmt::format("{},{},{}", p.x, p.y, p.z) : "-"; }

} // namespace

// The fixtures add nothing to ViewWorld. The separate name only groups these tests, and each one
// still starts from the sprite size of 32 and the empty camera centre that SetUp sets.
class Mapping : public ViewWorld
{};

// Runs 8 x 2 x 6 x 6 x 2 = 1152 combinations through a real view, collects one result line for
// each, then has the Python model answer the same cases in a single run and compares line by line.
TEST_F(Mapping, MatchesThePythonModel)
{
    struct Offset
    {
        int kind; // 0 none, 1 the free camera moved, 2 a walking creature followed
        Point offset;
    };
    // Both sides of every size are odd, so each view has one centre square for the camera.
    const Size dimensions[] = {{3, 3}, {15, 11}, {11, 15}, {17, 13}, {33, 21}, {101, 101}, {201, 99}, {117, 7}};
    const Rect rects[] = {{0, 0, 800, 300}, {10, 20, 480, 352}, {5, 5, 300, 800}, {0, 0, 1, 1},
                          {7, 3, 1280, 1024}, {40, 60, 333, 251}};
    // Offsets above 32 pixels also carry the free camera across squares: (40, -7) moves it one
    // square east and leaves (8, -7).
    const Offset offsets[] = {{0, {}}, {1, {40, -7}}, {1, {-75, 33}}, {1, {-5, -70}}, {2, {12, -20}}, {2, {-31, 0}}};
    const float huds[] = {1.0f, 1.5f};
    const Plx::AntialiasingMode modes[] = {Plx::ANTIALIASING_DISABLED, Plx::ANTIALIASING_SMOOTH_RETRO};

    // The largest size here is 201 squares wide, far beyond the range SetUp gives. TearDown puts
    // that range back.
    g_map.setAwareRange({255, 255, 255, 255});
    // Lights off, as a player may have them: the geometry is the same, and none of
    // the views made here fills a light map of the whole aware range.
    DrawPool* const lights = g_drawPool.get(DrawPoolType::LIGHT);
    ASSERT_TRUE(lights);
    const bool lit = lights->isEnabled();
    lights->setEnable(false);
    std::string input;
    std::vector<std::string> mine, cases;
    for (const Size& dimension : dimensions)
        for (const Plx::AntialiasingMode mode : modes)
            for (const Rect& rect : rects)
                for (const Offset& offset : offsets)
                    for (const float hud : huds) {
                        // A new view for each case, so no camera, offset or source rectangle is
                        // carried over from the one before.
                        const auto view = makeView();
                        view->setAntiAliasingMode(mode);
                        view->setVisibleDimension(dimension);
                        const Position camera(1000, 1000, 7);
                        const auto walker = creature<Walker<Monster>>(1);
                        if (offset.kind == 2) {
                            walker->setPosition(camera);
                            // setStep writes the walk fields directly, which puts the creature in
                            // mid-step at exactly this pixel offset without any time passing.
                            walker->setStep(true, Plx::East, offset.offset);
                            view->followCreature(walker);
                        } else {
                            view->setCameraPosition(camera);
                            // The move has to follow setCameraPosition, because it shifts the
                            // camera relative to where it stands and a later set would overwrite
                            // the squares gained.
                            if (offset.kind == 1)
                                view->move(offset.offset.x, offset.offset.y);
                        }
                        // The scale and the mouse are set before updateRect, since that call also
                        // works out the hover position read further down.
                        standInWorldHost().hudScale = hud;
                        // A third across and half way down, so the hover point is off centre
                        // horizontally. In the 1 x 1 rectangle both divisions give 0 and the point
                        // is its only pixel.
                        const Point mouse(rect.left() + rect.width() / 3, rect.top() + rect.height() / 2);
                        window.setMouse(mouse);
                        view->updateRect(rect);

                        // Corners, one pixel beyond each edge, and points inside,
                        // all taken back through the HUD scale.
                        std::vector<Point> points;
                        // The cast truncates towards zero: at scale 1.5 an x of 800 becomes 533,
                        // and -1 becomes 0, which is no longer outside. The model is given the
                        // point after this step, so both sides judge the same pixel.
                        const auto add = [&](int x, int y) { points.emplace_back(int(x / hud), int(y / hud)); };
                        add(rect.left(), rect.top());
                        // right() and bottom() are the last pixels inside: 799 and 299 for the 800
                        // x 300 rectangle.
                        add(rect.right(), rect.bottom());
                        add(rect.left() - 1, rect.top());
                        add(rect.right() + 1, rect.top());
                        add(rect.left(), rect.top() - 1);
                        add(rect.left(), rect.bottom() + 1);
                        // Seven points from the lower left to the upper right. In 800 x 300 the
                        // first is (100, 262), as 300 * 7 / 8 is cut to a whole number.
                        for (int i = 1; i < 8; ++i)
                            add(rect.left() + rect.width() * i / 8, rect.top() + rect.height() * (8 - i) / 8);

                        // The order of these fields is the model's input format: size, mode,
                        // sprite size, scale, offset, rectangle, mouse, then the points as pairs
                        // up to the end of the line. The literal 32 must agree with the sprite
                        // size in SetUp.
                        std::string line = fmt::format("{} {} {} 32 {} {} {} {} {} {} {} {} {} {}", dimension.width(),
                                                       dimension.height(), int(mode), hud, offset.kind,
                                                       offset.offset.x, offset.offset.y, rect.left(), rect.top(),
                                                       rect.width(), rect.height(), mouse.x, mouse.y);
                        std::string mapped;
                        for (const Point& p : points) {
                            line += fmt::format(" {} {}", p.x, p.y);
                            mapped += (mapped.empty() ? "" : " ") + text(view->getPosition(p));
                        }
                        const MapDrawInfo& info = view->getDrawInfo();
                        // Compared as text, so labels, spacing and number format must equal the
                        // model's output exactly. Nine significant digits are enough to tell any
                        // two different floats apart.
                        mine.push_back(fmt::format("src {} {} {} {} stretch {:.9g} {:.9g} hover {} points {}",
                                                   info.srcRect.left(), info.srcRect.top(), info.srcRect.right(),
                                                   info.srcRect.bottom(), info.horizontalStretchFactor,
                                                   info.verticalStretchFactor, text(view->getHoverPosition()),
                                                   mapped));
                        input += line + "\n";
                        cases.push_back(line);
                    }

    // Restored before the assertions below, because a failing ASSERT leaves the function at once.
    lights->setEnable(lit);

    const auto casesFile = dir / "cases.txt";
    dvtest::writeFile(casesFile, input);
    const dvtest::CommandResult model =
        dvtest::runProgram({"python3", dvtest::sourceDir() + "/tests/mapview/geometry_model.py", casesFile.string()});
    ASSERT_TRUE(model.ok()) << model.err;
    const std::vector<std::string> expected = dvtest::lines(model.out);
    // Results are paired by index alone, so a differing count has to stop the test before
    // expected[i] is read.
    ASSERT_EQ(expected.size(), mine.size());
    // Stops after ten reports, as one wrong rule could otherwise fail hundreds of cases.
    int mismatches = 0;
    for (size_t i = 0; i < mine.size() && mismatches < 10; ++i)
        if (mine[i] != expected[i]) {
            ++mismatches;
            ADD_FAILURE() << "case " << cases[i] << "\n  view:  " << mine[i] << "\n  model: " << expected[i];
        }
}

// The worked case: a wide destination over a 15 x 11 view shows a band of
// the visible area, centred vertically.
TEST_F(Mapping, SourceKeepsTheDestinationsAspectRatio)
{
    const auto view = makeView();
    // The visible area is 15 * 32 = 480 by 352 pixels and begins one square in, at (32, 32). For
    // 800 x 300 the full width needs 480 * 300 / 800 = 180 rows, which leaves (352 - 180) / 2 = 86
    // above.
    EXPECT_EQ(view->calcFramebufferSource(Size(800, 300)), Rect(Point(32, 32 + 86), Point(32 + 479, 32 + 86 + 179)));
    // The tall case keeps the height: 352 * 300 / 800 = 132 columns, with (480 - 132) / 2 = 174 to
    // the left.
    EXPECT_EQ(view->calcFramebufferSource(Size(300, 800)), Rect(Point(32 + 174, 32), Point(32 + 174 + 131, 32 + 351)));
    // An empty destination has no aspect ratio to keep and yields the whole visible area.
    // ViewPointAndPositionAgree relies on this.
    EXPECT_EQ(view->calcFramebufferSource(Size(0, 0)), Rect(Point(32, 32), Point(32 + 479, 32 + 351)));
}

TEST_F(Mapping, OnePixelOutsideTheRectangleIsInvalid)
{
    const auto view = makeView();
    view->setCameraPosition(Position(100, 100, 7));
    // The rectangle's last pixel is (489, 371). The centre square has 7 columns to its left and 5
    // rows above, so the first square shown is (100 - 7, 100 - 5) = (93, 95).
    view->updateRect(Rect(10, 20, 480, 352));
    // At scale 1 each of the 15 x 11 squares is 32 pixels; the camera's is the centre one.
    struct Row
    {
        Point point;
        std::string position;
    } const rows[] = {
        {{10, 20}, "93,95,7"},   {{489, 371}, "107,105,7"}, {{9, 20}, "-"},          {{490, 20}, "-"},
        {{10, 19}, "-"},         {{10, 372}, "-"},          {{10 + 7 * 32, 20 + 5 * 32}, "100,100,7"},
        {{10 + 7 * 32 - 1, 20 + 5 * 32}, "99,100,7"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(text(view->getPosition(row.point)), row.position) << row.point.x << "," << row.point.y;

    // This point counts from the destination's own corner, not the window's, so (0, 0) finds the
    // same square as window point (10, 20) above.
    EXPECT_EQ(text(view->transformPositionTo(Point(0, 0), Size(480, 352))), "93,95,7");
    view->setCameraPosition(Position());
    EXPECT_EQ(text(view->getPosition(Point(200, 200))), "-") << "no camera, no position";
}

// positionToViewPoint places a square where transformPositionTo finds it.
TEST_F(Mapping, ViewPointAndPositionAgree)
{
    const auto view = makeView();
    const Position camera(100, 100, 7);
    view->setCameraPosition(camera);
    const Size frame(view->getDrawDimension().width() * 32, view->getDrawDimension().height() * 32);
    const Rect whole = view->calcFramebufferSource(Size(0, 0));
    for (const Position& p : {Position(100, 100, 7), Position(93, 95, 7), Position(107, 105, 7), Position(101, 99, 7)}) {
        const Point at = view->positionToViewPoint(p);
        // In the frame the camera stands at column 8, row 6: one border square plus the 7 and 5 of
        // the visible half. Position (93, 95) therefore lands at (32, 32), where the visible area
        // begins.
        EXPECT_EQ(at, Point((8 + p.x - 100) * 32, (6 + p.y - 100) * 32));
        // Back through a destination the size of the visible area (stretch 1).
        const Point inDest(at.x - whole.left() + 5, at.y - whole.top() + 5);
        // The 5 pixels added put the point inside the square instead of on its corner.
        EXPECT_EQ(text(view->transformPositionTo(inDest, whole.size())), text(p)) << text(p);
        EXPECT_LT(at.x, frame.width());
    }
    // One floor up shifts a square up and left; a reference replaces the camera.
    EXPECT_EQ(view->positionToViewPoint(Position(100, 100, 6)), Point(7 * 32, 5 * 32));
    // Measured from the reference: column 8 + 50 - 48 = 10, row 6 + 60 - 61 = 5.
    EXPECT_EQ(view->positionToViewPoint(Position(50, 60, 7), Position(48, 61, 7)), Point(10 * 32, 5 * 32));

    view->resetLastCamera();
    EXPECT_FALSE(view->getLastCameraPosition().isValid());
}

class Camera : public ViewWorld
{};

TEST_F(Camera, MoveTurnsWholeSpritesIntoTiles)
{
    const auto view = makeView();
    view->setCameraPosition(Position(100, 100, 7));
    // Lowered here so that the flags checked next can only come from move.
    view->clearUpdateFlags();
    view->move(40, 0);
    EXPECT_EQ(view->getCameraPosition(), Position(101, 100, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(8, 0));
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_TRUE(view->mustUpdateVisibleCreaturesCache());

    view->clearUpdateFlags();
    // The offset adds up over calls: 8 - 40 = -32 is one whole square back, with nothing left
    // over.
    view->move(-40, 0);
    EXPECT_EQ(view->getCameraPosition(), Position(100, 100, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(0, 0));

    // Less than a sprite only shifts the picture.
    view->clearUpdateFlags();
    view->move(0, -20);
    EXPECT_EQ(view->getCameraPosition(), Position(100, 100, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(0, -20));
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache());
    EXPECT_TRUE(view->mustUpdateVisibleCreaturesCache());
    // -20 - 50 = -70 is two squares and a rest of -6. The division goes towards zero; rounding
    // down would give three squares and 26.
    view->move(0, -50);
    EXPECT_EQ(view->getCameraPosition(), Position(100, 98, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(0, -6));
}

TEST_F(Camera, FollowingAndTheFreeCameraExcludeEachOther)
{
    const auto view = makeView();
    const auto first = creature(1), second = creature(2);
    first->setPosition(Position(50, 60, 7));
    second->setPosition(Position(70, 80, 6));

    view->clearUpdateFlags();
    view->followCreature(first);
    EXPECT_TRUE(first->isCameraFollowed());
    EXPECT_EQ(view->getFollowingCreature(), first);
    EXPECT_EQ(view->getCameraPosition(), Position(50, 60, 7));
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());

    // One creature is followed at a time, so the old one must lose its flag when the new one takes
    // over.
    view->followCreature(second);
    EXPECT_FALSE(first->isCameraFollowed());
    EXPECT_TRUE(second->isCameraFollowed());
    EXPECT_EQ(view->getCameraPosition(), Position(70, 80, 6));

    view->setCameraPosition(Position(10, 20, 7));
    EXPECT_FALSE(second->isCameraFollowed());
    EXPECT_EQ(view->getFollowingCreature(), nullptr);
    EXPECT_EQ(view->getCameraPosition(), Position(10, 20, 7));
    second->setPosition(Position(71, 80, 6));
    EXPECT_EQ(view->getCameraPosition(), Position(10, 20, 7)) << "the free camera stays";

    view->followCreature(first);
    // A marker value: it survives only if the repeated call leaves the remembered camera alone.
    view->setLastCamera(Position(1, 1, 7));
    view->followCreature(first);
    EXPECT_EQ(view->getLastCameraPosition(), Position(1, 1, 7)) << "the same creature again changes nothing";
}

TEST_F(Camera, FollowingNoneKeepsTheCameraWhereItWas)
{
    const auto view = makeView();
    g_map.setCentralPosition(Position(300, 400, 7));
    view->followCreature(nullptr);
    EXPECT_EQ(view->getCameraPosition(), Position(300, 400, 7)) << "nothing followed: the map's centre";

    const auto followed = creature(1);
    followed->setPosition(Position(50, 60, 7));
    view->followCreature(followed);
    // With a creature to leave, its position wins over the map centre (300, 400, 7) set above.
    view->followCreature(nullptr);
    EXPECT_FALSE(followed->isCameraFollowed());
    EXPECT_EQ(view->getFollowingCreature(), nullptr);
    EXPECT_EQ(view->getCameraPosition(), Position(50, 60, 7));
}

TEST_F(Camera, ViewportFollowsTheWalkDirection)
{
    g_map.setAwareRange({255, 255, 255, 255});
    const auto view = makeView();
    const auto& dirs = view->getViewportDirections();
    const auto walker = creature<Walker<Monster>>(1);
    walker->setPosition(Position(50, 60, 7));
    view->followCreature(walker);
    for (const Plx::Direction d : {Plx::North, Plx::East, Plx::SouthWest}) {
        walker->setStep(true, d, Point());
        // setStep tells the view nothing, so the viewport is picked again only through this call,
        // which must come after it.
        view->onCameraMove(Point());
        EXPECT_EQ(view->getViewport(), dirs[d]) << int(d);
    }
    // The direction is still East, but a creature that stands gets the entry for InvalidDirection.
    walker->setStep(false, Plx::East, Point());
    view->onCameraMove(Point());
    EXPECT_EQ(view->getViewport(), dirs[Plx::InvalidDirection]);
    // Without a difference between the two entries, the checks above could pass for a viewport
    // that never changed.
    EXPECT_NE(dirs[Plx::East], dirs[Plx::InvalidDirection]);
}

TEST_F(Camera, RectangleUpdateFollowsTheCamera)
{
    const auto view = makeView();
    view->setCameraPosition(Position(100, 100, 7));
    const Rect rect(0, 0, 480, 352);
    view->updateRect(rect);
    EXPECT_EQ(view->getDrawInfo().camera, Position(100, 100, 7));
    EXPECT_EQ(view->getDrawInfo().drawOffset, Point(32, 32));
    EXPECT_EQ(view->getDrawInfo().horizontalStretchFactor, 1.0f);
    EXPECT_FALSE(view->mustUpdateVisibleCreaturesCache());

    // The same rectangle with nothing to redo keeps the source.
    view->move(8, 0);
    view->updateRect(rect);
    // The border square's 32 pixels plus the 8 just moved.
    EXPECT_EQ(view->getDrawInfo().drawOffset, Point(40, 32));
    view->setCameraPosition(Position(101, 100, 7));
    // With the flags lowered and the rectangle unchanged, updateRect has to notice the new camera
    // by itself and raise the tile flag again.
    view->clearUpdateFlags();
    view->updateRect(rect);
    EXPECT_EQ(view->getDrawInfo().camera, Position(101, 100, 7));
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());

    // The hover position follows the mouse.
    window.setMouse(Point(7 * 32 + 3, 5 * 32 + 3));
    // One pixel taller than before, so this is not a repeat of the last rectangle. The mouse is 3
    // pixels inside column 7, row 5, the camera's square.
    view->updateRect(Rect(0, 0, 480, 353));
    EXPECT_EQ(view->getHoverPosition(), Position(101, 100, 7));
}
