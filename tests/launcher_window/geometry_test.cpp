// The launcher window's pure parts: placement, buttons, hit test, background
// mask, opacity and shape runs, status text.
#include "launcher/ui.h"
#include "launcher/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PlacementCase
{
    UiWorkArea work;
    int32_t dpi;
    UiWorkArea expected;
};

TEST(LauncherWindowPlacement, FromWorkAreaAndDpi)
{
    const PlacementCase cases[] = {
        {{0, 0, 1024, 740}, 96, {302, 252, 420, 236}},     // never narrower than 420
        {{0, 0, 1920, 1040}, 96, {635, 337, 650, 365}},    // 650 at 96 dpi
        {{0, 0, 2560, 1400}, 144, {819, 441, 921, 518}},   // 0.36 of the width wins over 975
        {{0, 0, 1280, 1024}, 96, {410, 383, 460, 258}},    // the test display
        {{100, 40, 1920, 1040}, 0, {735, 377, 650, 365}},  // no dpi counts as 96; offset work area
        {{0, 0, 1920, 300}, 96, {720, 15, 480, 270}},      // the height cap keeps the aspect ratio
    };
    for (const PlacementCase& c : cases) {
        const UiWorkArea got = launcherWindowPlacement(c.work, c.dpi, 1024, 576);
        EXPECT_EQ(got.x, c.expected.x) << c.work.width << "x" << c.work.height << "@" << c.dpi;
        EXPECT_EQ(got.y, c.expected.y) << c.work.width << "x" << c.work.height << "@" << c.dpi;
        EXPECT_EQ(got.width, c.expected.width) << c.work.width << "x" << c.work.height << "@" << c.dpi;
        EXPECT_EQ(got.height, c.expected.height) << c.work.width << "x" << c.work.height << "@" << c.dpi;
    }
}

TEST(LauncherWindowButtons, CentresFollowTheShownSet)
{
    struct Case
    {
        UiButtonSet shown;
        UiRect retry, play, close;
    };
    // W 1000, H 500: width 130, top trunc(459) = 459, bottom trunc(459 + 20) = 479.
    const Case cases[] = {
        {{true, false, true}, {335, 459, 465, 479}, {}, {655, 459, 785, 479}},
        {{false, true, true}, {}, {435, 459, 565, 479}, {655, 459, 785, 479}},
        {{true, true, true}, {335, 459, 465, 479}, {535, 459, 665, 479}, {655, 459, 785, 479}},
        {{false, false, true}, {}, {}, {435, 459, 565, 479}},
        {{true, false, false}, {435, 459, 565, 479}, {}, {}},
        {{false, true, false}, {}, {435, 459, 565, 479}, {}},
        {{false, false, false}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const UiButtonRects r = launcherButtonRects(1000, 500, c.shown);
        const std::string what = std::to_string(c.shown.retry) + std::to_string(c.shown.play)
            + std::to_string(c.shown.close);
        EXPECT_EQ(r.retry, c.retry) << what;
        EXPECT_EQ(r.play, c.play) << what;
        EXPECT_EQ(r.close, c.close) << what;
    }
}

TEST(LauncherWindowHitTest, ButtonsMaskAndEdges)
{
    const int32_t W = 1000, H = 500;
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 255);
    mask[0] = 0;              // a cut-away corner
    mask[10 * W + 10] = 17;   // at the threshold: still transparent
    mask[10 * W + 11] = 18;   // just above it
    const UiButtonSet all{true, true, true};
    const UiButtonRects rects = launcherButtonRects(W, H, all);
    struct Case
    {
        int32_t x, y;
        UiButtonSet shown;
        LauncherHit hit;
    };
    const Case cases[] = {
        {400, 470, all, LauncherHit::Retry},
        {335, 459, all, LauncherHit::Retry},        // left and top edges belong to the rectangle
        {465, 470, all, LauncherHit::Drag},         // its right edge does not
        {400, 479, all, LauncherHit::Drag},         // nor its bottom edge
        {600, 470, all, LauncherHit::Play},
        {660, 470, all, LauncherHit::Play},         // the strip shared with CLOSE counts as PLAY
        {700, 470, all, LauncherHit::Close},
        {700, 470, {true, true, false}, LauncherHit::Drag}, // a hidden button is opaque picture
        {0, 0, all, LauncherHit::PassThrough},
        {10, 10, all, LauncherHit::PassThrough},
        {11, 10, all, LauncherHit::Drag},
        {-1, 5, all, LauncherHit::PassThrough},
        {5, -1, all, LauncherHit::PassThrough},
        {W, 5, all, LauncherHit::PassThrough},
        {5, H, all, LauncherHit::PassThrough},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTestLauncher(c.x, c.y, W, H, c.shown, rects, mask), c.hit) << c.x << "," << c.y;
    // Before the first frame every pixel counts as opaque.
    EXPECT_EQ(hitTestLauncher(0, 0, W, H, {}, {}, {}), LauncherHit::Drag);
}

// Images as text: '.' dark (black), 'd' dark at the threshold (13), 'D' just
// above it (14 in one channel), '#' bright.
std::vector<uint32_t> image(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> px;
    for (const std::string& row : rows)
        for (const char c : row)
            px.push_back(c == '.' ? 0xff000000u : c == 'd' ? 0xff0d0d0du : c == 'D' ? 0xff000e00u : 0xffc08040u);
    return px;
}

std::vector<std::string> transparency(const std::vector<uint32_t>& px, size_t width)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < px.size(); ++i) {
        if (i % width == 0)
            rows.emplace_back();
        const uint32_t p = px[i];
        EXPECT_TRUE(p == 0 || (p >> 24) == 0xff) << "alpha is all or nothing";
        rows.back().push_back(p == 0 ? ' ' : 'o');
    }
    return rows;
}

TEST(LauncherWindowMask, FloodFillFromTheBorder)
{
    const std::vector<std::string> picture = {
        "..........",
        ".########.",
        ".#......#.",  // dark but enclosed: stays
        ".#......#.",
        ".####.###.",  // an opening lets the fill in from below
        "d...#.#...",
        "DDD.#.#.#.",
        "....#...#.",
        "#.......#.",
    };
    const std::vector<std::string> expected = {
        "          ",
        " oooooooo ",
        " o      o ",
        " o      o ",
        " oooo ooo ",
        "    o o   ",
        "ooo o o o ",
        "    o   o ",
        "o       o ",
    };
    std::vector<uint32_t> px = image(picture);
    maskImageBackground(px.data(), 10, 9, 10);
    EXPECT_EQ(transparency(px, 10), expected);
}

TEST(LauncherWindowMask, DiagonalStepsDoNotCarryTheFill)
{
    // Neighbours are the four sides only: (1,1) meets the dark corner diagonally.
    const std::vector<std::string> picture = {
        ".#######", "#.######", "########", "########", "########", "########", "########", "#######.",
    };
    std::vector<uint32_t> px = image(picture);
    maskImageBackground(px.data(), 8, 8, 8);
    const std::vector<std::string> got = transparency(px, 8);
    EXPECT_EQ(got[0], " ooooooo");
    EXPECT_EQ(got[1], "oooooooo");
    EXPECT_EQ(got[7], "ooooooo ");
}

TEST(LauncherWindowMask, SmallImagesAndStride)
{
    std::vector<uint32_t> seven(7 * 7, 0xff000000u);
    maskImageBackground(seven.data(), 7, 7, 7);
    for (const uint32_t p : seven)
        EXPECT_EQ(p, 0xff000000u);

    // 8 x 8 inside rows of 10 words: the padding is never touched.
    std::vector<uint32_t> padded(10 * 8, 0x12345678u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            padded[static_cast<size_t>(y * 10 + x)] = (x == 0 || y == 0) ? 0xff000000u : 0xff808080u;
    maskImageBackground(padded.data(), 8, 8, 10);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const uint32_t p = padded[static_cast<size_t>(y * 10 + x)];
            if (x >= 8)
                EXPECT_EQ(p, 0x12345678u);
            else if (x == 0 || y == 0)
                EXPECT_EQ(p, 0u);
            else
                EXPECT_EQ(p, 0xff808080u);
        }
    }
}

TEST(LauncherWindowAlpha, OpacityScalesPremultipliedPixels)
{
    struct Case
    {
        uint32_t in;
        float opacity;
        uint32_t out;
    };
    const Case cases[] = {
        {0xff4080c0u, 1.0f, 0xff4080c0u},
        {0x80402010u, 1.0f, 0x80402010u},
        {0xff4080c0u, 0.5f, 0x7f1f3f5fu},  // a = trunc(127.5) = 127; 64 * 127 / 255 = 31
        {0x80402010u, 0.5f, 0x3f1f0f07u},
        {0xffffffffu, 0.0f, 0x00000000u},
        {0xffffffffu, -0.2f, 0x00000000u}, // a fade that overshoots stays at 0
        {0x00000000u, 0.7f, 0x00000000u},
    };
    for (const Case& c : cases) {
        uint32_t out = 0xdeadbeefu;
        std::vector<uint8_t> mask;
        applyWindowAlpha(&c.in, 1, 1, 1, c.opacity, &out, mask);
        EXPECT_EQ(out, c.out) << std::hex << c.in << " at " << c.opacity;
        ASSERT_EQ(mask.size(), 1u);
        EXPECT_EQ(mask[0], c.out >> 24);
        // Premultiplied: no channel above the alpha.
        for (const int shift : {16, 8, 0})
            EXPECT_LE((out >> shift) & 0xff, out >> 24);
    }
    // Rows are read with the stride and written packed.
    const uint32_t frame[] = {1u << 24, 2u << 24, 0xdead, 3u << 24, 4u << 24, 0xbeef};
    uint32_t out[4];
    std::vector<uint8_t> mask;
    applyWindowAlpha(frame, 2, 2, 3, 1.0f, out, mask);
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(out[2], 3u << 24);
}

TEST(LauncherWindowShape, RunsOfOpaquePixels)
{
    const std::vector<uint8_t> mask = {
        0, 18, 255, 17, 200, //
        0, 0, 0, 0, 0,       //
        255, 255, 255, 255, 255,
    };
    const std::vector<UiRect> expected = {{1, 0, 3, 1}, {4, 0, 5, 1}, {0, 2, 5, 3}};
    EXPECT_EQ(opaqueRuns(mask, 5, 3), expected);
    EXPECT_TRUE(opaqueRuns(mask, 5, 4).empty()) << "a mask smaller than the window gives no shape";
}

TEST(LauncherUiText, StatusKeepsItsFirst191CharactersOfValidText)
{
    struct Case
    {
        std::string in, out;
    };
    const std::string long200(200, 'x');
    std::string accented;
    for (int i = 0; i < 195; ++i)
        accented += "\xc3\xa7"; // c with cedilla, two bytes each
    std::string accented191;
    for (int i = 0; i < 191; ++i)
        accented191 += "\xc3\xa7";
    const Case cases[] = {
        {"Checking for updates...", "Checking for updates..."},
        {long200, std::string(191, 'x')},
        {std::string(191, 'y'), std::string(191, 'y')},
        {accented, accented191},  // counted in characters, never cut inside one
        {"a\xffz", "a?z"},
        {"a\xc3", "a?"},           // a sequence cut short
        {"\xc0\xafx", "??x"},      // an overlong slash
        {"\xed\xa0\x80", "???"},   // a surrogate
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiStatusText(c.in), c.out) << c.in;
}

} // namespace
