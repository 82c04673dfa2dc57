// The light view headless: its bytes against tools/lightmap.py, a separate
// transcription of the light rules in Python, and against the loop over
// cells and sources; the hand-over to the main thread, the upload and the
// multiplying quad through recording seams.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "graphics/drawpoolmanager.h"
#include "graphics/lightview.h"
#include "graphics/texture.h"
#include "lightkit.h"
#include "poolrecorders.h"
#include "support/command.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "support/paths.h"

namespace {

// One step of recording a light frame. The order of steps matters: a shade cuts its cell off from
// the sources added before it, not from later ones. `light` has no meaning for a shade.
struct Op
{
    enum Kind { Source, Shade } kind;
    Point at;
    Light light{};
};

// The map size is in cells and `tile` is the side of a cell in pixels; the positions in `ops` are
// in pixels, so with tile 32 the point (48, 16) is the centre of cell (1, 0).
struct Scene
{
    const char* name;
    Size map;
    uint16_t tile;
    Light ambient;
    std::vector<Op> ops;
};

Op source(int x, int y, uint8_t intensity, uint8_t color) { return {Op::Source, {x, y}, {intensity, color}}; }
Op shade(int x, int y) { return {Op::Shade, {x, y}}; }

// Two hex digits a byte and one line a map row, the form in which the Python model prints its
// result, so the two can be compared as text.
std::string hexRows(const std::vector<uint8_t>& bytes, const Size& map)
{
    std::string out;
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width() * 4; ++x)
            out += fmt::format("{:02x}", bytes[size_t(y * map.width() * 4 + x)]);
        out += '\n';
    }
    return out;
}

// Writes the scene as the model's input: the map, the ambient light, then the steps in their
// recorded order, since the model has to apply shades between the same sources.
std::string sceneText(const Scene& s)
{
    std::string text = fmt::format("map {} {} {}\nambient {} {}\n", s.map.width(), s.map.height(), s.tile,
                                   s.ambient.intensity, s.ambient.color);
    for (const Op& op : s.ops)
        text += op.kind == Op::Source ? fmt::format("source {} {} {} {}\n", op.at.x, op.at.y, op.light.intensity,
                                                    op.light.color)
                                      : fmt::format("shade {} {}\n", op.at.x, op.at.y);
    return text;
}

// The per-cell loop as the rules state it, to hold the disc walk to.
std::vector<uint8_t> cellLoop(const Size& map, uint16_t tile, uint32_t ambient, const std::vector<LightSource>& sources,
                              const std::vector<size_t>& starts)
{
    // Tries each cell against each source from its start index on. Slow, but with no shortcut that
    // could hide the same error as the faster walk.
    std::vector<uint8_t> out;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            // The ambient colour is packed with red in the lowest byte. Its top byte is ignored,
            // and alpha is 255 in each cell.
            uint8_t px[4] = {uint8_t(ambient), uint8_t(ambient >> 8), uint8_t(ambient >> 16), 255};
            // Light is measured at the cell centre; the half is an integer division, so a tile of
            // 21 gives 10.
            const int cx = tile * x + tile / 2, cy = tile * y + tile / 2;
            // Sources below the start index were recorded before the cell was shaded and are
            // passed over. A start at or past the end leaves the ambient colour alone.
            for (size_t i = starts[size_t(y * map.width() + x)]; i < sources.size(); ++i) {
                const LightSource& s = sources[i];
                const double d2 = double(cx - s.pos.x) * (cx - s.pos.x) + double(cy - s.pos.y) * (cy - s.pos.y);
                // Squared lengths in pixels: a source of intensity 3 with tile 32 reaches 96
                // pixels.
                if (d2 > double(s.intensity * tile) * (s.intensity * tile))
                    continue;
                // The strength falls by 0.2 a tile: intensity 3 two tiles away gives (3 - 2) * 0.2
                // = 0.2. At the very edge of the reach it is 0 and the next check drops it.
                double v = (s.intensity - std::sqrt(d2) / tile) * 0.2;
                if (v < 0.01)
                    continue;
                // Needed from intensity 6 on: 9 gives 1.8 at its centre, which would overflow the
                // byte.
                v = std::min(v, 1.0);
                // A colour is a three-digit number in base 6, each digit worth 51: 180 is 5, 0, 0,
                // pure red, and 215 is 5, 5, 5, white. 0 and values above 215 count as black and
                // so light nothing.
                const bool known = s.color >= 1 && s.color <= 215;
                const int steps[3] = {s.color / 36 % 6, s.color / 6 % 6, s.color % 6};
                for (int c = 0; c < 3; ++c) {
                    const double channel = known ? double(steps[c] * 51) / 255.0 : 0.0;
                    // Lights do not add up. Each channel keeps the strongest value, with the
                    // ambient colour as its floor.
                    px[c] = std::max(px[c], uint8_t(int(channel * v * 255.0)));
                }
            }
            out.insert(out.end(), px, px + 4);
        }
    return out;
}

} // namespace

class LightViewTest : public lightkit::LightPools
{
protected:
    // The bytes the main thread uploads for the scene.
    std::vector<uint8_t> run(const Scene& s)
    {
        // An invalid size makes no texture yet; the resize below does, with the real size.
        auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
        view->resize(s.map, s.tile);
        // Set before the sources are added, because in full daylight addLightSource takes none.
        view->setGlobalLight(s.ambient);
        frame(*view, [&] {
            for (const Op& op : s.ops) {
                if (op.kind == Op::Source)
                    view->addLightSource(op.at, op.light);
                else
                    view->markShade(op.at);
            }
        });
        // Filled during the replay inside frame. The view is new for each scene, so its first
        // frame always uploads and these are not the bytes of the scene before.
        return textures.lastUpload;
    }
};

TEST_F(LightViewTest, BytesEqualThePythonModel)
{
    // In the roof scenes (80, 80) is the centre of cell (2, 2): a source listed before its shade
    // must not light that cell, one listed after must. In the scene with shades outside a map four
    // cells wide, x = 130 is column 130 / 32 = 4; a bare index of 4 would be the first cell of the
    // next row.
    const Scene scenes[] = {
        {"full daylight: no source is taken", {3, 2}, 32, {255, 215}, {source(48, 16, 3, 215)}},
        {"night, no source", {3, 2}, 32, {40, 180}, {}},
        {"an unknown ambient colour is black", {2, 2}, 32, {100, 0}, {source(16, 16, 2, 35)}},
        {"a torch of 3 at a cell centre", {7, 3}, 32, {0, 215}, {source(112, 48, 3, 215)}},
        {"two colours overlapping", {6, 4}, 32, {30, 215},
         {source(40, 40, 4, 5), source(120, 70, 3, 180), source(10, 100, 2, 215)}},
        {"same point and colour merge, the larger stays", {5, 3}, 32, {0, 215},
         {source(80, 48, 2, 100), source(80, 48, 5, 100), source(16, 16, 4, 30), source(16, 16, 1, 30)}},
        {"a repeat later in the frame is dropped", {5, 3}, 32, {0, 215},
         {source(80, 48, 5, 100), source(16, 16, 1, 215), source(80, 48, 5, 100)}},
        {"a roof above a torch: the torch does not reach the roof", {5, 5}, 32, {0, 215},
         {source(80, 80, 4, 215), shade(80, 80), shade(112, 80)}},
        {"a light on the roof floor reaches it", {5, 5}, 32, {0, 215},
         {source(80, 80, 4, 215), shade(80, 80), source(90, 70, 2, 200)}},
        {"a lamp on the roof above a torch, in one point and light", {5, 5}, 32, {0, 215},
         {source(80, 80, 4, 215), shade(80, 80), source(80, 80, 4, 215)}},
        {"the same after a shade and another source", {5, 5}, 32, {0, 215},
         {source(80, 80, 4, 215), source(16, 16, 1, 215), shade(80, 80), source(80, 80, 4, 215)}},
        {"shades outside the map and past a row's end", {4, 3}, 32, {0, 215},
         {source(64, 48, 3, 215), shade(130, 20), shade(-1, 40), shade(40, 200)}},
        {"edge rows and sources outside the map", {6, 4}, 16, {20, 215},
         {source(-20, -20, 5, 215), source(110, 70, 6, 30), source(0, 63, 2, 215)}},
        {"an unknown source colour lights nothing", {3, 3}, 32, {0, 215}, {source(48, 48, 3, 250)}},
        {"tile size 64, strong light capped at 1", {4, 3}, 64, {10, 215}, {source(128, 96, 9, 215)}},
        {"odd tile size", {5, 4}, 21, {60, 150}, {source(50, 40, 3, 215), source(2, 80, 2, 90)}},
    };
    dvtest::TempDir dir("lightview");
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        const std::vector<uint8_t> mine = run(s);
        ASSERT_EQ(mine.size(), size_t(s.map.area()) * 4);
        dvtest::writeFile(dir / "scene.txt", sceneText(s));
        const dvtest::CommandResult model =
            dvtest::runProgram({"python3", dvtest::sourceDir() + "/tools/lightmap.py", (dir / "scene.txt").string()});
        ASSERT_TRUE(model.ok()) << model.err;
        // On a mismatch the scene is printed in the model's own input format, ready to be run by
        // hand.
        EXPECT_EQ(hexRows(mine, s.map), model.out) << sceneText(s);
    }
}

TEST_F(LightViewTest, SpotValuesOfATorch)
{
    // Intensity 3 at a cell centre: 0.6 there, 0.2 two cells away, nothing at three.
    const std::vector<uint8_t> bytes = run({"torch", {7, 1}, 32, {0, 215}, {source(112, 16, 3, 215)}});
    // The red byte of column x in the single row. The torch at x = 112 is the centre of column 3,
    // as 3 * 32 + 16 = 112.
    const auto red = [&](int x) { return int(bytes[size_t(x) * 4]); };
    EXPECT_EQ(red(3), int(0.6 * 255.0));
    EXPECT_EQ(red(1), int(0.2 * 255.0));
    // Three tiles away the strength is (3 - 3) * 0.2 = 0, so the black ambient colour remains.
    EXPECT_EQ(red(0), 0);
    EXPECT_EQ(bytes[3], 255);
}

TEST_F(LightViewTest, TheDiscWalkEqualsTheCellLoop)
{
    // The fixed seed makes a failing round repeatable. Each round draws from the same sequence, so
    // adding or removing a draw changes all that follow.
    std::mt19937 random(115);
    for (int round = 0; round < 200; ++round) {
        const Size map(int(random() % 23) + 1, int(random() % 17) + 1);
        const uint16_t tile = uint16_t(random() % 70 + 1);
        std::vector<LightSource> sources;
        const int count = int(random() % 40);
        // Intensities run from 0 to 11 and colours from 0 to 229, past the last known one.
        // Positions go up to 100 pixels beyond each side of the map, so discs cut by an edge are
        // covered.
        for (int i = 0; i < count; ++i)
            sources.push_back({uint8_t(random() % 12), uint8_t(random() % 230),
                               Point(int(random() % (map.width() * tile + 200)) - 100,
                                     int(random() % (map.height() * tile + 200)) - 100),
                               1.0f});
        std::vector<size_t> starts(size_t(map.area()));
        // About a quarter of the cells get a start from 0 to the number of sources plus one, which
        // includes starts past the end of the list.
        for (size_t& start : starts)
            start = random() % 4 == 0 ? random() % (sources.size() + 2) : 0;
        const uint32_t ambient = uint32_t(random());
        std::vector<uint8_t> mine(size_t(map.area()) * 4);
        // Called directly, without a view or a pool, so the starts can take combinations that no
        // recorded scene above has.
        computeLightMap(map, tile, ambient, sources, starts, mine.data());
        ASSERT_EQ(mine, cellLoop(map, tile, ambient, sources, starts)) << "round " << round;
    }
}

TEST_F(LightViewTest, AnUnchangedFrameComputesAndUploadsNothing)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(5, 4), 32);
    view->setGlobalLight(Light{0, 215});
    // Makes the recording step for a frame with one source at the given point.
    const auto lit = [&](const Point& at) { return [&view, at] { view->addLightSource(at, Light{3, 215}); }; };
    frame(*view, lit(Point(40, 40)));
    const std::vector<uint8_t> first = textures.lastUpload;
    EXPECT_EQ(textures.uploads, 1);
    // Equal input is recognised on replay: the count stays at 1, and the texture still holds the
    // bytes of the first frame.
    frame(*view, lit(Point(40, 40)));
    EXPECT_EQ(textures.uploads, 1) << "the same frame again";
    frame(*view, lit(Point(100, 40)));
    EXPECT_EQ(textures.uploads, 2) << "a source moved";
    EXPECT_NE(textures.lastUpload, first);
    // The light is the same as before; the changed source rectangle alone is enough for a new
    // upload.
    frame(*view, lit(Point(100, 40)), Rect(32, 0, 64, 64));
    EXPECT_EQ(textures.uploads, 3) << "another source rectangle";
    view->setGlobalLight(Light{80, 215});
    frame(*view, lit(Point(100, 40)), Rect(32, 0, 64, 64));
    EXPECT_EQ(textures.uploads, 4) << "another ambient light";
}

TEST_F(LightViewTest, AResizeBeforeTheTextureExistsIsKept)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    EXPECT_TRUE(textures.calls.empty()) << "an invalid size makes no texture";
    view->resize(Size(19, 15), 32);
    // The repeated size must not ask for a second texture.
    view->resize(Size(19, 15), 32);
    EXPECT_EQ(textures.calls, (std::vector<std::string>{"create 19x15"}));
    view->resize(Size(21, 17), 64);
    // The per-cell starts and the pool's scale follow the resize at once, before a frame is drawn:
    // 21 * 17 cells, and 64 / 32 = 2.
    EXPECT_EQ(view->getCellSourceStart().size(), 21u * 17u);
    EXPECT_EQ(lightPool().getScaleFactor(), 2.0f);
    view->setGlobalLight(Light{0, 215});
    frame(*view, [] {});
    // The order counts: upload takes its size from the texture, so the resize has to come first.
    EXPECT_EQ(textures.calls, (std::vector<std::string>{"create 19x15", "resize 21x17", "upload 21x17"}));
}

TEST_F(LightViewTest, TheScaleFactorIsAFraction)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(203, 150), 8);
    // 8 / 32 in integers would be 0.
    EXPECT_EQ(lightPool().getScaleFactor(), 0.25f);
}

TEST_F(LightViewTest, SourcesNeedTheDarkAndAnIntensity)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(5, 5), 32);
    // Returns how many of two sources are taken at an ambient intensity. No frame is drawn, so the
    // list and the pool's state are reset by hand, and the ambient light is set first because it
    // decides whether sources are taken.
    const auto add = [&](uint8_t ambient) {
        view->setGlobalLight(Light{ambient, 215});
        view->clearSources();
        lightPool().resetState();
        view->addLightSource(Point(10, 10), Light{3, 215});
        view->addLightSource(Point(20, 10), Light{0, 215});
        return view->getSources().size();
    };
    // 250 already counts as daylight; 249 is the brightest light that is still dark. There the
    // count is 1 and not 2, as the source with intensity 0 is refused.
    EXPECT_EQ(add(250), 0u);
    EXPECT_FALSE(view->isDark());
    EXPECT_EQ(add(249), 1u);
    EXPECT_TRUE(view->isDark());
}

TEST_F(LightViewTest, MergesFollowersAndDropsRepeats)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(5, 5), 32);
    view->setGlobalLight(Light{0, 215});
    lightPool().resetState();
    view->addLightSource(Point(10, 10), Light{2, 100});
    view->addLightSource(Point(10, 10), Light{5, 100}); // merged: 5
    view->addLightSource(Point(10, 10), Light{3, 100}); // merged: stays 5
    view->addLightSource(Point(10, 10), Light{3, 101}); // another colour
    view->addLightSource(Point(40, 10), Light{3, 101});
    view->addLightSource(Point(10, 10), Light{3, 101}); // a repeat of this frame
    // Six calls leave three entries. The first three merge into one of intensity 5; the last has
    // the point and colour of the second entry but does not follow it directly, so it is dropped
    // as a repeat instead of merged.
    ASSERT_EQ(view->getSources().size(), 3u);
    EXPECT_EQ(view->getSources()[0].intensity, 5);
    EXPECT_EQ(view->getSources()[1].color, 101);
    EXPECT_EQ(view->getSources()[2].pos, Point(40, 10));
    // The next frame starts a new set of keys.
    view->clearSources();
    // With the list and the pool's state both reset, the source that was dropped as a repeat above
    // is accepted.
    lightPool().resetState();
    view->addLightSource(Point(10, 10), Light{3, 101});
    EXPECT_EQ(view->getSources().size(), 1u);
}

TEST_F(LightViewTest, BrightnessIsTheLowerOfPoolOpacityAndTheCallers)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(5, 5), 32);
    view->setGlobalLight(Light{0, 215});
    lightPool().resetState();
    // The pool's opacity is 1 after the reset, so the caller's 0.8 is the lower value.
    view->addLightSource(Point(10, 10), Light{3, 215}, 0.8f);
    lightPool().setOpacity(0.5f);
    view->addLightSource(Point(40, 10), Light{3, 215}, 0.8f);
    // Under another opacity the same source is another key.
    view->addLightSource(Point(10, 10), Light{3, 215}, 1.0f);
    // The third source shares point, intensity and colour with the first, yet it is kept because
    // the opacity changed in between.
    ASSERT_EQ(view->getSources().size(), 3u);
    EXPECT_EQ(view->getSources()[0].brightness, 0.8f);
    EXPECT_EQ(view->getSources()[1].brightness, 0.5f);
    EXPECT_EQ(view->getSources()[2].brightness, 0.5f);
}

TEST_F(LightViewTest, TheQuadMultipliesTheMapOverTheDestination)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(20, 16), 32);
    view->setGlobalLight(Light{0, 215});
    // With cells of 32 pixels the source spans 32 / 32 = 1 to (32 + 320) / 32 = 11 across and 64 /
    // 32 = 2 to (64 + 240) / 32 = 9.5 down. The destination spans 100 to 500 and 50 to 350.
    const Rect dest(100, 50, 400, 300), src(32, 64, 320, 240);
    frame(*view, [] {}, src, dest);
    // No source was added, and the map is still drawn: it has to darken the scene with the ambient
    // light.
    ASSERT_EQ(painter.calls.size(), 1u);
    const PainterCall& call = painter.calls[0];
    EXPECT_EQ(painter.modes, (std::vector<CompositionMode>{CompositionMode::Multiply}));
    // White and the identity matrix leave the texels as computed, so the multiplication depends on
    // the map alone.
    EXPECT_EQ(call.color, Color::white.rgba());
    EXPECT_EQ(call.transform, Matrix3());
    EXPECT_EQ(call.vertexData, (std::vector<float>{100, 50, 500, 50, 100, 350, 100, 350, 500, 50, 500, 350}));
    // One texel a cell: the source in cells.
    EXPECT_EQ(call.texCoords, (std::vector<float>{1, 2, 11, 2, 1, 9.5f, 1, 9.5f, 11, 2, 11, 9.5f}));
}

TEST_F(LightViewTest, AGoneViewDrawsNothing)
{
    auto view = std::make_shared<LightView>(Size(-1, -1), &lightPool());
    view->resize(Size(5, 5), 32);
    view->setGlobalLight(Light{0, 215});
    // Recorded but not replayed, so the pool holds a frame whose view can disappear before it is
    // drawn.
    record(*view, [] {}, Rect(0, 0, 160, 160), Rect(0, 0, 160, 160));
    // Drops the test's own reference. The replay has to notice that the view is gone and neither
    // upload nor draw.
    view.reset();
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    EXPECT_TRUE(painter.calls.empty());
    EXPECT_EQ(textures.uploads, 0);
}
