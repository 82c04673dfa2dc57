// The markup scanners against node's own regular expressions, and their
// running time on large hostile texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "support/support.h"
#include "ui/textmarkup.h"
#include "support/paths.h"

namespace {

std::string toHex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string repeat(std::string_view unit, size_t bytes)
{
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out;
}

nlohmann::json eventsJson(const std::vector<textmarkup::Event>& events)
{
    nlohmann::json out = nlohmann::json::array();
    for (const textmarkup::Event& e : events)
        out.push_back({toHex(e.text), e.start, e.end, e.noUnderline});
    return out;
}

// What the scanners give, in the oracle's shape.
nlohmann::json scan(const std::string& markup)
{
    std::vector<textmarkup::Run> runs;
    std::vector<textmarkup::Event> events;
    const std::string text = textmarkup::parseColoredText(markup, runs, events);
    nlohmann::json runList = nlohmann::json::array();
    for (const textmarkup::Run& run : runs)
        runList.push_back({run.position, run.base ? nlohmann::json() : nlohmann::json(toHex(run.color))});
    std::vector<textmarkup::Event> plainEvents;
    const std::string plain = textmarkup::extractEvents(markup, plainEvents);
    return {{"colored", {{"text", toHex(text)}, {"runs", runList}, {"events", eventsJson(events)}}},
            {"plain", {{"text", toHex(plain)}, {"events", eventsJson(plainEvents)}}}};
}

std::vector<nlohmann::json> runOracle(const std::vector<std::string>& inputs)
{
    std::string lines;
    for (const std::string& in : inputs)
        lines += (in.empty() ? std::string("-") : toHex(in)) + "\n";
    dvtest::RunOptions options;
    options.input = lines;
    const dvtest::CommandResult result =
        dvtest::runProgram({"node", dvtest::sourceDir() + "/tests/ui/textmarkup_oracle.js"}, options);
    EXPECT_TRUE(result.ok()) << result.err;
    std::vector<nlohmann::json> out;
    for (const std::string& line : dvtest::lines(result.out))
        out.push_back(nlohmann::json::parse(line));
    return out;
}

const std::string E = "[text-event]", C = "[/text-event]";

std::vector<std::string> markupCases()
{
    std::vector<std::string> cases = {
        "Hi {there, red}!",
        "{go " + E + "north" + C + ", yellow}",
        E + "a" + C + " and " + E + "b" + C,
        "{a, b, red}",                 // the split falls on the last comma
        "{{a, red}}",                  // a '{' inside the run text
        "x}{y, blue} z{",              // stray braces
        "{abc,}",                      // comma just before '}': no run
        "{abc,   }",                   // a colour of spaces
        "{abc, }",
        "{abc}",                       // no comma
        "{,red}",                      // empty run text
        "{a, rgb(1,2,3)}",
        "{a,b}{c,d}e{f,g}",
        "{a\n, red}",                  // a line break inside a run
        E + "open only",
        "close only" + C,
        C + E + "x" + C + E,
        E + "\x01quiet" + C + " loud",
        E + "\x01" + C,
        "{say " + E + "hi" + C + " now, green} and " + E + "bye" + C,
        E + "a\nb" + C,                // '.' does not cross a line break
        E + "a\n" + E + "b" + C,
        E + "\x01a\r" + E + "\x01b" + C + "c",
        E + E + "x" + C + C,
        "",
        "caf\xc3\xa9 {\xc3\xa9t\xc3\xa9, #ff0000}",
        // smaller copies of the hostile shapes below
        repeat("{", 4000),
        repeat("{a,", 4000) + "}",
        repeat(E + "\n", 4000) + C,
        repeat(E + "x", 2000) + C,
    };
    return cases;
}

TEST(TextMarkup, matchesNodeRegularExpressions)
{
    const std::vector<std::string> cases = markupCases();
    const std::vector<nlohmann::json> expected = runOracle(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(scan(cases[i]), expected[i]) << "case " << i << ": " << cases[i].substr(0, 80);
}

TEST(TextMarkup, examplesGiveTheirRunsAndEvents)
{
    std::vector<textmarkup::Run> runs;
    std::vector<textmarkup::Event> events;
    EXPECT_EQ(textmarkup::parseColoredText("Hi {there, red}!", runs, events), "Hi there!");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].position, 3u);
    EXPECT_EQ(runs[1].color, "red");
    EXPECT_EQ(runs[2].position, 8u);
    EXPECT_TRUE(runs[2].base);

    runs.clear();
    EXPECT_EQ(textmarkup::parseColoredText("{go " + E + "north" + C + ", yellow}", runs, events), "go north");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "north");
    EXPECT_EQ(events[0].start, 3u);
    EXPECT_EQ(events[0].end, 8u);
}

// A megabyte of chat or server text: node's backtracking takes hours on the
// first shapes; the scanners must stay linear and keep the stack flat.
TEST(TextMarkup, megabyteTextsStayLinear)
{
    constexpr size_t MB = 1 << 20;
    const std::string chat = repeat("{Player, #ff0000}: hello " + E + "link" + C + " there ", MB);
    const std::vector<std::string> hostile = {repeat("{", MB), repeat("{a,", MB) + "}", repeat(E + "\n", MB) + C,
                                              repeat(E, MB), repeat(E + "x", MB) + C, chat};
    for (const std::string& text : hostile) {
        const auto begin = std::chrono::steady_clock::now();
        const nlohmann::json result = scan(text);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_LT(seconds, 5.0) << text.substr(0, 40);
        EXPECT_FALSE(result["colored"]["runs"].empty());
    }
    // The chat shape is cheap for node as well.
    const std::vector<nlohmann::json> expected = runOracle({chat});
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(scan(chat), expected[0]);
}

TEST(TextMarkup, wrappedPositions)
{
    struct Case
    {
        std::string source, wrapped;
        std::vector<size_t> positions;
    };
    const std::vector<Case> cases = {
        {"ab cd", "ab\ncd", {0, 1, 3, 3, 4, 5}},     // the space became the break
        {"abcdef", "abc-\ndef", {0, 1, 2, 5, 6, 7, 8}}, // a hyphen and a break put in
        {"ab", "ab", {0, 1, 2}},
        {"abc", "a", {0, 1, 1, 1}},                  // past the end maps to the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(textmarkup::mapWrappedPositions(c.source, c.wrapped), c.positions) << c.source;
}

} // namespace
