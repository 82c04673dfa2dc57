// Seeded style sheets read by tinycss2 and by css::parse: the same rules,
// selectors and declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/css.h"
#include "oraclerecords.h"

namespace {

std::vector<std::pair<std::string, std::string>> tinycss2Records(int seed, int count)
{
    return oracleRecords("css_oracle.py", std::to_string(seed) + " " + std::to_string(count));
}

// The script's form: "R" per rule, "S" per selector, "D" per declaration.
std::string describe(const css::StyleSheet& sheet)
{
    std::string out;
    for (const css::Rule& rule : sheet.rules) {
        out += "R\n";
        for (const std::string& selector : rule.selectors)
            out += "S\t" + selector + "\n";
        for (const css::Declaration& d : rule.declarations)
            out += "D\t" + d.property + "\t" + d.value + "\t" + (d.important ? "1" : "0") + "\n";
    }
    return out;
}

TEST(CssOracle, SheetsMatchTinycss2)
{
    const auto records = tinycss2Records(54, 3000);
    ASSERT_EQ(records.size(), 3000u);
    int failures = 0;
    size_t rules = 0;
    for (const auto& [input, expected] : records) {
        const css::StyleSheet sheet = css::parse(input);
        rules += sheet.rules.size();
        const std::string got = describe(sheet);
        if (got != expected && ++failures <= 5)
            ADD_FAILURE() << "sheet:\n" << input << "\ntinycss2:\n" << expected << "\nours:\n" << got;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(rules, 3000u); // the corpus is not made of empty sheets
}

} // namespace
