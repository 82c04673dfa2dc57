// applyStyleSheet of 100 rules on a 2,000-element document with widgets,
// against the same 100 querySelectorAll calls alone (the baseline); and
// css::parse of a large sheet.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "html/css.h"
#include "html/htmlparser.h"
#include "html/stylecascade.h"
#include "ui/uiwidget.h"

namespace {

// Windows of a module: panels holding rows of labels, buttons and inputs.
std::string documentText()
{
    std::string s;
    // Counts the elements as they are written: 3 for a window and 5 for a row, so 43 for a full
    // window. After 46 windows it stands at 1978; the 47th adds 3 and four rows, ending at 2001.
    int n = 0;
    for (int w = 0; n < 2000; ++w) {
        s += "<div class='window w" + std::to_string(w % 5) + "'><div class=title>Title</div><div class=content>";
        n += 3;
        for (int r = 0; r < 8 && n < 2000; ++r) {
            s += "<div class='row" + std::string(r % 2 ? " odd" : "") + "'><label class=name>Name</label>"
                 "<span class=value>1</span><button class='btn small'>Ok</button><input type=text class=field></div>";
            n += 5;
        }
        s += "</div></div>";
    }
    return s;
}

std::string sheetText()
{
    // Twenty entries, used in turn by the 100 rules. The last one is a list of two selectors, so
    // its rules match by either class.
    static const char* const selectors[] = {
        ".window", ".title", ".content", ".row", ".row.odd", "label", "span.value", "button", ".btn:hover",
        "input[type=text]", ".window .title", ".content > .row", ".w1 .btn", ".w3 label", "div.row:first-child",
        ".field:focus", "button:disabled", ".row:not(.odd) .name", ".small:active", ".w0, .w2"};
    static const char* const declarations[] = {
        "color: #e0e0e0", "font-size: 12px", "margin-left: 4px", "width: 100px", "background-color: #202020",
        "text-align: center", "padding: 2px 3px", "border: 1px solid #404040", "font-family: verdana", "height: 20px"};
    std::string s;
    for (int i = 0; i < 100; ++i) {
        s += std::string(selectors[i % 20]) + " { ";
        // Rule 7 takes declarations 21 to 23 modulo 10: font-size, margin-left and width, with
        // margin-left marked !important. Rules 20 apart share both selector and declarations,
        // since 20 * 3 is a multiple of 10; only the !important can differ, as between rules 0 and
        // 20.
        for (int d = 0; d < 3; ++d)
            s += std::string(declarations[(i * 3 + d) % 10]) + (d == 1 && i % 7 == 0 ? " !important" : "") + "; ";
        s += "}\n";
    }
    return s;
}

struct Document
{
    HtmlNodePtr root = parseHtml(documentText());
    std::vector<HtmlNodePtr> elements;
    // Walks the tree with an explicit stack and gives every element below the root a widget.
    // Children are popped last first, so `elements` is not in document order. Nodes of other types
    // are not pushed, and nothing beneath them is visited.
    Document()
    {
        std::vector<HtmlNodePtr> stack{root};
        while (!stack.empty()) {
            HtmlNodePtr node = stack.back();
            stack.pop_back();
            for (const HtmlNodePtr& child : node->getChildren())
                if (child->getType() == HtmlNode::Element)
                    stack.push_back(child);
            if (node == root)
                continue;
            auto widget = std::make_shared<UIWidget>();
            // The two are linked both ways before assignHtmlId runs, so the widget already has its
            // node by then.
            widget->setHtmlNode(node);
            node->setWidget(widget);
            widget->assignHtmlId();
            elements.push_back(node);
        }
    }
    // Unlike the constructor's walk this one takes in the root and nodes of every type, so no
    // style is left on any of them.
    void clearStyles()
    {
        std::vector<HtmlNodePtr> stack{root};
        while (!stack.empty()) {
            HtmlNodePtr node = stack.back();
            stack.pop_back();
            node->styleGroups().clear();
            node->inheritedStyles().clear();
            for (const HtmlNodePtr& child : node->getChildren())
                stack.push_back(child);
        }
    }
};

// Parsed and given widgets on the first call, then shared by the benchmarks. Whatever a round
// leaves on the nodes stays there until clearStyles.
Document& document()
{
    static Document doc;
    return doc;
}

const css::StyleSheet& sheet()
{
    static const css::StyleSheet s = css::parse(sheetText());
    return s;
}

void BM_ApplyStyleSheet(benchmark::State& state)
{
    Document& doc = document();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this a round would find the styles of the one before and not start from the same
        // state. It runs with the clock stopped.
        doc.clearStyles();
        state.ResumeTiming();
        applyStyleSheet(doc.root, sheet());
    }
    state.counters["elements"] = static_cast<double>(doc.elements.size());
}
BENCHMARK(BM_ApplyStyleSheet)->Unit(benchmark::kMicrosecond);

// The baseline: only the queries that the cascade runs.
void BM_QueriesAlone(benchmark::State& state)
{
    Document& doc = document();
    std::vector<std::string> lists;
    // Joins each rule's selectors back into one list, such as ".w0,.w2", so that a rule costs one
    // query. This is done before the loop to keep string building out of the time.
    for (const css::Rule& rule : sheet().rules) {
        std::string joined;
        for (const std::string& s : rule.selectors)
            joined += (joined.empty() ? "" : ",") + s;
        lists.push_back(joined);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The queries need no clearing for their result, but both benchmarks then go through the
        // same pause and the same walk over the nodes each round.
        doc.clearStyles();
        state.ResumeTiming();
        for (const std::string& list : lists)
            benchmark::DoNotOptimize(doc.root->querySelectorAll(list));
    }
}
BENCHMARK(BM_QueriesAlone)->Unit(benchmark::kMicrosecond);

void BM_ParseSheet(benchmark::State& state)
{
    std::string text;
    // Appends whole blocks until the text reaches 1 MiB, so it never ends in the middle of a rule.
    // The @media wrapper and the comment make the parser handle nesting and skipping too.
    while (text.size() < (1u << 20))
        text += "@media screen { " + sheetText() + " }\n/* comment */\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(css::parse(text));
    // Both factors are widened before the multiplication, so a long run cannot overflow a narrower
    // type.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);

} // namespace
