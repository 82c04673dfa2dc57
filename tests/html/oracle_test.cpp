// Seeded documents from the subset where html5lib and this parser agree,
// compared as normalised trees; references against Python's html.unescape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "html/htmlparser.h"
#include "htmldump.h"

// Runs the generator and returns its (input, expected) records.
std::vector<std::pair<std::string, std::string>> generateRecords(const char* mode, int seed, int count)
{
    char dir[] = "/tmp/dv_html_oracle_XXXXXX";
    if (!mkdtemp(dir))
        return {};
    const std::string out = std::string(dir) + "/records";
    const std::string command = std::string("/usr/bin/python3 " DV_SOURCE_DIR "/tests/html/html5lib_oracle.py ") + mode + " " +
                                std::to_string(seed) + " " + std::to_string(count) + " " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    std::remove(out.c_str());
    rmdir(dir);
    const std::string data = all.str();
    std::vector<std::pair<std::string, std::string>> records;
    size_t pos = 0;
    const auto next = [&](std::string& field) {
        const size_t nl = data.find('\n', pos);
        if (nl == std::string::npos)
            return false;
        const size_t length = std::stoul(data.substr(pos, nl - pos));
        field = data.substr(nl + 1, length);
        pos = nl + 1 + length;
        return true;
    };
    std::string input, expected;
    while (next(input) && next(expected))
        records.emplace_back(input, expected);
    return records;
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
