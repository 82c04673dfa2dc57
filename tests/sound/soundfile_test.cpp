// Decoding against oggdec, the format probe, damaged files and buffer fills.
#include <cstring>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "sound/oggsoundfile.h"
#include "sound/soundbuffer.h"
#include "soundkit.h"

using namespace soundkit;

namespace {

class SoundFiles : public FileRoot
{
protected:
    // Decodes everything the file yields, in blocks.
    static std::string decodeAll(SoundFile& file, int block = 65536)
    {
        std::string out;
        std::string chunk(size_t(block), '\0');
        // Stops at the end of the data, at an error, or once 64 MiB are gathered, so a decoder
        // that keeps yielding on a damaged file cannot hang the test. Just the n bytes delivered
        // are kept from the chunk.
        for (int n; (n = file.read(chunk.data(), block)) > 0 && out.size() < (64u << 20);)
            out.append(chunk, 0, size_t(n));
        return out;
    }
};

struct ToneCase
{
    int rate;
    int channels;
    // Counted per channel: 44100 frames in stereo are 88200 samples, or 176400 bytes.
    long frames;
    int size; // PCM bytes, -1: channels x frames x 2 without a fixed figure
};

TEST_F(SoundFiles, DecodeMatchesOggdec)
{
    // The odd count, 50001 mono frames, gives 100002 bytes, a size that is no multiple of four.
    const ToneCase cases[] = {{44100, 2, 44100, -1}, {22050, 1, 50000, 100000}, {22050, 1, 50001, 100002}};
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels) + "/" + std::to_string(c.frames));
        makeOggTone(dir / "tone.ogg", c.rate, c.channels, c.frames);
        const std::string reference = oggdecPcm(dir / "tone.ogg");
        // Checks the reference itself first, so a tone of the wrong length is not blamed on the
        // decoder.
        ASSERT_EQ(reference.size(), size_t(c.channels) * c.frames * 2);

        SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->getRate(), c.rate);
        EXPECT_EQ(file->getSampleFormat(), c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(size_t(file->getSize()), reference.size());
        if (c.size >= 0) {
            EXPECT_EQ(file->getSize(), c.size);
        }
        EXPECT_EQ(file->getName(), "/tone.ogg");

        char none[4] = {};
        // Empty and negative sizes yield 0 and must not move the position: the full read below
        // still has to match from the first byte.
        EXPECT_EQ(file->read(none, 0), 0);
        EXPECT_EQ(file->read(none, -4), 0);

        // The 4096 spare bytes would reveal a decoder that delivers more than getSize() promises.
        std::string pcm(size_t(file->getSize()) + 4096, '\0');
        const int n = file->read(pcm.data(), int(pcm.size()));
        // An error code below zero becomes an empty string here; as a size_t it would ask for an
        // enormous one.
        pcm.resize(size_t(std::max(n, 0)));
        // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not the whole PCM
        // data.
        EXPECT_TRUE(pcm == reference) << "decoded " << pcm.size() << " bytes";
        EXPECT_EQ(file->read(none, 4), 0);

        // Rewound, the first block comes again.
        file->reset();
        std::string again(4096, '\0');
        ASSERT_EQ(file->read(again.data(), 4096), 4096);
        EXPECT_TRUE(again == reference.substr(0, 4096));
    }
}

TEST_F(SoundFiles, SlowReaderDecodesTheSameBytes)
{
    makeOggTone(dir / "slow.ogg", 44100, 2, 30000);
    const std::string reference = oggdecPcm(dir / "slow.ogg");
    for (unsigned limit : {1u, 7u, 100u}) {
        OggSoundFile::setReadChunkLimit(limit);
        SoundFilePtr file = SoundFile::loadSoundFile("/slow.ogg");
        // The limit is a static setting, so it is put back before ASSERT_TRUE can leave the test
        // and carry it into later ones.
        OggSoundFile::setReadChunkLimit(0);
        ASSERT_TRUE(file) << limit;
        EXPECT_TRUE(decodeAll(*file, 102400) == reference) << limit;
    }
}

TEST_F(SoundFiles, NotOggIsRefusedBeforeDecoding)
{
    makeWavTone(dir / "tone.wav", 22050, 1, 1000);
    // Three bytes, one short of the "OggS" mark that opens an Ogg page.
    dvtest::writeFile(dir / "tiny.ogg", "Ogg");
    for (const char* name : {"/tone.wav", "/tiny.ogg"}) {
        // Refusal by the probe is an exception, so returning normally is the failure, whatever the
        // call returns.
        try {
            SoundFile::loadSoundFile(name);
            ADD_FAILURE() << name << " opened";
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("unknown sound file format ") + name);
        }
    }
    // The file layer's own text passes through.
    try {
        SoundFile::loadSoundFile("/missing.ogg");
        ADD_FAILURE() << "a missing file opened";
    } catch (const stdext::exception& e) {
        // Searched for and not compared whole, since the message may carry more text around this
        // part.
        EXPECT_NE(std::string(e.what()).find("unable to open file '/missing.ogg'"), std::string::npos) << e.what();
    }
}

TEST_F(SoundFiles, NotVorbisIsLoggedAndNull)
{
    // The mark satisfies the probe and the rest is no Vorbis stream. This failure comes back as a
    // null pointer with a log line, unlike the exception for an unknown format.
    dvtest::writeFile(dir / "fake.ogg", std::string("OggS") + std::string(200, '\x01'));
    LogCapture log;
    EXPECT_FALSE(SoundFile::loadSoundFile("/fake.ogg"));
    EXPECT_TRUE(log.contains("Ogg file not supported: /fake.ogg"));
}

// Cut and flipped files decode partially or fail cleanly; a cut file decodes
// to what oggdec makes of it.
TEST_F(SoundFiles, DamagedFilesFailCleanly)
{
    makeOggTone(dir / "whole.ogg", 22050, 2, 40000, "pinknoise"); // noise: many pages
    const std::string whole = dvtest::readFile(dir / "whole.ogg");
    const std::string reference = oggdecPcm(dir / "whole.ogg");
    struct Damage
    {
        std::string name;
        std::string bytes;
        // True when the bytes are a plain prefix of the whole file. Flipped files are not compared
        // with a reference, just checked for bounded output.
        bool cut;
    };
    std::vector<Damage> damaged;
    for (size_t cut : {size_t(4), size_t(27), size_t(58), size_t(300), size_t(4000), whole.size() / 2, whole.size() - 9})
        damaged.push_back({"cut" + std::to_string(cut), whole.substr(0, cut), true});
    for (size_t at : {size_t(5), size_t(30), size_t(80), size_t(200), size_t(3000), whole.size() / 2}) {
        std::string bytes = whole;
        // Inverts up to 16 bytes, stopping at the end of the file. Inverting changes each byte
        // touched, whatever its value was.
        for (size_t i = at; i < std::min(at + 16, bytes.size()); ++i)
            bytes[i] = char(~bytes[i]);
        damaged.push_back({"flip" + std::to_string(at), bytes, false});
    }
    LogCapture log;
    size_t decodedCuts = 0;
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.name);
        dvtest::writeFile(dir / "bad.ogg", d.bytes);
        // Stays null when loading throws, so both ways of refusing a file count as a clean
        // failure.
        SoundFilePtr file;
        try {
            file = SoundFile::loadSoundFile("/bad.ogg");
        } catch (const stdext::exception&) {
        }
        const std::string pcm = file ? decodeAll(*file) : std::string();
        if (file) {
            EXPECT_GE(file->getSize(), 0);
        }
        // Damage may lose sound but must not invent much: one decoding block above the undamaged
        // length is the limit.
        EXPECT_LE(pcm.size(), reference.size() + 65536);
        if (d.cut && !pcm.empty()) {
            EXPECT_TRUE(pcm == oggdecPcm(dir / "bad.ogg"));
            EXPECT_TRUE(pcm == reference.substr(0, pcm.size()));
            // Adds 1 when more than a quarter of the sound survived. The reference has 40000 x 2 x
            // 2 = 160000 bytes, so the bar is 40000.
            decodedCuts += pcm.size() > reference.size() / 4;
        }
    }
    // The cuts at half and near the end still give most of the sound.
    EXPECT_EQ(decodedCuts, 2u);
}

// The size is channels x frames x 2 as an int, and 0 when there is none. Two channels of 536870911
// frames give 2147483644, which still fits; one frame more gives 2147483648, which does not. Zero
// channels and negative frame counts give 0 as well.
TEST(OggPcmSize, SixtyFourBitsAndNoSize)
{
    struct Case
    {
        int channels;
        // Signed, because vorbisfile reports errors as negative OV_ codes in place of a length.
        int64_t frames;
        int size;
    } cases[] = {
        {1, 50000, 100000},       {2, 50001, 200004},      {2, 536870911, 2147483644},
        {2, 536870912, 0},        {2, int64_t(1) << 32, 0}, {1, 0, 0},
        {2, OV_EINVAL, 0},        {2, OV_EFAULT, 0},        {0, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OggSoundFile::pcmSize(c.channels, c.frames), c.size) << c.channels << " x " << c.frames;
}

// A decoder that knows its size but delivers only part of it.
class ShortFile : public SoundFile
{
public:
    // No file stands behind it, so the size is a bare claim of 1000 bytes, while a single read
    // delivers 300 at most.
    ShortFile() : SoundFile(nullptr)
    {
        m_channels = 1;
        m_rate = 8000;
        m_bitsPerSample = 16;
        m_size = 1000;
    }
    int read(void* buffer, int size) override
    {
        std::memset(buffer, 0x11, size_t(std::min(size, 300)));
        return std::min(size, 300);
    }
};

class BufferFill : public SoundFiles
{
protected:
    // A member, so the context is current before the test body starts and outlives the buffers
    // created in it. Tests check ok() themselves.
    AudioSession session;
};

TEST_F(BufferFill, WholeFileAndShortRead)
{
    ASSERT_TRUE(session.ok());
    makeOggTone(dir / "mono.ogg", 22050, 1, 50000);
    auto buffer = std::make_shared<SoundBuffer>();
    ASSERT_NE(buffer->getId(), 0u);
    ASSERT_TRUE(buffer->fill(SoundFile::loadSoundFile("/mono.ogg")));
    // Read back from OpenAL, so these are the values the library holds and not those the wrapper
    // was given.
    ALint size = 0, rate = 0, channels = 0;
    alGetBufferi(buffer->getId(), AL_SIZE, &size);
    alGetBufferi(buffer->getId(), AL_FREQUENCY, &rate);
    alGetBufferi(buffer->getId(), AL_CHANNELS, &channels);
    // 50000 mono frames of two bytes.
    EXPECT_EQ(size, 100000);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);

    // A short read still uploads the whole block.
    auto shortBuffer = std::make_shared<SoundBuffer>();
    ASSERT_TRUE(shortBuffer->fill(std::make_shared<ShortFile>()));
    alGetBufferi(shortBuffer->getId(), AL_SIZE, &size);
    // The size the decoder declared, not the 300 bytes it delivered.
    EXPECT_EQ(size, 1000);
}

TEST_F(BufferFill, RefusalsAreLogged)
{
    ASSERT_TRUE(session.ok());
    makeOggTone(dir / "three.ogg", 44100, 3, 4410);
    SoundFilePtr three = SoundFile::loadSoundFile("/three.ogg");
    ASSERT_TRUE(three);
    // The file opens and decodes, but three channels have no format here, so the refusal comes
    // later, from fill().
    EXPECT_EQ(three->getSampleFormat(), AL_UNDETERMINED);

    LogCapture log;
    auto buffer = std::make_shared<SoundBuffer>();
    EXPECT_FALSE(buffer->fill(three));
    EXPECT_TRUE(log.contains("Unable to determine sample format for '/three.ogg'"));

    // The base decoder yields nothing.
    class Empty : public ShortFile
    {
        // The qualified call passes over ShortFile's read() to the base one, while the declared
        // 1000 bytes stay.
        int read(void* buffer, int size) override { return SoundFile::read(buffer, size); }
    };
    EXPECT_FALSE(buffer->fill(std::make_shared<Empty>()));
    EXPECT_TRUE(log.contains("Unable to fill audio buffer data for ''"));

    // The library's own refusal, with its text.
    std::vector<uint8_t> pcm(400);
    EXPECT_FALSE(buffer->fill(AL_UNDETERMINED, pcm, 400, 8000));
    EXPECT_TRUE(log.contains("Unable to fill audio buffer data: "));
    // Claims 800 bytes where the vector holds 400, which must be refused.
    EXPECT_FALSE(buffer->fill(AL_FORMAT_MONO16, pcm, 800, 8000));
    // The same buffer accepts good data after four refusals, so a failed fill does not spoil it.
    EXPECT_TRUE(buffer->fill(AL_FORMAT_MONO16, pcm, 400, 8000));
}

} // namespace
