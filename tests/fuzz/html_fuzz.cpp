// Parses the input as HTML, queries it, then copies, reads and cuts the tree: no crash,
// no sanitizer report, and no node deeper than the parser's open-element limit. A
// query within a subtree finds the whole query's nodes inside it, each once.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "html/htmlparser.h"
#include "html/htmlselector.h"

// The fuzzer builds no widgets, so the tree's one call into them is never made.
void HtmlNode::reassignWidgetHtmlId() {}

namespace {

size_t maxDepth(const HtmlNodePtr& root, std::vector<HtmlNodePtr>& all)
{
    size_t deepest = 0;
    std::vector<std::pair<HtmlNodePtr, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        all.push_back(node);
        for (const auto& child : node->getChildren())
            stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HtmlNodePtr root = parseHtml(text);
    std::vector<HtmlNodePtr> all;
    if (maxDepth(root, all) > kMaxOpenHtmlElements)
        std::abort();
    // The first bytes double as a selector list.
    const std::string_view selector = text.substr(0, std::min<size_t>(size, 48));
    (void)root->querySelectorAll(selector);
    if (!all.empty()) {
        const HtmlNodePtr& subtree = all[size % all.size()];
        for (std::string_view list : {selector, std::string_view("*"), std::string_view("div, p"),
                                      std::string_view("* > *"), std::string_view(":first-child")}) {
            HtmlNodeList expected;
            for (const HtmlNodePtr& node : root->querySelectorAll(list))
                for (HtmlNodePtr up = node; up; up = up->getParent())
                    if (up == subtree) {
                        expected.push_back(node);
                        break;
                    }
            HtmlNodeList within = querySelectorAllWithin(*root, list, subtree);
            std::sort(expected.begin(), expected.end());
            std::sort(within.begin(), within.end());
            if (within != expected || std::adjacent_find(within.begin(), within.end()) != within.end())
                std::abort();
        }
    }
    const HtmlNodePtr copy = root->clone();
    if (copy->textContent() != root->textContent())
        std::abort();
    // Cut subtrees picked by the input bytes, and move some into the copy.
    for (size_t i = 0; i < size && i < 64 && all.size() > 1; ++i) {
        const HtmlNodePtr& node = all[data[i] % all.size()];
        if (data[i] & 1)
            node->remove();
        else
            copy->insertChild(node, data[i] >> 4);
        (void)root->getElementsByTagName(node->getTag());
        (void)node->elementPosition();
    }
    all.clear();
    root.reset();
    return 0;
}
