/*
 * Loads still and animated PNGs through g_textures and checks frame pixels, playback timing and
 * reloading of changed files. Playback tests replace the clock's source with a manual one, so
 * frames change at exact milliseconds. An animation can be followed in two ways: by the position
 * inside the texture, moved by update() or the manager's poll(), or by an index and stopwatch the
 * caller keeps. Reloading passes through both dispatchers: g_dispatcher decodes, then
 * g_renderDispatcher uploads.
 */
#include <GL/glew.h>

#include <filesystem>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/animatedtexture.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"
#include "support/support.h"
#include "support/paths.h"

namespace fs = std::filesystem;

namespace {

// Reads level 0 as RGBA, four bytes a texel, then rebinds the painter's texture so that its record
// stays true.
std::vector<uint8_t> texels(const Texture& texture)
{
    texture.bind();
    std::vector<uint8_t> out(size_t(texture.getWidth() * texture.getHeight() * 4));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return out;
}

std::vector<uint8_t> bytesOf(const fs::path& file)
{
    const std::string data = dvtest::readFile(file);
    return {data.begin(), data.end()};
}

// Pillow's animated PNGs under "/tm" of the session's search path.
class TextureManagerGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        fs::create_directories(dir);
        // The pictures are generated before each test, so those the reload test overwrites do not
        // reach the next one.
        const dvtest::CommandResult made = dvtest::run("/usr/bin/python3 " +
                                                       dvtest::quote(dvtest::sourceDir() + "/tests/graphics/make_apngs.py") +
                                                       " " + dvtest::quote(dir));
        ASSERT_TRUE(made.ok()) << made.err;
    }
    void TearDown() override
    {
        g_textures.clearCache();
        if (m_manual) {
            // The manual clock is a member of the fixture and dies with it, so g_clock must stop
            // pointing to it here.
            g_clock.setSource(nullptr);
            m_manual = false;
        }
    }
    // Call this before creating textures or stopwatches; otherwise their start times come from the
    // real clock.
    void useManualClock()
    {
        g_clock.setSource(&clock);
        m_manual = true;
    }
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        // g_clock hands out a stored time, so moving its source has no effect until it is updated.
        g_clock.update();
    }

    const fs::path dir = gltest::tempDir() / "tm";
    ManualClock clock{5'000'000'000};
    bool m_manual = false;
};

TEST_F(TextureManagerGL, FramesUploadAsPillowDecodesThem)
{
    const TexturePtr texture = g_textures.getTexture("/tm/anim");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isAnimated());
    // The cast is valid only because isAnimated() was asserted just before.
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    animated.upload();
    ASSERT_EQ(animated.getFrameCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(animated.getFrame(i)->getId(), 0u);
        // Pillow's seek(0) is the default image, outside the animation.
        EXPECT_EQ(texels(*animated.getFrame(i)), bytesOf(dir / ("anim." + std::to_string(i + 1) + ".rgba")));
    }
    EXPECT_EQ(animated.getId(), 0u) << "the animated texture owns no GL texture";

    // Both load as plain textures. "/tm/single" must show picture 1 and not the default image,
    // which has number 0; "/tm/still" has only its picture 0.
    for (const auto& [name, rgba] : {std::pair{"/tm/single", "single.1.rgba"}, std::pair{"/tm/still", "still.0.rgba"}}) {
        SCOPED_TRACE(name);
        const TexturePtr plain = g_textures.getTexture(name);
        ASSERT_NE(plain, nullptr);
        ASSERT_FALSE(plain->isAnimated());
        plain->upload();
        EXPECT_EQ(texels(*plain), bytesOf(dir / rgba));
    }
}

TEST_F(TextureManagerGL, SharedPositionPlaysTwiceThenRestsOnFrameZero)
{
    useManualClock();
    const TexturePtr texture = g_textures.getTexture("/tm/anim");
    ASSERT_NE(texture, nullptr);
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    animated.upload();
    std::vector<uint32_t> shown;
    for (int t = 0; t < 3000; t += 10) {
        animated.update();
        ASSERT_EQ(animated.getId(), animated.getCurrentFrame()->getId());
        // Records an index only when it changes, so the list shows the order of frames whatever
        // their delays: two full rounds, then frame 0 for good.
        if (shown.empty() || shown.back() != animated.getCurrentIndex())
            shown.push_back(animated.getCurrentIndex());
        advance(10);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(animated.getCompletedPlays(), 2u);

    // Without a play limit the frames cycle for ever.
    std::vector<ImagePtr> images(3, std::make_shared<Image>(Size(2, 2)));
    // Three frames of 100 ms make a round of 300 ms; the last argument, 0, means no play limit.
    AnimatedTexture endless(Size(2, 2), images, {100, 100, 100}, 0);
    endless.upload();
    int wraps = 0;
    for (int t = 0; t < 3000; t += 10) {
        const uint32_t before = endless.getCurrentIndex();
        endless.update();
        wraps += before == 2 && endless.getCurrentIndex() == 0;
        advance(10);
    }
    // The last update is at 2990 ms, so the returns to frame 0 at 300, 600 and so on up to 2700 ms
    // give 9.
    EXPECT_GE(wraps, 9);
    EXPECT_EQ(endless.getCompletedPlays(), 0u);
}

TEST_F(TextureManagerGL, PollAdvancesTheCachedAnimations)
{
    useManualClock();
    const TexturePtr texture = g_textures.getTexture("/tm/anim");
    ASSERT_NE(texture, nullptr);
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    animated.upload();
    g_textures.poll();
    advance(100);
    g_textures.poll();
    EXPECT_EQ(animated.getCurrentIndex(), 1u);
    advance(200);
    // The second poll comes at the same clock time and must not push the animation past frame 2.
    g_textures.poll();
    g_textures.poll();
    EXPECT_EQ(animated.getCurrentIndex(), 2u);
}

TEST_F(TextureManagerGL, PrivatePositionFollowsTheCallersStopwatch)
{
    useManualClock();
    std::vector<ImagePtr> images(3, std::make_shared<Image>(Size(2, 2)));
    // The texture is const: get() moves only the caller's index and stopwatch, so several users
    // can be at different frames.
    const AnimatedTexture texture(Size(2, 2), images, {100, 200, 300}, 1);
    struct Case
    {
        uint32_t index;
        int64_t elapsed;
        uint32_t expected;
    };
    // A frame ends once its full delay has passed: 99 ms keeps frame 0 and 100 ms moves to frame
    // 1. Frame 2 wraps to 0 after 300 ms, and index 7, beyond the three frames, falls back to 0.
    for (const Case& c : {Case{0, 99, 0}, Case{0, 100, 1}, Case{1, 199, 1}, Case{1, 250, 2}, Case{2, 300, 0},
                          Case{7, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.index << " after " << c.elapsed);
        Stopwatch timer;
        advance(c.elapsed);
        uint32_t index = c.index;
        const TexturePtr frame = texture.get(index, timer);
        EXPECT_EQ(index, c.expected);
        EXPECT_EQ(frame, texture.getFrame(c.expected));
        // A step restarts the stopwatch at 0 and drops the excess: frame 1 lasts 200 ms, and the
        // 50 ms left over from 250 are not credited to frame 2. Without a step the time keeps
        // running.
        EXPECT_EQ(timer.elapsed(), c.index == c.expected || c.index >= 3 ? c.elapsed : 0);
    }
}

TEST_F(TextureManagerGL, SmoothAndRepeatReachEveryFrame)
{
    std::vector<ImagePtr> images(2, std::make_shared<Image>(Size(2, 2)));
    AnimatedTexture texture(Size(2, 2), images, {100, 100}, 0);
    texture.upload();
    texture.setSmooth(true);
    texture.setRepeat(true);
    // Runs any GL work the two setters queued, before the filters are read back.
    g_renderDispatcher.poll();
    for (std::size_t i = 0; i < 2; ++i) {
        texture.getFrame(i)->bind();
        GLint mag = 0, wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(mag, GL_LINEAR);
        EXPECT_EQ(wrap, GL_REPEAT);
    }
    texture.setSmooth(false);
    g_renderDispatcher.poll();
    EXPECT_FALSE(texture.getFrame(0)->isSmooth());
    texture.buildHardwareMipmaps();
    // Asking a second time must be harmless.
    texture.buildHardwareMipmaps();
    g_renderDispatcher.poll();
    EXPECT_TRUE(texture.hasFlag(Texture::MIPMAPS));
    EXPECT_TRUE(texture.getFrame(1)->hasFlag(Texture::MIPMAPS));
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
}

TEST_F(TextureManagerGL, LiveReloadReuploadsChangedFiles)
{
    useManualClock();
    const TexturePtr texture = g_textures.getTexture("/tm/still");
    ASSERT_NE(texture, nullptr);
    texture->upload();
    // Fetched but never uploaded, so this texture has no GL name when its file changes.
    const TexturePtr undrawn = g_textures.getTexture("/tm/single");
    ASSERT_NE(undrawn, nullptr);
    g_dispatcher.poll(); // queued events join the scheduled set on a poll
    const std::size_t before = g_dispatcher.scheduledCount();
    g_textures.liveReload();
    // The second call must not schedule a second reload event, hence the single extra one counted
    // below.
    g_textures.liveReload();
    g_dispatcher.poll();
    EXPECT_EQ(g_dispatcher.scheduledCount(), before + 1);

    // Another picture of the same size, with a modification time 10 s ahead.
    const fs::path file = dir / "still.png";
    const dvtest::CommandResult made =
        dvtest::run("convert -size 4x4 gradient:'#ff000080-#0000ff' PNG32:" + dvtest::quote(file));
    ASSERT_TRUE(made.ok()) << made.err;
    // A file rewritten moments after loading could carry the same or an unclear time; 10 s ahead
    // is plainly newer.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(10));
    fs::copy_file(file, dir / "single.png", fs::copy_options::overwrite_existing);
    fs::last_write_time(dir / "single.png", fs::file_time_type::clock::now() + std::chrono::seconds(10));
    // ImageMagick decodes the new file independently: 4x4 texels of 4 bytes are the 64 expected.
    const std::vector<uint8_t> expected = gltest::magick(file.string(), "");
    ASSERT_EQ(expected.size(), 64u);

    // Makes the scheduled reload due; until the clock moves, a poll would not run it.
    advance(1000);
    g_dispatcher.poll();
    // The logic pass decodes; the upload is the main thread's GL work.
    g_renderDispatcher.poll();
    EXPECT_EQ(texels(*texture), expected);
    // Never drawn: no GL name to upload into; the pending image stays.
    EXPECT_EQ(undrawn->getId(), 0u);
    EXPECT_TRUE(undrawn->hasPendingImage());
    const int64_t loaded = texture->getLoadTime();
    advance(1000);
    g_dispatcher.poll();
    // The second pass finds the file unchanged since its reload and leaves it alone, while live
    // reloading itself stays on.
    EXPECT_EQ(texture->getLoadTime(), loaded);
    EXPECT_TRUE(g_textures.isLiveReloading());
}

} // namespace
