// The variable pass: definitions, references, scopes, chains and their messages.
#include "helpers.h"

using qvmltest::countOf;
using qvmltest::LogCapture;
using qvmltest::parseText;

namespace {

// Follows child indices down from root, counting definitions and null nodes too, and returns the
// stored text without decoding quotes or escapes.
std::string valueAt(const QVMLNodePtr& root, std::initializer_list<int> path)
{
    QVMLNodePtr n = root;
    for (int i : path)
        n = n->childAt(i);
    return n->rawValue();
}

TEST(Variables, ScopesAndShadowing)
{
    LogCapture log;
    // The top level is before 0, &color 1 and outer 2, so {2, 1, 2, 0} is the use inside deeper.
    // before stands above the definition and still gets red: a definition holds for its whole
    // scope, not from its line on. The spellings $&color and $ color name the same variable as
    // $color.
    const QVMLDocumentPtr doc = parseText(
        "before: $color\n"
        "&color: red\n"
        "outer\n"
        "  use: $color\n"
        "  inner\n"
        "    &color: blue\n"
        "    use: $&color\n"
        "    deeper\n"
        "      use: $ color\n"
        "  after: $color\n");
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(doc->childValue<std::string>("before"), "red");
    EXPECT_EQ(valueAt(doc, {2, 0}), "red");
    EXPECT_EQ(valueAt(doc, {2, 1, 1}), "blue");
    EXPECT_EQ(valueAt(doc, {2, 1, 2, 0}), "blue");
    EXPECT_EQ(valueAt(doc, {2, 2}), "red");
    // Definitions stay in the tree unchanged, marked unique; only the top level is global.
    EXPECT_EQ(doc->childAt(1)->tag(), "&color");
    EXPECT_TRUE(doc->childAt(1)->isUnique());
    EXPECT_EQ(doc->globalVariables().size(), 1u);
    EXPECT_EQ(doc->globalVariables().at("color"), "red");
}

TEST(Variables, QuotingAndValues)
{
    LogCapture log;
    // Quotes around a definition are removed when it is used, but a quoted reference such as z
    // stays literal. The newline that ends the block does not reach w. A list keeps its items as
    // children, so v gets empty text, and a $ without a name is left as it is, with no message.
    const QVMLDocumentPtr doc = parseText(
        "&a: \"quoted text\"\n"
        "&b: 'single'\n"
        "&block: |\n  line one\n  line two\n"
        "&list: [x, y]\n"
        "x: $a\n"
        "y: $b\n"
        "z: \"$a\"\n"
        "w: $block\n"
        "v: $list\n"
        "d: $\n"
        "e: $&\n");
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(doc->childValue<std::string>("x"), "quoted text");
    EXPECT_EQ(doc->childValue<std::string>("y"), "single");
    EXPECT_EQ(doc->requireChild("z")->rawValue(), "\"$a\"");
    EXPECT_EQ(doc->childValue<std::string>("w"), "line one\nline two");
    EXPECT_EQ(doc->childValue<std::string>("v"), "");
    EXPECT_EQ(doc->childValue<std::string>("d"), "$");
    EXPECT_EQ(doc->childValue<std::string>("e"), "$&");
}

TEST(Variables, RedefinitionLogsOnlyAtTopLevel)
{
    LogCapture log;
    // A repeated unique tag replaces the earlier node while parsing, so the two
    // definitions are written with different tags that name the same variable.
    const QVMLDocumentPtr doc = parseText("&a: 1\n& a: 2\nx: $a\nn\n  &b: 1\n  & b: 2\n  y: $b\n");
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Overriding global QVML variable: a"), 1) << text;
    // The overriding message itself contains this phrase, so a count of one shows that the second
    // b inside n was taken without a message.
    EXPECT_EQ(countOf(text, "QVML variable"), 1) << text;
    EXPECT_EQ(doc->childValue<std::string>("x"), "2");
    // n is the fourth child and y its third, as both spellings of each definition stay in the
    // tree. The later one wins at either level.
    EXPECT_EQ(valueAt(doc, {3, 2}), "2");
    EXPECT_EQ(doc->globalVariables().at("a"), "2");
}

TEST(Variables, ForwardChainResolvesAtUse)
{
    LogCapture log;
    // When &a is read, b is unknown: that is logged once and a keeps the text $b. By the time x is
    // resolved b is known, so x goes from a through $b to 5.
    const QVMLDocumentPtr doc = parseText("&a: $b\n&b: 5\nx: $a\n");
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Undefined QVML variable: b"), 1) << text;
    EXPECT_EQ(countOf(text, "QVML variable"), 1) << text;
    EXPECT_EQ(doc->childValue<int>("x"), 5);
    // An unresolved definition does not become global.
    EXPECT_FALSE(doc->globalVariables().contains("a"));
}

TEST(Variables, CycleIsReportedAndKept)
{
    LogCapture log;
    // x leads to a, then to b, then back to a. The walk stops at the repeated name, logs it, and x
    // keeps its own text.
    const QVMLDocumentPtr doc = parseText("&a: $b\n&b: $a\nx: $a\n");
    const std::string text = log.text();
    // Once for each definition: b is not defined yet when either is read.
    EXPECT_EQ(countOf(text, "Undefined QVML variable: b"), 2) << text;
    EXPECT_EQ(countOf(text, "Circular QVML variable reference: a"), 1) << text;
    EXPECT_EQ(doc->childValue<std::string>("x"), "$a");
}

TEST(Variables, UndefinedAndMalformed)
{
    LogCapture log;
    const QVMLDocumentPtr doc = parseText("x: $nothing\n&: 1\n\"&\t\": 2\n& \t: 3\n");
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Undefined QVML variable: nothing"), 1) << text;
    // The newline in the searched text shows that nothing follows the & in the message.
    EXPECT_EQ(countOf(text, "Malformed QVML variable: &\n"), 1) << text;
    // A quoted tag is literal: never a definition.
    EXPECT_EQ(countOf(text, "Malformed QVML variable"), 1) << text;
    EXPECT_EQ(doc->childValue<std::string>("x"), "$nothing");
    // The unresolved reference stays as text, so reading it as a number throws and does not
    // quietly give 0.
    EXPECT_THROW(doc->childValue<int>("x"), QVMLException);
}

TEST(Variables, LongChainNeedsNoDeepStack)
{
    std::string text = "&v0: end\n";
    // Each definition refers to the one before it, which is known by then, so nothing is logged. A
    // resolver that called itself for each link would go 20000 calls deep at x.
    for (int i = 1; i <= 20000; ++i)
        text += "&v" + std::to_string(i) + ": $v" + std::to_string(i - 1) + "\n";
    text += "x: $v20000\n";
    LogCapture log;
    const QVMLDocumentPtr doc = parseText(text);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(doc->childValue<std::string>("x"), "end");
}

} // namespace
