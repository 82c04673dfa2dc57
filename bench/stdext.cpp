// Colour and number parsing, each beside a baseline doing the least work
// the same text allows (strtol / a fixed-table lookup), measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

namespace {

// Times stdext::cast in both directions, text to value and value to text, and runs strtoul, strtol
// and strtod loops beside the colour, integer and double parsers. Text inputs are built before the
// loop, so their construction isn't timed. Each cast writes into a result created afresh in that
// pass, and both its return value and that result go through DoNotOptimize, which keeps the
// compiler from dropping the work.
const std::vector<std::string> kColourTexts = {
    "#ff8800", "#f80c", "white", "darkRed", "cornflowerblue", "LightGoldenrodYellow",
    "rgb(10, 20, 30)", "rgba(255,0,0,0.5)", "hsl(120, 100%, 50%)", "hsla(200,50%,50%,50%)",
};

void BM_ColourCast(benchmark::State& state)
{
    // The benchmark argument is an index into the list, so argument 4 times "cornflowerblue"; the
    // label puts that text in the report.
    const std::string& text = kColourTexts[static_cast<size_t>(state.range(0))];
    state.SetLabel(text);
    for (auto _ : state) {
        Color c;
        benchmark::DoNotOptimize(stdext::cast(text, c));
        benchmark::DoNotOptimize(c);
    }
}
// DenseRange includes both ends, so ten texts give arguments 0 to 9. This registration reads
// size() during static initialisation, so the list must stay defined above it.
BENCHMARK(BM_ColourCast)->DenseRange(0, static_cast<int>(kColourTexts.size()) - 1);

void BM_ColourWrite(benchmark::State& state)
{
    const Color c(0x12, 0x34, 0x56, 0x78);
    for (auto _ : state) {
        // Starts empty in each pass, so no pass reuses a buffer grown by an earlier one.
        std::string out;
        benchmark::DoNotOptimize(stdext::cast(c, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ColourWrite);

// Baseline: the hexadecimal form decoded by strtoul alone.
void BM_ColourBaselineStrtoul(benchmark::State& state)
{
    const std::string text = "#ff8800";
    for (auto _ : state) {
        // The + 1 steps over '#', which strtoul would not accept as a digit.
        const unsigned long v = std::strtoul(text.c_str() + 1, nullptr, 16);
        // The casts keep the low byte: 0xff8800 >> 8 is 0xff88, which becomes 0x88.
        benchmark::DoNotOptimize(Color(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                       static_cast<uint8_t>(v)));
    }
}
BENCHMARK(BM_ColourBaselineStrtoul);

void BM_IntCast(benchmark::State& state)
{
    const std::string text = "-1234567";
    for (auto _ : state) {
        int v = 0;
        benchmark::DoNotOptimize(stdext::cast(text, v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_IntCast);

void BM_IntBaselineStrtol(benchmark::State& state)
{
    const std::string text = "-1234567";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtol(text.c_str(), nullptr, 10));
}
BENCHMARK(BM_IntBaselineStrtol);

void BM_DoubleCast(benchmark::State& state)
{
    const std::string text = "-1234.5678";
    for (auto _ : state) {
        double v = 0;
        benchmark::DoNotOptimize(stdext::cast(text, v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DoubleCast);

void BM_DoubleBaselineStrtod(benchmark::State& state)
{
    const std::string text = "-1234.5678";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
}
BENCHMARK(BM_DoubleBaselineStrtod);

void BM_Uint8Cast(benchmark::State& state)
{
    // Within the 0 to 255 range of uint8_t.
    const std::string text = "200";
    for (auto _ : state) {
        uint8_t v = 0;
        benchmark::DoNotOptimize(stdext::cast(text, v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Uint8Cast);

void BM_RectCast(benchmark::State& state)
{
    const std::string text = "10 20 300 400";
    for (auto _ : state) {
        Rect r;
        benchmark::DoNotOptimize(stdext::cast(text, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RectCast);

void BM_NumberToText(benchmark::State& state)
{
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(stdext::cast(3.14159, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_NumberToText);

} // namespace
