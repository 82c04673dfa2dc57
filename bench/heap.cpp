// Allocation from 1, 4 and 12 threads under the heap policy the client sets
// at start-up: many small blocks built and freed (events, nodes, texts), one
// block of 256 KiB to 8 MiB taken, written a byte a page and freed (a file
// read whole, a pixel buffer), and a text grown to 4 MB by appends and copied
// once (a login service's large answer and its parse). The baseline writes the
// same pages of a block each thread took once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/stdext/heap.h"

namespace {

const bool s_heapRetained = stdext::retain_freed_heap();

constexpr std::size_t Page = 4096;

void touch(char* block, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += Page)
        block[at] = char(at);
    benchmark::DoNotOptimize(block);
}

void BM_SmallBlocks(benchmark::State& state)
{
    std::vector<std::unique_ptr<char[]>> blocks(1000);
    for (auto _ : state) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t size = 16 + (i * 37) % 4080;
            blocks[i].reset(new char[size]);
            blocks[i][0] = char(i);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (auto& block : blocks)
            block.reset();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blocks.size()));
}
BENCHMARK(BM_SmallBlocks)->Threads(1)->Threads(4)->Threads(12)->UseRealTime();

void BM_LargeBlock(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0)) << 10;
    for (auto _ : state) {
        std::unique_ptr<char[]> block(new char[size]);
        touch(block.get(), size);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(size));
}
BENCHMARK(BM_LargeBlock)->Arg(256)->Arg(2048)->Arg(8192)->Threads(1)->Threads(4)->UseRealTime();

void BM_LargeBlockBaseline(benchmark::State& state)
{
    const std::size_t size = std::size_t(state.range(0)) << 10;
    std::unique_ptr<char[]> block(new char[size]);
    for (auto _ : state)
        touch(block.get(), size);
    state.SetBytesProcessed(state.iterations() * int64_t(size));
}
BENCHMARK(BM_LargeBlockBaseline)->Arg(256)->Arg(2048)->Arg(8192)->Threads(1)->Threads(4)->UseRealTime();

void BM_GrownText(benchmark::State& state)
{
    const std::string chunk(16384, 'x');
    for (auto _ : state) {
        std::string body;
        while (body.size() < 4'000'000)
            body.append(chunk);
        std::string parsed = body;
        benchmark::DoNotOptimize(parsed.data());
    }
    state.SetBytesProcessed(state.iterations() * 4'000'000);
}
BENCHMARK(BM_GrownText)->Threads(1)->Threads(4)->Threads(12)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
