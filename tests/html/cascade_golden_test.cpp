// The cascade against a real browser's computed styles, from the committed
// table that tools/css-golden.py writes with headless Chromium: for every
// element and property the declaration Chromium shows, and the element whose
// rule gave it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_widgets.h"
#include "html/stylecascade.h"
#include "support/paths.h"

namespace {

class CascadeGolden : public WithLua
{
};

// An empty field between two tabs is kept, but an empty last field is lost: "S" followed by one
// tab gives a single field. Such a line passes none of the size checks below and is skipped.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        out.push_back(field);
    return out;
}

TEST_F(CascadeGolden, MatchesChromium)
{
    std::ifstream file(dvtest::sourceDir() + "/tests/fixtures/html/cascade-golden.txt");
    ASSERT_TRUE(file) << "missing golden table";
    std::unique_ptr<BoundDocument> doc;
    bool applied = false;
    std::string line, docText;
    int values = 0, failures = 0;
    while (std::getline(file, line)) {
        const std::vector<std::string> f = fields(line);
        // A "C" line starts a new document and gives its element count. The count must agree,
        // because the "E" lines name elements by their position in doc->elements.
        if (f.size() == 3 && f[0] == "C") {
            doc = std::make_unique<BoundDocument>(f[2]);
            docText = f[2];
            applied = false;
            ASSERT_EQ(doc->elements.size(), std::stoul(f[1])) << docText;
        } else if (f.size() == 2 && f[0] == "S" && doc) {
            applyStyleSheet(doc->root, css::parse(f[1]));
        } else if (f.size() == 5 && f[0] == "E" && doc) {
            const HtmlNodePtr& node = doc->elements.at(std::stoul(f[1]));
            // Runs once per document, at its first "E" line, when the "S" lines before it have
            // been applied. Only the "styles" group is compared below, so entries in another group
            // would otherwise go unseen.
            if (!applied) { // no rule here names a state
                for (const HtmlNodePtr& e : doc->elements)
                    for (const auto& [group, entries] : e->getStyleGroups())
                        EXPECT_EQ(group, "styles") << docText;
                applied = true;
            }
            const auto& groups = node->getStyleGroups();
            const auto styles = groups.find("styles");
            const HtmlStyleEntry* entry = nullptr;
            if (styles != groups.end())
                if (const auto it = styles->second.find(f[2]); it != styles->second.end())
                    entry = &it->second;
            // An own entry has an empty source and is written "=", as in the table; an inherited
            // one shows the HTML id of the element it came from. "-" means no entry.
            std::string want, got = entry ? entry->value + " from " + (entry->source.empty() ? "=" : entry->source) : "-";
            if (f[3] == "-")
                want = "-";
            else
                want = f[3] + " from " + (f[4] == "=" ? "=" : doc->elements.at(std::stoul(f[4]))->getWidget()->getHtmlId());
            ++values;
            // The count goes on past the tenth mismatch, but only the first ten are printed.
            if (got != want && ++failures <= 10)
                ADD_FAILURE() << "element " << f[1] << " " << f[2] << ": Chromium " << want << ", ours " << got << "\n" << docText;
        }
    }
    // Without this a table whose lines were all skipped would pass with nothing compared.
    EXPECT_GT(values, 10000);
    EXPECT_EQ(failures, 0);
}

} // namespace
