// The text syntax: what each line form becomes, and the errors with their lines.
#include <fstream>
#include "helpers.h"
#include "support/paths.h"

using qvmltest::dump;
using qvmltest::parseText;

namespace {

// name becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
// in it, and each may occur once. In tree, "\\n" is a newline inside a value and "\n" ends the row
// of a node.
struct SyntaxCase
{
    const char* name;
    std::string text;
    std::string tree;
};

class ParserSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ParserSyntax, BuildsTree)
{
    const SyntaxCase& c = GetParam();
    EXPECT_EQ(dump(parseText(c.text)), c.tree);
}

// A colon after the tag makes a node unique, shown by '!'. A block drops the indentation below its
// owner and keeps further blanks; its ending depends on the sign. For x followed by three blank
// lines, | leaves one newline, |- none and |+ all four. An empty | block still gives one newline.
// In a bracket list a piece of blanks is kept as an empty item, while nothing at all between two
// commas is dropped.
const SyntaxCase syntaxCases[] = {
    {"TagColonValue", "a: 1\n", "[a]!=1\n"},
    {"TagColonOnly", "a:\n", "[a]!=\n"},
    {"TagAloneRepeats", "a\na\n", "[a]=\n[a]=\n"},
    {"UniqueReplacesEarlier", "a: 1\nb: 2\na: 3\n", "[a]!=3\n[b]!=2\n"},
    {"UniqueReplacesAllNonUnique", "a\nb\na\na: 9\n", "[a]!=9\n[b]=\n"},
    {"ValueKeepsLaterColons", "a:b:c\n", "[a]!=b:c\n"},
    {"ListItems", "- x\n-y\n-\n", "[]=x\n[]=y\n[]=\n"},
    {"ListItemWithColonIsUnique", "- a:b\n", "[]!=a:b\n"},
    {"NullTag", "a: ~\n", "[a]!~=\n"},
    {"NullItem", "- ~\n", "[]~=\n"},
    {"BracketList", "a: [x, y , z]\n", "[a]!=\n  []=x\n  []=y\n  []=z\n"},
    {"BracketListDropsEmptyPieces", "a: [ a , , b]\n", "[a]!=\n  []=a\n  []=\n  []=b\n"},
    {"BracketEmpty", "a: []\n", "[a]!=\n"},
    {"BracketDoubleComma", "a: [x,,y]\n", "[a]!=\n  []=x\n  []=y\n"},
    {"CommentsSkipped", "// c\n# d\na: 1 // not a comment\n", "[a]!=1 // not a comment\n"},
    {"QuotesStayInTree", "a: \"x y\"\n", "[a]!=\"x y\"\n"},
    {"TrailingBlanksTrimmed", "a:  x \t \n", "[a]!=x\n"},
    {"Nesting", "a\n  b: 1\n  c\n    d: 2\ne: 3\n", "[a]=\n  [b]!=1\n  [c]=\n    [d]!=2\n[e]!=3\n"},
    {"DedentSeveralLevels", "a\n  b\n    c\nd\n", "[a]=\n  [b]=\n    [c]=\n[d]=\n"},
    {"IndentedCommentKeepsPlace", "a\n  b\n      // deep comment\nc\n", "[a]=\n  [b]=\n[c]=\n"},
    {"CarriageReturns", "a: 1\r\n  b: 2\r\nc\r\n", "[a]!=1\n  [b]!=2\n[c]=\n"},
    {"NoFinalNewline", "a: 1\nb: 2", "[a]!=1\n[b]!=2\n"},
    {"BlankLinesAndComments", "\n\n  \n# x\n", ""},
    {"WebAddressWithPort", "http://host:8080/path: value\n", "[http://host:8080/path]!=value\n"},
    {"WebAddressAlone", "https://host:443/x\n", "[https://host:443/x]=\n"},
    {"WebAddressUnique", "http://host:80:\n", "[http://host:80]!=\n"},
    {"WebAddressTabSeparator", "http://h:1\tx:\tv\n", "[http://h:1\tx]!=v\n"},
    {"QuotedTagTakenLiterally", "\"a:b\": c\n\"-x\"\n\"&v\": 1\n", "[a:b]!=c\n[-x]=\n[&v]!=1\n"},
    {"QuotedTagEscapes", "\"a\\\"b\\n\": x\n", "[a\"b\n]!=x\n"},
    {"QuoteNotClosedIsPlainTag", "\"a: b\n", "[\"a]!=b\n"},
    {"BlockClip", "a: |\n  x\n    y\n\n\n\nb: 1\n", "[a]!=x\\n  y\\n\n[b]!=1\n"},
    {"BlockStrip", "a: |-\n  x\n  y\n\n\n", "[a]!=x\\ny\n"},
    {"BlockKeep", "a: |+\n  x\n\n\n\nb: 1\n", "[a]!=x\\n\\n\\n\\n\n[b]!=1\n"},
    {"BlockKeepsTabsAndBlankLines", "a: |-\n  x\t1\n\n  \ty\n", "[a]!=x\t1\\n\\n\ty\n"},
    {"BlockEndsAtOwnerDepth", "n\n  a: |\n    text\n  b: 2\n", "[n]=\n  [a]!=text\\n\n  [b]!=2\n"},
    {"BlockEmpty", "a: |\nb: |-\n", "[a]!=\\n\n[b]!=\n"},
    {"BlockLastLineWithoutNewline", "a: |+\n  x", "[a]!=x\\n\n"},
    {"BlockInListItem", "- |-\n  one\n  two\n", "[]=one\\ntwo\n"},
    {"TabInsideValue", "a: x\ty\n", "[a]!=x\ty\n"},
};

// The last argument names each run after its row, so a failure shows BlockClip and not an index.
INSTANTIATE_TEST_SUITE_P(Syntax, ParserSyntax, testing::ValuesIn(syntaxCases),
                         [](const testing::TestParamInfo<SyntaxCase>& info) { return info.param.name; });

struct ErrorCase
{
    const char* name;
    std::string text;
    std::string message;
};

class ParserErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, ReportsMessageAndLine)
{
    const ErrorCase& c = GetParam();
    try {
        // The source is passed because a message carries its line number only when the document
        // has one.
        parseText(c.text, "/client/client.qvmod");
        // Without this, text that parses quietly would pass the test. FAIL() records the failure
        // and returns, so the handler below is not involved.
        FAIL() << "no error for " << c.name;
    } catch (const QVMLException& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

const ErrorCase errorCases[] = {
    {"TabIndent", "a\n\tb: 1\n", "QVML error in '/client/client.qvmod' at line 2: indentation with tabs are not allowed"},
    {"BlanksThenTab", "a\n  \tb\n", "QVML error in '/client/client.qvmod' at line 2: indentation with tabs are not allowed"},
    {"OddIndent", "a\n  b\n   c\n", "QVML error in '/client/client.qvmod' at line 3: must indent every 2 spaces"},
    {"BlanksTabComment", "a\n  \t# c\n", "QVML error in '/client/client.qvmod' at line 2: indentation with tabs are not allowed"},
    {"OddIndentComment", "a\n   // c\n", "QVML error in '/client/client.qvmod' at line 2: must indent every 2 spaces"},
    {"TooDeep", "a\n    b\n", "QVML error in '/client/client.qvmod' at line 2: invalid indentation depth, are you indenting correctly?"},
    {"FirstLineIndented", "  a: 1\n", "QVML error in '/client/client.qvmod' at line 1: orphaned node detected (indentation error?): 'a'"},
    {"ChildOfComment", "// c\n  b\n", "QVML error in '/client/client.qvmod' at line 2: orphaned node detected (indentation error?): 'b'"},
    {"TabInBlockAtOwnerDepth", "a: |\n  x\n\tb\n", "QVML error in '/client/client.qvmod' at line 3: indentation with tabs are not allowed"},
    {"LineCountAfterBlock", "a: |\n  x\n\n b\n", "QVML error in '/client/client.qvmod' at line 4: must indent every 2 spaces"},
};

INSTANTIATE_TEST_SUITE_P(Errors, ParserErrors, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(Parser, StreamAtEndCannotBeRead)
{
    std::istringstream in;
    // The stream is no longer good before the first read, which is an error. An empty stream that
    // is still good gives an empty document, as the next test shows.
    in.setstate(std::ios::eofbit);
    try {
        QVMLDocument::parse(in, "/x.qvml");
        FAIL();
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in '/x.qvml': cannot read from input stream");
    }
}

TEST(Parser, EmptyGoodStreamGivesEmptyDocument)
{
    const QVMLDocumentPtr doc = parseText("");
    EXPECT_EQ(doc->size(), 0);
    EXPECT_EQ(doc->tag(), "");
    EXPECT_EQ(doc->source(), "test.qvml");
}

TEST(Parser, NodeSourcesCarryLineNumbers)
{
    const QVMLDocumentPtr doc = parseText("a: |\n  x\n  y\nb\n  c: 1\n", "/m/f.qvml");
    EXPECT_EQ(doc->childAt(0)->source(), "/m/f.qvml:1");
    EXPECT_EQ(doc->childAt(1)->source(), "/m/f.qvml:4");
    EXPECT_EQ(doc->childAt(1)->childAt(0)->source(), "/m/f.qvml:5");
    // Blank lines count too. With an empty source the node still stores ":3".
    EXPECT_EQ(parseText("\n\na", "")->childAt(0)->source(), ":3");
}

TEST(Parser, ErrorWithoutSourceHasNoLine)
{
    try {
        // Three blanks on the second line raise the error. Its line is known, but without a source
        // the message leaves it out.
        parseText("a\n   b\n", "");
        FAIL();
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error: must indent every 2 spaces");
    }
}

TEST(Parser, RepeatedUniqueTagMergesOnlyAcrossChildren)
{
    // At parse time a repeated unique tag is attached before its own children
    // are read, so it replaces the earlier node and its children.
    const QVMLDocumentPtr doc = parseText("a:\n  x: 1\na:\n  y: 2\n");
    // x is gone. Adding a finished node with addChild would have merged the two into x and y.
    EXPECT_EQ(dump(doc), "[a]!=\n  [y]!=2\n");
}

TEST(Parser, CommittedFixtureParses)
{
    std::ifstream file(dvtest::sourceDir() + "/tests/fixtures/markup/sample.qvml");
    // Stops the test here when the file cannot be opened; otherwise the parser's own error about
    // the stream would hide the cause.
    ASSERT_TRUE(file.good());
    const QVMLDocumentPtr doc = QVMLDocument::parse(file, "sample.qvml");
    const QVMLNodePtr module = doc->requireChild("Module");
    EXPECT_EQ(module->childValue<std::string>("name"), "client");
    EXPECT_EQ(module->childValue<int>("autoload-priority"), 100);
    EXPECT_TRUE(module->childValue<bool>("autoload"));
    // Both entries are counted by size(), which would count a null entry as well.
    EXPECT_EQ(module->requireChild("scripts")->size(), 2);
    // The decoded block keeps its inner indentation and ends in a single newline.
    EXPECT_EQ(module->childValue<std::string>("@onLoad"), "init()\nif x then\n  y()\nend\n");
    // The value is split off at the first colon after the tag, so the colons of the address stay
    // in it.
    EXPECT_EQ(module->childValue<std::string>("website"), "https://example.org/a:b");
    EXPECT_EQ(module->childValue<std::string>("color"), "#ff0000");
    EXPECT_EQ(module->childValue<std::string>("title"), "A \"quoted\"\ttitle");
}

} // namespace
