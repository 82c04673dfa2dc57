// parseHtml of a generated 1 MB document against libxml2's HTML parser on the
// same text (each iteration builds and frees the whole tree), and selector
// queries on a 5,000-node tree against a walk that tests every node.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <string>
#include <vector>

#include "html/htmlparser.h"

namespace {

// Two pairs of benchmarks run over inputs that are each built once. The parsing pair reads the
// string returned here and reports throughput from its size; the query pairs share one parsed tree
// and only read it, so their order does not matter. Each benchmark fetches its input before its
// loop, which keeps the building out of the timings. The walks return the same kind of node list
// as the queries, so both sides pay for collecting results.
const std::string& document()
{
    static const std::string text = [] {
        std::string s = "<!DOCTYPE html><html><head><title>Bench &amp; more</title></head><body>\n";
        // The size is tested only before a panel is added, so the last panel is whole and the text
        // ends a little above 1,048,576 bytes.
        for (int i = 0; s.size() < (1u << 20); ++i) {
            const std::string n = std::to_string(i);
            s += "<div id=\"panel" + n + "\" class=\"panel window\" data-index=" + n + ">\n";
            s += "  <h2 class=title>Panel " + n + " &lt;tools&gt;</h2>\n";
            s += "  <p>Some text with <b>bold</b>, <i>italic</i> and a <a href=\"#p" + n + "\">link</a>.</p>\n";
            s += "  <ul class=list><li>first &#x2713;</li><li>second</li><li><span title='x'>third</span></li></ul>\n";
            s += "  <!-- a comment -->\n";
            s += "  <select name=s" + n + "><option value=1>one</option><option value=2 selected>two</option></select>\n";
            s += "  <img src=\"icon" + n + ".png\" alt=\"icon\"><br><input type=text value=\"a &quot;b&quot;\">\n";
            s += "</div>\n";
        }
        s += "</body></html>\n";
        return s;
    }();
    return text;
}

void BM_ParseHtml(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        HtmlNodePtr root = parseHtml(text);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseHtml)->Unit(benchmark::kMillisecond);

void BM_Libxml2HtmlReadMemory(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        // The caller owns the document libxml2 returns, so it is freed inside the loop, matching
        // the tree that root releases at the end of each parseHtml iteration.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Libxml2HtmlReadMemory)->Unit(benchmark::kMillisecond);

// 5,000 elements: divs holding spans and ems; every 100th element has class c.
const HtmlNodePtr& queryTree()
{
    static const HtmlNodePtr root = [] {
        std::string s;
        int n = 0;
        const auto cls = [&] { return ++n % 100 == 0 ? " class=c" : " class=x"; };
        // A full div adds nine elements, 1 + 4 * 2. After 555 of them n is 4,995; the last div
        // makes it 4,996 and two span and em pairs bring it to exactly 5,000, so 50 elements carry
        // class c.
        while (n < 5000) {
            s += std::string("<div") + cls() + ">";
            for (int i = 0; i < 4 && n < 5000; ++i)
                s += std::string("<span") + cls() + ">t</span><em" + cls() + ">u</em>";
            s += "</div>";
        }
        return parseHtml(s);
    }();
    return root;
}

bool hasClass(const HtmlNode& node, const std::string& name)
{
    const auto& classes = node.getClasses();
    return std::find(classes.begin(), classes.end(), name) != classes.end();
}

// The baseline: every node of the tree visited, the same conditions tested.
template<typename Test>
HtmlNodeList walkAll(const HtmlNodePtr& root, Test&& test)
{
    HtmlNodeList out;
    std::vector<HtmlNodePtr> stack{root};
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        // Children are pushed last to first, so the first one is popped next and the matches come
        // out in document order.
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            stack.push_back(*it);
        // The root is never a match itself, and the type check drops the text nodes inside the
        // spans and ems. Moving node is fine here because its children are already stacked.
        if (node != root && node->getType() == HtmlNode::Element && test(*node))
            out.push_back(std::move(node));
    }
    return out;
}

void BM_QueryClass(benchmark::State& state)
{
    const HtmlNodePtr& root = queryTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->querySelectorAll(".c"));
}
BENCHMARK(BM_QueryClass)->Unit(benchmark::kMicrosecond);

void BM_WalkClass(benchmark::State& state)
{
    const HtmlNodePtr& root = queryTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(walkAll(root, [](const HtmlNode& n) { return hasClass(n, "c"); }));
}
BENCHMARK(BM_WalkClass)->Unit(benchmark::kMicrosecond);

// Divs are elements 1, 10, 19 and so on, so those with class c are numbers 100, 1,000, 1,900,
// 2,800, 3,700 and 4,600. With four spans in each, the markup holds 24 matching spans.
void BM_QueryDescendant(benchmark::State& state)
{
    const HtmlNodePtr& root = queryTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->querySelectorAll("div.c span"));
}
BENCHMARK(BM_QueryDescendant)->Unit(benchmark::kMicrosecond);

void BM_WalkDescendant(benchmark::State& state)
{
    const HtmlNodePtr& root = queryTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(walkAll(root, [](const HtmlNode& n) {
            if (n.getTag() != "span")
                return false;
            // Climbs until a matching div is found or the parents run out, so a span outside such
            // a div costs its whole ancestor chain.
            for (HtmlNodePtr up = n.getParent(); up; up = up->getParent())
                if (up->getTag() == "div" && hasClass(*up, "c"))
                    return true;
            return false;
        }));
}
BENCHMARK(BM_WalkDescendant)->Unit(benchmark::kMicrosecond);

} // namespace
