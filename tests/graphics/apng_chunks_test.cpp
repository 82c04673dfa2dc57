// Animated PNGs whose chunks before the image data are costly to read: a
// compressed text chunk is read once per file, not once per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/png.h"

namespace {

// Builds a PNG file in memory. The constructor writes the eight signature bytes, and each chunk()
// call appends one finished chunk, so the order of calls is the order in the file. Nothing is
// checked on the way, which is what lets a test write a broken file.
class ApngWriter
{
public:
    ApngWriter() { m_out.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}); }

    // The CRC covers the type and the data but not the length, so start is taken after the length
    // has been written. The type must have at least four characters.
    void chunk(const char* type, const std::string& data)
    {
        put32(uint32_t(data.size()));
        const size_t start = m_out.size();
        m_out.insert(m_out.end(), type, type + 4);
        m_out.insert(m_out.end(), data.begin(), data.end());
        put32(uint32_t(crc32(0, m_out.data() + start, uInt(m_out.size() - start))));
    }
    static std::string be32(uint32_t v)
    {
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    static std::string deflate(const std::string& raw)
    {
        // compressBound gives the worst case to allocate; compress2 then stores the real length in
        // size, and the string is cut to it. Without the cut the chunk would end in zero bytes.
        uLongf size = compressBound(uLong(raw.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9);
        out.resize(size);
        return out;
    }
    // A w x h RGBA image of one colour, filtered and compressed.
    static std::string solid(uint32_t w, uint32_t h, uint8_t shade)
    {
        std::string raw;
        for (uint32_t y = 0; y < h; ++y) {
            // Each PNG row starts with a filter byte, here 0 for unfiltered. An 8 x 8 image is
            // thus 8 * (1 + 32) = 264 bytes before compression.
            raw += '\0';
            for (uint32_t x = 0; x < w; ++x)
                raw += std::string{char(shade), char(255 - shade), '\x40', '\xff'};
        }
        return deflate(raw);
    }
    static std::string frameControl(uint32_t seq, uint32_t w, uint32_t h)
    {
        // After the zero x and y offsets come a delay of 1/10 second as two 16-bit numbers, then
        // dispose 0 and blend 0: 26 bytes in total.
        return be32(seq) + be32(w) + be32(h) + be32(0) + be32(0) + std::string{0, 1, 0, 10, 0, 0};
    }
    const std::vector<uint8_t>& bytes() const { return m_out; }

private:
    void put32(uint32_t v)
    {
        const std::string b = be32(v);
        m_out.insert(m_out.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> m_out;
};

// `frames` frames of 8 x 8 after 4 MB of text compressed into a few kilobytes.
std::vector<uint8_t> textThenFrames(uint32_t frames)
{
    constexpr uint32_t Side = 8;
    ApngWriter png;
    png.chunk("IHDR", ApngWriter::be32(Side) + ApngWriter::be32(Side) + std::string{8, 6, 0, 0, 0});
    png.chunk("acTL", ApngWriter::be32(frames) + ApngWriter::be32(0));
    // The first zero byte ends the keyword and the second is the compression method. They are
    // added as characters because a string literal would stop at the first zero.
    png.chunk("zTXt", std::string("Comment") + '\0' + '\0' + ApngWriter::deflate(std::string(4u << 20, 'a')));
    // fcTL and fdAT chunks share one sequence, while IDAT takes no number. Three frames give fcTL
    // 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    uint32_t seq = 0;
    png.chunk("fcTL", ApngWriter::frameControl(seq++, Side, Side));
    png.chunk("IDAT", ApngWriter::solid(Side, Side, 0));
    for (uint32_t f = 1; f < frames; ++f) {
        png.chunk("fcTL", ApngWriter::frameControl(seq++, Side, Side));
        png.chunk("fdAT", ApngWriter::be32(seq++) + ApngWriter::solid(Side, Side, uint8_t(f)));
    }
    png.chunk("IEND", "");
    return png.bytes();
}

double decodeSeconds(const std::vector<uint8_t>& file, DecodedPNG& out)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(decodePNG(file.data(), file.size(), out), 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reading the text once per frame made 100 frames cost 100 times one.
TEST(ApngChunks, CompressedTextBeforeTheImageIsReadOncePerFile)
{
    constexpr uint32_t Frames = 100, Side = 8;
    const std::vector<uint8_t> many = textThenFrames(Frames);
    ASSERT_LT(many.size(), 40000u);
    DecodedPNG out;
    // The fastest of three runs counts, which keeps a single slow run from deciding the result.
    // The two-frame file is built before decodeSeconds starts its clock.
    double one = 1e9, hundred = 1e9;
    for (int run = 0; run < 3; ++run) {
        one = std::min(one, decodeSeconds(textThenFrames(2), out));
        out.release();
        hundred = std::min(hundred, decodeSeconds(many, out));
        if (run < 2)
            out.release();
    }
    EXPECT_LT(hundred, one * 10) << "2 frames: " << one << " s, 100 frames: " << hundred << " s";
    ASSERT_EQ(out.frameCount, Frames);
    for (uint32_t f = 0; f < Frames; ++f) {
        // Frames lie back to back, 8 * 8 * 4 = 256 bytes each. Pixel 13 is row 1, column 5, so a
        // row read at the wrong place would show.
        const uint8_t* p = out.pixels + size_t(f) * Side * Side * 4 + 4 * 13;
        EXPECT_EQ(p[0], f) << "frame " << f;
        EXPECT_EQ(p[1], 255 - f) << "frame " << f;
    }
    out.release();
}

// A header that promises many frames of a large canvas, then no frame data:
// refused, and decoding the next animation still gives its own pixels (the
// decoder's reused buffers carry nothing over).
TEST(ApngChunks, BrokenPromiseThenAGoodFile)
{
    ApngWriter bad;
    // One frame of this canvas takes 4096 * 4096 * 4 bytes, 64 MB, and six are announced.
    bad.chunk("IHDR", ApngWriter::be32(4096) + ApngWriter::be32(4096) + std::string{8, 6, 0, 0, 0});
    bad.chunk("acTL", ApngWriter::be32(6) + ApngWriter::be32(0));
    uint32_t seq = 0;
    for (int f = 0; f < 6; ++f)
        bad.chunk("fcTL", ApngWriter::frameControl(seq++, 4096, 4096));
    bad.chunk("IDAT", ApngWriter::deflate("short"));
    bad.chunk("IEND", "");
    DecodedPNG out;
    EXPECT_NE(decodePNG(bad.bytes().data(), bad.bytes().size(), out), 0);
    EXPECT_EQ(out.pixels, nullptr);

    // The shades differ between rounds, 10 and 20 and then 11 and 21, so pixels left from the
    // first round would fail the second.
    for (int round = 0; round < 2; ++round) {
        ApngWriter good;
        good.chunk("IHDR", ApngWriter::be32(2) + ApngWriter::be32(2) + std::string{8, 6, 0, 0, 0});
        good.chunk("acTL", ApngWriter::be32(2) + ApngWriter::be32(0));
        seq = 0;
        good.chunk("fcTL", ApngWriter::frameControl(seq++, 2, 2));
        good.chunk("IDAT", ApngWriter::solid(2, 2, uint8_t(10 + round)));
        good.chunk("fcTL", ApngWriter::frameControl(seq++, 2, 2));
        good.chunk("fdAT", ApngWriter::be32(seq++) + ApngWriter::solid(2, 2, uint8_t(20 + round)));
        good.chunk("IEND", "");
        ASSERT_EQ(decodePNG(good.bytes().data(), good.bytes().size(), out), 0);
        ASSERT_EQ(out.frameCount, 2u);
        EXPECT_EQ(out.pixels[0], 10 + round);
        EXPECT_EQ(out.pixels[16], 20 + round);
        out.release();
    }
}

} // namespace
