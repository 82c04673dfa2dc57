/*
 * Makes sound checkable by numbers: tools generate tones, OpenAL plays into a recording, and the
 * recording is read back as levels and times. A static object writes OpenAL's configuration before
 * main, and a test that needs other settings starts this same program again with them in its
 * environment. An audio session owns one device and context, gathers sound while it runs, and
 * hands the recording over when finished, after the objects that use the context are gone. Log
 * capture and the file fixture attach to process-wide objects, so two of a kind must not overlap.
 */
#include "soundkit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"

// OpenAL is not built with ThreadSanitizer: the hand-overs between its mixer
// thread and its callers go through atomics the sanitizer never sees, so
// what its own code copies and allocates is left out of the race reports.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libopenal.so.1\n"; }

namespace soundkit {

namespace {

using dvtest::quote;
using dvtest::sh;

// Set up before main, hence before the library reads its configuration.
struct Setup
{
    // Declared first because the two paths below are built from it.
    dvtest::IsolatedHome home;
    fs::path conf = home.root() / "alsoft.conf";
    fs::path out = home.root() / "render.wav";

    Setup()
    {
        // Lines for the [general] section, put there by runChild() in a child process. The line
        // break added after them keeps [wave] on a line of its own.
        const char* extra = std::getenv("DV_SOUND_CONF_EXTRA");
        dvtest::writeFile(conf, std::string("[general]\n") + (extra ? extra : "") + "\n[wave]\nfile=" +
                                      out.string() + "\n");
        // The last argument replaces a value already in the environment, so a user's own settings
        // do not reach the tests.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        const char* drivers = std::getenv("DV_SOUND_DRIVERS");
        setenv("ALSOFT_DRIVERS", drivers ? drivers : "wave", 1);
    }
};
Setup g_setup;

// Returns the number after the first colon that follows the name, so "Length (seconds):  1.500000"
// gives 1.5. The name must match sox's spacing exactly; a missing one throws, as 0 would pass for
// silence.
double field(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name);
    if (at == std::string::npos)
        throw std::runtime_error("sox stat without " + name + ": " + text);
    return std::strtod(text.c_str() + text.find(':', at) + 1, nullptr);
}

} // namespace

// The count is in frames per channel, through the "s" suffix that sox takes for samples.
void makeWavTone(const fs::path& path, int rate, int channels, long frames, const std::string& signal)
{
    fs::create_directories(path.parent_path());
    // Rate and channels before -n: the count is in output samples.
    sh("sox -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -n -b 16 " + quote(path.string()) +
       " synth " + std::to_string(frames) + "s " + signal + " vol 0.5");
}

void makeOggTone(const fs::path& path, int rate, int channels, long frames, const std::string& signal)
{
    // tone.ogg gets tone.src.wav as its source, which leaves a tone.wav in the same folder alone.
    const fs::path wav = fs::path(path).replace_extension(".src.wav");
    makeWavTone(wav, rate, channels, frames, signal);
    sh("oggenc -Q -o " + quote(path.string()) + " " + quote(wav.string()));
}

std::string oggdecPcm(const fs::path& ogg)
{
    const fs::path raw = fs::path(ogg).replace_extension(".raw");
    // Headerless output: signed 16-bit samples, low byte first, channels interleaved.
    sh("oggdec -Q -R -b 16 -e 0 -s 1 -o " + quote(raw.string()) + " " + quote(ogg.string()));
    return dvtest::readFile(raw);
}

Stat soxStat(const fs::path& file, double start, double duration)
{
    std::string command = "sox " + quote(file.string()) + " -n";
    // A negative duration means up to the end. The whole file needs no trim at all.
    if (start > 0 || duration >= 0)
        command += " trim " + std::to_string(start) + (duration >= 0 ? " " + std::to_string(duration) : "");
    // sox prints its statistics on stderr, hence the redirection.
    const std::string text = sh(command + " stat 2>&1");
    return Stat{field(text, "RMS     amplitude"), field(text, "Maximum amplitude"), field(text, "Length (seconds)")};
}

// Full scale is 0 and an RMS of 0.1 is -20. Silence has no logarithm and counts as -200.
double dbfs(double rms) { return rms > 0 ? 20 * std::log10(rms) : -200; }

Samples soxSamples(const fs::path& file)
{
    const fs::path raw = fs::path(file).replace_extension(".mono.raw");
    // Mixed down to one channel. -D turns dithering off, which would otherwise add noise to
    // digital silence.
    sh("sox " + quote(file.string()) + " -D -t raw -r 44100 -e signed -b 16 -c 1 " + quote(raw.string()));
    const std::string bytes = dvtest::readFile(raw);
    Samples out;
    out.values.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.values.size(); ++i) {
        // Each byte passes through uint8_t first, so that its sign does not spill into the other
        // half. The bytes 00 80 make 0x8000, which is -32768 and becomes -1.0.
        const auto v = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
        out.values[i] = float(v) / 32768.0f;
    }
    return out;
}

double Samples::rms(double start, double duration) const
{
    const auto from = size_t(std::max(0.0, start) * RATE);
    const auto to = std::min(values.size(), size_t(std::max(0.0, start + duration) * RATE));
    // A window outside the recording, or an empty one, counts as silence and avoids a division by
    // zero.
    if (to <= from)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(values[i]) * values[i];
    return std::sqrt(sum / double(to - from));
}

double Samples::firstAbove(float level) const
{
    for (size_t i = 0; i < values.size(); ++i)
        if (std::fabs(values[i]) > level)
            return double(i) / RATE;
    return -1;
}

double Samples::lastAbove(float level) const
{
    // Tests before decrementing, so the loop reaches index 0 without the unsigned counter
    // wrapping.
    for (size_t i = values.size(); i-- > 0;)
        if (std::fabs(values[i]) > level)
            return double(i) / RATE;
    return -1;
}

std::vector<double> Samples::windowsDb(double from, double to, double window) const
{
    std::vector<double> out;
    // The small allowance keeps the last window despite rounding: from 0 to 0.3 in steps of 0.1,
    // the third window ends at 0.30000000000000004. The window must be above zero, or t would not
    // advance.
    for (double t = from; t + window <= to + 1e-9; t += window)
        out.push_back(dbfs(rms(t, window)));
    return out;
}

fs::path waveOutput() { return g_setup.out; }

bool inChild() { return std::getenv("DV_SOUND_CHILD") != nullptr; }

namespace {

constexpr int RenderRate = 44100;
constexpr int RenderChannels = 2;

// Gives null when the library lacks the function, so callers test the result before use.
template <typename F>
F alcFunction(const char* name)
{
    return reinterpret_cast<F>(alcGetProcAddress(nullptr, name));
}

// A 16-bit PCM WAV file of interleaved samples.
void writeWav(const fs::path& path, const std::vector<int16_t>& samples)
{
    // Appends the lowest bytes first: 44100 is 0xAC44 and takes four bytes as 44 AC 00 00.
    const auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i) & 0xFF);
    };
    const auto data = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    le(out, 36 + data, 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2); // PCM
    le(out, RenderChannels, 2);
    le(out, RenderRate, 4);
    le(out, RenderRate * RenderChannels * 2, 4);
    le(out, RenderChannels * 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, data, 4);
    out.append(reinterpret_cast<const char*>(samples.data()), data); // x86: already little-endian
    dvtest::writeFile(path, out);
}

} // namespace

AudioSession::AudioSession(Clock clock) : m_rendered(clock == Clock::Rendered)
{
    if (m_rendered) {
        const auto open = alcFunction<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
        if (!open)
            return;
        m_device = open(nullptr);
    } else {
        m_device = alcOpenDevice(nullptr);
    }
    if (!m_device)
        return;
    // A loopback device has no output format of its own, so the context must state one. It has to
    // match the 16-bit stereo buffer that run() fills.
    const ALCint loopback[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, RenderRate, 0};
    m_context = alcCreateContext(m_device, m_rendered ? loopback : nullptr);
    if (m_context)
        alcMakeContextCurrent(m_context);
}

void AudioSession::run(double seconds, const std::function<void()>& step, int stepMs)
{
    if (!m_rendered) {
        runSteps(seconds, step, stepMs);
        return;
    }
    static const auto render = alcFunction<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT");
    const int steps = int(std::lround(seconds * 1000 / stepMs));
    // Sound advances by rendered frames and not by the clock: 10 ms is 441 frames, and 0.6 s in
    // such steps makes 60 rounds.
    const int frames = RenderRate * stepMs / 1000;
    for (int i = 1; i <= steps; ++i) {
        const size_t at = m_samples.size();
        // New samples start at zero, so without a device the time still passes as silence. The
        // write position is taken after resizing, which may move the data.
        m_samples.resize(at + size_t(frames) * RenderChannels);
        if (m_device && render)
            render(m_device, m_samples.data() + at, frames);
        // Called after its block is rendered, so what it changes is heard from the next block on.
        if (step)
            step();
    }
}

AudioSession::~AudioSession()
{
    // finish() clears m_device, so a session already finished is not closed twice.
    if (m_device)
        finish({});
}

void AudioSession::runSteps(double seconds, const std::function<void()>& step, int stepMs)
{
    const auto start = std::chrono::steady_clock::now();
    const int steps = int(std::lround(seconds * 1000 / stepMs));
    for (int i = 1; i <= steps; ++i) {
        // Waits for a time counted from the start, so the time spent in step() does not add up
        // over the steps.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * stepMs));
        if (step)
            step();
    }
}

fs::path AudioSession::finish(const fs::path& keep)
{
    // Detached, destroyed, closed: a device can be closed only once its contexts are gone. Closing
    // also completes the wave file, which is why it is copied afterwards.
    alcMakeContextCurrent(nullptr);
    if (m_context)
        alcDestroyContext(m_context);
    if (m_device)
        alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    if (keep.empty())
        return {};
    if (m_rendered)
        writeWav(keep, m_samples);
    else
        fs::copy_file(waveOutput(), keep, fs::copy_options::overwrite_existing);
    return keep;
}

LogCapture::LogCapture()
{
    // Delivers messages still queued from before, so they do not count as part of this capture.
    g_dispatcher.poll();
    // The handler holds this object's address, so the capture must stay in place until its
    // destructor removes the handler.
    g_logger.setOnLog([this](Fw::LogLevel, std::string_view text, int64_t) { m_seen.emplace_back(text); });
}

LogCapture::~LogCapture()
{
    // Pending messages are delivered while m_seen still exists.
    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
}

std::vector<std::string> LogCapture::messages()
{
    g_dispatcher.poll();
    return m_seen;
}

int LogCapture::count(const std::string& text)
{
    int n = 0;
    // Counts messages that contain the text; one that repeats it still counts once.
    for (const std::string& m : messages())
        n += m.find(text) != std::string::npos;
    return n;
}

bool LogCapture::contains(const std::string& text) { return count(text) > 0; }

// A fixture that overrides this must call it first, since file names such as "/tone.ogg" are found
// through the search path added here.
void FileRoot::SetUp()
{
    g_resources.init(nullptr);
    ASSERT_TRUE(g_resources.addSearchPath(dir.dir()));
}

void FileRoot::TearDown() { g_resources.terminate(); }

dvtest::CommandResult runChild(const std::string& name, const std::string& configLines,
                             const std::vector<std::string>& env)
{
    dvtest::RunOptions options;
    options.env = {{"DV_SOUND_CHILD", "1"}, {"DV_SOUND_CONF_EXTRA", configLines}};
    // Splits at the first equals sign: "DV_SOUND_DRIVERS=null" sets DV_SOUND_DRIVERS to "null".
    // Entries here replace the two set above if the names agree.
    for (const std::string& e : env)
        options.env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    // The link leads to the running test program, so the child is the same build, narrowed to one
    // test.
    return dvtest::runProgram({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name}, options);
}

} // namespace soundkit
