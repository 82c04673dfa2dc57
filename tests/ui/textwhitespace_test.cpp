// HTML white space of widget texts against headless Chromium's innerText
// (tests/fixtures/ui/whitespace-golden.json, made by tools/whitespace-golden.py).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <utility>

#include "support/support.h"
#include "ui/textmarkup.h"
#include "support/paths.h"

namespace {

// What a widget does to its text under each white-space value.
std::string widgetWhiteSpace(const std::string& value, std::string text)
{
    if (value == "pre" || value == "pre-wrap" || value == "pre-line")
        textmarkup::stripLeadingNewline(text);
    if (value == "pre-line")
        textmarkup::collapseWhiteSpace(text, true);
    else if (value != "pre" && value != "pre-wrap")
        textmarkup::collapseWhiteSpace(text, false);
    return text;
}

TEST(TextWhiteSpace, matchesChromiumInnerText)
{
    // Where the widget chooses otherwise than the browser: \v and \f are white
    // space, a CR inside pre text stays a CR, and pre-line keeps the spaces
    // next to a line break.
    const std::set<std::pair<std::string, std::string>> differs = {
        {"normal", "form\ffeed"},          {"normal", "vertical\vtab"},
        {"nowrap", "form\ffeed"},          {"nowrap", "vertical\vtab"},
        {"pre", "cr\rinside"},             {"pre", "cr\r\nlf inside"},
        {"pre-wrap", "cr\rinside"},        {"pre-wrap", "cr\r\nlf inside"},
        {"pre-line", "\n \nhello \n world"}, {"pre-line", "line \n next"},
        {"pre-line", "cr\rinside"},        {"pre-line", "cr\r\nlf inside"},
        {"pre-line", "form\ffeed"},        {"pre-line", "vertical\vtab"},
        {"pre-line", "x  \t \n  y"},
    };
    const std::string golden = dvtest::readFile(dvtest::sourceDir() + "/tests/fixtures/ui/whitespace-golden.json");
    ASSERT_FALSE(golden.empty());
    const nlohmann::json rows = nlohmann::json::parse(golden)["rows"];
    ASSERT_EQ(rows.size(), 85u);
    size_t differing = 0;
    for (const nlohmann::json& row : rows) {
        const std::string value = row["value"], text = row["text"], browser = row["innerText"];
        const std::string ours = widgetWhiteSpace(value, text);
        if (differs.count({value, text})) {
            EXPECT_NE(ours, browser) << value << " " << testing::PrintToString(text);
            ++differing;
        } else
            EXPECT_EQ(ours, browser) << value << " " << testing::PrintToString(text);
    }
    EXPECT_EQ(differing, differs.size()); // every listed difference is still in the golden
}

TEST(TextWhiteSpace, preLineExample)
{
    std::string text = "\n word \n other";
    textmarkup::stripLeadingNewline(text);
    textmarkup::collapseWhiteSpace(text, true);
    EXPECT_EQ(text, "word \n other");
}

} // namespace
