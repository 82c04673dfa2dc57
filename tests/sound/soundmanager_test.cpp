// g_sounds and its channels, rendered through the wave backend and measured
// with sox; the poll runs from a loop as the logic thread runs it.
#include <chrono>
#include <thread>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "base/core/clock.h"
#include "base/core/threadpool.h"
#include "lua/luabinder.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "lua/luainterface.h"
#include "sound/soundchannel.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"
#include "soundkit.h"

using namespace soundkit;
using Clock_ = std::chrono::steady_clock;

namespace {

double since(Clock_::time_point t) { return std::chrono::duration<double>(Clock_::now() - t).count(); }

class Manager : public FileRoot
{
protected:
    // Opens the device (the render starts here): after the files are made.
    static void start()
    {
        g_sounds.init();
        g_sounds.setAudioEnabled(true); // a previous terminate left it off
    }
    void TearDown() override
    {
        g_sounds.terminate();
        g_sounds.setFileOpener(nullptr);
        FileRoot::TearDown();
    }

    static void pollStep()
    {
        g_clock.update();
        g_sounds.poll();
    }
    // Real time in 100 ms steps, with a poll after each (and `also`).
    void run(double seconds, const std::function<void()>& also = {})
    {
        AudioSession::runSteps(seconds, [&] {
            pollStep();
            if (also)
                also();
        });
    }
    Samples finish(const std::string& keep)
    {
        g_sounds.terminate();
        fs::copy_file(waveOutput(), dir / keep, fs::copy_options::overwrite_existing);
        return soxSamples(dir / keep);
    }
    void tone(const std::string& name, double seconds, int channels = 1, const std::string& signal = "sine 440")
    {
        makeOggTone(dir / name, 44100, channels, long(seconds * 44100), signal);
    }
};

TEST_F(Manager, PlayAtGainThenStopAll)
{
    tone("a.ogg", 1.0);
    double level[2];
    const float gains[2] = {1.0f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        start();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
        ASSERT_TRUE(g_sounds.play("a", 0, gains[i]));
        run(1.4);
        EXPECT_EQ(g_sounds.playingSources(), 0u);
        const Samples samples = finish("gain" + std::to_string(i) + ".wav");
        const double first = samples.firstAbove(0.001f);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(samples.lastAbove(0.001f) - first, 1.0, 0.05);
        level[i] = samples.rms(first + 0.2, 0.6);
    }
    EXPECT_NEAR(level[1] / level[0], 0.5, 0.01);

    tone("long.ogg", 3.0);
    start();
    auto source = g_sounds.play("long.ogg");
    run(0.5);
    const auto stopped = Clock_::now();
    g_sounds.stopAll();
    double stopAt = 0;
    run(0.5, [&] {
        if (!stopAt)
            stopAt = since(stopped);
    });
    EXPECT_FALSE(source->isPlaying());
    const Samples samples = finish("stopall.wav");
    const double first = samples.firstAbove(0.001f);
    EXPECT_NEAR(samples.lastAbove(0.001f) - first, 0.5, 0.1 + stopAt);
}

// The plays of a render, in order, each as the index of the nearest of
// `levels` (gains relative to the loudest). A level counts once three windows
// in a row fit it: a window at an edge of a play is partly silent or holds two
// plays, and can fit another level by chance (more often on a busy machine,
// where a play may start late), but a play fills at least five whole windows.
std::vector<int> playLevels(const Samples& samples, const std::vector<double>& levels)
{
    double loudest = 0;
    for (double t = 0; t + 0.05 < samples.seconds(); t += 0.05)
        loudest = std::max(loudest, samples.rms(t, 0.05));
    std::vector<int> plays;
    int level = -1, windows = 0; // the level of the last windows, and how many in a row
    for (double t = 0; t + 0.05 < samples.seconds(); t += 0.05) {
        const double db = dbfs(samples.rms(t, 0.05) / loudest);
        int fits = -1;
        for (int l = 0; l < int(levels.size()); ++l)
            if (std::abs(db - dbfs(levels[size_t(l)])) < 1.0)
                fits = l;
        windows = fits == level ? windows + 1 : 1;
        level = fits;
        if (level >= 0 && windows == 3 && (plays.empty() || plays.back() != level))
            plays.push_back(level);
    }
    return plays;
}

// Three tones of distinct levels, queued: each plays once per round, and
// the round repeats.
TEST_F(Manager, ChannelRing)
{
    tone("ring.ogg", 0.3);
    start();
    g_sounds.preload("ring"); // a stream would start a poll later: fewer rounds
    auto channel = g_sounds.getChannel(3);
    EXPECT_EQ(channel, g_sounds.getChannel(3));
    EXPECT_TRUE(channel->isEnabled());
    EXPECT_FLOAT_EQ(channel->getGain(), 1.0f);
    channel->enqueue("ring", 0, 0.125f);
    channel->enqueue("ring", 0, 0.35f);
    channel->enqueue("ring", 0, 1.0f);
    EXPECT_EQ(channel->queueSize(), 3u);
    run(2.6);
    channel->stop(0);
    EXPECT_EQ(channel->queueSize(), 0u);
    const std::vector<int> plays = playLevels(finish("ring.wav"), {0.125, 0.35, 1.0});
    ASSERT_GE(plays.size(), 6u);
    EXPECT_NE(plays[0], plays[1]);
    EXPECT_NE(plays[1], plays[2]);
    EXPECT_NE(plays[0], plays[2]);
    for (size_t i = 3; i < plays.size(); ++i)
        EXPECT_EQ(plays[i], plays[i - 3]) << i;
}

TEST_F(Manager, ChannelStopFadeDisableAndGain)
{
    tone("long.ogg", 4.0);
    start();
    auto channel = g_sounds.getChannel(1);
    channel->enqueue("long", 0, 1.0f);
    channel->enqueue("long", 0, 0.5f);
    run(0.3);
    const auto current = channel->getCurrent();
    ASSERT_TRUE(current);
    const float firstGain = current->getGain();

    // Disabling cuts the sound; enabling goes on with the other entry.
    channel->setEnabled(false);
    EXPECT_FALSE(channel->getCurrent());
    EXPECT_FALSE(channel->play("long"));
    EXPECT_FALSE(current->isPlaying());
    channel->setEnabled(true);
    ASSERT_TRUE(channel->getCurrent());
    EXPECT_FLOAT_EQ(channel->getCurrent()->getGain(), firstGain == 1.0f ? 0.5f : 1.0f);

    // A sound of its own gain 0.8 on a channel set to 0.5 plays at 0.4, the
    // next one at its gain x 0.5.
    auto own = channel->play("long", 0, 0.8f);
    ASSERT_TRUE(own);
    channel->setGain(0.5f);
    EXPECT_FLOAT_EQ(own->getGain(), 0.4f);
    channel->setGain(1.0f);
    EXPECT_FLOAT_EQ(own->getGain(), 0.8f);
    channel->setGain(0.5f);
    EXPECT_FLOAT_EQ(channel->play("long", 0, 0.8f)->getGain(), 0.4f);
    // A gain left at 0 is the sound's 1.0, still under the channel's gain.
    EXPECT_FLOAT_EQ(channel->play("long", 0, 0)->getGain(), 0.5f);
    channel->setGain(0);
    EXPECT_FLOAT_EQ(channel->play("long")->getGain(), 0.0f);
    channel->setGain(0.5f);
    // Also as the target of a running fade.
    auto fading = channel->play("long", 1.0f, 0.8f);
    channel->setGain(0.25f);
    run(1.2);
    EXPECT_FLOAT_EQ(fading->getGain(), 0.2f);

    // stop(2): the queue empties and the sound fades out over two seconds.
    channel->setGain(1.0f);
    const auto start = Clock_::now();
    channel->stop(2.0f);
    EXPECT_EQ(channel->queueSize(), 0u);
    double silentAt = 0;
    run(2.4, [&] {
        if (!silentAt && !channel->getCurrent())
            silentAt = since(start);
    });
    EXPECT_NEAR(silentAt, 2.05, 0.15);
    const Samples samples = finish("channelstop.wav");
    const double end = samples.lastAbove(0.001f);
    EXPECT_LT(dbfs(samples.rms(end - 0.25, 0.2)), dbfs(samples.rms(end - 2.0, 0.2)) - 12);
}

struct CacheCase
{
    long frames;
    bool cached;
};

TEST_F(Manager, PreloadCachesSmallFilesOnly)
{
    start();
    const CacheCase cases[] = {{50000, true}, {50001, false}};
    for (const CacheCase& c : cases) {
        const std::string name = "pre" + std::to_string(c.frames);
        makeOggTone(dir / (name + ".ogg"), 22050, 1, c.frames);
        g_sounds.preload(name);
        auto source = g_sounds.play("/" + name + ".ogg");
        ASSERT_TRUE(source);
        EXPECT_EQ(dynamic_cast<StreamSoundSource*>(source.get()) == nullptr, c.cached) << c.frames;
        EXPECT_EQ(source->getName(), "/" + name + ".ogg");
        if (c.cached) {
            // Cached: not opened again.
            fs::remove(dir / (name + ".ogg"));
            EXPECT_NO_THROW(g_sounds.preload(name + ".ogg"));
        }
    }
    EXPECT_THROW(g_sounds.preload("missing"), stdext::exception);
    dvtest::writeFile(dir / "notogg.ogg", "RIFF....WAVE");
    EXPECT_THROW(g_sounds.preload("notogg"), stdext::exception);
}

TEST_F(Manager, PlayArguments)
{
    tone("arg.ogg", 0.5);
    start();
    g_sounds.preload("arg");
    struct Case
    {
        float fade, gain, pitch;
        float gainNow, pitchNow;
    } cases[] = {{0, 0, 0, 1.0f, 1.0f}, {0, 0.3f, 1.5f, 0.3f, 1.5f}, {-1, 0.7f, 0.5f, 0.7f, 0.5f}, {1.0f, 0.6f, 1, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        auto source = g_sounds.play("arg", c.fade, c.gain, c.pitch);
        ASSERT_TRUE(source);
        ALfloat pitch = 0;
        alGetSourcef(source->getSource(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(source->getGain(), c.gainNow) << c.gain;
        EXPECT_FLOAT_EQ(pitch, c.pitchNow) << c.pitch;
    }
    g_sounds.setAudioEnabled(false);
    const size_t before = g_sounds.playingSources();
    EXPECT_FALSE(g_sounds.play("arg"));
    EXPECT_EQ(g_sounds.playingSources(), before);
    g_sounds.setAudioEnabled(true);
}

// A missing file still yields a source; the poll after its load failed drops it.
TEST_F(Manager, MissingFileIsDroppedAtTheNextPoll)
{
    start();
    LogCapture log;
    auto source = g_sounds.play("nowhere");
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_TRUE(dvtest::waitUntil([] {
        pollStep();
        return g_sounds.pendingLoads() == 0;
    }, std::chrono::seconds(5)));
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(g_sounds.playingSources(), 0u);
    EXPECT_TRUE(log.contains("unable to open file '/nowhere.ogg'"));
}

// The body runs once 100 ms of the cached clock have passed, not at 99.
TEST_F(Manager, PollPace)
{
    start();
    // A second ahead of any poll made on the real clock, so the first poll
    // here runs and sets the pace.
    ManualClock manual((g_clock.realMicros() + 1000000) * 1000);
    g_clock.setSource(&manual);
    g_sounds.poll();
    auto source = g_sounds.play("nowhere");
    dvtest::waitUntil([] { return false; }, std::chrono::milliseconds(300)); // the load fails meanwhile
    manual.advanceMillis(99);
    g_clock.update();
    g_sounds.poll();
    EXPECT_TRUE(source->isPlaying());
    manual.advanceMillis(1);
    g_clock.update();
    g_sounds.poll();
    EXPECT_FALSE(source->isPlaying());
    // Back on the real clock once it has passed the manual one's last poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    g_clock.setSource(nullptr);
}

// A full Lua collection once more than 25 finished sources were dropped.
TEST_F(Manager, CollectionAfterTheTwentySixthFinishedSource)
{
    tone("gc.ogg", 0.2);
    start();
    g_sounds.preload("gc");
    g_lua.init();
    g_lua.runBuffer("collectgarbage('stop')", "=gc");
    const auto kilobytes = [] {
        g_lua.runBuffer("kilobytes = collectgarbage('count')", "=gc");
        g_lua.getGlobal("kilobytes");
        return g_lua.popNumber();
    };
    const auto finish = [](int n) {
        for (int i = 0; i < n; ++i)
            g_sounds.play("gc")->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        pollStep();
    };
    finish(26); // whatever earlier tests left counted: collected, count 0
    g_lua.runBuffer("garbage = {} for i = 1, 100000 do garbage[i] = {} end garbage = nil", "=gc");
    const double full = kilobytes();
    finish(25);
    EXPECT_GT(kilobytes(), full * 0.9);
    finish(1);
    EXPECT_LT(kilobytes(), full * 0.5);
    g_lua.terminate();
}

// A relative name without extension resolves against the calling script.
TEST_F(Manager, NameResolvesAgainstTheCallingScript)
{
    tone("mods/bells/sounds/ding.ogg", 0.2);
    start();
    g_sounds.preload("/mods/bells/sounds/ding.ogg");
    g_lua.init();
    g_lua.bindGlobalFunction("testPlay", [](const std::string& name) {
        auto source = g_sounds.play(name);
        return source ? source->getName() : std::string();
    });
    dvtest::writeFile(dir / "mods/bells/init.lua", "played = testPlay('sounds/ding')\n");
    g_lua.runScript("/mods/bells/init.lua");
    g_lua.getGlobal("played");
    EXPECT_EQ(g_lua.popString(), "/mods/bells/sounds/ding.ogg");
    g_lua.terminate();
}

// Opening takes 2 s on the worker: play returns at once, the polls keep
// their pace and the tone starts when the file is there.
std::shared_ptr<SoundFile> slowOpen(const std::string& name)
{
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return SoundFile::openNoThrow(name);
}

TEST_F(Manager, TheLogicThreadNeverWaits)
{
    tone("slow.ogg", 0.5);
    tone("warm.ogg", 0.05);
    const auto opened = Clock_::now();
    start();
    const double startTime = since(opened);
    // The first stream of the process costs a few ms once (the library's
    // first source, the pool's first task); not what is measured here.
    g_sounds.play("warm", 0, 0.001f);

    g_sounds.setFileOpener(&slowOpen);
    const auto begin = Clock_::now();
    auto source = g_sounds.play("slow");
    EXPECT_LT(since(begin), 0.005);
    double slowest = 0;
    double queuedAt = 0; // since the device opened
    run(3.0, [&] {
        const auto t = Clock_::now();
        pollStep();
        slowest = std::max(slowest, since(t));
        ALint queued = 0;
        alGetSourcei(source->getSource(), AL_BUFFERS_QUEUED, &queued);
        if (queued && !queuedAt)
            queuedAt = since(opened);
    });
    EXPECT_LT(slowest, 0.005);
    // Two seconds of opening, then at most one poll interval.
    const double startedAfter = queuedAt - std::chrono::duration<double>(begin - opened).count();
    EXPECT_GE(startedAfter, 2.0);
    EXPECT_LT(startedAfter, 2.4);
    // The render begins while the device opens.
    const Samples samples = finish("slow.wav");
    const double onset = samples.firstAbove(0.01f);
    EXPECT_GT(onset, queuedAt - startTime - 0.05);
    EXPECT_LT(onset, queuedAt + 0.05);
}

// A source played again after the poll dropped it is polled again: a
// replayed stream refills beyond its 2.3 s queue. (It goes on from where
// its decoder was: the four blocks queued at the stop are skipped.)
TEST_F(Manager, ReplayedStreamIsPolledAgain)
{
    tone("again.ogg", 6.0, 2);
    start();
    EXPECT_TRUE(g_sounds.isEaxEnabled());
    auto source = g_sounds.play("again");
    run(0.4);
    source->stop();
    run(0.2);
    ASSERT_EQ(g_sounds.playingSources(), 0u);
    const auto replayed = Clock_::now();
    source->play();
    EXPECT_EQ(g_sounds.playingSources(), 1u);
    double endedAfter = 0;
    run(4.2, [&] {
        if (!endedAfter && !source->isPlaying())
            endedAfter = since(replayed);
    });
    // The rest of the file, well beyond the four blocks it had queued.
    const double queue = 4 * 102400 / (44100.0 * 4);
    const double rest = 6.0 - queue;
    EXPECT_NEAR(endedAfter, rest, 0.35);
    EXPECT_GT(endedAfter, queue + 0.4);
    const Samples samples = finish("again.wav");
    EXPECT_GT(samples.lastAbove(0.001f) - samples.firstAbove(0.001f), 0.6 + queue + 0.4);
}

TEST_F(Manager, ConcurrentLoads)
{
    for (int i = 0; i < 8; ++i)
        tone("c" + std::to_string(i) + ".ogg", 0.1);
    start();
    std::vector<std::shared_ptr<SoundSource>> sources;
    for (int i = 0; i < 64; ++i)
        sources.push_back(g_sounds.play("c" + std::to_string(i % 8)));
    ASSERT_TRUE(dvtest::waitUntil([] {
        pollStep();
        return g_sounds.pendingLoads() == 0;
    }, std::chrono::seconds(20)));
    for (const auto& s : sources)
        EXPECT_TRUE(static_cast<StreamSoundSource&>(*s).getSoundFile());
}

TEST_F(Manager, NoDevice)
{
    const auto child = runChild("ManagerChild.NoDevice", "", {"DV_SOUND_DRIVERS=none"});
    EXPECT_EQ(child.status, 0) << child.out;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST(ManagerChild, NoDevice)
{
    if (!inChild())
        GTEST_SKIP() << "runs in a child with its own configuration";
    TempDir dir;
    g_resources.init(nullptr);
    ASSERT_TRUE(g_resources.addSearchPath(dir.dir()));
    makeOggTone(dir / "x.ogg", 22050, 1, 2205);
    LogCapture log;
    g_sounds.init();
    EXPECT_TRUE(log.contains("Unable to open audio device"));
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_FALSE(g_sounds.isEaxEnabled());
    std::vector<std::shared_ptr<SoundSource>> sources;
    for (int i = 0; i < 1000; ++i)
        sources.push_back(g_sounds.play("x"));
    for (const auto& s : sources)
        ASSERT_TRUE(s);
    // The first play says that sound is off, the others say nothing more.
    EXPECT_EQ(log.count("Sound is off (no audio device): 'x' and every later sound are not heard"), 1);
    EXPECT_EQ(log.count("Sound is off"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    g_clock.update();
    g_sounds.poll();
    EXPECT_EQ(g_sounds.playingSources(), 0u);
    g_sounds.terminate();
    g_resources.terminate();
}

} // namespace
