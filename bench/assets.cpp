// Loading one sprite sheet (file read, one LZMA decode, colour conversion and
// row flip) against the bare lzma_raw_buffer_decode of the same stream; and
// the sheet lookup over 4000 sheets against a scan of the list in order.
#include <benchmark/benchmark.h>

#include <lzma.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/sheetlist.h"
#include "assets/spriteappearances.h"
#include "assets/spritesheetfile.h"
#include "base/resources/resourcemanager.h"

namespace {

// A 384 x 384 bitmap (122-byte header) of flat tiles with some noise: about
// as compressible as drawn sprites.
std::vector<uint8_t> bitmap()
{
    // The pixel writes below end at byte 122 + 384 * 384 * 4 = 589,946, so DECODED_SIZE must be at
    // least that.
    std::vector<uint8_t> bmp(spritesheetfile::DECODED_SIZE, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Byte 10 starts the little-endian pixel offset of a BMP header; 122 fits in its low byte and
    // the zero fill supplies the rest.
    bmp[10] = 122;
    std::mt19937 rng(3);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 384; ++x) {
            uint8_t* p = &bmp[122 + (y * 384 + x) * 4];
            // Integer division gives a whole 32 x 32 block one number: x = 40, y = 70 gives 1 * 7
            // + 2 * 13 = 33. The unsigned product wraps modulo 2^32, which spreads that number
            // over the bytes taken below.
            const uint32_t tile = (x / 32 * 7 + y / 32 * 13) * 2654435761u;
            const bool noisy = rng() % 4 == 0;
            // The second draw happens only for noisy pixels, about a quarter of them. The seed is
            // fixed, so the bitmap is the same in every run.
            p[0] = uint8_t(tile >> 8) ^ (noisy ? uint8_t(rng()) : 0);
            p[1] = uint8_t(tile >> 16);
            p[2] = uint8_t(tile >> 24);
            p[3] = (x + y) % 29 == 0 ? 0 : 255;
        }
    return bmp;
}

// The sheet file: padding, marker, varint, then an .lzma stream of the bitmap.
std::vector<uint8_t> sheetFile()
{
    const std::vector<uint8_t> bmp = bitmap();
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    std::vector<uint8_t> out(bmp.size() * 2);
    stream.next_in = bmp.data();
    stream.avail_in = bmp.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    // All input and all output room are handed over at once, so one call has to finish the stream.
    // LZMA_OK here would mean that it stopped early, and counts as failure too.
    if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");
    out.resize(stream.total_out);
    lzma_end(&stream);
    static constexpr uint8_t FRAMING[] = {0, 0, 0x70, 'D', 'V', 'S', 1, 0x7F};
    std::vector<uint8_t> file(sizeof(FRAMING) + out.size());
    std::memcpy(file.data(), FRAMING, sizeof(FRAMING));
    std::memcpy(file.data() + sizeof(FRAMING), out.data(), out.size());
    return file;
}

struct Fixture
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dv_bench_assets_" + std::to_string(getpid()));
    std::vector<uint8_t> file = sheetFile();

    // `file` is already encoded when the body runs, as members are initialised first. The sheet is
    // on disk before its folder becomes a search path.
    Fixture()
    {
        std::filesystem::create_directories(dir);
        FILE* f = std::fopen((dir / "bench.sheet").c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        g_resources.init("bench_assets");
        g_resources.addSearchPath(dir.string());
        g_spriteAppearances.setPath("/");
    }
    // The manager lets go of the folder before it is deleted.
    ~Fixture()
    {
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }
};

// Built on the first call and kept until exit, so the encoding is done once for both benchmarks
// that use it. They call it ahead of their timed loops.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadSheet(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        // A new sheet each round, so no pixels of an earlier load are there to be reused; its
        // allocation is part of the measured time.
        const auto sheet = std::make_shared<SpriteSheet>(1, 144, 0, "bench.sheet");
        if (!g_spriteAppearances.loadSpriteSheet(sheet))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(sheet->pixels.get());
    }
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond);

void BM_RawDecodeBaseline(benchmark::State& state)
{
    const std::vector<uint8_t>& file = fixture().file;
    // Parsed once outside the loop, which leaves only the decode in the baseline.
    const auto header = spritesheetfile::readHeader(file);
    std::vector<uint8_t> out(spritesheetfile::DECODED_SIZE);
    for (auto _ : state) {
        // The filter takes a non-const pointer and `header` is const, hence the copy. A raw decode
        // reads no .lzma header, so these options have to carry what the header said.
        lzma_options_lzma options = header.options;
        const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The decoder advances both positions, so they start afresh each round; kept from the last
        // one, they would point at the end.
        size_t inPos = header.dataOffset, outPos = 0;
        const lzma_ret r = lzma_raw_buffer_decode(filters, nullptr, file.data(), &inPos, file.size(), out.data(),
                                                  &outPos, out.size());
        if (r != LZMA_OK && r != LZMA_STREAM_END)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RawDecodeBaseline)->Unit(benchmark::kMillisecond);

// 4000 sheets of 144 ids each, every tenth overlapping its neighbour.
SpriteAppearances::SheetListPtr manySheets()
{
    std::vector<SpriteSheetPtr> sheets;
    for (int i = 0; i < 4000; ++i) {
        const int first = 1 + i * 144;
        // Sheet 0 covers ids 1 to 244 and sheet 1 covers 145 to 288, so they share 100 ids; sheet
        // 2 starts at 289 with no overlap.
        sheets.push_back(std::make_shared<SpriteSheet>(first, first + 143 + (i % 10 == 0 ? 100 : 0), 0, "s"));
    }
    return std::make_shared<const SpriteAppearances::SheetList>(std::move(sheets));
}

// 574,610: inside sheet 3990 (574,561 to 574,804) and before sheet 3991, which starts at 574,705.
// Only one sheet holds it, and a scan in order passes 3990 others first.
constexpr int LATE_ID = 3990 * 144 + 50;

void BM_LookupIndex(benchmark::State& state)
{
    const auto list = manySheets();
    for (auto _ : state)
        benchmark::DoNotOptimize(list->find(LATE_ID));
}
BENCHMARK(BM_LookupIndex);

// The same through the manager: the snapshot copy under its lock included.
void BM_LookupThroughManager(benchmark::State& state)
{
    g_spriteAppearances.unload();
    const auto list = manySheets();
    for (const auto& s : list->sheets())
        g_spriteAppearances.addSpriteSheet(s);
    bool isLoading = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_spriteAppearances.getSheetBySpriteId(LATE_ID, isLoading, false));
    g_spriteAppearances.unload();
}
BENCHMARK(BM_LookupThroughManager);

void BM_LookupScanBaseline(benchmark::State& state)
{
    const auto list = manySheets();
    // Checked up front because two null answers would agree in the loop and pass for a match.
    if (list->find(LATE_ID) == nullptr)
        state.SkipWithError("no sheet");
    for (auto _ : state) {
        const SpriteSheetPtr* found = nullptr;
        for (const auto& s : list->sheets())
            if (s->firstId <= LATE_ID && LATE_ID <= s->lastId) {
                found = &s;
                break;
            }
        // Compares addresses, so the scan and the index must name the same element of the same
        // list, not just equal sheets. This find is inside the timed loop as well.
        if (found != list->find(LATE_ID))
            state.SkipWithError("different answers");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LookupScanBaseline);

} // namespace
