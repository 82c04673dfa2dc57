// Seeded documents from the subset where html5lib and this parser agree,
// compared as normalised trees; references against Python's html.unescape.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlparser.h"
#include "htmldump.h"
#include "oraclerecords.h"

// Runs the generator and returns its (input, expected) records.
std::vector<std::pair<std::string, std::string>> generateRecords(const char* mode, int seed, int count)
{
    return oracleRecords("html5lib_oracle.py", std::string(mode) + " " + std::to_string(seed) + " " + std::to_string(count));
}

namespace {

TEST(HtmlOracle, TreesMatchHtml5lib)
{
    const auto records = generateRecords("tree", 52, 2000);
    ASSERT_EQ(records.size(), 2000u);
    int failures = 0;
    for (const auto& [input, expected] : records) {
        const std::string got = normalisedChildren(*parseHtml(input));
        if (got != expected && ++failures <= 5)
            ADD_FAILURE() << "input:\n" << input << "\nhtml5lib:\n" << expected << "\nours:\n" << got;
    }
    EXPECT_EQ(failures, 0);
}

TEST(HtmlOracle, ReferencesMatchUnescape)
{
    const auto records = generateRecords("refs", 7, 3000);
    ASSERT_EQ(records.size(), 3000u);
    int failures = 0;
    for (const auto& [input, expected] : records)
        if (decodeHtmlEntities(input) != expected && ++failures <= 5)
            ADD_FAILURE() << input << "\nunescape: " << expected << "\nours: " << decodeHtmlEntities(input);
    EXPECT_EQ(failures, 0);
}

} // namespace
