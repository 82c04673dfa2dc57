// The colour and event markup scan of setColoredText over a 10 KB chat
// text, against Boost.Regex (ECMAScript) matching the same two patterns and
// building the same text, runs and events; and the whole setColoredText.
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>

#include <string>
#include <vector>

#include "ui/textmarkup.h"
#include "ui/uiwidget.h"

namespace {

// Appends whole lines until the size reaches 10,240 bytes, so the text ends a little above that
// and never inside a tag. {see you} has no comma and must stay plain text.
std::string chatText()
{
    const std::string line = "{Knight, #ff8800}: meet at [text-event]the bridge[/text-event] now, ok? "
                             "{[12:00], #aaaaaa} {Mage, teal}: {on my way, yellow} {see you}\n";
    std::string out;
    while (out.size() < 10 * 1024)
        out += line;
    return out;
}

struct RegexScan
{
    // The first group is greedy, so the last comma that has something after it splits text from
    // colour: {a, b, red} gives "a, b" and "red".
    boost::regex run{R"(\{([^\}]+),[ ]*([^\}]+)\})", boost::regex::ECMAScript};
    boost::regex event{R"(\[text-event\](.*?)\[/text-event\])", boost::regex::ECMAScript};

    // Strips the event tags from one stretch of text and notes where each event lands in the final
    // text, offset being where this stretch will start. With offset 10, "at [text-event]the
    // bridge[/text-event]" returns "at the bridge" and an event from 13 to 23.
    std::string piece(const std::string& in, size_t offset, std::vector<textmarkup::Event>& events) const
    {
        // Most stretches hold no event, and this spares them the regex search.
        if (in.find("[text-event]") == std::string::npos)
            return in;
        std::string out;
        auto from = in.cbegin();
        boost::smatch m;
        while (boost::regex_search(from, in.cend(), m, event)) {
            out.append(from, m[0].first);
            const std::string text = m[1].str();
            events.push_back({text, offset + out.size(), offset + out.size() + text.size(), false});
            out += text;
            from = m[0].second;
        }
        out.append(from, in.cend());
        return out;
    }

    // Walks the matches in order and turns the gaps between them into plain runs, flagged true;
    // matched text becomes a run flagged false.
    std::string colored(const std::string& markup, std::vector<textmarkup::Run>& runs,
                        std::vector<textmarkup::Event>& events) const
    {
        std::string result;
        auto from = markup.cbegin();
        boost::smatch m;
        while (boost::regex_search(from, markup.cend(), m, run)) {
            if (m[0].first != from) {
                // Pushed before result grows, because a run records the position where it starts.
                runs.push_back({result.size(), true, {}});
                result += piece(std::string(from, m[0].first), result.size(), events);
            }
            runs.push_back({result.size(), false, {}});
            result += piece(m[1].str(), result.size(), events);
            from = m[0].second;
        }
        // The rest after the last match is a plain run. Markup without a match becomes one such
        // run, and empty markup gives none.
        if (from != markup.cend()) {
            runs.push_back({result.size(), true, {}});
            result += piece(std::string(from, markup.cend()), result.size(), events);
        }
        return result;
    }
};

void BM_MarkupScanner(benchmark::State& state)
{
    const std::string text = chatText();
    for (auto _ : state) {
        std::vector<textmarkup::Run> runs;
        std::vector<textmarkup::Event> events;
        benchmark::DoNotOptimize(textmarkup::parseColoredText(text, runs, events));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MarkupScanner);

void BM_MarkupBoostRegex(benchmark::State& state)
{
    const std::string text = chatText();
    // The patterns are compiled here, outside the timed loop, so only matching and building are
    // measured.
    const RegexScan scan;
    for (auto _ : state) {
        std::vector<textmarkup::Run> runs;
        std::vector<textmarkup::Event> events;
        benchmark::DoNotOptimize(scan.colored(text, runs, events));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MarkupBoostRegex);

void BM_SetColoredText(benchmark::State& state)
{
    const std::string text = chatText();
    auto widget = std::make_shared<UIWidget>();
    widget->setRect(Rect(0, 0, 400, 300));
    for (auto _ : state)
        widget->setColoredText(text, true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SetColoredText);

} // namespace
