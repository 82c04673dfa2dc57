// The parser's byte rules, as input -> tree tables, and the reference decoder.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlparser.h"
#include "htmldump.h"

namespace {

// `tree` uses the dump notation: tag[attributes](children), text in double quotes, a tag's own raw
// or option text after a colon in single quotes, expressions in braces. An element with an empty
// tag name shows as "?".
struct Case
{
    const char* input;
    const char* tree;
};

// Takes a pointer range because the tables differ in length. A mismatch does not stop the loop, so
// one run reports all failing rows.
void expectTrees(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(dumpChildren(*parseHtml(c->input)), c->tree) << "input: " << c->input;
}

// Recovery follows rules of its own. Every "<" opens a tag, so "a < b" gives a nameless element
// with the attribute b. A new p, li or td ends an open one of its kind, but a tr inside a td
// nests. An end tag that matches no open element closes the div it stands in, and one at the top
// level is ignored, so "y" and "z" join into one text. A repeated attribute keeps its first place
// and takes the last value.
TEST(HtmlParser, StructureAndRecovery)
{
    const Case cases[] = {
        {"", ""},
        {"a < b", "\"a \" ?[b=]"},
        {"a < b>c", "\"a \" ?[b=](\"c\")"},
        {"x<", "\"x\" ?"},
        {"<p>one<p>two</p>", "p(\"one\") p(\"two\")"},
        {"<ul><li>a<li>b</ul>c", "ul(li(\"a\") li(\"b\")) \"c\""},
        {"<p>a<div>b</div>", "p(\"a\") div(\"b\")"},
        {"<p>a<hr>b", "p(\"a\") hr \"b\""},
        {"<p>a<li>b", "p(\"a\" li(\"b\"))"},
        {"<dl><dt>a<dd>b<dt>c</dl>", "dl(dt(\"a\") dd(\"b\") dt(\"c\"))"},
        {"<div>x</span>y</div>", "div(\"x\") \"y\""},
        {"<b><i>x</b>y</i>z", "b(i(\"x\")) \"yz\""},
        {"<table><tr><td>a<td>b<tr><th>c</table>", "table(tr(td(\"a\") td(\"b\" tr(th(\"c\")))))"},
        {"<table><tr><td>a<tbody><tr>", "table(tr(td(\"a\" tbody(tr))))"},
        {"<div>a</div foo>b", "div(\"a\") \"b\""},
        {"<div>a</DIV", "div(\"a\")"},
        {"<select><option>a<option>b<optgroup><option>c</select>",
         "select(option:'a' option:'b' optgroup(option:'c'))"},
        {"<br>x", "br \"x\""},
        {"<br/>x", "br \"x\""},
        {"<div/>x", "div \"x\""},
        {"<div />x", "div \"x\""},
        {"<div / >x", "div(\"x\")"},
        {"<img src=a.png/>x", "img[src=a.png] \"x\""},
        {"<!DOCTYPE html>", "<!DOCTYPE html>"},
        {"<!--a-->b<!--c", "<!--a--> \"b\" <!--c-->"},
        {"<!>x", "<!> \"x\""},
        {"<!", "?"},
        {"<div></div>  \n <p></p>", "div p"},
        {"a <b>x</b> c", "\"a \" b(\"x\") \" c\""},
        {"<b>x</b>  <!--c-->  y", "b(\"x\") <!--c--> \"  y\""},
        {"a<!--c-->  ", "\"a\" <!--c-->"},
        {"<A HREF=x CLASS=a>t</a>", "a[href=x,class=a](\"t\")"},
        {"<a href=/x>", "a[href=,x=]"},
        {"<a x='1\"2' y=\"3'4\" z = 5 w>", "a[x=1\"2,y=3'4,z=5,w=]"},
        {"<a x=1 y=2 X=3>", "a[x=3,y=2]"},
        {"<a x=\"abc", "a[x=abc]"},
        {"<a x=&lt;&#65; y=\"&amp;&foo;\">", "a[x=<A,y=&&foo;]"},
        {"<a \"q\" =v *for=\"i in l\" @click=f [x]=y>", "a[q=,v=,*for=i in l,@click=f,[x]=y]"},
        {"<a \xC3\xA9=1>", "a[1=]"},
        {"<d\xC3\xA9v>x", "d[v=](\"x\")"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

// Script content is literal up to a lower-case "</script>", so entities and "</SCRIPT>" stay in
// it. Scripts and styles inside another element are lifted to the top level, ahead of the
// outermost element that held them, and keep their order. A title is parsed normally: its own text
// is "a & " and " b" joined, hence the two blanks.
TEST(HtmlParser, RawTextAndHoisting)
{
    const Case cases[] = {
        {"<script>if (a<b) f();</script>", "script:'if (a<b) f();'"},
        {"<script>x", "script:'x'"},
        {"<script><!-- &amp; </SCRIPT></script>t", "script:'<!-- &amp; </SCRIPT>' \"t\""},
        {"<div><style>p{}</style>t</div>", "style:'p{}' div(\"t\")"},
        {"<div><p><script>a</script></p><style>b</style></div><script>c</script>",
         "script:'a' style:'b' div(p) script:'c'"},
        {"<title>a &amp; <b>x</b> b</title>", "title:'a &  b'(b(\"x\"))"},
        {"<textarea>{{ x }}</textarea>", "textarea:'{{ x }}'"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

// Blanks around an expression are trimmed and entities in it are decoded. An empty expression
// leaves no node, an unclosed one remains plain text, and braces in an attribute value are left as
// they are.
TEST(HtmlParser, Expressions)
{
    const Case cases[] = {
        {"<div>{{ user.name }}</div>", "div({{user.name}})"},
        {"<div>{{ }}</div>", "div"},
        {"a {{b", "\"a {{b\""},
        {"x {{a}} y", "\"x \" {{a}} \" y\""},
        {"{{a}}{{b}}", "{{a}} {{b}}"},
        {"{{a}} <b></b>", "{{a}} b"},
        {"x{{\t a b \n}}", "\"x\" {{a b}}"},
        {"{{&lt;}}", "{{<}}"},
        {"<a t=\"{{x}}\">", "a[t={{x}}]"},
    };
    expectTrees(std::begin(cases), std::end(cases));
}

// The second class attribute replaces the attribute's value but adds to the class list, so the two
// no longer agree. As "a" is listed twice, the lookup returns the same div twice.
TEST(HtmlParser, ClassesKeepOrderAndDuplicates)
{
    const HtmlNodePtr root = parseHtml("<div class=\" a\tb a \" CLASS='c'></div>");
    const HtmlNodePtr div = root->getChildren().at(0);
    EXPECT_EQ(div->getClasses(), (std::vector<std::string>{"a", "b", "a", "c"}));
    EXPECT_EQ(div->getAttribute("class"), "c");
    EXPECT_EQ(root->getElementsByClassName("a").size(), 2u);
}

// Five lower-case names are known, and the semicolon is required. Numbers are read leniently:
// leading blanks, a plus sign and trailing junk are accepted, so "&#97x;" gives "a". Zero,
// negative values and values above 0x10FFFF leave the reference as written. Decoding is a single
// pass: "&&amp;;" becomes "&&;" and is not looked at again.
TEST(HtmlParser, Entities)
{
    struct Ref
    {
        const char* in;
        const char* out;
    };
    const Ref cases[] = {
        {"&#65;&#x42;&#0;&foo;&amp", "AB&#0;&foo;&amp"},
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&AMP;&Lt;", "&AMP;&Lt;"},
        {"&#X41;&#x61;&#97x;&#  98;&#+99;", "Aaab" "c"},
        {"&#-65;&#;&#x;&#xg1;", "&#-65;&#;&#x;&#xg1;"},
        {"&#x0x41;", "A"},                     // the conversion accepts a 0x prefix in base 16
        {"&#xD800;", "\xED\xA0\x80"},           // surrogates are encoded like any value
        {"&#x7F;&#x80;&#x7FF;&#x800;&#xFFFF;&#x10000;&#x10FFFF;",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"&#x110000;&#2147483647;", "&#x110000;&#2147483647;"},
        {"&#4294967361;", "&#4294967361;"},     // no 32-bit wrap-around to 'A'
        {"&#2147483648;&#-2147483649;&#99999999999999999999;", "&#2147483648;&#-2147483649;&#99999999999999999999;"},
        {"&&amp;;", "&&;"},
        {"a & b; c", "a & b; c"},
        {"\xC3\xA9&#233;", "\xC3\xA9\xC3\xA9"},
        {"&#10", "&#10"},
    };
    for (const Ref& r : cases)
        EXPECT_EQ(decodeHtmlEntities(r.in), r.out) << r.in;
}

// The limit counts the root as an open element, so 255 of the 300 nested divs can be opened below
// it.
TEST(HtmlParser, OpenElementsNeverExceedTheLimit)
{
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    deep += "x";
    const HtmlNodePtr root = parseHtml(deep);
    size_t depth = 0;
    HtmlNodePtr node = root;
    // The walk ends at the first div that was not opened, since it has no children; its parent is
    // the innermost open div.
    while (!node->getChildren().empty()) {
        node = node->getChildren().front();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxOpenHtmlElements); // 255 open divs under the root, then their first child
    // The 256th div is appended but not opened: the rest follow it as siblings.
    const HtmlNodePtr last = node->getParent();
    // 300 - 255 + 1 = 46 children: the 45 divs that were not opened and the text "x" after them.
    EXPECT_EQ(last->getChildren().size(), 300u - (kMaxOpenHtmlElements - 1) + 1);
    EXPECT_EQ(dumpTree(*last->getChildren().back()), "\"x\"");
}

// The input is nested a million deep, but the limit on open elements keeps the tree shallow: past
// it the b elements become siblings in one very long list. Building, indexing, reading and freeing
// that list must all cope.
TEST(HtmlParser, MillionDeepInputParsesAndFrees)
{
    std::string deep;
    deep.reserve(5'000'001);
    for (int i = 0; i < 1'000'000; ++i)
        deep += "<b>";
    deep += "x";
    HtmlNodePtr root = parseHtml(deep);
    EXPECT_EQ(root->textContent(), "x");
    EXPECT_EQ(root->getElementsByTagName("b").size(), 1'000'000u);
    // Let go here as a step of its own, so that freeing the tree is plainly part of the test.
    root.reset();
}

} // namespace
