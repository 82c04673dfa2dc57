// Parse and emit throughput of QVML on a generated document of about 1 MB,
// against nlohmann-json parsing the same tree written as JSON; and parsing of
// one wide node (256 KB and 4 MB) whose speed must not depend on the width.
// The process keeps freed heap as the client does from start-up.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/stdext/heap.h"
#include "markup/qvml.h"

namespace {

// The heap policy the client sets at start-up.
const bool s_heapRetained = stdext::retain_freed_heap();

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

// document() as JSON: objects for nodes with children, strings for values,
// arrays for the lists.
const std::string& jsonDocument()
{
    static const std::string text = [] {
        std::string s = "{";
        for (int module = 0; s.size() < (1u << 20); ++module) {
            const std::string m = std::to_string(module);
            s += (module ? ",\n" : "\n");
            s += "\"Module" + m + "\": {\n";
            s += "  \"name\": \"module_" + m + "\",\n";
            s += "  \"description\": \"A module with a \\\"quoted\\\" description\",\n";
            s += "  \"autoload-priority\": \"" + std::to_string(module % 1000) + "\",\n";
            s += "  \"scripts\": [\"main\", \"extra\", \"more\"],\n";
            s += "  \"options\": {\n";
            for (int i = 0; i < 8; ++i)
                s += "    \"option" + std::to_string(i) + "\": \"value " + std::to_string(i) + "\",\n";
            s += "    \"\": [\"list item\"]\n  },\n";
            s += "  \"@onLoad\": \"init()\\nif x then\\n  y()\\nend\\n\"\n}";
        }
        s += "}\n";
        return s;
    }();
    return text;
}

void BM_ParseJsonBaseline(benchmark::State& state)
{
    const std::string& text = jsonDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseJsonBaseline)->Unit(benchmark::kMillisecond);

// One node with as many unique children as fill the given size.
std::string wideDocument(size_t bytes)
{
    std::string s = "settings\n";
    for (int i = 0; s.size() < bytes; ++i)
        s += "  key" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
    return s;
}

void BM_ParseWide(benchmark::State& state)
{
    const std::string text = wideDocument(size_t(state.range(0)) << 10);
    for (auto _ : state) {
        std::istringstream in(text);
        benchmark::DoNotOptimize(QVMLDocument::parse(in, "wide.qvml"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseWide)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
