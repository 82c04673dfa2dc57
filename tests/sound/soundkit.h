#pragma once
// The sound tests' kit: Ogg fixtures made at test time with sox and oggenc,
// an OpenAL session on the wave backend whose output sox measures, a log
// capture, and re-running one test in a child process with its own audio
// configuration (the library reads its configuration once per process).
#include <filesystem>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace soundkit {

namespace fs = std::filesystem;
using dvtest::TempDir;

// `frames` frames of sox's synth `signal` as an Ogg Vorbis file at `path`.
void makeOggTone(const fs::path& path, int rate, int channels, long frames, const std::string& signal = "sine 440");
// The same as a 16-bit WAV file.
void makeWavTone(const fs::path& path, int rate, int channels, long frames, const std::string& signal = "sine 440");
// The reference decode: oggdec's raw signed 16-bit little-endian PCM;
// throws when oggdec fails.
std::string oggdecPcm(const fs::path& ogg);

// sox's statistics of a window of a sound file.
struct Stat
{
    double rms = 0;
    double peak = 0;
    double seconds = 0;
};
Stat soxStat(const fs::path& file, double start = 0, double duration = -1);
// RMS as dBFS, with silence floored at -200.
double dbfs(double rms);

// A render as sox converts it: 44.1 kHz mono, as floats in [-1, 1].
struct Samples
{
    static constexpr int RATE = 44100;
    std::vector<float> values;

    double seconds() const { return double(values.size()) / RATE; }
    // RMS of [start, start + duration) in seconds (0 outside the render).
    double rms(double start, double duration) const;
    // The first and last instants whose |value| passes `level`; -1 for none.
    double firstAbove(float level) const;
    double lastAbove(float level) const;
    // dBFS of consecutive windows of `window` seconds in [from, to).
    std::vector<double> windowsDb(double from, double to, double window) const;
};
Samples soxSamples(const fs::path& file);

// The file the wave backend writes; rewritten by every device open and
// complete once the device closes.
fs::path waveOutput();
// True in a child started by runChild.
bool inChild();

// A device on the configured backend with a current context. finish()
// closes it and keeps a copy of the output file.
//
// Rendered: a loopback device of the same library instead, mixed by run()
// itself (44.1 kHz, 16-bit stereo): each step renders stepMs of sound, as
// fast as the mixer goes, where the backend's own thread takes that long in
// real time; what the sources do in a step is the same.
class AudioSession
{
public:
    enum class Clock { Real, Rendered };
    explicit AudioSession(Clock clock = Clock::Real);
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    bool ok() const { return m_context != nullptr; }
    ALCdevice* device() const { return m_device; }
    // The sound's time passes in steps of stepMs; `step` runs after each.
    void run(double seconds, const std::function<void()>& step = {}, int stepMs = 100);
    // Real time passes in steps of stepMs; `step` runs after each.
    static void runSteps(double seconds, const std::function<void()>& step, int stepMs = 100);
    // Closes the device; the rendered file, copied to `keep`.
    fs::path finish(const fs::path& keep);

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_rendered = false;
    std::vector<int16_t> m_samples; // what a rendered session mixed, interleaved
};

// Messages logged since construction (delivered through the dispatcher).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> messages();
    bool contains(const std::string& text);
    int count(const std::string& text);

private:
    std::vector<std::string> m_seen;
};

// A temporary folder mounted as the root of the virtual file system.
class FileRoot : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir;
};

// Runs test `name` of this program in a child whose audio configuration adds
// `configLines` and whose environment adds `env` ("NAME=value"). The exit
// status (0 = passed) and the output.
dvtest::CommandResult runChild(const std::string& name, const std::string& configLines = {},
                             const std::vector<std::string>& env = {});

} // namespace soundkit
