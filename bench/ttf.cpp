// TTFLoader::load of DejaVu Sans (codes 32..255 into a 16 x 16 cell atlas
// image, plain and with an outline) against the floor: a bare FreeType loop
// that reads the file, opens the face, loads and renders each glyph once and
// copies its coverage into an RGBA image of the same size.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/resources/resourcemanager.h"
#include "graphics/bitmapfont.h"
#include "graphics/ttfloader.h"

namespace {

const char* const DIR = "/usr/share/fonts/truetype/dejavu";
const char* const FILE_NAME = "DejaVuSans.ttf";

// Built once as a function-local static before the timed loop starts, so resource and loader
// set-up is not measured and later runs with other sizes reuse it.
struct Setup
{
    Setup()
    {
        g_resources.init("bench_ttf");
        g_resources.addSearchPath(DIR);
        TTFLoader::init();
    }
};

void BM_TTFLoader(benchmark::State& state)
{
    static Setup setup;
    const int size = int(state.range(0)), stroke = int(state.range(1));
    for (auto _ : state) {
        auto font = TTFLoader::load(FILE_NAME, size, stroke, Color::black);
        if (!font)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_TTFLoader)->Args({12, 0})->Args({24, 0})->Args({14, 2})->Unit(benchmark::kMicrosecond);

// The same work with nothing of ours: one pass loads and renders (and
// strokes) each glyph, keeping its coverage; a second copies it into cells.
void BM_FreeTypeLoop(benchmark::State& state)
{
    const int size = int(state.range(0)), stroke = int(state.range(1));
    // The library handle is opened once outside the timed loop, while the file read, the face and
    // the stroker belong to each iteration.
    FT_Library library;
    FT_Init_FreeType(&library);
    for (auto _ : state) {
        std::ifstream in(std::string(DIR) + "/" + FILE_NAME, std::ios::binary | std::ios::ate);
        std::string bytes(size_t(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        FT_Face face;
        // FreeType does not copy the data of a memory face, so bytes must outlive face;
        // FT_Done_Face runs before the end of the iteration frees the string.
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        FT_Stroker stroker = nullptr;
        if (stroke > 0) {
            FT_Stroker_New(library, &stroker);
            // The radius is in 26.6 fixed point: a stroke of 2 becomes 128, which is two pixels.
            FT_Stroker_Set(stroker, FT_Fixed(stroke) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
        // Holds an offset rather than a pointer because coverage reallocates as it grows.
        struct Kept
        {
            int width = 0, rows = 0;
            size_t offset = 0;
        };
        // Indexed by character code. A code that fails to load keeps zero rows, so the copy pass
        // draws nothing for it.
        std::vector<Kept> kept(256);
        std::vector<uint8_t> coverage;
        int maxW = 0, maxH = 0;
        // Appends a bitmap with its rows packed to width, leaving out pitch padding. The offset is
        // read before the resize: a 5 x 7 glyph arriving at size 100 fills bytes 100 to 134, and
        // its row 2 starts at 110.
        const auto keep = [&](const FT_Bitmap& b) {
            Kept k{int(b.width), int(b.rows), coverage.size()};
            coverage.resize(coverage.size() + size_t(k.width) * size_t(k.rows));
            for (int y = 0; y < k.rows; ++y)
                std::copy_n(b.buffer + size_t(y) * size_t(std::abs(b.pitch)), k.width,
                            coverage.data() + k.offset + size_t(y) * size_t(k.width));
            maxW = std::max(maxW, k.width);
            maxH = std::max(maxH, k.rows);
            return k;
        };
        for (int c = 32; c < 256; ++c) {
            if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) != 0)
                continue;
            // Stroking must come before FT_Render_Glyph, which turns the slot's outline into a
            // bitmap and leaves nothing to stroke.
            if (stroker) {
                FT_Glyph glyph;
                FT_Get_Glyph(face->glyph, &glyph);
                // This call and the next destroy the glyph they are given and put the new one in
                // its place, so a single FT_Done_Glyph is enough.
                FT_Glyph_StrokeBorder(&glyph, stroker, false, true);
                FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true);
                keep(reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap);
                FT_Done_Glyph(glyph);
            }
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            kept[size_t(c)] = keep(face->glyph->bitmap);
        }
        const int cellW = maxW + 2, cellH = maxH + 2, width = 16 * cellW;
        std::vector<uint8_t> image(size_t(width) * size_t(16 * cellH) * 4, 0);
        for (int c = 32; c < 256; ++c) {
            const Kept& k = kept[size_t(c)];
            // Code 65 goes to column 1, row 4: with 12 x 15 cells its origin is (12, 60). Codes
            // start at 32, so rows 0 and 1 stay transparent.
            const int ox = (c % 16) * cellW, oy = (c / 16) * cellH;
            for (int y = 0; y < k.rows; ++y) {
                uint8_t* p = image.data() + (size_t(oy + y) * size_t(width) + size_t(ox)) * 4;
                const uint8_t* row = coverage.data() + k.offset + size_t(y) * size_t(k.width);
                for (int x = 0; x < k.width; ++x, p += 4) {
                    p[0] = p[1] = p[2] = 255;
                    p[3] = row[x];
                }
            }
        }
        benchmark::DoNotOptimize(image.data());
        if (stroker)
            FT_Stroker_Done(stroker);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoop)->Args({12, 0})->Args({24, 0})->Args({14, 2})->Unit(benchmark::kMicrosecond);

} // namespace
