#include "graphics/png.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "base/stdext/exception.h"

// libpng here has no animated-PNG interface: the chunks of the animation are
// split out here, and each frame is handed to libpng as a small PNG of its own
// (the image header with the frame's size, the chunks before the image data,
// the frame's data as IDAT).

namespace {
// The pixel block of the last released animation, kept for the next decode:
// its pages are already mapped, so the next animation does not fault in a
// fresh block of hundreds of frames. Blocks above the cap go back at once.
constexpr size_t kKeptBlockCap = 128u << 20;
struct KeptBlock
{
    std::mutex mutex;
    void* block = nullptr;
    size_t bytes = 0;
};
KeptBlock& keptBlock()
{
    static KeptBlock* kept = new KeptBlock; // outlives every decoder thread
    return *kept;
}

void keepBlock(void* block, size_t bytes)
{
    if (bytes > kKeptBlockCap) {
        std::free(block);
        return;
    }
    KeptBlock& k = keptBlock();
    std::unique_lock lock(k.mutex);
    void* old = std::exchange(k.block, block);
    k.bytes = bytes;
    lock.unlock();
    std::free(old);
}

// The kept block when it holds at least `bytes`, else null.
void* takeBlock(size_t bytes)
{
    KeptBlock& k = keptBlock();
    std::lock_guard lock(k.mutex);
    if (!k.block || k.bytes < bytes)
        return nullptr;
    k.bytes = 0;
    return std::exchange(k.block, nullptr);
}
}

void DecodedPNG::release()
{
    // Only an animation's block is worth keeping; still images stay cheap.
    if (pixels && frameCount > 1)
        keepBlock(pixels, size_t(frameCount) * width * height * 4);
    else
        std::free(pixels);
    std::free(delays);
    pixels = nullptr;
    delays = nullptr;
}

namespace {

struct MemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

[[noreturn]] void pngErrorCallback(png_structp, png_const_charp message)
{
    throw PngError(message && *message ? message : "libpng error");
}

void pngWarningCallback(png_structp, png_const_charp) {}

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length & (size_t(1) << (std::numeric_limits<size_t>::digits - 1)))
        png_error(png, "png reader overflow");
    if (!reader || reader->size - reader->pos < length)
        png_error(png, "png reader failure");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    if (!out)
        png_error(png, "png writer failure");
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (out->bad() || out->fail())
        png_error(png, "png writer failure");
}

void pngFlushCallback(png_structp png)
{
    if (auto* out = static_cast<std::ostream*>(png_get_io_ptr(png)))
        out->flush();
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// One libpng reader over a block of memory, with the transformations that
// give 8-bit RGBA for every colour type and bit depth.
class PngReader
{
    // Destroyed also when the reader's constructor throws.
    struct Structs
    {
        png_structp png = nullptr;
        png_infop info = nullptr;
        Structs() = default;
        Structs(const Structs&) = delete;
        Structs& operator=(const Structs&) = delete;
        ~Structs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    };

public:
    PngReader(const uint8_t* data, size_t size) : m_io{data, size, 0}
    {
        png_structp& png = m_structs.png;
        png_infop& info = m_structs.info;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png)
            throw PngError("failed to create png reader");
        info = png_create_info_struct(png);
        if (!info)
            throw PngError("failed to create png info");
        png_set_error_fn(png, nullptr, pngErrorCallback, pngWarningCallback);
        png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
        png_set_read_fn(png, &m_io, pngReadCallback);
        png_read_info(png, info);

        m_width = png_get_image_width(png, info);
        m_height = png_get_image_height(png, info);
        const int colorType = png_get_color_type(png, info);
        const int bitDepth = png_get_bit_depth(png, info);
        const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

        if (bitDepth == 16)
            png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (hasTrns)
            png_set_tRNS_to_alpha(png);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);

        if (png_get_channels(png, info) != 4)
            throw PngError("unexpected channel count");
        if (m_width == 0 || m_height == 0)
            throw PngError("invalid image dimensions");
        if (m_width > kMaxPngDimension || m_height > kMaxPngDimension)
            throw PngError("image too large");
        if (png_get_rowbytes(png, info) != size_t(m_width) * 4)
            throw PngError("unexpected row size");
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint64_t frameBytes() const { return uint64_t(m_width) * m_height * 4; }

    // Reads every row (all interlace passes) into `out` (frameBytes() bytes).
    // The chunks after the image data are read only when `toEnd`; in an
    // animation they are the frames, which are checked and decoded apart.
    void read(uint8_t* out, bool toEnd = true)
    {
        png_structp png = m_structs.png;
        std::vector<png_bytep> rows(m_height);
        for (uint32_t y = 0; y < m_height; ++y)
            rows[y] = out + size_t(y) * m_width * 4;
        png_read_image(png, rows.data());
        if (toEnd)
            png_read_end(png, nullptr);
    }

private:
    MemoryReader m_io;
    Structs m_structs;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

struct Chunk
{
    const uint8_t* type;
    const uint8_t* data;
    uint32_t length;
    const uint8_t* begin() const { return type - 4; }         // the length field
    size_t fullSize() const { return size_t(length) + 12; }   // length, type, data, CRC
};

// Splits the stream into chunks, checking every length and CRC, up to IEND.
std::vector<Chunk> splitChunks(const uint8_t* data, size_t size)
{
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        throw PngError("not a png stream");
    std::vector<Chunk> chunks;
    size_t pos = 8;
    for (;;) {
        if (size - pos < 12)
            throw PngError("truncated png stream");
        const uint32_t length = be32(data + pos);
        if (length > PNG_UINT_31_MAX || size - pos - 12 < length)
            throw PngError("truncated png stream");
        const uint8_t* type = data + pos + 4;
        const uint32_t crc = be32(type + 4 + length);
        if (uint32_t(crc32(crc32(0, nullptr, 0), type, length + 4)) != crc)
            throw PngError("chunk crc mismatch");
        chunks.push_back({type, type + 4, length});
        pos += size_t(length) + 12;
        if (isType(type, "IEND"))
            return chunks;
    }
}

struct FrameControl
{
    uint32_t width = 0, height = 0, x = 0, y = 0;
    uint16_t delayNum = 0, delayDen = 100;
    uint8_t disposeOp = 0, blendOp = 0;
};

struct AnimationFrame
{
    FrameControl control;
    bool isDefaultImage = false;
    std::vector<Chunk> data; // fdAT chunks
};

struct Animation
{
    uint32_t frames = 0;
    uint32_t plays = 0;
    bool firstHidden = true;
    std::vector<AnimationFrame> list;
    std::vector<Chunk> header; // palette and transparency chunks, repeated in every frame
    const Chunk* ihdr = nullptr;
};

FrameControl parseFrameControl(const Chunk& c, uint32_t& sequence)
{
    if (c.length != 26)
        throw PngError("invalid frame control chunk");
    if (be32(c.data) != sequence++)
        throw PngError("out-of-order animation sequence");
    FrameControl fc;
    fc.width = be32(c.data + 4);
    fc.height = be32(c.data + 8);
    fc.x = be32(c.data + 12);
    fc.y = be32(c.data + 16);
    fc.delayNum = be16(c.data + 20);
    fc.delayDen = be16(c.data + 22);
    fc.disposeOp = c.data[24];
    fc.blendOp = c.data[25];
    return fc;
}

// Finds the animation control chunk before the image data and, when there is
// one, every frame. Gives false for a still image.
bool parseAnimation(const std::vector<Chunk>& chunks, Animation& anim)
{
    if (chunks.empty() || !isType(chunks[0].type, "IHDR") || chunks[0].length != 13)
        throw PngError("missing image header");
    anim.ihdr = &chunks[0];
    size_t i = 1;
    bool animated = false;
    uint32_t sequence = 0;
    for (; i < chunks.size() && !isType(chunks[i].type, "IDAT"); ++i) {
        const Chunk& c = chunks[i];
        if (isType(c.type, "acTL")) {
            // Like libpng's own handling: a malformed or repeated control chunk is ignored.
            if (!animated && c.length == 8 && be32(c.data) != 0 && be32(c.data) <= PNG_UINT_31_MAX) {
                animated = true;
                anim.frames = be32(c.data);
                anim.plays = be32(c.data + 4);
            }
        } else if (isType(c.type, "fcTL")) {
            if (!anim.firstHidden)
                throw PngError("duplicate frame control chunk");
            AnimationFrame f;
            f.control = parseFrameControl(c, sequence);
            f.isDefaultImage = true;
            anim.list.push_back(std::move(f));
            anim.firstHidden = false;
        } else if (isType(c.type, "PLTE") || isType(c.type, "tRNS")) {
            // The only chunks before the image data that change its pixels
            // here; text, colour-space and other chunks are not repeated in
            // every frame (a compressed text chunk would be inflated again
            // for each one).
            anim.header.push_back(c);
        }
    }
    if (!animated)
        return false;
    if (i == chunks.size())
        throw PngError("missing image data");
    if (anim.firstHidden) {
        AnimationFrame f;
        f.isDefaultImage = true;
        f.control.width = be32(anim.ihdr->data);
        f.control.height = be32(anim.ihdr->data + 4);
        anim.list.push_back(std::move(f));
    }
    for (; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        if (isType(c.type, "fcTL")) {
            AnimationFrame f;
            f.control = parseFrameControl(c, sequence);
            anim.list.push_back(std::move(f));
        } else if (isType(c.type, "fdAT")) {
            if (c.length < 4 || be32(c.data) != sequence++)
                throw PngError("out-of-order animation sequence");
            if (anim.list.back().isDefaultImage)
                throw PngError("frame data without frame control");
            anim.list.back().data.push_back(c);
        }
    }
    return true;
}

// A stand-alone PNG of one animation frame, built in `out`.
void framePng(const Animation& anim, const AnimationFrame& frame, std::vector<uint8_t>& out)
{
    size_t size = 8 + 25 + 12;
    for (const Chunk& c : anim.header)
        size += c.fullSize();
    for (const Chunk& c : frame.data)
        size += c.fullSize() - 4;
    out.clear();
    out.reserve(size);
    auto addChunk = [&out](const char* type, const uint8_t* data, uint32_t length) {
        uint8_t head[8];
        putBe32(head, length);
        std::memcpy(head + 4, type, 4);
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), data, data + length);
        uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
        if (length)
            crc = crc32(crc, data, length); // a null buffer would reset the value
        uint8_t tail[4];
        putBe32(tail, uint32_t(crc));
        out.insert(out.end(), tail, tail + 4);
    };
    out.insert(out.end(), kSignature, kSignature + 8);
    uint8_t ihdr[13];
    std::memcpy(ihdr, anim.ihdr->data, 13);
    putBe32(ihdr, frame.control.width);
    putBe32(ihdr + 4, frame.control.height);
    addChunk("IHDR", ihdr, 13);
    for (const Chunk& c : anim.header)
        out.insert(out.end(), c.begin(), c.begin() + c.fullSize());
    for (const Chunk& c : frame.data)
        addChunk("IDAT", c.data + 4, c.length - 4);
    addChunk("IEND", nullptr, 0);
}

struct MallocDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template<typename T> using MallocPtr = std::unique_ptr<T, MallocDeleter>;

template<typename T>
MallocPtr<T> allocZeroed(uint64_t count)
{
    if (count == 0)
        count = 1;
    void* p = std::calloc(size_t(count), sizeof(T));
    if (!p)
        throw std::bad_alloc();
    return MallocPtr<T>(static_cast<T*>(p));
}

void decodeStill(const uint8_t* data, size_t size, DecodedPNG& out)
{
    PngReader reader(data, size);
    const uint64_t bytes = reader.frameBytes();
    if (bytes > kMaxPngDecodedBytes)
        throw PngError("image too large");
    auto pixels = allocZeroed<uint8_t>(bytes);
    reader.read(pixels.get());
    out.pixels = pixels.release();
    out.width = reader.width();
    out.height = reader.height();
    out.frameCount = 1;
    out.channels = 4;
    out.colorType = PNG_COLOR_TYPE_RGBA;
    out.animationFrames = 1;
}

// A buffer that is not filled when it grows: a frame is decoded into it row
// by row, so a file that promises a big image but holds little data fails
// before most of the buffer's pages are ever touched.
class RawBuffer
{
public:
    uint8_t* get(size_t bytes)
    {
        if (bytes > m_capacity) {
            m_block.reset(new uint8_t[bytes]);
            m_capacity = bytes;
        }
        return m_block.get();
    }
    size_t capacity() const { return m_capacity; }
    void release()
    {
        m_block.reset();
        m_capacity = 0;
    }

private:
    std::unique_ptr<uint8_t[]> m_block;
    size_t m_capacity = 0;
};

// Buffers of the frame composer, kept per thread from frame to frame and from
// one decode to the next.
struct FrameScratch
{
    RawBuffer frame;
    std::vector<uint8_t> canvas, saved, png;
    // Big buffers left by an unusually large image are not kept.
    void trim()
    {
        constexpr size_t Keep = 64u << 20;
        for (std::vector<uint8_t>* v : {&canvas, &saved, &png})
            if (v->capacity() > Keep)
                std::vector<uint8_t>().swap(*v);
        if (frame.capacity() > Keep)
            frame.release();
    }
};
thread_local FrameScratch t_scratch;

// The images of an animation, grown as frames are decoded so that a small
// file cannot make the decoder reserve more than the frames it holds.
class FrameStore
{
public:
    FrameStore(uint64_t frameBytes, uint64_t images) : m_frameBytes(size_t(frameBytes)), m_images(size_t(images)) {}
    uint8_t* next()
    {
        if (m_count == 0 && m_capacity == 0) {
            if (void* kept = takeBlock(m_images * m_frameBytes)) {
                m_block.reset(static_cast<uint8_t*>(kept));
                m_capacity = m_images;
            }
        }
        if (m_count == m_capacity) {
            const size_t capacity = std::min(m_capacity ? m_capacity * 2 : 4, m_images);
            void* p = std::realloc(m_block.get(), capacity * m_frameBytes);
            if (!p)
                throw std::bad_alloc();
            m_block.release();
            m_block.reset(static_cast<uint8_t*>(p));
            m_capacity = capacity;
        }
        return m_block.get() + m_count++ * m_frameBytes;
    }
    uint8_t* release() { return m_block.release(); }

private:
    MallocPtr<uint8_t> m_block;
    size_t m_frameBytes;
    size_t m_images;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

void copyRegion(uint8_t* to, const uint8_t* from, uint32_t canvasWidth, const FrameControl& fc)
{
    const size_t row = size_t(fc.width) * 4;
    for (uint32_t i = 0; i < fc.height; ++i) {
        const size_t at = ((size_t(fc.y) + i) * canvasWidth + fc.x) * 4;
        std::memcpy(to + at, from + at, row);
    }
}

void decodeAnimated(const uint8_t* data, size_t size, const Animation& anim, DecodedPNG& out)
{
    PngReader base(data, size);
    const uint32_t width = base.width(), height = base.height();
    const uint64_t frameBytes = base.frameBytes();
    const uint64_t images = uint64_t(anim.frames) + (anim.firstHidden ? 1 : 0);
    if (anim.list.size() < images)
        throw PngError("missing animation frames");
    // Output, canvas, one frame buffer and, when a frame is restored after
    // it, the saved region: checked before the first allocation.
    const bool restores = std::any_of(anim.list.begin(), anim.list.begin() + ptrdiff_t(images),
                                      [](const AnimationFrame& f) { return f.control.disposeOp == 2; });
    const uint64_t buffers = images + 2 + (restores ? 1 : 0);
    if (frameBytes * buffers / buffers != frameBytes || frameBytes * buffers > kMaxPngDecodedBytes)
        throw PngError("image too large");

    FrameStore output(frameBytes, images);
    auto delays = allocZeroed<uint16_t>(anim.frames);
    FrameScratch& scratch = t_scratch;
    struct Trim
    {
        FrameScratch& s;
        ~Trim() { s.trim(); }
    } trim{scratch};
    // Made (cleared) when the first shown frame has been decoded.
    std::vector<uint8_t>& canvas = scratch.canvas;
    uint32_t recorded = 0;

    for (uint64_t n = 0; n < images; ++n) {
        const AnimationFrame& src = anim.list[n];
        FrameControl fc = src.control;
        if (fc.width == 0 || fc.height == 0 || fc.x > width || fc.width > width - fc.x || fc.y > height ||
            fc.height > height - fc.y)
            throw PngError("invalid frame dimensions");
        const bool hidden = anim.firstHidden && n == 0;
        if (!hidden && recorded == 0) {
            fc.blendOp = 0;
            if (fc.disposeOp == 2)
                fc.disposeOp = 1;
        }

        uint8_t* frame = scratch.frame.get(size_t(fc.width) * fc.height * 4);
        if (src.isDefaultImage) {
            if (fc.width != width || fc.height != height || fc.x != 0 || fc.y != 0)
                throw PngError("invalid frame dimensions");
            base.read(frame, false);
        } else {
            framePng(anim, src, scratch.png);
            PngReader reader(scratch.png.data(), scratch.png.size());
            if (reader.width() != fc.width || reader.height() != fc.height)
                throw PngError("invalid frame dimensions");
            reader.read(frame);
        }

        uint8_t* next = output.next();
        if (hidden) {
            // The default image is shown only where the animation is not
            // played; the animation starts from a transparent canvas.
            std::memcpy(next, frame, frameBytes);
            continue;
        }
        if (recorded == 0)
            canvas.assign(frameBytes, 0);
        // The frame is composed on the canvas and copied out once; what the
        // disposal needs of the canvas before it is kept aside.
        if (fc.disposeOp == 2) {
            scratch.saved.resize(frameBytes);
            copyRegion(scratch.saved.data(), canvas.data(), width, fc);
        }
        blendFrame(canvas.data(), frame, width, fc.width, fc.height, fc.x, fc.y, fc.blendOp);
        std::memcpy(next, canvas.data(), frameBytes);
        if (recorded < anim.frames)
            delays.get()[recorded] = frameDelayMs(fc.delayNum, fc.delayDen);
        ++recorded;
        if (fc.disposeOp == 1)
            clearFrameRegion(canvas.data(), width, fc.width, fc.height, fc.x, fc.y);
        else if (fc.disposeOp == 2)
            copyRegion(canvas.data(), scratch.saved.data(), width, fc);
    }

    out.pixels = output.release();
    out.delays = delays.release();
    out.width = width;
    out.height = height;
    out.firstFrameHidden = anim.firstHidden ? 1 : 0;
    out.frameCount = uint32_t(images);
    out.channels = 4;
    out.colorType = PNG_COLOR_TYPE_RGBA;
    out.animationFrames = anim.frames;
    out.plays = anim.plays;
}

} // namespace

uint16_t frameDelayMs(uint16_t numerator, uint16_t denominator)
{
    if (numerator == 0)
        return 0;
    const uint32_t den = denominator == 0 ? 100 : denominator;
    return uint16_t(std::min<uint32_t>(uint32_t(numerator) * 1000 / den, 65535));
}

void blendFrame(uint8_t* canvas, const uint8_t* frame, uint32_t canvasWidth, uint32_t frameWidth,
                uint32_t frameHeight, uint32_t xOffset, uint32_t yOffset, uint8_t blendOp)
{
    const size_t rowBytes = size_t(frameWidth) * 4;
    for (uint32_t i = 0; i < frameHeight; ++i) {
        uint8_t* dst = canvas + ((size_t(yOffset) + i) * canvasWidth + xOffset) * 4;
        const uint8_t* src = frame + i * rowBytes;
        if (blendOp == 0) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        for (uint32_t x = 0; x < frameWidth; ++x, dst += 4, src += 4) {
            const uint32_t a = src[3];
            if (a == 0)
                continue;
            if (a == 255) {
                std::memcpy(dst, src, 4);
                continue;
            }
            // Source over destination, straight alpha, rounded:
            //   outA = a + dA (1 - a),  outC = (sC a + dC dA (1 - a)) / outA
            const uint32_t da = dst[3];
            const uint32_t srcWeight = a * 255;
            const uint32_t dstWeight = da * (255 - a);
            const uint32_t total = srcWeight + dstWeight; // outA x 255, never 0 here
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((src[c] * srcWeight + dst[c] * dstWeight + total / 2) / total);
            dst[3] = uint8_t((total + 127) / 255);
        }
    }
}

void clearFrameRegion(uint8_t* canvas, uint32_t canvasWidth, uint32_t frameWidth, uint32_t frameHeight,
                      uint32_t xOffset, uint32_t yOffset)
{
    for (uint32_t i = 0; i < frameHeight; ++i)
        std::memset(canvas + ((size_t(yOffset) + i) * canvasWidth + xOffset) * 4, 0, size_t(frameWidth) * 4);
}

int decodePNG(const uint8_t* data, size_t size, DecodedPNG& out)
{
    out = DecodedPNG{};
    if (!data || size == 0 || size > kMaxPngFileBytes)
        return -1;
    try {
        const std::vector<Chunk> chunks = splitChunks(data, size);
        Animation anim;
        if (parseAnimation(chunks, anim))
            decodeAnimated(data, size, anim, out);
        else
            decodeStill(data, size, out);
        return 0;
    } catch (...) {
        out.release();
        out = DecodedPNG{};
        return -1;
    }
}

int decodePNG(std::istream& in, DecodedPNG& out)
{
    out = DecodedPNG{};
    try {
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size <= 0 || uint64_t(size) > kMaxPngFileBytes)
            return -1;
        in.seekg(0, std::ios::beg);
        if (!in)
            return -1;
        std::string bytes(size_t(size), '\0');
        in.read(bytes.data(), size);
        if (in.gcount() != size)
            return -1;
        return decodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    } catch (...) {
        out = DecodedPNG{};
        return -1;
    }
}

void encodePNG(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (width == 0 || height == 0 || !pixels)
        throw PngError("invalid image");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        throw PngError("failed to create png writer");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw PngError("failed to create png info");
    }
    try {
        png_set_error_fn(png, nullptr, pngErrorCallback, pngWarningCallback);
        png_set_write_fn(png, &out, pngWriteCallback, pngFlushCallback);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = const_cast<png_bytep>(pixels + size_t(y) * width * 4);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
}

void savePNG(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    try {
        encodePNG(out, width, height, pixels);
    } catch (const std::exception& e) {
        throw stdext::exception("failed to save PNG: {}", e.what());
    }
}
