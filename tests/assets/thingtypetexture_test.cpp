// Phase textures built on the CPU from sprites written by tools/make-assets.py,
// compared with ImageMagick composites of the same sprite PNGs; grid sizes,
// frame boxes, custom images, the whole-frame form of the sprite sheets, and
// the collection of idle textures on a manual clock.
#include <gtest/gtest.h>

#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/proto/appearances.pb.h"
#include "assets/spriteappearances.h"
#include "assets/thingtypemanager.h"
#include "assets/thingtypetexturesource.h"
#include "base/core/clock.h"
#include "graphics/image.h"
#include "graphics/resourcecollector.h"
#include "graphics/texture.h"
#include "markup/qvml.h"
#include "thingtexturekit.h"

namespace {

using thingkit::Placement;

// 1-8 noise with alpha, 9 opaque, 10 a mask layer, 11 an outfit.
const char* TEXTURE_SPRITES = R"([
  {"name": "1.png", "width": 64, "height": 64, "seed": 1}, {"name": "2.png", "width": 64, "height": 64, "seed": 2},
  {"name": "3.png", "width": 64, "height": 64, "seed": 3}, {"name": "4.png", "width": 64, "height": 64, "seed": 4},
  {"name": "5.png", "width": 64, "height": 64, "seed": 5}, {"name": "6.png", "width": 64, "height": 64, "seed": 6},
  {"name": "7.png", "width": 64, "height": 64, "seed": 7}, {"name": "8.png", "width": 64, "height": 64, "seed": 8},
  {"name": "9.png", "width": 64, "height": 64, "seed": 9, "colors": [[200, 10, 10, 255], [10, 200, 10, 255]]},
  {"name": "10.png", "width": 64, "height": 64, "seed": 10, "colors": [[255, 0, 0, 255], [0, 255, 0, 255],
     [0, 0, 255, 255], [255, 255, 0, 255], [255, 0, 0, 128], [10, 20, 30, 255], [0, 0, 0, 0]]},
  {"name": "11.png", "width": 64, "height": 64, "seed": 11}
])";

// Items 100-105, creature 1.
const char* TEXTURE_THINGS = R"([
  {"groups": [{"width": 2, "height": 2, "px": 2, "first": 1}]},
  {"groups": [{"sprites": [9]}]},
  {"groups": [{"sprites": [99]}]},
  {"groups": [{"sprites": [9]}]},
  {"groups": [{"px": 3, "sprites": [1, 2, 3]}]},
  {"groups": [{"sprites": [1]}]},
  {"category": 1, "groups": [{"layers": 2, "sprites": [11, 10]}]}
])";

// The fixture object, and with it world, is new for each test, so markup that one test applies to
// an item does not carry into the next. Tests call getTexture and then read its frame positions,
// its pixels or the reason left in the trace context.
class ThingTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.sprites(TEXTURE_SPRITES);
        // The id limits have to agree with the list: six entries fill items 100 to 105, and the
        // seventh, with category 1, is creature 1.
        world.things(105, 1, 0, 0, TEXTURE_THINGS);
    }
    // The trace context is shared state that outlives a test; without the reset, a reason left by
    // one test could satisfy a check in the next.
    void TearDown() override { drawTraceContext() = DrawTraceContext(); }

    // The reference is only good while g_things holds the type, so it must not be kept across a
    // reload of the things.
    static ThingType& item(uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }
    // Requests the phase first, so calling this can build the texture. With no source or no
    // pending image the result is an empty string, which cannot match a composite, so the
    // comparing test fails instead of crashing.
    static std::string phaseBytes(ThingType& type, int phase = 0)
    {
        const TextureDataPtr data = type.getTexture(phase);
        if (!data->source)
            return {};
        const auto image = thingkit::pendingImage(*data->source);
        return image ? thingkit::bytesOf(*image) : std::string();
    }
    static QVMLNodePtr markup(const std::string& text)
    {
        std::istringstream in(text);
        return QVMLDocument::parse(in, "things.qvml");
    }

    thingkit::World world;
};

TEST(ThingTextureGrid, BestDimensions)
{
    // There is no fixture here to set the game info, so values left by an earlier test are cleared
    // before the grids are worked out.
    standInGameInfo().reset();
    // w and h are the tiles of one frame, count the frames, and gridW and gridH the expected grid
    // in tiles. Sides are powers of two: one 3 x 1 frame takes 4 x 1. Five 2 x 2 frames take 4 x
    // 8, since 4 x 4 holds only four of them. Two 2 x 2 frames give 2 x 4, the taller form and not
    // the wider.
    struct Row { int w, h, count, gridW, gridH; };
    const Row rows[] = {
        {1, 1, 5, 2, 4}, {2, 2, 5, 4, 8}, {1, 1, 12, 4, 4}, {1, 1, 1, 1, 1}, {3, 1, 1, 4, 1},
        {2, 2, 2, 2, 4}, {1, 1, 1024, 32, 32},
        // No sprite-size grid holds them: on up to the largest texture.
        {1, 1, 1025, 32, 64}, {1, 1, 16384, 128, 128},
        // Nothing holds them, or nothing to hold.
        {1, 1, 16385, -1, -1}, {0, 1, 1, -1, -1}, {1, -1, 1, -1, -1}, {1, 1, 0, -1, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ThingType::getBestTextureDimension(r.w, r.h, r.count), Size(r.gridW, r.gridH))
            << r.w << "x" << r.h << " x" << r.count;
}

// Item 100 uses sprites 1 to 8, four to a frame. Within a cell they run right to left and then
// upwards: sprite 1 at (64, 64), 2 at (0, 64), 3 at (64, 0), 4 at (0, 0). The second pattern
// repeats this 128 pixels lower.
TEST_F(ThingTextures, TilesPlacedFromTheBottomRightOfEachCell)
{
    // 2 x 2 tiles, two x patterns: a 2 x 4 tile grid, one frame a row; tile
    // (0, 0) is the cell's bottom-right tile.
    const std::string expected = thingkit::composite(Size(128, 256), {
        {world.png(1), 64, 64}, {world.png(2), 0, 64}, {world.png(3), 64, 0}, {world.png(4), 0, 0},
        {world.png(5), 64, 192}, {world.png(6), 0, 192}, {world.png(7), 64, 128}, {world.png(8), 0, 128}});
    ThingType& type = item(100);
    const TextureDataPtr data = type.getTexture(0);
    ASSERT_TRUE(data->source);
    EXPECT_EQ(data->source->getSize(), Size(128, 256));
    EXPECT_TRUE(data->source->hasFlag(Texture::ATLAS_CACHE));
    EXPECT_TRUE(data->source->hasFlag(Texture::BUILD_MIPMAPS));
    EXPECT_FALSE(data->source->hasFlag(Texture::COMPRESS));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both strings, each 128 x 256 x
    // 4 = 131072 raw bytes.
    EXPECT_TRUE(phaseBytes(type) == expected);
    // ASSERT stops the test here if a frame is missing, before pos[1] is read past the end.
    ASSERT_EQ(data->pos.size(), 2u);
    EXPECT_EQ(data->pos[1].originRects, Rect(0, 128, 128, 128));
    EXPECT_EQ(type.getOpaque(), 0); // noise with alpha
}

TEST_F(ThingTextures, OutfitMaskLayersAreWhiteSilhouettes)
{
    // Layer 0 as it is, then the red, green, blue and yellow parts of the
    // mask layer in white with every other pixel clear.
    const std::string silhouette = "-channel RGBA -fill white -opaque %1 -fill none +opaque white";
    // Fills one palette colour into the ImageMagick options. Channel RGBA lets the fill write
    // alpha too; otherwise "none" would leave the other pixels opaque. Pure green is called lime,
    // because ImageMagick's green is the darker 0, 128, 0.
    const auto mask = [&](const char* colour) {
        std::string ops = silhouette;
        ops.replace(ops.find("%1"), 2, colour);
        return ops;
    };
    const std::string expected = thingkit::composite(Size(128, 256), {
        {world.png(11), 0, 0}, {world.png(10), 64, 0, mask("red")}, {world.png(10), 0, 64, mask("lime")},
        {world.png(10), 64, 64, mask("blue")}, {world.png(10), 0, 128, mask("yellow")}});
    ThingType& outfit = *g_things.getThingType(1, ThingCategoryCreature);
    const TextureDataPtr data = outfit.getTexture(0);
    ASSERT_TRUE(data->source);
    // Two layers give five frames: the base, then one for each of the four mask colours. Five 1 x
    // 1 frames need a 2 x 4 grid, hence 128 x 256 with the last three cells clear.
    EXPECT_EQ(data->pos.size(), 5u);
    EXPECT_TRUE(phaseBytes(outfit) == expected);
    // A white silhouette is there at all: the mask sprite holds every colour.
    const std::string bytes = phaseBytes(outfit);
    // Four 0xff bytes make one opaque white RGBA pixel.
    EXPECT_NE(bytes.find(std::string(4, '\xff')), std::string::npos);
}

TEST_F(ThingTextures, OpaqueFlagFollowsPixelsAndOpacity)
{
    // Must come before any getTexture on this item: -1 means not yet known, and building the
    // texture settles it to 1 or 0.
    EXPECT_EQ(item(101).getOpaque(), -1);
    item(101).getTexture(0);
    EXPECT_EQ(item(101).getOpaque(), 1);
    // Items 101 and 103 share sprite 9, whose two colours are fully opaque, so the opacity alone
    // accounts for the 0 here. It is applied before the first build, which is when the flag is
    // worked out.
    item(103).unserializeQvml(markup("opacity: 0.5\n"));
    item(103).getTexture(0);
    EXPECT_EQ(item(103).getOpaque(), 0);
}

// Item 102 names sprite 99, which is not among the sprites written. The texture is still made, the
// frame keeps its 64 x 64 cell with an empty box, the exact size falls back to the full cell, and
// no error is logged.
TEST_F(ThingTextures, MissingTileLeavesAnEmptyCell)
{
    assetkit::LogCapture log;
    ThingType& type = item(102);
    const TextureDataPtr data = type.getTexture(0);
    ASSERT_TRUE(data->source);
    ASSERT_EQ(data->pos.size(), 1u);
    EXPECT_TRUE(data->pos[0].rects.isEmpty());
    EXPECT_EQ(data->pos[0].offsets, Point(0, 0));
    EXPECT_EQ(data->pos[0].originRects, Rect(0, 0, 64, 64));
    EXPECT_EQ(type.getExactSize(), 64);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ThingTextures, CustomImageBoxesClippedToTheImage)
{
    // 100 x 100, smaller than the 2 x 2 tile grid of three frames.
    dvtest::sh("convert -size 100x100 xc:none -fill '#c83214' -draw 'rectangle 10,20 30,40'"
               " -draw 'rectangle 70,5 99,9' " + dvtest::quote(world.resources.path("custom.png")));
    ThingType& type = item(104);
    type.unserializeQvml(markup("image: /custom.png\n"));
    const TextureDataPtr data = type.getTexture(0);
    ASSERT_TRUE(data->source);
    EXPECT_EQ(data->source->getSize(), Size(100, 100));
    EXPECT_TRUE(phaseBytes(type) == assetkit::rgbaOf(world.resources.path("custom.png")));
    ASSERT_EQ(data->pos.size(), 3u);
    struct Frame { Rect rects, origin; Point offsets; };
    // The drawn rectangles include both end pixels, so 10 to 30 is 21 wide. The second runs from x
    // 70 to 99 in the cell starting at 64, giving offset 6 and width 30. The third cell starts at
    // y 64, where nothing is drawn, so its box is empty.
    const Frame frames[] = {
        {Rect(10, 20, 21, 21), Rect(0, 0, 64, 64), Point(10, 20)},
        {Rect(70, 5, 30, 5), Rect(64, 0, 64, 64), Point(6, 5)},
        {Rect(0, 0, -1, -1), Rect(0, 64, 64, 64), Point(0, 0)},
    };
    for (size_t i = 0; i < 3; ++i) {
        // Empty boxes are matched by emptiness alone, as an empty Rect may hold different
        // coordinates.
        EXPECT_EQ(data->pos[i].rects.isEmpty(), frames[i].rects.isEmpty()) << i;
        if (!frames[i].rects.isEmpty()) {
            EXPECT_EQ(data->pos[i].rects, frames[i].rects) << i;
        }
        EXPECT_EQ(data->pos[i].originRects, frames[i].origin) << i;
        EXPECT_EQ(data->pos[i].offsets, frames[i].offsets) << i;
    }
    // The exact size is the cell side less the smaller offset: 64 - 10 = 54 for the first frame,
    // 64 - 5 = 59 for the second. The height uses the vertical offset, 64 - 20 = 44.
    EXPECT_EQ(type.getExactSize(0, 0), 54);
    EXPECT_EQ(type.getExactSize(0, 1), 59);
    EXPECT_EQ(type.getExactSize(0, 7), 64); // past the last frame: the last one
    EXPECT_EQ(type.getExactHeight(), 44);
}

// Item 105 has a valid sprite 1, yet a custom image that fails to load is not replaced by it. The
// failure is remembered: repeated texture and size requests add no further log line.
TEST_F(ThingTextures, UnloadableCustomImageLeavesNoTexture)
{
    assetkit::LogCapture log;
    ThingType& type = item(105);
    type.unserializeQvml(markup("image: /nothere.png\n"));
    EXPECT_FALSE(type.getTexture(0)->source);
    // Read straight after the request it belongs to, since a later request may write its own
    // reason.
    EXPECT_STREQ(drawTraceContext().textureReason, "SYNC_LOAD_SOURCE_NULL");
    EXPECT_EQ(type.getExactSize(), 0);
    EXPECT_EQ(type.getExactHeight(), 0);
    EXPECT_FALSE(type.getTexture(0)->source);
    // One line for the type, not one a frame.
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nothere.png"), std::string::npos) << errors[0];
}

// getTexture hands back a data object even when there is no texture, so callers test source and
// not the data pointer. Item 101 has only phase 0, which puts 1 and -1 on either side of the
// range.
TEST_F(ThingTextures, ReasonsOfMissingTextures)
{
    ThingType& type = item(101);
    EXPECT_FALSE(type.getTexture(1)->source);
    EXPECT_STREQ(drawTraceContext().textureReason, "PHASE_OOB");
    EXPECT_FALSE(type.getTexture(-1)->source);
    EXPECT_FALSE(g_things.getNullThingType()->getTexture(0)->source);
    EXPECT_STREQ(drawTraceContext().textureReason, "TYPE_NULL");
    EXPECT_EQ(g_things.getNullThingType()->getExactSize(), 0);
    EXPECT_EQ(g_things.getNullThingType()->getExactHeight(), 0);
}

TEST_F(ThingTextures, IdleTexturesReleasedOnTheCollectorsClock)
{
    ManualClock clock(1'000'000'000'000);
    // clock is a local, so g_clock must let go of it before the test returns. The checks below are
    // therefore EXPECT: a failing ASSERT would return early and skip the restoring calls at the
    // end.
    g_clock.setSource(&clock);
    ResourceCollector::setThingSource(&thingTypeTextureSource());
    // One run from category 0 covers the items.
    const auto collectAfter = [&](int64_t ms) {
        clock.advanceMillis(ms);
        g_clock.update();
        ResourceCollector::restart();
        ResourceCollector::collectThingTextures();
    };
    // Item 100 is requested again halfway through and item 101 is not, so one collection can keep
    // the first and release the second.
    ThingType& used = item(100);
    ThingType& idle = item(101);
    // Holding the pointer keeps this texture alive, so a rebuilt one could not pass the later
    // comparison by landing at the same address.
    const TexturePtr first = used.getTexture(0)->source;
    idle.getTexture(0);
    collectAfter(ResourceCollector::THING_IDLE_MS); // exactly 60 s since both requests
    // Stored data is read through load, because getTexture would count as a new request and
    // rebuild or refresh what is being checked. An idle time equal to the limit does not release;
    // it has to be exceeded.
    EXPECT_TRUE(used.getTextureData().load(0)->source);
    EXPECT_TRUE(idle.getTextureData().load(0)->source);
    used.getTexture(0);
    collectAfter(1); // idle: 60001 ms; used: 1 ms
    EXPECT_EQ(used.getTextureData().load(0)->source, first);
    const TextureDataPtr released = idle.getTextureData().load(0);
    EXPECT_FALSE(released->source);
    EXPECT_EQ(released->pos.size(), 1u); // the frame positions stay
    // The next request builds it again.
    EXPECT_TRUE(idle.getTexture(0)->source);
    ResourceCollector::setThingSource(nullptr);
    g_clock.setSource(nullptr);
}

// The whole-frame sprites of the sheets (protocol above 1280).
class SheetTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes first, as it would wipe the version and sprite size set after it.
        standInGameInfo().reset();
        standInGameInfo().setProtocolVersion(1281);
        standInGameInfo().setSpriteSize(32);
        // Drawn and compressed once for the suite.
        static const struct Files
        {
            dvtest::TempDir dir{"sheet-things"};
            Files()
            {
                assetkit::makeAssets({"draw-sheet", (dir / "sheet.png").string(), "5"});
                assetkit::makeAssets({"sheet", (dir / "s.sheet").string(), (dir / "sheet.png").string()});
            }
        } files;
        png = (files.dir / "sheet.png").string();
        resources.mount(files.dir.string());
        g_spriteAppearances.init();
        g_spriteAppearances.setPath("/");
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 36, 3, "s.sheet"));
        // Ids 37 to 72 are registered but the file is never written, so a type using them knows
        // its size and fails only when pixels are fetched.
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(37, 72, 3, "missing.sheet"));
    }
    void TearDown() override
    {
        g_spriteAppearances.terminate();
        standInGameInfo().reset();
    }
    // Makes an item with one frame of one sprite, without adding it to g_things; the caller's
    // pointer keeps it alive. The id and name set here reappear in the log line checked below.
    static ThingTypePtr appearance(uint32_t spriteId)
    {
        pallirex::protobuf::appearances::Appearance a;
        a.set_id(100);
        a.set_name("sheet thing");
        auto* info = a.add_frame_group()->mutable_sprite_info();
        info->set_pattern_width(1);
        info->set_pattern_height(1);
        info->set_pattern_depth(1);
        info->set_layers(1);
        info->add_sprite_id(spriteId);
        auto type = std::make_shared<ThingType>();
        type->unserializeAppearance(100, ThingCategoryItem, a);
        return type;
    }

    assetkit::Resources resources;
    std::string png;
};

TEST_F(SheetTextures, WholeFrameSpriteFillsItsCell)
{
    // Sprite 2 is the second 64 x 64 frame of the sheet, hence the crop at x 64. One sprite covers
    // all 2 x 2 tiles of 32 pixels, with no tile-by-tile placing.
    const ThingTypePtr type = appearance(2);
    ASSERT_EQ(type->getSize(), Size(2, 2));
    const TextureDataPtr data = type->getTexture(0);
    ASSERT_TRUE(data->source);
    EXPECT_EQ(data->source->getSize(), Size(64, 64));
    const std::string expected = thingkit::composite(Size(64, 64), {{png, 0, 0, "-crop 64x64+64+0 +repage"}});
    EXPECT_TRUE(thingkit::bytesOf(*thingkit::pendingImage(*data->source)) == expected);
}

// Unlike a custom image that cannot be loaded, a failed sprite fetch is not remembered: the next
// request tries again and logs again.
TEST_F(SheetTextures, MissingWholeFrameIsLoggedAndRetried)
{
    assetkit::LogCapture log;
    const ThingTypePtr type = appearance(40);
    ASSERT_EQ(type->getSize(), Size(2, 2));
    EXPECT_FALSE(type->getTexture(0)->source);
    EXPECT_STREQ(drawTraceContext().spriteReason, "SPRITE_FETCH_FAIL");
    EXPECT_TRUE(log.contains("Failed to fetch sprite id 40 for thing sheet thing (100, item), layer 0, pattern 0x0x0, frame 0"));
    const size_t first = log.errors().size();
    EXPECT_FALSE(type->getTexture(0)->source);
    EXPECT_GT(log.errors().size(), first); // a new attempt, a new line
}

TEST_F(SheetTextures, TypeWithoutSheetBuildsNothing)
{
    assetkit::LogCapture log;
    // Id 500 lies outside both registered ranges, 1 to 36 and 37 to 72, so no sheet gives the type
    // a size and its width stays below 1.
    const ThingTypePtr type = appearance(500);
    EXPECT_LT(type->getWidth(), 1);
    EXPECT_FALSE(type->getTexture(0)->source);
    EXPECT_EQ(type->getExactSize(), 0);
}

} // namespace
