// Selector results against a real browser's, from the committed table that
// tools/selector-golden.py writes with headless Chromium.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "html/htmlparser.h"
#include "support/paths.h"

namespace {

// Elements in pre-order, the parse root not counted.
std::unordered_map<const HtmlNode*, int> preorder(const HtmlNodePtr& root)
{
    // Node pointers are the keys, so the map is only meaningful while the tree it was built from
    // is alive.
    std::unordered_map<const HtmlNode*, int> index;
    std::vector<const HtmlNode*> stack;
    // Children go onto the stack last to first, so the first child is popped first and the numbers
    // follow document order.
    for (auto it = root->getChildren().rbegin(); it != root->getChildren().rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        // Text and other non-element nodes take no number and are not descended into.
        if (node->getType() != HtmlNode::Element)
            continue;
        // The size is read before the insertion, so the first element gets 0, the next 1.
        index.emplace(node, static_cast<int>(index.size()));
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            stack.push_back(it->get());
    }
    return index;
}

TEST(HtmlSelectorGolden, MatchesChromium)
{
    std::ifstream file(dvtest::sourceDir() + "/tests/fixtures/html/selector-golden.txt");
    ASSERT_TRUE(file) << "missing golden table";
    std::string line;
    HtmlNodePtr root;
    std::unordered_map<const HtmlNode*, int> index;
    int cases = 0, failures = 0;
    while (std::getline(file, line)) {
        // A "D" line holds a document that applies to each "S" line after it, until the next "D"
        // line replaces both tree and numbering.
        if (line.starts_with("D\t")) {
            root = parseHtml(line.substr(2));
            index = preorder(root);
            continue;
        }
        if (!line.starts_with("S\t") || !root)
            continue;
        std::istringstream fields(line.substr(2));
        std::string ordered, selector, expected;
        // After the "S" come an order flag, the selector and the expected positions, separated by
        // tabs.
        std::getline(fields, ordered, '\t');
        std::getline(fields, selector, '\t');
        std::getline(fields, expected);
        std::vector<int> want, got;
        std::istringstream numbers(expected);
        for (int n; numbers >> n;)
            want.push_back(n);
        // A result without a number, such as a text node, becomes -1, so it shows up as a mismatch
        // instead of throwing from at().
        for (const auto& node : root->querySelectorAll(selector))
            got.push_back(index.count(node.get()) ? index.at(node.get()) : -1);
        // Unless the flag is "1", only membership is compared; sorting both sides still lets a
        // duplicate result show as a difference.
        if (ordered != "1") {
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
        }
        ++cases;
        // The counter is raised only on a mismatch, and reporting stops after ten while counting
        // goes on.
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << selector << "\n" << line;
    }
    // Without a minimum, a table whose lines were all skipped would pass with zero failures.
    EXPECT_GT(cases, 1000);
    EXPECT_EQ(failures, 0);
}

} // namespace
