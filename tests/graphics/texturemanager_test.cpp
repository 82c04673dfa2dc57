/*
 * Asks g_textures for PNG files in a generated folder and checks what comes back: an animated or
 * plain texture, a cached or fresh one, or null with a logged error. The folder is made once and
 * shared by the fixture's tests, while the search path, clock source and log observer are
 * installed and removed around each test. Time moves through advance, which drives the sweep, the
 * animation and live reload. Log messages and the live reload check also need the dispatcher to be
 * polled. The tests set up no GL context, so images are seen while they still wait for upload.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/animatedtexture.h"
#include "graphics/image.h"
#include "graphics/texturemanager.h"
#include "graphics/texturematrices.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// Pillow's files in a folder that is the search path; the clock is manual.
class TextureManagerTest : public ::testing::Test
{
protected:
    // Pillow writes the files once for the suite.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("texmgr");
        const CommandResult made =
            run("/usr/bin/python3 " + quote(dvtest::sourceDir() + "/tests/graphics/make_apngs.py") + " " + quote(s_dir->path()));
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        g_resources.init("test_graphics");
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
        g_clock.setSource(&clock);
        // The text arrives as a view, so it is copied into a string that lasts for the test.
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level == Fw::LogError)
                errors.emplace_back(text);
        });
    }
    void TearDown() override
    {
        // The observer captures this fixture and the clock is one of its members, so both must be
        // taken out of the global objects before the fixture is destroyed.
        g_logger.setOnLog(nullptr);
        g_textures.terminate();
        // A test's lookup may refer to its own local variables, so it must not remain for the next
        // test.
        g_resources.setDownloadLookup(nullptr);
        g_resources.terminate();
        g_clock.setSource(nullptr);
    }
    // The logger hands messages to its observer through g_dispatcher.
    const std::vector<std::string>& loggedErrors()
    {
        // The list grows over the whole test, so the sizes checked are running totals. Reading
        // errors directly is meaningful only after this poll.
        g_dispatcher.poll();
        return errors;
    }
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        g_clock.update();
    }

    static inline std::unique_ptr<TempDir> s_dir;
    // Bound when a fixture object is built, which happens after SetUpTestSuite has made the
    // folder.
    const TempDir& dir = *s_dir;
    ManualClock clock{1'000'000'000};
    std::vector<std::string> errors;
};

TEST_F(TextureManagerTest, AnimatedPngSkipsTheDefaultImage)
{
    const TexturePtr texture = g_textures.getTexture("/anim");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isAnimated());
    const auto& animated = static_cast<AnimatedTexture&>(*texture);
    ASSERT_EQ(animated.getFrameCount(), 3u);
    // The durations belong to the three animation frames; the default image adds neither a frame
    // nor a duration.
    EXPECT_EQ(animated.getDurations(), (std::vector<uint16_t>{100, 200, 300}));
    EXPECT_EQ(animated.getPlayLimit(), 2u);
    EXPECT_EQ(animated.getSize(), Size(5, 3));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(animated.getFrame(i)->hasPendingImage());
    EXPECT_EQ(g_textures.animatedCount(), 1u);
}

TEST_F(TextureManagerTest, OneAnimationFrameAndStillFilesGivePlainTextures)
{
    for (const char* name : {"/single", "/still"}) {
        SCOPED_TRACE(name);
        const TexturePtr texture = g_textures.getTexture(name);
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->isAnimated());
        EXPECT_TRUE(texture->hasPendingImage());
        EXPECT_TRUE(texture->hasFlag(Texture::ATLAS_CACHE));
        EXPECT_GT(texture->getLoadTime(), 1'600'000'000);
    }
    EXPECT_EQ(g_textures.animatedCount(), 0u);
}

TEST_F(TextureManagerTest, CacheKeysAreResolvedPaths)
{
    const TexturePtr a = g_textures.getTexture("/still");
    const TexturePtr b = g_textures.getTexture("/still.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both names lead to the same file, but each spelling has its own cache entry and its own
    // texture.
    EXPECT_NE(a, b);
    EXPECT_EQ(g_textures.getTexture("/still"), a);
    EXPECT_EQ(g_textures.cacheSize(), 2u);

    // Smooth is the texture's own state: every holder sees the change.
    EXPECT_FALSE(a->isSmooth());
    EXPECT_EQ(g_textures.getTexture("/still", true), a);
    EXPECT_TRUE(a->isSmooth());
    g_textures.clearCache();
    EXPECT_EQ(g_textures.cacheSize(), 0u);
    // The test still holds the old texture, so its address can't be used again and a different
    // pointer proves a new load.
    EXPECT_NE(g_textures.getTexture("/still"), a);
}

TEST_F(TextureManagerTest, MissingAndBrokenFilesLogAndGiveNull)
{
    // The folder is shared, so this file stays until the suite ends. Other tests here don't ask
    // for that name.
    writeFile(dir / "broken.png", "not a picture at all");
    EXPECT_EQ(g_textures.getTexture("/nothing"), nullptr);
    ASSERT_EQ(loggedErrors().size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Unable to load texture '/nothing': ")) << errors[0];
    EXPECT_EQ(g_textures.getTexture("/broken"), nullptr);
    ASSERT_EQ(loggedErrors().size(), 2u);
    EXPECT_TRUE(errors[1].starts_with("Unable to load texture '/broken': ")) << errors[1];
    EXPECT_EQ(g_textures.cacheSize(), 0u);
}

TEST_F(TextureManagerTest, AFailedFileIsReadAndLoggedOnceUntilTheCacheIsClearedOrItChanges)
{
    // The destructor also runs when an ASSERT leaves the test early. The folder is shared, and a
    // copy left behind would make the "missing" names exist and copy_file fail in a repeated run.
    struct Cleanup
    {
        const TempDir& dir;
        ~Cleanup()
        {
            std::filesystem::remove(dir / "late.png");
            std::filesystem::remove(dir / "later.png");
        }
    } cleanup{dir};
    EXPECT_EQ(g_textures.getTexture("/late"), nullptr);
    EXPECT_EQ(g_textures.getTexture("/late"), nullptr);
    ASSERT_EQ(loggedErrors().size(), 1u);
    // A file that comes later is not read: the failure is remembered.
    std::filesystem::copy_file(dir / "still.png", dir / "late.png");
    EXPECT_EQ(g_textures.getTexture("/late"), nullptr);
    EXPECT_EQ(loggedErrors().size(), 1u);
    // Clearing the cache also forgets the failed paths, so the file copied above is now read.
    g_textures.clearCache();
    EXPECT_NE(g_textures.getTexture("/late"), nullptr);

    // Live reload tries a failed file again once it has changed.
    g_textures.liveReload();
    EXPECT_EQ(g_textures.getTexture("/later"), nullptr);
    // This check finds no change to the missing file, so the next request is still answered from
    // the remembered failure.
    advance(1000);
    g_dispatcher.poll();
    g_dispatcher.poll();
    EXPECT_EQ(g_textures.getTexture("/later"), nullptr);
    std::filesystem::copy_file(dir / "still.png", dir / "later.png");
    // The new file is noticed when the dispatcher runs the reload check, and that needs the clock
    // to have moved on.
    advance(1000);
    g_dispatcher.poll();
    EXPECT_NE(g_textures.getTexture("/later"), nullptr);
    // One error for "/late" and one for "/later" in the whole test: the repeated requests added
    // none.
    ASSERT_EQ(loggedErrors().size(), 2u);
    EXPECT_TRUE(errors[1].starts_with("Unable to load texture '/later': ")) << errors[1];
}

// Names may come from outside: past the bound of what it remembers the
// manager forgets the oldest failed path, one at a time, not all of them.
TEST_F(TextureManagerTest, ManyMissingNamesForgetOnlyTheOldest)
{
    const auto name = [](size_t i) { return "/pictures/n" + std::to_string(i); };
    // A cycle of 5,000 names, twice: each is looked up and logged once.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < 5000; ++i)
            EXPECT_EQ(g_textures.getTexture(name(i)), nullptr);
    // 10,000 requests give 5,000 errors, so the second round was answered entirely from memory.
    EXPECT_EQ(loggedErrors().size(), 5000u);
    // Past the bound only the oldest are looked up again.
    for (size_t i = 5000; i < FailedPaths::MaxPaths + 1; ++i)
        g_textures.getTexture(name(i));
    // Delivers the messages still waiting in the dispatcher before the list is emptied; otherwise
    // they would be counted with those below.
    loggedErrors();
    errors.clear();
    // The names n0 to n followed by MaxPaths are one more than the bound, so n0 alone has been
    // dropped. n1 must be asked for first: looking up n0 fails and remembers it again, which would
    // push out n1 and log a second error.
    g_textures.getTexture(name(1));
    g_textures.getTexture(name(0));
    ASSERT_EQ(loggedErrors().size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Unable to load texture '/pictures/n0': ")) << errors[0];
}

// Long names are bounded by their bytes: a flood of them keeps about a
// megabyte, the newest.
TEST(FailedPaths, LongPathsAreBoundedByTheirBytes)
{
    // Uses the container directly, without the manager or its fixture. The 26 names hold 1,560,000
    // bytes, more than the bound, so the oldest have to go.
    FailedPaths failed;
    const auto name = [](char c) { return std::string(60'000, c); };
    for (char c = 'a'; c <= 'z'; ++c)
        failed.add(name(c), 0);
    EXPECT_LE(failed.bytes(), FailedPaths::MaxBytes);
    EXPECT_FALSE(failed.contains(name('a')));
    EXPECT_TRUE(failed.contains(name('z')));
    // An entry costs its length plus a fixed EntryBytes, and the division rounds down because an
    // entry is kept whole or not at all.
    EXPECT_EQ(failed.size(), FailedPaths::MaxBytes / (60'000 + FailedPaths::EntryBytes));
    failed.erase(name('z'));
    EXPECT_FALSE(failed.contains(name('z')));
    EXPECT_TRUE(failed.contains(name('y')));
}

TEST_F(TextureManagerTest, DownloadsAreFreshEveryCallAndLogWhenBroken)
{
    auto png = std::make_shared<const std::string>(readFile(dir / "still.png"));
    auto junk = std::make_shared<const std::string>("junk");
    // The lookup gets the name without the "/downloads/" prefix: "/downloads/pic.png" arrives as
    // "pic.png". A null result means there is no such download.
    g_resources.setDownloadLookup([&](const std::string& name) -> std::shared_ptr<const std::string> {
        if (name == "pic.png")
            return png;
        if (name == "junk.png")
            return junk;
        return nullptr;
    });
    const TexturePtr first = g_textures.getTexture("/downloads/pic.png");
    const TexturePtr second = g_textures.getTexture("/downloads/pic.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both textures are held at once, so different pointers mean that two were made.
    EXPECT_NE(first, second);
    // A download has no load time, is not marked for the atlas cache and does not enter the
    // texture cache.
    EXPECT_EQ(first->getLoadTime(), 0);
    EXPECT_FALSE(first->hasFlag(Texture::ATLAS_CACHE));
    EXPECT_EQ(g_textures.cacheSize(), 0u);

    EXPECT_EQ(g_textures.getTexture("/downloads/junk.png"), nullptr);
    ASSERT_EQ(loggedErrors().size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Unable to load texture '/downloads/junk.png': ")) << errors[0];
}

TEST_F(TextureManagerTest, PollKeepsFramesWithoutGLNamesOnFrameZero)
{
    const TexturePtr texture = g_textures.getTexture("/anim");
    ASSERT_NE(texture, nullptr);
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    // Pretend the frames are uploaded: the texture mirrors their names.
    // (Frames without a GL name keep the animation on frame 0.)
    g_textures.poll();
    EXPECT_EQ(animated.getCurrentIndex(), 0u);
    // 150 ms is longer than the first frame's 100 ms, so time alone would move the animation on.
    advance(150);
    g_textures.poll();
    EXPECT_EQ(animated.getCurrentIndex(), 0u) << "no frame has a GL name yet";
}

TEST_F(TextureManagerTest, SweepKeepsHeldAndRecentTextures)
{
    TexturePtr held = g_textures.getTexture("/still");
    g_textures.getTexture("/anim");
    g_textures.getTexture("/single");
    advance(1000);
    g_textures.getTexture("/single"); // used again: its stopwatch restarts
    // The clock now stands 1,500,000 ms after the first loads. "/still" and "/anim" have been idle
    // for exactly the limit, which is not enough, and "/single" for 1,499,000 ms.
    advance(1'500'000 - 1000);
    g_textures.sweep(1'500'000);
    EXPECT_EQ(g_textures.cacheSize(), 3u) << "1,500,000 ms is not over the limit";
    // At 1,500,001 ms both are over the limit. "/anim" goes, and leaves the list of animated
    // textures too, while "/still" stays because the test holds it.
    advance(1);
    g_textures.sweep(1'500'000);
    EXPECT_EQ(g_textures.cacheSize(), 2u) << "the held one and the recently used one stay";
    EXPECT_EQ(g_textures.animatedCount(), 0u);
    // "/single" was last used at 1,000 ms, so it is now idle for 1,500,001 ms and goes as well.
    advance(1000);
    g_textures.sweep(1'500'000);
    EXPECT_EQ(g_textures.cacheSize(), 1u);
    EXPECT_NE(g_textures.getTexture("/still"), nullptr);
}

TEST_F(TextureManagerTest, MatricesForwardAndTerminateClearsThem)
{
    const uint16_t id = g_textures.getTextureMatrixId(Size(64, 32), false);
    EXPECT_EQ(g_textures.getTextureMatrixId(Size(64, 32), false), id);
    // The flag is part of what identifies a matrix: the same size with the other value gets
    // another id.
    EXPECT_NE(g_textures.getTextureMatrixId(Size(64, 32), true), id);
    ASSERT_NE(g_textures.getTextureMatrix(id), nullptr);
    EXPECT_EQ(g_textures.getTextureMatrix(id), g_textureMatrices.getTextureMatrix(id));
    g_textures.getTexture("/still");
    g_textures.terminate();
    // Terminating the manager empties the matrix store as well, so an id from before must not be
    // used afterwards. TearDown terminates it once more, so a second call has to work.
    EXPECT_EQ(g_textures.getTextureMatrix(id), nullptr);
    EXPECT_EQ(g_textures.cacheSize(), 0u);
}

} // namespace
