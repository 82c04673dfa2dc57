// Parse and emit throughput of QVML on a generated document of about 1 MB.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "markup/qvml.h"

namespace {

const std::string& document()
{
    static const std::string text = [] {
        std::string s;
        for (int module = 0; s.size() < (1u << 20); ++module) {
            s += "Module" + std::to_string(module) + "\n";
            s += "  name: module_" + std::to_string(module) + "\n";
            s += "  description: \"A module with a \\\"quoted\\\" description\"\n";
            s += "  autoload-priority: " + std::to_string(module % 1000) + "\n";
            s += "  scripts: [main, extra, more]\n";
            s += "  options\n";
            for (int i = 0; i < 8; ++i)
                s += "    option" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
            s += "    - list item\n";
            s += "  @onLoad: |\n    init()\n    if x then\n      y()\n    end\n";
        }
        return s;
    }();
    return text;
}

void BM_Parse(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        std::istringstream in(text);
        benchmark::DoNotOptimize(QVMLDocument::parse(in, "bench.qvml"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Emit(benchmark::State& state)
{
    std::istringstream in(document());
    const QVMLDocumentPtr doc = QVMLDocument::parse(in, "bench.qvml");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = doc->emit();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_Emit)->Unit(benchmark::kMillisecond);

} // namespace
