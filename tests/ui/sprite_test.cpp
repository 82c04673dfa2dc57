// UISprite over a legacy sprite file written by tools/make-assets.py and read
// by g_sprites: ids, the sprite drawn over the padding rectangle, the style
// keys, and an image the manager reports as still loading.
#include <algorithm>
#include <sstream>

#include "assets/assetsgame.h"
#include "assets/spritemanager.h"
#include "base/resources/resourcemanager.h"
#include "drawtest.h"
#include "graphics/image.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uisprite.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// The image a texture keeps until its upload (headless draws never upload).
struct SpritePendingImage : Texture
{
    // Naming the member through the derived struct passes the access check on m_image, while the
    // resulting pointer still applies to a plain Texture, so no SpritePendingImage object has to
    // exist.
    static ImagePtr of(const Texture& texture) { return texture.*(&SpritePendingImage::m_image); }
};

// Sprites 1 and 70000 in a file of 70000 (a 32-bit count); 2 and 4464 have none.
const char* SPRITES = R"({"u32": true, "count": 70000, "sprites": {
  "1": {"runs": [{"clear": 0, "pixels": 1024}]},
  "70000": {"runs": [{"clear": 10, "pixels": 500}]}
}})";

// The sprite file is written once for the suite, and g_sprites reads it only in tests that call
// load(). The others start with no sprite data, which some of them depend on.
class SpriteTest : public DrawTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("sprites");
        // The JSON text goes to the script as its input and the .spr file lands in the temporary
        // directory, which SetUp() later adds as a search path so that load() finds it as
        // "/things".
        const CommandResult made =
            runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tools/make-assets.py", "spr", (*s_dir / "things.spr").string(), "-"},
                       RunOptions{.input = SPRITES});
        ASSERT_TRUE(made.ok()) << made.err;
        // Keeps the text after the last space of the line that starts with "1 ", the pixels of
        // sprite 1. The space in the prefix matters: an id such as 10 would start with "1" as
        // well.
        for (const std::string& line : lines(made.out))
            if (line.rfind("1 ", 0) == 0)
                s_firstPixels = line.substr(line.rfind(' ') + 1);
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override
    {
        DrawTest::SetUp();
        standInGameInfo().reset();
        // Must match "u32" in SPRITES and be set before load(): the count of 70000 does not fit in
        // sixteen bits.
        standInGameInfo().setFeature(assets::FeatureSpritesU32, true);
        g_resources.init("test_ui");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->string()));
        g_lua.registerClass<UISprite, UIWidget>("UISprite");
        sprite = std::make_shared<UISprite>();
        root->addChild(sprite);
        // Position and size: the rectangle covers 10 to 49 on both axes, so a padding of 4 leaves
        // 14 to 45, which is 32 pixels.
        sprite->setRect(Rect(10, 10, 40, 40));
        sprite->setPadding(4); // padding rectangle (14, 14)-(45, 45)
    }
    void TearDown() override
    {
        sprite.reset();
        // The source is set through a static call and so holds for UISprite as a whole. Dropping
        // it here keeps a test's replacement from reaching the next test.
        UISprite::setSource(nullptr);
        g_sprites.terminate();
        g_resources.terminate();
        standInGameInfo().reset();
        DrawTest::TearDown();
    }
    // A failed assertion in here returns from load() alone; the calling test runs on and fails at
    // its own checks.
    void load() { ASSERT_TRUE(g_sprites.loadSpr("/things")); }
    void applyStyle(const std::string& text)
    {
        std::istringstream in(text);
        sprite->setStyleFromNode(QVMLDocument::parse(in, "/styles/sprite.qvml"));
    }
    // The draws of one frame that carry a texture.
    std::vector<Drawn> textured()
    {
        // Background and border are drawn without a texture, so this filter leaves the sprite. The
        // call really draws a frame, which the still-loading test uses to trigger a second fetch.
        std::vector<Drawn> out;
        for (const Drawn& d : recordObjects(sprite))
            if (d.tex)
                out.push_back(d);
        return out;
    }
    static std::string hex(const std::vector<uint8_t>& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (uint8_t b : bytes) {
            // High half first, in lower case, to compare with the script's text: 10 becomes "0a"
            // and 255 becomes "ff".
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
        return out;
    }

    std::shared_ptr<UISprite> sprite;
    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::string s_firstPixels;
};

bool notLoaded() { return false; }
ImagePtr noImage(uint32_t, bool&) { return nullptr; }

TEST_F(SpriteTest, NothingChangesWithoutSpriteData)
{
    sprite->setSpriteId(5);
    EXPECT_EQ(sprite->getSpriteId(), 0);
    EXPECT_FALSE(sprite->hasSprite());

    load();
    sprite->setSpriteId(1);
    ASSERT_TRUE(sprite->hasSprite());
    // From here on the class is told that no sprite data is loaded, while the widget still holds
    // sprite 1 from the real manager.
    const UISprite::Source unloaded{notLoaded, noImage};
    UISprite::setSource(&unloaded);
    sprite->clearSprite(); // not even the texture goes
    EXPECT_EQ(sprite->getSpriteId(), 1);
    EXPECT_TRUE(sprite->hasSprite());
}

TEST_F(SpriteTest, IdsKeepTheirLowSixteenBitsAndFetchTheFullId)
{
    load();
    struct Case { int id; int stored; bool has; };
    // 70000 - 65536 = 4464, so the third and fourth cases store the same id yet differ in having a
    // sprite. Run in this order, they also show that setting 4464 after 70000 is not taken for an
    // unchanged id.
    const Case cases[] = {{1, 1, true}, {2, 2, false}, {70000, 4464, true}, {4464, 4464, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        sprite->setSpriteId(c.id);
        EXPECT_EQ(sprite->getSpriteId(), c.stored);
        EXPECT_EQ(sprite->hasSprite(), c.has);
        EXPECT_EQ(textured().size(), c.has ? 1u : 0u);
    }
}

TEST_F(SpriteTest, SpriteIsStretchedOverThePaddingRectangleInItsColour)
{
    load();
    applyStyle("sprite-id: 1\nsprite-color: #ff000080\n");
    const std::vector<Drawn> drawn = textured();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].dest, coordsRect(14, 14, 45, 45));
    // The source is 32 by 32, matching the 1024 pixels of sprite 1 in SPRITES.
    EXPECT_EQ(drawn[0].src, coordsRect(0, 0, 31, 31));
    EXPECT_EQ(drawn[0].color, Color(255, 0, 0, 128).rgba());
    const ImagePtr image = SpritePendingImage::of(*drawn[0].tex);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(hex(image->getPixels()), s_firstPixels);
}

TEST_F(SpriteTest, HiddenSpriteLeavesTheOtherParts)
{
    load();
    sprite->setBackgroundColor(Color(0, 255, 0, 255));
    sprite->setBorderWidth(1);
    sprite->setBorderColor(Color(0, 0, 255, 255));
    sprite->setSpriteId(1);
    std::vector<Drawn> shown = recordObjects(sprite);
    applyStyle("sprite-visible: false\n");
    const std::vector<Drawn> hidden = recordObjects(sprite);
    ASSERT_EQ(shown.size(), hidden.size() + 1);
    const auto it = std::find_if(shown.begin(), shown.end(), [](const Drawn& d) { return d.tex != nullptr; });
    ASSERT_NE(it, shown.end());
    // With the sprite's draw taken out, the two lists can be compared in order.
    shown.erase(it);
    EXPECT_EQ(dests(shown), dests(hidden)); // background and border stay
    // Without this check two empty lists would also pass as equal.
    EXPECT_FALSE(dests(hidden).empty());
}

// The manager answers "still loading" once (another thread reads the file), then the image.
int s_asks = 0;
bool loaded() { return true; }
ImagePtr busyOnce(uint32_t id, bool& isLoading)
{
    // The counter goes up on both paths, so the test can read the total number of fetches from it.
    if (s_asks++ == 0) {
        isLoading = true;
        return nullptr;
    }
    return id == 7 ? std::make_shared<Image>(Size(8, 8)) : nullptr;
}

TEST_F(SpriteTest, StillLoadingImageIsFetchedAgainAtTheNextDraw)
{
    const UISprite::Source busy{loaded, busyOnce};
    UISprite::setSource(&busy);
    s_asks = 0;
    // This makes the first fetch, which gets the "still loading" answer: the id is kept but there
    // is no sprite yet. The first textured() makes the second fetch.
    sprite->setSpriteId(7);
    EXPECT_EQ(sprite->getSpriteId(), 7);
    EXPECT_FALSE(sprite->hasSprite());
    const std::vector<Drawn> drawn = textured();
    EXPECT_TRUE(sprite->hasSprite());
    ASSERT_EQ(drawn.size(), 1u); // drawn in the frame that fetched it
    EXPECT_EQ(drawn[0].src, coordsRect(0, 0, 7, 7));
    textured();
    EXPECT_EQ(s_asks, 2); // fetched once more, not at every draw
}

} // namespace
