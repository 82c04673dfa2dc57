/*
 * Checks the PNG decoder, frame blending, delay conversion and the writer, using Pillow as the
 * independent judge of pixels. The suite tests decode files made by a Python script and compare
 * them with raw RGBA dumps listed in a manifest. The remaining tests build their input in memory,
 * and the hostile ones assemble PNG files chunk by chunk so that one detail at a time can be
 * broken. decodePNG() answers 0 or -1 and hands its buffers to the caller, who gives them back
 * with release().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include <unistd.h>
#include <zlib.h>

#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
namespace fs = std::filesystem;

namespace {

// One line of the manifest. frames counts the stored frames including a hidden default image, and
// hidden is 1 when the default image isn't part of the animation. delays holds entries for the
// visible frames alone, so its length is frames - hidden for an animation.
struct SuiteCase
{
    std::string name;
    uint32_t width = 0, height = 0, frames = 0, hidden = 0;
    std::vector<uint16_t> delays;
};

// The suite is written once per run by the outside tools.
class PngSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<TempDir>("pngsuite");
        dir = folder->path();
        const CommandResult made =
            run("/usr/bin/python3 " + quote(dvtest::sourceDir() + "/tests/graphics/make_pngs.py") + " " + quote(dir));
        // If the script fails, cases stays empty. Loops over it would then pass without testing
        // anything, which is why tests below check how much they covered.
        ASSERT_TRUE(made.ok()) << made.err;
        std::istringstream manifest(readFile(dir / "manifest.txt"));
        std::string line;
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            SuiteCase c;
            // The fields are separated by blanks: name, width, height, frames, hidden, then any
            // number of delays. A still image simply has no delays, and the inner loop ends at
            // once.
            fields >> c.name >> c.width >> c.height >> c.frames >> c.hidden;
            uint16_t d;
            while (fields >> d)
                c.delays.push_back(d);
            cases.push_back(c);
        }
    }
    static void TearDownTestSuite() { folder.reset(); }

    static inline std::unique_ptr<TempDir> folder;
    static inline fs::path dir;
    static inline std::vector<SuiteCase> cases;
};

int maxDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    // Stays 0 for equal or empty ranges.
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Like maxDifference over RGBA pixels, where two fully transparent pixels are
// equal whatever colour bytes they carry.
int maxPixelDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    // For example (10,20,30,0) against (0,0,0,0) counts as 0, but against (0,0,0,1) it gives 30,
    // because one of the two pixels is visible.
    int worst = 0;
    for (size_t i = 0; i + 4 <= n; i += 4)
        if (a[i + 3] != 0 || b[i + 3] != 0)
            worst = std::max(worst, maxDifference(a + i, b + i, 4));
    return worst;
}

TEST_F(PngSuite, EveryFileDecodesToTheOraclePixels)
{
    // Guards against an empty or shortened manifest, with which the loop below would prove little.
    ASSERT_GT(cases.size(), 80u);
    for (const SuiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = readFile(dir / (c.name + ".png"));
        const std::string oracle = readFile(dir / (c.name + ".rgba"));
        std::istringstream in(file);
        DecodedPNG png;
        ASSERT_EQ(decodePNG(in, png), 0);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        // The decoder turns palette, grey and RGB files into 8-bit RGBA too, so channels and
        // colour type (6 is RGBA) are the same for all files.
        EXPECT_EQ(png.channels, 4);
        EXPECT_EQ(png.colorType, 6);
        EXPECT_EQ(png.frameCount, c.frames);
        EXPECT_EQ(png.firstFrameHidden, c.hidden);
        // The cast comes first so that the product is computed in size_t and not in 32 bits.
        const size_t frameBytes = size_t(c.width) * c.height * 4;
        // The oracle holds the composed frames back to back, a hidden one included, in the layout
        // the decoder uses for its pixels.
        ASSERT_EQ(oracle.size(), frameBytes * c.frames);
        const auto* expected = reinterpret_cast<const uint8_t*>(oracle.data());
        if (c.frames == 1) {
            EXPECT_EQ(png.animationFrames, 1u);
            EXPECT_EQ(png.plays, 0u);
            // A still image has no delay table at all, so callers must check the pointer before
            // they read it.
            EXPECT_EQ(png.delays, nullptr);
            // Without blending there is no rounding, so a still image has to match byte for byte.
            EXPECT_EQ(std::memcmp(png.pixels, expected, frameBytes), 0);
        } else {
            // A hidden default image is decoded and stored but isn't counted as an animation
            // frame, and it has no delay.
            EXPECT_EQ(png.animationFrames, c.frames - c.hidden);
            ASSERT_NE(png.delays, nullptr);
            ASSERT_EQ(c.delays.size(), png.animationFrames);
            for (size_t i = 0; i < c.delays.size(); ++i)
                EXPECT_EQ(png.delays[i], c.delays[i]) << "delay " << i;
            for (uint32_t f = 0; f < c.frames; ++f) {
                // Pillow composes "over" with 7-bit fixed-point weights; ours
                // rounds the exact formula, so the two may differ by one.
                EXPECT_LE(maxPixelDifference(png.pixels + f * frameBytes, expected + f * frameBytes, frameBytes), 1)
                    << "frame " << f;
            }
        }
        png.release();
    }
}

TEST_F(PngSuite, InterlacedFilesMatchTheirTwins)
{
    int pairs = 0;
    for (const SuiteCase& c : cases) {
        const auto pos = c.name.find("_i_13x7");
        if (pos == std::string::npos)
            continue;
        SCOPED_TRACE(c.name);
        std::string twinName = c.name;
        // Only the three bytes of the marker are replaced, so ct6_d8_i_13x7 becomes ct6_d8_n_13x7,
        // the same picture stored without interlacing.
        twinName.replace(pos, 3, "_n_");
        DecodedPNG a, b;
        std::istringstream ina(readFile(dir / (c.name + ".png"))), inb(readFile(dir / (twinName + ".png")));
        ASSERT_EQ(decodePNG(ina, a), 0);
        ASSERT_EQ(decodePNG(inb, b), 0);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(std::memcmp(a.pixels, b.pixels, size_t(a.width) * a.height * 4), 0);
        a.release();
        b.release();
        ++pairs;
    }
    // Names that no longer fit the pattern would leave the loop with nothing to compare, so a
    // minimum of pairs is required.
    EXPECT_GE(pairs, 10);
}

TEST_F(PngSuite, ImageTakesTheVisibleFramesAndDelays)
{
    for (const char* name : {"apng_hidden_default", "apng_crafted_hidden", "apng_mixed_ops", "ct6_d8_n_13x7"}) {
        SCOPED_TRACE(name);
        const SuiteCase* c = nullptr;
        for (const SuiteCase& s : cases)
            if (s.name == name)
                c = &s;
        ASSERT_NE(c, nullptr);
        const std::string file = readFile(dir / (c->name + ".png"));
        const std::string oracle = readFile(dir / (c->name + ".rgba"));
        const size_t frameBytes = size_t(c->width) * c->height * 4;
        ImagePtr image = Image::fromPNGData(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getSize(), Size(int(c->width), int(c->height)));
        EXPECT_EQ(image->getBpp(), 4);
        // Skips the hidden frame if there is one: with hidden = 1 the expected first picture is
        // the second frame of the oracle.
        const auto* first = reinterpret_cast<const uint8_t*>(oracle.data()) + c->hidden * frameBytes;
        EXPECT_LE(maxPixelDifference(image->getPixelData(), first, frameBytes), 1);
        const size_t visible = c->frames - c->hidden;
        // One visible frame makes a plain image, even if the file is an animation with a hidden
        // default image. There is no frame list to check then.
        if (visible < 2) {
            EXPECT_FALSE(image->isAnimated());
            continue;
        }
        ASSERT_EQ(image->getFrames().size(), visible);
        for (size_t i = 0; i < visible; ++i) {
            const ImageFrame& f = image->getFrames()[i];
            // Both sides are indexed by visible frame, so no offset for the hidden one is needed.
            EXPECT_EQ(f.delay, c->delays[i]);
            EXPECT_EQ(f.image->getSize(), image->getSize());
            EXPECT_LE(maxPixelDifference(f.image->getPixelData(), first + i * frameBytes, frameBytes), 1);
        }
    }
}

// libpng structures are per call: several threads decode and encode at once.
TEST_F(PngSuite, DecodesOnSeveralThreadsAtOnce)
{
    std::vector<std::string> files;
    for (const SuiteCase& c : cases)
        files.push_back(readFile(dir / (c.name + ".png")));
    // Decoded on one thread beforehand, as the reference for the threads below.
    std::vector<std::vector<uint8_t>> first(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        DecodedPNG png;
        ASSERT_EQ(decodePNG(reinterpret_cast<const uint8_t*>(files[i].data()), files[i].size(), png), 0);
        // The copy lets the decoder's buffer be released at once and keeps its size with it.
        first[i].assign(png.pixels, png.pixels + size_t(png.width) * png.height * 4 * png.frameCount);
        png.release();
    }
    // The workers count into an atomic and leave the assertion to the main thread, after they are
    // joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable changes while the threads run. The other
    // captures are references to locals that outlive the join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The step of 3 is smaller than the number of threads, so work overlaps: thread 0
            // takes 0, 3, 6 and thread 3 takes 3, 6, 9. The same file can thus be decoded twice at
            // the same time. Indices run to twice the file count and wrap around.
            for (size_t i = t; i < files.size() * 2; i += 3) {
                const size_t k = i % files.size();
                DecodedPNG png;
                if (decodePNG(reinterpret_cast<const uint8_t*>(files[k].data()), files[k].size(), png) != 0 ||
                    std::memcmp(png.pixels, first[k].data(), first[k].size()) != 0)
                    ++mismatches;
                std::ostringstream out;
                // The written bytes aren't compared. Encoding is here so that the writer runs
                // alongside the decoders.
                encodePNG(out, png.width, png.height, png.pixels);
                png.release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Source-over against Pillow's alpha_composite on a dense grid of alphas.
TEST(PngBlend, OverMatchesAlphaComposite)
{
    // The column is the source alpha, 0 to 255, and the row picks one of 24 destination alphas,
    // which makes 6144 combinations in one image.
    const int w = 256, h = 24;
    std::vector<uint8_t> src(w * h * 4), dst(w * h * 4);
    // A fixed seed gives the same colours in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const int dstAlphas[h] = {0, 1, 2, 15, 16, 30, 64, 100, 127, 128, 129, 150, 180, 200, 230, 240, 250, 253, 254, 255, 255, 77, 33, 9};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* s = &src[(y * w + x) * 4];
            uint8_t* d = &dst[(y * w + x) * 4];
            for (int c = 0; c < 3; ++c) {
                s[c] = uint8_t(rng());
                d[c] = uint8_t(rng());
            }
            s[3] = uint8_t(x);
            d[3] = uint8_t(dstAlphas[y]);
        }
    const TempDir dir("blend");
    writeFile(dir / "src.rgba", std::string(src.begin(), src.end()));
    writeFile(dir / "dst.rgba", std::string(dst.begin(), dst.end()));
    // The size 256 x 24 is written out in the script and has to follow w and h. alpha_composite
    // takes the lower image first, so t is the destination. The result goes through the binary
    // buffer of stdout, because text output could not carry raw bytes.
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "d=sys.argv[1]\n"
        "s=Image.frombytes('RGBA',(256,24),open(d+'/src.rgba','rb').read())\n"
        "t=Image.frombytes('RGBA',(256,24),open(d+'/dst.rgba','rb').read())\n"
        "sys.stdout.buffer.write(Image.alpha_composite(t,s).tobytes())\n";
    writeFile(dir / "blend.py", script);
    const CommandResult pillow = run("/usr/bin/python3 " + quote(dir / "blend.py") + " " + quote(dir.path()));
    ASSERT_TRUE(pillow.ok()) << pillow.err;
    const std::string& expected = pillow.out;
    ASSERT_EQ(expected.size(), dst.size());

    std::vector<uint8_t> out = dst;
    // The arguments are canvas, frame, canvas width, frame width and height, offset, and the APNG
    // blend operation, where 1 is over and 0 is source.
    blendFrame(out.data(), src.data(), w, w, h, 0, 0, 1);
    for (size_t i = 0; i < out.size(); i += 4) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(expected.data()) + i;
        SCOPED_TRACE(testing::Message() << "src alpha " << int(src[i + 3]) << " dst alpha " << int(dst[i + 3]));
        if (src[i + 3] == 0) {
            ASSERT_EQ(std::memcmp(&out[i], &dst[i], 4), 0); // untouched, even its colour
            continue;
        }
        // Alpha has to agree exactly. Colours may differ by one because of rounding.
        ASSERT_EQ(out[i + 3], e[3]);
        // Colour under a fully transparent result carries no meaning.
        if (e[3] != 0) {
            ASSERT_LE(maxDifference(&out[i], e, 3), 1);
        }
    }
}

TEST(PngBlend, SourceCopiesRowsAtTheOffset)
{
    // A canvas of 5 x 4 pixels filled with 9, so any byte written outside the frame shows up.
    std::vector<uint8_t> canvas(5 * 4 * 4, 9);
    // The first pixel has alpha 0 but colour bytes 1, 2, 3. Source mode must copy it as it is,
    // where over would leave the canvas alone.
    const uint8_t frame[2 * 2 * 4] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
    blendFrame(canvas.data(), frame, 5, 2, 2, 3, 1, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = &canvas[(y * 5 + x) * 4];
            // The 2 x 2 frame at (3,1) covers columns 3 and 4 and rows 1 and 2, touching the right
            // edge. Canvas pixel (4,2) comes from frame bytes 12 to 15.
            if (x >= 3 && y >= 1 && y <= 2)
                EXPECT_EQ(std::memcmp(p, frame + ((y - 1) * 2 + (x - 3)) * 4, 4), 0);
            else
                EXPECT_EQ(p[0], 9);
        }
    // The same rectangle is cleared again. Pixel (4,2) goes from 12 to 0, while (2,2) to its left
    // and (4,3) below it keep their 9.
    clearFrameRegion(canvas.data(), 5, 2, 2, 3, 1);
    EXPECT_EQ(canvas[(1 * 5 + 3) * 4 + 3], 0);
    EXPECT_EQ(canvas[(2 * 5 + 4) * 4 + 0], 0);
    EXPECT_EQ(canvas[(2 * 5 + 2) * 4 + 0], 9);
    EXPECT_EQ(canvas[(3 * 5 + 4) * 4 + 0], 9);
}

TEST(PngDelay, FrameDelayTable)
{
    struct Case { uint16_t num, den, ms; };
    // The delay is num/den seconds in milliseconds. A denominator of 0 counts as 100, so 1/0 gives
    // 10. Fractions are cut off, so 1/3 gives 333. Results too large for 16 bits stop at 65535:
    // 66/1 would be 66000.
    const Case table[] = {{0, 7, 0}, {1, 0, 10}, {65535, 1, 65535}, {1, 3, 333}, {50, 1000, 50}, {7, 100, 70}, {100, 0, 1000}, {66, 1, 65535}};
    for (const Case& c : table)
        EXPECT_EQ(frameDelayMs(c.num, c.den), c.ms) << c.num << "/" << c.den;
}

// ---------------------------------------------------------------- writing

std::vector<uint8_t> randomPixels(uint32_t w, uint32_t h, unsigned seed)
{
    // Alpha is random as well, so the pictures contain transparent and half transparent pixels
    // whose colours must survive writing.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    std::mt19937 rng(seed);
    for (auto& b : px)
        b = uint8_t(rng());
    return px;
}

TEST(PngWrite, OutputReadsBackThroughPillowAndOurDecoder)
{
    // The smallest image, one with odd sides, and a wide one with few rows.
    const struct { uint32_t w, h; } sizes[] = {{1, 1}, {37, 19}, {256, 3}};
    const TempDir dir("pngwrite");
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        const auto px = randomPixels(s.w, s.h, s.w * 31 + s.h);
        std::ostringstream out;
        savePNG(out, s.w, s.h, px.data());
        const fs::path file = dir / "out.png";
        writeFile(file, out.str());
        // The assert on the mode makes the script fail if the file isn't RGBA, so that no silent
        // conversion can hide a wrong colour type. The raw pixels come back through stdout.
        const CommandResult pillow = run("/usr/bin/python3 -c " +
                                         quote("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                               "assert im.mode=='RGBA', im.mode\nsys.stdout.buffer.write(im.tobytes())") +
                                         " " + quote(file));
        ASSERT_TRUE(pillow.ok()) << pillow.err;
        EXPECT_EQ(pillow.out, std::string(px.begin(), px.end()));

        // The same bytes also go through our decoder, which shows that writer and reader agree
        // with each other and not just with Pillow.
        std::istringstream in(out.str());
        DecodedPNG png;
        ASSERT_EQ(decodePNG(in, png), 0);
        EXPECT_EQ(std::memcmp(png.pixels, px.data(), px.size()), 0);
        png.release();
    }
}

TEST(PngWrite, FailuresCarryTheirMessage)
{
    const auto px = randomPixels(4, 4, 1);
    struct Case { uint32_t w, h; const uint8_t* pixels; bool badStream; const char* message; };
    // Each row has one fault, a zero side, no pixels or a broken stream, so the message can be
    // tied to it.
    const Case table[] = {
        {0, 4, px.data(), false, "failed to save PNG: invalid image"},
        {4, 0, px.data(), false, "failed to save PNG: invalid image"},
        {4, 4, nullptr, false, "failed to save PNG: invalid image"},
        {4, 4, px.data(), true, "failed to save PNG: png writer failure"},
    };
    for (const Case& c : table) {
        std::ostringstream good;
        // A stream without a buffer starts with badbit set.
        std::ostream bad(nullptr); // every write fails
        std::ostream& out = c.badStream ? bad : good;
        try {
            savePNG(out, c.w, c.h, c.pixels);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const stdext::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // encodePNG() throws PngError itself, while savePNG() reports the failure as
        // stdext::exception with the prefix seen in the table.
        EXPECT_THROW(encodePNG(out, c.w, c.h, c.pixels), PngError);
    }
}

// ---------------------------------------------------------------- hostile input

std::string be32(uint32_t v)
{
    // PNG stores its numbers with the high byte first: 3 becomes 00 00 00 03.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string chunk(const std::string& type, const std::string& data)
{
    // The checksum covers type and data, the length field counts the data alone. An empty chunk
    // therefore takes 4 + 4 + 4 = 12 bytes, which the cuts at the end of a file below rely on.
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

std::string zlibOf(const std::string& raw)
{
    // compressBound() gives the largest possible result. compress() then sets len to the real one,
    // and the string is cut to it.
    uLongf len = compressBound(uLong(raw.size()));
    std::string out(len, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    out.resize(len);
    return out;
}

// Filtered RGBA8 rows of a w x h frame.
std::string rows(uint32_t w, uint32_t h, uint8_t seed)
{
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        // Every row begins with its filter type, 0 for none, so a row takes 1 + 4w bytes. A 9 x 7
        // picture makes 7 * 37 = 259 bytes.
        raw += '\0';
        for (uint32_t x = 0; x < w * 4; ++x)
            raw += char(seed + x * 7 + y * 13);
    }
    return raw;
}

// The eight signature bytes. Offsets into a built file start from here, so the first chunk begins
// at 8.
const std::string kSig = "\x89PNG\r\n\x1a\n";

std::string ihdr(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t type = 6)
{
    // 13 bytes of data: two sides of four bytes, then depth, colour type, compression, filter
    // method and interlacing. The last three are 0, so these pictures are not interlaced.
    return chunk("IHDR", be32(w) + be32(h) + std::string{char(depth), char(type), 0, 0, 0});
}

std::string stillPng(uint32_t w, uint32_t h)
{
    return kSig + ihdr(w, h) + chunk("IDAT", zlibOf(rows(w, h, 1))) + chunk("IEND", "");
}

std::string fctl(uint32_t seq, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t dispose = 0, uint8_t blend = 0)
{
    // 26 bytes of data. The bytes 0, 10, 0, 100 are the delay 10/100 s, and the last two are the
    // disposal and blend operations.
    return chunk("fcTL", be32(seq) + be32(w) + be32(h) + be32(x) + be32(y) + std::string{0, 10, 0, 100, char(dispose), char(blend)});
}

std::string fdat(uint32_t seq, uint32_t w, uint32_t h, uint8_t seed)
{
    // The sequence number precedes the compressed rows and belongs to the checksummed data, unlike
    // in IDAT, which has none.
    return chunk("fdAT", be32(seq) + zlibOf(rows(w, h, seed)));
}

// A valid 8 x 6 animation of three frames; pieces can be swapped for broken ones.
struct ApngParts
{
    // The control and data chunks of the frames share one sequence, 0 to 4 here, and IDAT takes no
    // number. As fctl0 stands before IDAT, the default image is the first frame.
    std::string actl = chunk("acTL", be32(3) + be32(0));
    std::string fctl0 = fctl(0, 8, 6, 0, 0);
    std::string idat = chunk("IDAT", zlibOf(rows(8, 6, 1)));
    std::string fctl1 = fctl(1, 4, 3, 2, 2, 1, 1);
    std::string fdat1 = fdat(2, 4, 3, 50);
    // This frame ends exactly at the lower edge, 4 + 2 = 6, so moving it down by one row is enough
    // to make it invalid.
    std::string fctl2 = fctl(3, 8, 2, 0, 4, 2, 1);
    std::string fdat2 = fdat(4, 8, 2, 90);
    std::string build() const
    {
        return kSig + ihdr(8, 6) + actl + fctl0 + idat + fctl1 + fdat1 + fctl2 + fdat2 + chunk("IEND", "");
    }
};

std::string withByte(std::string s, size_t pos, char value)
{
    // s is a copy, so the caller's string stays whole. pos must lie inside it, as it isn't
    // checked.
    s[pos] = value;
    return s;
}

TEST(PngHostile, CorruptInputsFailCleanly)
{
    const std::string good = stillPng(9, 7);
    const size_t idatPos = good.find("IDAT");
    std::map<std::string, std::string> table;
    table["empty"] = "";
    table["signature only"] = kSig;
    table["not a png"] = "GIF89a this is not a PNG at all, just some text";
    // 20 bytes are the signature, the length, the type and the width; the height is missing.
    table["truncated in the header"] = good.substr(0, 20);
    table["truncated in the image data"] = good.substr(0, idatPos + 12);
    table["missing end chunk"] = good.substr(0, good.size() - 12);
    // Position 29 is the first byte of the header's checksum, after 8 bytes of signature, 8 of
    // length and type and 13 of data.
    table["bad header crc"] = withByte(good, 8 + 4 + 4 + 13, char(good[8 + 21] ^ 1));
    // The end chunk takes the last 12 bytes, so the byte before it is the last of the IDAT
    // checksum.
    table["bad data crc"] = withByte(good, good.size() - 13, char(good[good.size() - 13] ^ 0x40));
    table["flipped data byte"] = withByte(good, idatPos + 8, char(good[idatPos + 8] ^ 0x10));
    // A length of 0xffffffff is above the limit of 2^31 - 1 that PNG sets for a chunk.
    table["chunk length top bit"] = kSig + "\xff\xff\xff\xffIHDR" + std::string(32, 'x');
    table["zero width"] = kSig + ihdr(0, 5) + chunk("IDAT", zlibOf(rows(1, 5, 1))) + chunk("IEND", "");
    table["huge dimensions"] = kSig + ihdr(100000, 100000) + chunk("IDAT", zlibOf(rows(4, 4, 1))) + chunk("IEND", "");
    table["above the side cap"] = kSig + ihdr(kMaxPngDimension + 1, 1) + chunk("IDAT", zlibOf(rows(4, 1, 1))) + chunk("IEND", "");
    // With one bit per pixel a row is 1 + 30000 / 8 = 3751 bytes, so the file stays tiny. As RGBA
    // the picture would need 3.6 GB.
    table["above the byte cap"] = kSig + ihdr(30000, 30000, 1, 0) + chunk("IDAT", zlibOf(std::string(3751, '\0'))) + chunk("IEND", "");
    table["too little image data"] = kSig + ihdr(9, 7) + chunk("IDAT", zlibOf(rows(9, 3, 1))) + chunk("IEND", "");
    // chunk() computes a matching checksum, so the fault lies in the compressed data alone.
    table["not zlib data"] = kSig + ihdr(9, 7) + chunk("IDAT", std::string(40, '\x55')) + chunk("IEND", "");
    table["palette image without palette"] = kSig + ihdr(4, 4, 8, 3) + chunk("IDAT", zlibOf(std::string(20, '\0'))) + chunk("IEND", "");

    // Starts from fresh parts for every case, lets the caller replace some of them and puts the
    // file together.
    auto apng = [](auto change) {
        ApngParts parts;
        change(parts);
        return parts.build();
    };
    table["frames missing"] = apng([](ApngParts& p) { p.actl = chunk("acTL", be32(5) + be32(0)); });
    table["frame count near 2^31"] = apng([](ApngParts& p) { p.actl = chunk("acTL", be32(0x7fffffff) + be32(0)); });
    // 5 + 4 = 9 is beyond the width of 8. In the next case 5 + 2 = 7 is beyond the height of 6.
    table["frame leaves the image"] = apng([](ApngParts& p) { p.fctl1 = fctl(1, 4, 3, 5, 2); });
    table["frame leaves the image below"] = apng([](ApngParts& p) { p.fctl2 = fctl(3, 8, 2, 0, 5); });
    // In 32 bits 0xfffffffe + 4 wraps to 2, which would look like a frame inside the image if the
    // sum were compared with the width.
    table["frame offset wraps"] = apng([](ApngParts& p) { p.fctl1 = fctl(1, 4, 3, 0xfffffffe, 2); });
    table["frame of width 0"] = apng([](ApngParts& p) { p.fctl1 = fctl(1, 0, 3, 2, 2); });
    table["huge frame"] = apng([](ApngParts& p) { p.fctl1 = fctl(1, 0x7fffffff, 0x7fffffff, 0, 0); });
    table["default frame not the image size"] = apng([](ApngParts& p) { p.fctl0 = fctl(0, 7, 6, 0, 0); });
    table["sequence out of order"] = apng([](ApngParts& p) { p.fdat1 = fdat(7, 4, 3, 50); });
    // The later chunks are renumbered and the frame count is lowered to 2, so the missing control
    // chunk is the one thing wrong.
    table["frame data without control"] = apng([](ApngParts& p) { p.fctl1 = ""; p.fdat1 = fdat(1, 4, 3, 50); p.fctl2 = fctl(2, 8, 2, 0, 4); p.fdat2 = fdat(3, 8, 2, 90); p.actl = chunk("acTL", be32(2) + be32(0)); });
    table["frame without data"] = apng([](ApngParts& p) { p.fdat2 = ""; });
    table["frame data too short"] = apng([](ApngParts& p) { p.fdat1 = chunk("fdAT", be32(2) + zlibOf(rows(4, 1, 50))); });
    // Changed after chunk() has stored the checksum, so the two no longer agree. The next case
    // does the same to a byte of the sequence number.
    table["bad frame crc"] = apng([](ApngParts& p) { p.fdat1[p.fdat1.size() - 1] ^= 1; });
    table["bad control crc"] = apng([](ApngParts& p) { p.fctl2[10] ^= 1; });

    {
        // The unbroken animation decodes, so each case fails for its own fault.
        DecodedPNG png;
        const std::string ok = ApngParts{}.build();
        ASSERT_EQ(decodePNG(reinterpret_cast<const uint8_t*>(ok.data()), ok.size(), png), 0);
        EXPECT_EQ(png.frameCount, 3u);
        png.release();
        ASSERT_EQ(decodePNG(reinterpret_cast<const uint8_t*>(good.data()), good.size(), png), 0);
        png.release();
    }
    for (const auto& [name, data] : table) {
        SCOPED_TRACE(name);
        std::istringstream in(data);
        DecodedPNG png;
        // A leftover value that a failed decode has to reset, as the checks for 0 below demand.
        png.width = 77;
        EXPECT_EQ(decodePNG(in, png), -1);
        EXPECT_EQ(png.pixels, nullptr);
        EXPECT_EQ(png.delays, nullptr);
        EXPECT_EQ(png.width, 0u);
        EXPECT_EQ(png.frameCount, 0u);
        // The image loader must turn the same failure into a null pointer.
        EXPECT_EQ(Image::fromPNGData(reinterpret_cast<const uint8_t*>(data.data()), data.size()), nullptr);
    }
}

// The peak resident size of this process since the last reset, in bytes.
uint64_t peakResidentBytes()
{
    // The helper counts in KiB.
    return uint64_t(dvtest::peakRssKiB(getpid()).value_or(0)) * 1024;
}
// On Linux, writing 5 to this file sets the peak back to the current resident size. The temporary
// stream is closed at the end of the statement, so the write has happened on return.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A header that promises a huge canvas with almost no image data: the decoder
// fails on the data before it has touched memory for the canvas or the frame.
TEST(PngHostile, HugeCanvasWithLittleDataCostsLittleMemory)
{
    constexpr uint32_t side = 6000; // 144 MB a frame, within the byte cap for one frame
    // Two of the 6000 rows, 24001 zero bytes each, which compress to almost nothing.
    const std::string twoRows = zlibOf(std::string(2 * (1 + side * 4), '\0'));
    const std::string shown = kSig + ihdr(side, side) + chunk("acTL", be32(1) + be32(0)) + fctl(0, side, side, 0, 0) +
                              chunk("IDAT", twoRows) + chunk("IEND", "");
    // Here IDAT comes before the first control chunk, so the default image is hidden and the frame
    // has its own data, as short as the default image's.
    const std::string hidden = kSig + ihdr(side, side) + chunk("acTL", be32(1) + be32(0)) + chunk("IDAT", twoRows) +
                               fctl(0, side, side, 0, 0) + chunk("fdAT", be32(1) + twoRows) + chunk("IEND", "");
    // The decoder that filled both buffers first grew 323 MB. ThreadSanitizer's
    // shadow of the pages the decoder does touch costs more than ASan's.
#if defined(__SANITIZE_THREAD__)
    constexpr uint64_t bound = 128u << 20;
#else
    // Both bounds lie below the 144 MB of one canvas, so filling even a single one would fail the
    // test.
    constexpr uint64_t bound = 48u << 20;
#endif
    for (const std::string* file : {&shown, &hidden}) {
        SCOPED_TRACE(file == &shown ? "default image shown" : "default image hidden");
        EXPECT_LT(file->size(), 300u);
        resetPeakResident();
        const uint64_t before = peakResidentBytes();
        DecodedPNG png;
        EXPECT_EQ(decodePNG(reinterpret_cast<const uint8_t*>(file->data()), file->size(), png), -1);
        // The peak isn't reset in between, so it can't fall below before and the unsigned
        // difference doesn't wrap.
        EXPECT_LT(peakResidentBytes() - before, bound);
    }
}

TEST(PngHostile, StreamInAFailedStateIsRewound)
{
    const std::string good = stillPng(3, 2);
    std::istringstream in(good);
    // Reading past the end leaves the stream with failbit set and its position at the end.
    // Decoding can succeed only if decodePNG() clears that state and goes back to the start.
    in.seekg(0, std::ios::end);
    char c;
    in.read(&c, 1); // eof + fail
    DecodedPNG png;
    ASSERT_EQ(decodePNG(in, png), 0);
    EXPECT_EQ(png.width, 3u);
    png.release();
}

} // namespace
