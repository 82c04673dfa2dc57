// Sound benchmarks, each beside its baseline in the same run: decoding
// against a bare vorbisfile loop, stream refills against decoding alone, the
// sound poll against the bare state queries, the catalogue against
// protobuf's parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include "assets/proto/sounds.pb.h"
#include "base/core/clock.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "sound/soundbuffer.h"
#include "sound/soundcatalog.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

namespace fs = std::filesystem;

namespace {

// Benchmarks here share one lazily built fixture: a temporary directory with two generated Ogg
// files, reachable through the resource search path, and a current OpenAL context. The decoding
// and streaming benchmarks work on the 60 second file, while the polling ones add a PollScene on
// top, which also switches the global clock to a manual one from then on. The catalogue benchmarks
// write their banks into a subdirectory that has to exist before banks() first runs.
struct Fixture
{
    fs::path dir = fs::temp_directory_path() / ("dv-sound-bench-" + std::to_string(getpid()));
    std::string ogg60;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    Fixture()
    {
        // Must be set before the device is opened. OpenAL Soft's null driver needs no audio
        // hardware, and the last argument overrides a value already in the environment.
        setenv("ALSOFT_DRIVERS", "null", 1);
        fs::create_directories(dir);
        const std::string d = dir.string();
        // Any non-zero exit status aborts the run. The && in the commands passes on a sox failure
        // too, so both sox and oggenc must be installed.
        auto run = [](const std::string& c) {
            if (std::system(c.c_str()) != 0)
                std::abort();
        };
        // 60 seconds of 16-bit stereo at 44100 Hz decode to 44100 * 2 * 2 * 60 = 10,584,000 bytes.
        run("sox -r 44100 -c 2 -n -b 16 " + d + "/long.wav synth 60 sine 440 vol 0.5 && oggenc -Q -o " + d +
            "/long.ogg " + d + "/long.wav");
        run("sox -r 44100 -c 2 -n -b 16 " + d + "/short.wav synth 0.2 sine 440 vol 0.5 && oggenc -Q -o " + d +
            "/short.ogg " + d + "/short.wav");
        // The bare vorbisfile loop decodes from this copy, so its timing includes no file access.
        std::ifstream in(dir / "long.ogg", std::ios::binary);
        ogg60.assign(std::istreambuf_iterator<char>(in), {});
        g_logger.setLevel(Fw::LogError);
        g_resources.init(nullptr);
        g_resources.addSearchPath(d);
        device = alcOpenDevice(nullptr);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A read cursor over a borrowed string, which must outlive it. pos never passes the end, so the
// subtraction in memRead cannot wrap.
struct Memory
{
    const std::string* bytes;
    size_t pos = 0;
};

size_t memRead(void* p, size_t size, size_t n, void* s)
{
    auto* m = static_cast<Memory*>(s);
    // Rounds down to whole items, as fread counts them: with size 4, n 3 and 10 bytes left, 8
    // bytes are copied and 2 is returned. At the end the result is 0.
    const size_t bytes = std::min(size * n, m->bytes->size() - m->pos) / size * size;
    std::memcpy(p, m->bytes->data() + m->pos, bytes);
    m->pos += bytes;
    return bytes / size;
}
int memSeek(void* s, ogg_int64_t off, int whence)
{
    auto* m = static_cast<Memory*>(s);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->pos) : int64_t(m->bytes->size());
    // A target outside the data fails and leaves pos alone. The position just past the last byte
    // is allowed, since vorbisfile seeks there to learn the length.
    if (base + off < 0 || base + off > int64_t(m->bytes->size()))
        return -1;
    m->pos = size_t(base + off);
    return 0;
}
long memTell(void* s) { return long(static_cast<Memory*>(s)->pos); }

void BM_DecodeBareVorbisfile(benchmark::State& state)
{
    const std::string& bytes = fixture().ogg60;
    std::vector<char> out(1 << 20);
    for (auto _ : state) {
        Memory m{&bytes};
        OggVorbis_File vf;
        // There is no close callback because the Memory lives on this stack frame and owns
        // nothing.
        ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{memRead, memSeek, nullptr, memTell});
        int section = 0;
        long total = 0;
        // ov_read usually returns far less than the buffer holds, hence the loop; 0 means the end
        // and a negative value an error, and both stop it. The arguments ask for little-endian,
        // signed 16-bit samples.
        for (long n; (n = ov_read(&vf, out.data(), int(out.size()), 0, 2, 1, &section)) > 0;)
            total += n;
        ov_clear(&vf);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DecodeBareVorbisfile)->Unit(benchmark::kMillisecond);

void BM_DecodeOggSoundFile(benchmark::State& state)
{
    fixture();
    std::vector<char> out(1 << 20);
    for (auto _ : state) {
        // Opening through the resource manager happens in each iteration and is part of the
        // measured time.
        SoundFilePtr file = SoundFile::loadSoundFile("/long.ogg");
        long total = 0;
        for (int n; (n = file->read(out.data(), int(out.size()))) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DecodeOggSoundFile)->Unit(benchmark::kMillisecond);

// The decoding share of BM_StreamRefillFourBuffers: four blocks of 102400 bytes, about 2.3 seconds
// of sound.
void BM_DecodeFourBlocks(benchmark::State& state)
{
    fixture();
    SoundFilePtr file = SoundFile::loadSoundFile("/long.ogg");
    std::vector<char> block(102400);
    for (auto _ : state) {
        file->reset();
        for (int i = 0; i < 4; ++i)
            for (int n = 0; n < 102400;)
                n += file->read(block.data() + n, 102400 - n);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_DecodeFourBlocks)->Unit(benchmark::kMicrosecond);

void BM_StreamRefillFourBuffers(benchmark::State& state)
{
    fixture();
    auto stream = std::make_shared<StreamSoundSource>();
    SoundFilePtr file = SoundFile::loadSoundFile("/long.ogg");
    stream->setSoundFile(file);
    for (auto _ : state) {
        // The stream reads from this same file object, so rewinding it makes each play() decode
        // the same opening blocks.
        file->reset();
        stream->play(); // queues four freshly decoded blocks
        // Stopping the stream is kept out of the timing, leaving only the refill.
        state.PauseTiming();
        stream->stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamRefillFourBuffers)->Unit(benchmark::kMicrosecond);

struct PollScene
{
    std::vector<std::shared_ptr<SoundSource>> sources;
    // Starts at the current real time, scaled from microseconds to nanoseconds, so that time does
    // not jump back when the source is switched.
    ManualClock clock{g_clock.realMicros() * 1000};

    PollScene()
    {
        fixture();
        g_sounds.init();
        g_clock.setSource(&clock);
        g_sounds.preload("short");
        // The 64 short sounds must come before the 8 long ones, because BM_PollBareStateQueries
        // tells them apart by index. Looping keeps them from running out during the benchmark.
        for (int i = 0; i < 64; ++i) {
            auto s = g_sounds.play("short");
            s->setLooping(true);
            sources.push_back(s);
        }
        for (int i = 0; i < 8; ++i) {
            auto s = g_sounds.play("long");
            s->setLooping(true);
            sources.push_back(s);
        }
        // Polls until no load is pending, moving virtual time instead of sleeping, so loading does
        // not show up in the timed loops.
        while (g_sounds.pendingLoads()) {
            clock.advanceMillis(100);
            g_clock.update();
            g_sounds.poll();
        }
    }
};

PollScene& pollScene()
{
    static PollScene scene;
    return scene;
}

void BM_PollBareStateQueries(benchmark::State& state)
{
    PollScene& scene = pollScene();
    for (auto _ : state) {
        int playing = 0;
        for (size_t i = 0; i < scene.sources.size(); ++i) {
            ALint v = 0;
            // Only the long sounds are also asked for processed buffers, which makes 64 + 8 * 2 =
            // 80 queries per iteration. The state query then overwrites v.
            if (i >= 64)
                alGetSourcei(scene.sources[i]->getSource(), AL_BUFFERS_PROCESSED, &v);
            alGetSourcei(scene.sources[i]->getSource(), AL_SOURCE_STATE, &v);
            playing += v == AL_PLAYING;
        }
        benchmark::DoNotOptimize(playing);
    }
}
BENCHMARK(BM_PollBareStateQueries)->Unit(benchmark::kMicrosecond);

void BM_PollSounds(benchmark::State& state)
{
    PollScene& scene = pollScene();
    for (auto _ : state) {
        scene.clock.advanceMillis(100);
        g_clock.update();
        g_sounds.poll();
    }
    // Reports how many sources still play, so a run whose sounds have stopped can be told from one
    // polling all 72.
    state.counters["sources"] = double(g_sounds.playingSources());
}
BENCHMARK(BM_PollSounds)->Unit(benchmark::kMicrosecond);

// Built and written to disk once. Ids run on across banks, so entry 7 of bank 3 has id 3007 and
// names sounds/file-3007.ogg. The callers create the cat directory first, since the streams here
// do not.
std::vector<std::string>& banks()
{
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (int b = 0; b < 10; ++b) {
            pallirex::protobuf::sounds::Sounds sounds;
            for (int i = 0; i < 1000; ++i) {
                auto* s = sounds.add_sound();
                s->set_id(uint32_t(b * 1000 + i));
                s->set_filename("sounds/file-" + std::to_string(b * 1000 + i) + ".ogg");
            }
            out.push_back(sounds.SerializeAsString());
        }
        std::string index = "[";
        for (int b = 0; b < 10; ++b) {
            const std::string name = "bank-" + std::to_string(b) + ".dat";
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a loader opens it.
            std::ofstream(fixture().dir / "cat" / name, std::ios::binary) << out[size_t(b)];
            // A comma precedes every entry but the first, and the closing bracket is added when
            // the index is written.
            index += std::string(b ? "," : "") + R"({"type":"sounds","file":")" + name + "\"}";
        }
        std::ofstream(fixture().dir / "cat" / "catalog-sound.json") << index << "]";
        return out;
    }();
    return files;
}

void BM_CatalogBareParse(benchmark::State& state)
{
    fs::create_directories(fixture().dir / "cat");
    const auto& files = banks();
    for (auto _ : state) {
        for (const std::string& f : files) {
            // Copying the bank into a stream is timed together with the parse.
            std::stringstream in(f);
            pallirex::protobuf::sounds::Sounds sounds;
            benchmark::DoNotOptimize(sounds.ParseFromIstream(&in));
        }
    }
}
BENCHMARK(BM_CatalogBareParse)->Unit(benchmark::kMillisecond);

void BM_CatalogLoad(benchmark::State& state)
{
    fs::create_directories(fixture().dir / "cat");
    banks();
    for (auto _ : state) {
        // A new catalogue per iteration, so no load runs on top of an already filled one. The time
        // covers the index and the bank files as well as the parse.
        SoundCatalog catalog;
        benchmark::DoNotOptimize(catalog.loadClientFiles("/cat/"));
    }
}
BENCHMARK(BM_CatalogLoad)->Unit(benchmark::kMillisecond);

} // namespace
