// The widget image and icon from PNG files that ImageMagick writes: loading,
// auto resize, the style keys, and the geometry added to the interface pool.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "base/resources/resourcemanager.h"
#include "base/stdext/base64.h"
#include "graphics/animatedtexture.h"
#include "graphics/atlasregion.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "drawtest.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// Checks what a widget's image and icon add to the interface pool, using small PNG files with
// known sizes. The files are made once for the suite, while resources and textures start anew for
// each test, so a test may alter a cached texture. Most tests set an image through setters or a
// parsed style, record the drawn objects and compare destination, source, colour or texture. Some
// resize the texture object directly: a recorded source that still has the old size proves that
// cached geometry was reused. Icons load through a queued task and need a poll first.
class ImageTest : public DrawTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("widgetimage");
        fs::create_directories(*s_dir / "styles");
        // The script writes the animated files. The anim.png that the animation test loads is not
        // among the four made below.
        const CommandResult apngs = dvtest::run("/usr/bin/python3 " + quote(dvtest::sourceDir() + "/tests/graphics/make_apngs.py") + " " +
                                        quote(*s_dir / "styles"));
        ASSERT_TRUE(apngs.ok()) << apngs.err;
        // Sizes are chosen for the arithmetic in the tests: wide has the ratio 2:1, and tile does
        // not divide the 40x20 widget evenly.
        for (const auto& [name, size] : {std::pair{"ten", "10x10"}, {"wide", "200x100"}, {"tile", "16x16"}, {"bar", "24x8"}}) {
            const CommandResult made =
                dvtest::run("convert -size " + std::string(size) + " xc:red PNG32:" + quote(*s_dir / "styles" / (std::string(name) + ".png")));
            ASSERT_TRUE(made.ok()) << made.err;
        }
    }
    // Gives up the directory with the suite instead of leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override
    {
        DrawTest::SetUp();
        g_resources.init("test_ui");
        // The files sit in the styles subdirectory, so tests reach them as "/styles/name.png".
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->string()));
    }
    void TearDown() override
    {
        // Textures go before the resources they were loaded from, and both before the base
        // fixture. Ending the texture cache matters because some tests change the size of a cached
        // texture, which must not carry over to the next test.
        g_textures.terminate();
        g_resources.terminate();
        DrawTest::TearDown();
    }
    static QVMLNodePtr styleOf(const std::string& text)
    {
        std::istringstream in(text);
        // The path given here is the base for relative names, so "ten.png" in the text becomes
        // "/styles/ten.png".
        return QVMLDocument::parse(in, "/styles/test.qvml");
    }
    UIWidgetPtr imaged(const Rect& rect, const std::string& file)
    {
        auto w = make("img", root);
        // The rectangle is set first because loading an image fills in a missing size; a valid one
        // stays as it is.
        w->setRect(rect);
        w->setImageSource(file);
        return w;
    }
    static std::vector<Rect> srcs(const std::vector<Drawn>& drawn)
    {
        std::vector<Rect> out;
        for (const Drawn& d : drawn)
            out.push_back(d.src);
        return out;
    }
    // Static because the suite-wide functions run without a fixture object.
    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> ImageTest::s_dir;

TEST_F(ImageTest, StretchedImageCoversTheWidget)
{
    auto w = imaged(Rect(10, 20, 30, 40), "/styles/ten.png");
    ASSERT_EQ(w->getImageTextureWidth(), 10);
    const auto drawn = recordObjects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].dest, Rect(10, 20, 30, 40));
    EXPECT_EQ(drawn[0].src, Rect(0, 0, 10, 10));
    EXPECT_EQ(drawn[0].color, Color::white.rgba());

    w->setImageClip(Rect(2, 3, 4, 5));
    // The clip picks texture pixels, while the image rectangle is relative to the widget: 10 + 1
    // and 20 + 2 give (11, 22), and 5x6 replaces the widget's size.
    w->setImageRect(Rect(1, 2, 5, 6));
    const auto clipped = recordObjects();
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].dest, Rect(11, 22, 5, 6));
    EXPECT_EQ(clipped[0].src, Rect(2, 3, 4, 5));
}

// Border 4 on a 10x10 texture leaves a 2x2 centre at pixels 4 to 5. The 30x20 widget keeps 22x12
// between its corners, so the centre needs 22 / 2 = 11 by 12 / 2 = 6 tiles.
TEST_F(ImageTest, NineSliceKeepsCornersAndTilesTheRest)
{
    auto w = imaged(Rect(100, 50, 30, 20), "/styles/ten.png");
    w->setImageBorder(4);
    const auto drawn = recordObjects();
    // Pieces by destination: corners 4 x 4 untouched, the centre 22 x 12 in 2 x 2 tiles.
    int centreTiles = 0, corners = 0;
    Rect centre;
    for (const Drawn& d : drawn) {
        const bool inCentre = d.dest.left() >= 104 && d.dest.right() <= 125 && d.dest.top() >= 54 && d.dest.bottom() <= 65;
        if (inCentre) {
            ++centreTiles;
            // Grows over all centre tiles, so the later comparison shows that they span the full
            // 22x12 area.
            centre = centreTiles == 1 ? d.dest : centre.united(d.dest);
            EXPECT_EQ(d.src, coordsRect(4, 4, 5, 5)) << d.dest;
        }
        if (d.dest.width() == 4 && d.dest.height() == 4 && !inCentre)
            ++corners;
    }
    EXPECT_EQ(centre, Rect(104, 54, 22, 12));
    EXPECT_EQ(centreTiles, 11 * 6);
    EXPECT_EQ(corners, 4);
    const std::vector<std::pair<Rect, Rect>> cornerPieces = {
        {Rect(100, 50, 4, 4), Rect(0, 0, 4, 4)},
        {Rect(126, 50, 4, 4), Rect(6, 0, 4, 4)},
        {Rect(100, 66, 4, 4), Rect(0, 6, 4, 4)},
        {Rect(126, 66, 4, 4), Rect(6, 6, 4, 4)},
    };
    for (const auto& [dest, src] : cornerPieces) {
        // The init-capture gives the lambda an ordinary variable, since not all compilers let a
        // lambda capture a structured binding directly.
        const auto it = std::find_if(drawn.begin(), drawn.end(), [&, dest = dest](const Drawn& d) { return d.dest == dest; });
        ASSERT_NE(it, drawn.end()) << dest;
        EXPECT_EQ(it->src, src) << dest;
    }
    // Everything together covers the destination exactly once: 30 x 20 pixels.
    int area = 0;
    for (const Drawn& d : drawn)
        area += d.dest.width() * d.dest.height();
    // The corners give 64 pixels, the centre 264, the top and bottom edges 176 and the sides 96,
    // together 600. A gap or an overlap would change the sum.
    EXPECT_EQ(area, 30 * 20);
}

// Setting a border and taking it away does not return to the stretched drawing of a plain image.
// The 10x10 texture is tiled over the 25 pixels, and the last tile is cut to 5.
TEST_F(ImageTest, BordersBackToZeroStillTileTheWholeImage)
{
    auto w = imaged(Rect(0, 0, 25, 10), "/styles/ten.png");
    w->setImageBorder(2);
    w->setImageBorder(0);
    EXPECT_EQ(dests(recordObjects()), (std::vector<Rect>{Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(20, 0, 5, 10)}));
}

// The source is the largest centred part of the 200x100 texture with the widget's ratio. For 50x50
// that is 100x100, starting at (200 - 100) / 2 = 50. For 100x25, ratio 4:1, it is 200x50, starting
// at (100 - 50) / 2 = 25.
TEST_F(ImageTest, FixedRatioCutsTheMiddleOfTheTexture)
{
    struct Case
    {
        Rect widget;
        Rect src;
    };
    const Case cases[] = {
        {Rect(0, 0, 50, 50), coordsRect(50, 0, 149, 99)}, // wider texture: sides cut
        {Rect(0, 0, 100, 25), coordsRect(0, 25, 199, 74)}, // wider destination: top and bottom cut
        {Rect(0, 0, 40, 20), coordsRect(0, 0, 199, 99)},   // same ratio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        auto w = imaged(c.widget, "/styles/wide.png");
        w->setImageFixedRatio(true);
        w->setImageClip(Rect(1, 1, 2, 2)); // not used by the fit
        const auto drawn = recordObjects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].dest, c.widget);
        EXPECT_EQ(drawn[0].src, c.src);
        // Removed before the next case, because recordObjects() covers the whole tree and each
        // case expects a single object.
        w->destroy();
        poll();
    }
}

// 40 pixels take two full tiles and 8 more, and 20 take one and 4 more. The source is cut by the
// same amount as the destination, so the last tiles are cropped, not squeezed.
TEST_F(ImageTest, RepeatedTilesCutTheLastColumnAndRow)
{
    auto w = imaged(Rect(5, 5, 40, 20), "/styles/tile.png");
    w->setImageRepeated(true);
    const auto drawn = recordObjects();
    EXPECT_EQ(dests(drawn), (std::vector<Rect>{Rect(5, 5, 16, 16), Rect(21, 5, 16, 16), Rect(37, 5, 8, 16),
                                               Rect(5, 21, 16, 4), Rect(21, 21, 16, 4), Rect(37, 21, 8, 4)}));
    EXPECT_EQ(srcs(drawn), (std::vector<Rect>{Rect(0, 0, 16, 16), Rect(0, 0, 16, 16), Rect(0, 0, 8, 16),
                                              Rect(0, 0, 16, 4), Rect(0, 0, 16, 4), Rect(0, 0, 8, 4)}));
}

TEST_F(ImageTest, CacheIsRebuiltOnlyWhenSomethingChanged)
{
    auto w = imaged(Rect(0, 0, 20, 20), "/styles/ten.png");
    // The widget draws this same cached object, so changing its size here reaches the widget
    // without any setter being called.
    const TexturePtr texture = g_textures.getTexture("/styles/ten.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(recordObjects()[0].src, Rect(0, 0, 10, 10));
    // A size change behind the widget's back shows only in rebuilt geometry.
    texture->setupSize(Size(6, 6));
    EXPECT_EQ(recordObjects()[0].src, Rect(0, 0, 10, 10)) << "same rectangle: reused";
    w->setImageColor(Color(0, 255, 0, 255));
    auto drawn = recordObjects();
    EXPECT_EQ(drawn[0].src, Rect(0, 0, 6, 6)) << "colour change: rebuilt";
    EXPECT_EQ(drawn[0].color, Color(0, 255, 0, 255).rgba());

    texture->setupSize(Size(8, 8));
    // Moved by one pixel at the same size: the position alone is enough to rebuild.
    w->setRect(Rect(1, 0, 20, 20));
    EXPECT_EQ(recordObjects()[0].src, Rect(0, 0, 8, 8)) << "new rectangle: rebuilt";

    texture->setupSize(Size(9, 9));
    w->setImageSmooth(true);
    w->setImageAutoResize(true);
    // The texture is 9x9 by now, so a source of 8x8 can come just from the geometry cached before.
    EXPECT_EQ(recordObjects()[0].src, Rect(0, 0, 8, 8)) << "smooth and auto resize keep the cache";
}

// The setters pass values the widget already has, such as a clip of -1 x -1 or white, so the cache
// has to be dropped without a check for a real change.
TEST_F(ImageTest, EveryImageSetterDropsTheCache)
{
    const std::vector<std::pair<const char*, std::function<void(UIWidget&)>>> setters = {
        {"clip", [](UIWidget& w) { w.setImageClip(Rect(0, 0, -1, -1)); }},
        {"offset x", [](UIWidget& w) { w.setImageOffsetX(0); }},
        {"offset y", [](UIWidget& w) { w.setImageOffsetY(0); }},
        {"offset", [](UIWidget& w) { w.setImageOffset(Point(0, 0)); }},
        {"rect", [](UIWidget& w) { w.setImageRect(Rect(0, 0, -1, -1)); }},
        {"colour", [](UIWidget& w) { w.setImageColor(Color::white); }},
        {"fixed ratio", [](UIWidget& w) { w.setImageFixedRatio(false); }},
        {"repeated", [](UIWidget& w) { w.setImageRepeated(false); }},
        {"source", [](UIWidget& w) { w.setImageSource("/styles/ten.png"); }},
    };
    auto w = imaged(Rect(0, 0, 20, 20), "/styles/ten.png");
    const TexturePtr texture = g_textures.getTexture("/styles/ten.png");
    int size = 10;
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // Fills the cache at the current size. The texture then grows by one pixel, and only a
        // rebuild can show the new size, from 11 for the first setter up to 19 for the last.
        recordObjects();
        ++size;
        texture->setupSize(Size(size, size));
        set(*w);
        const auto drawn = recordObjects();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].src, Rect(0, 0, size, size));
    }
}

// The source is moved by the region's place in the layer, from (0, 0) to (30, 40), and the layer's
// texture is drawn instead of the image's own. No widget setter runs in between, so the change of
// region itself must cause the rebuild.
TEST_F(ImageTest, AtlasRegionMovesTheSourceAndRebuilds)
{
    auto w = imaged(Rect(0, 0, 20, 20), "/styles/ten.png");
    const TexturePtr texture = g_textures.getTexture("/styles/ten.png");
    ASSERT_TRUE(uiPool().getAtlas());
    // Regions are stored per atlas kind, so the region has to be set under the kind of the pool
    // being recorded.
    const int kind = uiPool().getAtlas()->getKind();
    EXPECT_EQ(recordObjects()[0].src, Rect(0, 0, 10, 10));

    const auto layer = std::make_shared<FakeTexture>(900, Size(256, 256));
    AtlasRegion region;
    region.x = 30;
    region.y = 40;
    // A raw pointer: the layer must stay alive for as long as the region is in use.
    region.atlasTexture = layer.get();
    region.textureId = texture->getId();
    region.ready = true;
    texture->setAtlasRegion(kind, &region);
    auto drawn = recordObjects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].src, Rect(30, 40, 10, 10));
    EXPECT_EQ(drawn[0].texture, 900u) << "drawn from the atlas layer";

    // Detaches the region, a local variable handed over by address, before it goes out of scope.
    texture->setAtlasRegion(kind, nullptr);
    drawn = recordObjects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].src, Rect(0, 0, 10, 10)) << "the region went: rebuilt";
}

// Loading fills in just the dimensions that are missing. With the 24x8 texture, a 50x0 widget
// becomes 50x8, and 50x30 stays unless auto resize is on. The top left corner is kept in all
// cases.
TEST_F(ImageTest, AutoResize)
{
    struct Case
    {
        const char* name;
        Rect before;
        bool autoResize;
        Size after;
    };
    const Case cases[] = {
        {"null rectangle", Rect(0, 0, -1, -1), false, Size(24, 8)},
        {"50 x 0 keeps its width", Rect(3, 4, 50, 0), false, Size(50, 8)},
        {"valid rectangle stays", Rect(3, 4, 50, 30), false, Size(50, 30)},
        {"auto resize takes the texture's", Rect(3, 4, 50, 30), true, Size(24, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = make("w", root);
        w->setRect(c.before);
        // The flag comes before the source, because the resize is done as the image loads.
        w->setImageAutoResize(c.autoResize);
        w->setImageSource("/styles/bar.png");
        EXPECT_EQ(w->getSize(), c.after);
        EXPECT_EQ(w->getPosition(), c.before.topLeft());
        w->destroy();
        poll();
    }
    auto missing = make("missing", root);
    missing->setImageSource("/styles/absent.png");
    EXPECT_EQ(missing->getImageTextureWidth(), 0);
    EXPECT_FALSE(missing->getRect().isValid()) << "no texture, no resize";
    EXPECT_TRUE(recordObjects(missing).empty());
}

TEST_F(ImageTest, ImageSourceKey)
{
    std::ifstream file(*s_dir / "styles" / "tile.png", std::ios::binary);
    // Read as binary, since any translated byte would spoil the encoded image.
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto w = make("w", root);
    w->setRect(Rect(0, 0, 30, 30));

    w->parseImageStyle(styleOf("image-source: ten.png"));
    EXPECT_EQ(w->getImageSource(), "/styles/ten.png") << "relative to the style file";
    EXPECT_EQ(w->getImageTextureWidth(), 10);

    w->parseImageStyle(styleOf("image-source: base64:" + stdext::base64_encode(png)));
    // The width goes from 10 to 16, which shows that the decoded tile replaced the earlier image.
    EXPECT_EQ(w->getImageTextureWidth(), 16) << "decoded";
    EXPECT_EQ(w->getImageSource(), "/styles/ten.png") << "data leaves the path alone";

    w->parseImageStyle(styleOf("image-source: base64:not*base64"));
    // Bad data also removes the image shown before; the widget does not fall back to it.
    EXPECT_EQ(w->getImageTextureWidth(), 0) << "undecodable data: no image";

    // Loads an image again so that "none" has something to clear. It empties the path as well,
    // which base64 data does not.
    w->parseImageStyle(styleOf("image-source: ten.png"));
    w->parseImageStyle(styleOf("image-source: none"));
    EXPECT_EQ(w->getImageTextureWidth(), 0);
    EXPECT_EQ(w->getImageSource(), "");
    EXPECT_TRUE(recordObjects(w).empty());
}

TEST_F(ImageTest, ImageStyleKeys)
{
    auto w = make("w", root);
    w->setRect(Rect(0, 0, 30, 30));
    // Kept to see the effect of the style: the source is loaded through the cache, so image-smooth
    // has to show on this same object. The style lists the source first, hence smoothness cannot
    // depend on key order.
    const TexturePtr cached = g_textures.getTexture("/styles/ten.png", false);
    // image-smooth holds for a source before it in the same node.
    w->parseImageStyle(styleOf("image-source: ten.png\nimage-smooth: true\nimage-color: green\n"
                               "image-offset: 2 3\nimage-size: 5 6\nimage-clip: 1 1 4 4\nimage-border-left: 2\n"
                               "image-fixed-ratio: true\nimage-repeated: true\nimage-auto-resize: true\nother: 1"));
    EXPECT_TRUE(w->isImageSmooth());
    EXPECT_TRUE(cached->isSmooth()) << "loaded smooth";
    EXPECT_EQ(w->getImageColor(), Color::green);
    // Offset and size are two halves of one rectangle, which the keys fill in separately.
    EXPECT_EQ(w->getImageRect(), Rect(2, 3, 5, 6));
    EXPECT_EQ(w->getImageClip(), Rect(1, 1, 4, 4));
    EXPECT_EQ(w->getImageBorderLeft(), 2);
    // A key for one side leaves the other borders at 0.
    EXPECT_EQ(w->getImageBorderTop(), 0);
    EXPECT_TRUE(w->isImageFixedRatio());
    EXPECT_TRUE(w->isImageAutoResize());
    EXPECT_TRUE(w->hasProp(WidgetProp::imageRepeated));

    w->parseImageStyle(styleOf("image-border: 3\nimage-offset-x: 7\nimage-width: 9\nimage-individual-animation: true"));
    EXPECT_EQ(w->getImageBorderRight(), 3);
    // Single keys change one part of the rectangle: x goes from 2 to 7 and width from 5 to 9,
    // while y 3 and height 6 stay. The columns are then 7 to 15 and the rows 3 to 8.
    EXPECT_EQ(w->getImageRect(), coordsRect(7, 3, 15, 8));
    EXPECT_TRUE(w->isImageIndividualAnimation());

    EXPECT_THROW(w->parseImageStyle(styleOf("image-border: thick")), stdext::exception);
}

TEST_F(ImageTest, IndividualAnimationRunsOnTheWidgetsOwnClock)
{
    const auto animated = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/styles/anim.png"));
    ASSERT_TRUE(animated);
    ASSERT_EQ(animated->getFrameCount(), 3u); // 100, 200 and 300 ms
    // The test clock moves first, then g_clock takes over the new time. Without the update the
    // animation would still see the old one.
    const auto advance = [this](int ms) {
        m_clock.advanceMillis(ms);
        g_clock.update();
    };
    // Gives null unless exactly one object was drawn, so a missing or doubled image fails the
    // comparison.
    const auto drawnTexture = [this](const UIWidgetPtr& w) {
        const auto drawn = recordObjects(w);
        return drawn.size() == 1 ? drawn[0].tex : nullptr;
    };
    auto first = make("first", root);
    first->setRect(Rect(0, 0, 5, 3));
    first->setImageIndividualAnimation(true);
    first->setImageSource("/styles/anim.png");
    EXPECT_EQ(drawnTexture(first), animated->getFrame(0).get());
    advance(100);
    EXPECT_EQ(drawnTexture(first), animated->getFrame(1).get());

    // A second widget starts from its own first frame.
    auto second = make("second", root);
    second->setRect(Rect(0, 0, 5, 3));
    second->setImageIndividualAnimation(true);
    second->setImageSource("/styles/anim.png");
    EXPECT_EQ(drawnTexture(second), animated->getFrame(0).get());
    advance(200);
    // The first widget is now 300 ms in, past 100 + 200, and shows its third frame. The second
    // started 100 ms later, is 200 ms in and shows its second.
    EXPECT_EQ(drawnTexture(first), animated->getFrame(2).get());
    EXPECT_EQ(drawnTexture(second), animated->getFrame(1).get());

    // Without the flag the shared animation is drawn: the animated texture itself.
    auto shared = make("shared", root);
    shared->setRect(Rect(0, 0, 5, 3));
    shared->setImageSource("/styles/anim.png");
    EXPECT_EQ(drawnTexture(shared), animated.get());
    EXPECT_EQ(animated->getCurrentIndex(), 0u) << "restarted by the new source";
}

// Setting an icon queues the load, so clip and drawing do not change until the poll. An unset clip
// then takes the texture's size, while one set by hand survives a change of icon.
TEST_F(ImageTest, SetIconWaitsForThePoll)
{
    auto w = make("w", root);
    w->setRect(Rect(0, 0, 100, 40));
    w->setIcon("/styles/tile.png");
    EXPECT_FALSE(w->getIconClip().isValid()) << "nothing until the poll";
    EXPECT_TRUE(recordObjects(w).empty());
    poll();
    EXPECT_EQ(w->getIconClip(), Rect(0, 0, 16, 16)) << "an unset clip becomes the whole texture";

    // Replaces the 16x16 clip taken from the texture, so the next load finds a clip that must be
    // kept.
    w->setIconClip(Rect(0, 0, 4, 4));
    w->setIcon("/styles/ten.png");
    EXPECT_EQ(w->getIconClip(), Rect(0, 0, 4, 4));
    poll();
    EXPECT_EQ(w->getIconClip(), Rect(0, 0, 4, 4)) << "a set clip stays";
    const auto drawn = recordObjects(w);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].tex, g_textures.getTexture("/styles/ten.png").get());

    w->setIcon("");
    // Clearing waits for the poll just as loading does.
    poll();
    EXPECT_TRUE(recordObjects(w).empty());

    // A task for a widget destroyed meanwhile does nothing.
    w->setIcon("/styles/tile.png");
    w->destroy();
    poll();
}

// The widget spans x 10 to 109 and y 20 to 59. Centring gives 10 + (100 - 16) / 2 = 52 and 20 +
// (40 - 16) / 2 = 32; the far edges give 110 - 16 = 94 and 60 - 16 = 44. AlignLeft names no
// vertical side, matches no placement and leaves the icon at (0, 0), outside the widget.
TEST_F(ImageTest, IconPlacement)
{
    struct Case
    {
        const char* name;
        uint32_t align;
        Rect dest; // in a 100 x 40 widget at 10, 20, for a 16 x 16 icon
    };
    const Case cases[] = {
        {"none: centred", Fw::AlignNone, Rect(52, 32, 16, 16)},
        {"center", Fw::AlignCenter, Rect(52, 32, 16, 16)},
        {"topleft", Fw::AlignTopLeft, Rect(10, 20, 16, 16)},
        {"topright", Fw::AlignTopRight, Rect(94, 20, 16, 16)},
        {"bottomleft", Fw::AlignBottomLeft, Rect(10, 44, 16, 16)},
        {"bottomright", Fw::AlignBottomRight, Rect(94, 44, 16, 16)},
        {"top", Fw::AlignTopCenter, Rect(52, 20, 16, 16)},
        {"bottom", Fw::AlignBottomCenter, Rect(52, 44, 16, 16)},
        {"left", Fw::AlignLeftCenter, Rect(10, 32, 16, 16)},
        {"right", Fw::AlignRightCenter, Rect(94, 32, 16, 16)},
        {"unknown: at the origin", Fw::AlignLeft, Rect(0, 0, 16, 16)},
    };
    auto w = make("w", root);
    w->setRect(Rect(10, 20, 100, 40));
    w->setIcon("/styles/tile.png");
    // One poll is enough for all cases: the icon is loaded once, and a new alignment shows at the
    // next recording.
    poll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->setIconAlign(c.align);
        const auto drawn = recordObjects(w);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].dest, c.dest);
        EXPECT_EQ(drawn[0].src, Rect(0, 0, 16, 16));
    }
    w->setIconAlign(Fw::AlignNone);
    w->setIconOffset(Point(3, -2));
    // The centred position (52, 32) plus (3, -2).
    EXPECT_EQ(recordObjects(w)[0].dest, Rect(55, 30, 16, 16)) << "the offset is added";
    w->setIconRect(Rect(5, 6, 8, 9));
    w->setIconColor(Color(0, 0, 255, 255));
    const auto drawn = recordObjects(w);
    // Widget corner, icon rectangle and offset add up: 10 + 5 + 3 = 18 and 20 + 6 - 2 = 24. The
    // set size of 8x9 replaces the 16x16 of the texture.
    EXPECT_EQ(drawn[0].dest, Rect(18, 24, 8, 9)) << "a set rectangle, moved by the offset too";
    EXPECT_EQ(drawn[0].color, Color(0, 0, 255, 255).rgba());
}

} // namespace
