// Parses the input as a style sheet, takes the base of every selector again
// and queries each base on a fixed tree: no crash, no sanitizer report, and
// every rule well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "html/cssdetail.h"
#include "html/htmlparser.h"

// The fuzzer builds no widgets, so the tree's one call into them is never made.
void HtmlNode::reassignWidgetHtmlId() {}

namespace {

const HtmlNodePtr& tree()
{
    static const HtmlNodePtr root = parseHtml(
        "<div id=a class='b c'><p title=x>one<span lang=en-gb>two</span></p><ul><li>x<li class=b>y</ul>"
        "<input type=checkbox checked><label data-v='1,2'>z</label></div><em></em>");
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const css::StyleSheet sheet = css::parse(text);
    for (const css::Rule& rule : sheet.rules) {
        if (rule.selectors.empty() || rule.selectors.size() != rule.stateConditions.size())
            std::abort();
        for (const std::string& selector : rule.selectors) {
            if (selector.empty() || css::detail::baseSelector(selector).empty())
                std::abort();
            (void)tree()->querySelectorAll(selector);
        }
        for (const css::Declaration& d : rule.declarations)
            for (const char c : d.property)
                if (c >= 'A' && c <= 'Z')
                    std::abort();
    }
    return 0;
}
