// Writing trees back as HTML and replacing content.
#include <gtest/gtest.h>

#include "html/htmlparser.h"
#include "htmldump.h"

namespace {

TEST(HtmlSerialise, Forms)
{
    struct Case
    {
        const char* input;
        const char* outer;
    };
    // Output is normalised, not a copy of the input. An empty attribute value is written as a bare
    // name, and any element without children is self-closed, even a div. A repeated attribute
    // keeps its first position but takes the last value, so "b=2 a=1 B=3" gives b="3" then a="1".
    // Entities in text come out decoded, while double quotes in attribute values are escaped.
    const Case cases[] = {
        {"<b c=d>e</b>", "<b c=\"d\">e</b>"},
        {"<b c>e</b>", "<b c>e</b>"},
        {"<b c=\"\">e</b>", "<b c>e</b>"},
        {"<div></div><br><img src=x>", "<div /><br /><img src=\"x\" />"},
        {"1 &lt; 2 &amp; 3", "1 < 2 & 3"},
        {"<i>{{ x }}</i>", "<i>{{x}}</i>"},
        {"<!DOCTYPE html><!--c-->", "<!DOCTYPE html><!--c-->"},
        {"<p b=2 a=1 B=3>x</p>", "<p b=\"3\" a=\"1\">x</p>"},
        {"<p t='1 < \"2\"'>x</p>", "<p t=\"1 < &quot;2&quot;\">x</p>"},
        {"<title>a<b>x</b>c</title>", "<title><b>x</b>ac</title>"},
        {"<div><script>s()</script></div>", "<script>s()</script><div />"},
    };
    for (const Case& c : cases) {
        // The parse root has no tag of its own, so its outer HTML is just its children in
        // sequence.
        EXPECT_EQ(parseHtml(c.input)->outerHTML(), c.outer) << c.input;
    }
}

TEST(HtmlSerialise, InnerHtml)
{
    const HtmlNodePtr root = parseHtml("<option>t<b>x</b></option>y");
    // Child elements precede the text in an option, as they do for title in the table above, so
    // "t" comes out after the bold element.
    EXPECT_EQ(root->getChildren().at(0)->innerHTML(), "<b>x</b>t");
    EXPECT_EQ(root->getChildren().at(1)->innerHTML(), "y");
    EXPECT_EQ(root->innerHTML(), "<option><b>x</b>t</option>y");
}

TEST(HtmlSerialise, QuotedValuesSurviveARoundTrip)
{
    const HtmlNodePtr first = parseHtml("<a x='say \"hi\"' y=\"it's\" z>t</a>");
    const HtmlNodePtr again = parseHtml(first->outerHTML());
    // Trees are compared rather than strings, because writing changes the quoting style of the
    // source.
    EXPECT_EQ(dumpChildren(*again), dumpChildren(*first));
    EXPECT_EQ(again->getChildren().at(0)->getAttribute("x"), "say \"hi\"");
}

// Every generated document whose texts hold no '<' or '&' reads back the same.
TEST(HtmlSerialise, GeneratedCorpusRoundTrips)
{
    const auto records = generateRecords("tree", 104, 600);
    // Stops early if the generator delivers fewer or more records than requested, since the loop
    // would otherwise check a different corpus.
    ASSERT_EQ(records.size(), 600u);
    int compared = 0;
    for (const auto& [input, unused] : records) {
        const HtmlNodePtr tree = parseHtml(input);
        const std::string text = tree->textContent();
        // Text is written without escaping, so a decoded "<" or "&" could be read back as markup
        // or an entity.
        if (text.find_first_of("<&") != std::string::npos)
            continue;
        ++compared;
        const std::string html = tree->outerHTML();
        EXPECT_EQ(dumpChildren(*parseHtml(html)), dumpChildren(*tree)) << input << "\nwritten:\n" << html;
    }
    // Keeps the skip above from quietly emptying the test.
    EXPECT_GT(compared, 100);
}

TEST(HtmlSerialise, SetInnerHtml)
{
    struct Case
    {
        const char* document;
        const char* html;
        const char* result;
    };
    // The new content replaces the old, and scripts in it are dropped. Parsing stops at a closing
    // html tag, so "a</html>b" leaves only "a", while a textarea keeps the markup as raw text. An
    // empty string clears the element.
    const Case cases[] = {
        {"<div id=t>old<b></b></div>", "<p>a</p><script>s()</script>", "div[id=t](p(\"a\"))"},
        {"<div id=t>x</div>", "a</html>b", "div[id=t](\"a\")"},
        {"<textarea id=t><b></b></textarea>", "<b>x</b>", "textarea[id=t]:'<b>x</b>'"},
        {"<div id=t></div>", "<html>x</html>", "div[id=t](html(\"x\"))"},
        {"<div id=t>a</div>", "", "div[id=t]"},
    };
    for (const Case& c : cases) {
        const HtmlNodePtr root = parseHtml(c.document);
        const HtmlNodePtr target = root->getElementById("t");
        ASSERT_TRUE(target);
        target->setInnerHTML(c.html);
        EXPECT_EQ(dumpTree(*target), c.result) << c.html;
    }
    // The copies join the receiving tree's indexes.
    const HtmlNodePtr root = parseHtml("<div id=t></div>");
    root->getElementById("t")->setInnerHTML("<i id=n class=k></i>");
    EXPECT_TRUE(root->getElementById("n"));
    EXPECT_EQ(root->getElementsByClassName("k").size(), 1u);
    // A text node is left alone.
    const HtmlNodePtr text = parseHtml("x")->getChildren().at(0);
    text->setInnerHTML("<b></b>");
    EXPECT_EQ(dumpTree(*text), "\"x\"");
}

TEST(HtmlSerialise, SetOuterHtml)
{
    const HtmlNodePtr root = parseHtml("<p id=a></p><p id=b></p><p id=c></p>");
    // The new nodes take the place of the old one between its siblings, and the replaced node's id
    // no longer resolves.
    root->getElementById("b")->setOuterHTML("<i></i><u></u>");
    EXPECT_EQ(dumpChildren(*root), "p[id=a] i u p[id=c]");
    EXPECT_EQ(root->getElementById("b"), nullptr);

    // With no parent there is nowhere to put a replacement, so the element stays and receives the
    // markup as its content.
    const HtmlNodePtr lone = std::make_shared<HtmlNode>(HtmlNode::Element, "div");
    lone->setOuterHTML("<b>x</b>");
    EXPECT_EQ(dumpTree(*lone), "div(b(\"x\"))");

    const HtmlNodePtr only = parseHtml("<s id=s></s>");
    // The unmatched closing div ends the parsing, so "b" is lost.
    only->getElementById("s")->setOuterHTML("a</div>b");
    EXPECT_EQ(dumpChildren(*only), "\"a\"");
}

} // namespace
