// Tree to text, and back: what the emitter writes must read back as the same tree.
#include "helpers.h"

#include <random>

using qvmltest::dump;
using qvmltest::parseText;

namespace {

// `raw` is the value as stored, not as read: text in quotes is still encoded, so a raw "x y" with
// its quotes stands for the plain text x y.
QVMLNodePtr node(const std::string& tag, bool unique, const std::string& raw = {}, bool null = false)
{
    QVMLNodePtr n = QVMLNode::create(tag, unique);
    n->setRawValue(raw);
    n->setNull(null);
    return n;
}

std::string emitDoc(std::initializer_list<QVMLNodePtr> children)
{
    const QVMLDocumentPtr doc = QVMLDocument::create();
    for (const QVMLNodePtr& c : children)
        doc->addChild(c);
    return doc->emit();
}

TEST(Emitter, LineForms)
{
    const struct
    {
        const char* name;
        QVMLNodePtr node;
        const char* text;
    } cases[] = {
        {"unique empty", node("a", true), "a:"},
        {"non-unique empty", node("a", false), "a"},
        {"value", node("a", true, "5"), "a: 5"},
        {"item", node("", false, "5"), "- 5"},
        {"empty item", node("", false), "-"},
        {"null item", node("", false, "", true), "- ~"},
        {"null tag", node("a", false, "", true), "a: ~"},
        {"decoded value", node("a", true, "\"x y\""), "a: x y"},
        {"block strip", node("a", true, "a\nb"), "a: |-\n  a\n  b"},
        {"block clip", node("a", true, "a\n"), "a: |\n  a"},
        {"block keep", node("a", true, "a\n\n"), "a: |+\n  a\n  "},
        {"block keeps inner indentation", node("a", true, "x\n  y"), "a: |-\n  x\n    y"},
        {"web address", node("http://h:80/p", true, "v"), "http://h:80/p: v"},
        {"web address unique", node("http://h:80/p", true), "http://h:80/p:"},
        {"web address with colon blank", node("http://h: x", true, "v"), "\"http://h: x\": v"},
        {"colon in key", node("a:b", true, "v"), "\"a:b\": v"},
        {"dash key", node("-a", false), "\"-a\""},
        {"variable key", node("&v", true, "1"), "\"&v\": 1"},
        {"comment keys", node("//c", true, "1"), "\"//c\": 1"},
        {"hash key", node("#c", true, "1"), "\"#c\": 1"},
        {"quote key", node("\"q\"", true), "\"\\\"q\\\"\":"},
        {"blank key", node(" a", true), "\" a\":"},
        {"reference value", node("a", true, "$v"), "a: \"$v\""},
        {"null marker value", node("a", true, "\"~\""), "a: \"~\""},
        {"list value", node("a", true, "[x]"), "a: \"[x]\""},
        {"block header value", node("a", true, "|-"), "a: \"|-\""},
        {"blank value", node("a", true, "\" x \""), "a: \" x \""},
        {"quoted text value", node("a", true, "\"\\\"q\\\"\""), "a: \"\\\"q\\\"\""},
        {"escapes", node("a", true, "\"\\\"\\\\n\\\"\""), "a: \"\\\"\\\\n\\\"\""},
        {"line of blanks in text", node("a", true, "\"x\\n \\ny\""), "a: \"x\\n \\ny\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.node->emit(), c.text) << c.name;
}

TEST(Emitter, ChildrenAndDocument)
{
    const QVMLNodePtr a = node("a", true, "1");
    a->addChild(node("b", false));
    a->addChild(node("", false, "x"));
    // A node's text has no line end at its close; the document's text below does.
    EXPECT_EQ(a->emit(), "a: 1\n  b\n  - x");
    EXPECT_EQ(emitDoc({a, node("c", true, "2")}), "a: 1\n  b\n  - x\nc: 2\n");
    // Even an empty document is written as one line end.
    EXPECT_EQ(QVMLDocument::create()->emit(), "\n");
}

TEST(Emitter, MultiLineValueWithChildrenStaysOnOneLine)
{
    const QVMLNodePtr a = node("a", true, "x\ny");
    a->addChild(node("b", true, "1"));
    // In block form the text lines would be indented just like the child b, so the value is quoted
    // and its line end escaped.
    EXPECT_EQ(a->emit(), "a: \"x\\ny\"\n  b: 1");
}

// ---- round trip over generated trees ----

const char* const nastyTags[] = {
    "a", "b", "key", "a:b", "a: b", "-x", "&v", "&", "$v", "//c", "#h", " sp", "sp ", "\"q\"", "\"", "q\"x",
    "http://h:80/p", "http://h: x", "https://h:", "http://", "x\ny", "t\tab", "~", "[l]", "|", "c\\n", "\r", "\\",
};
// Values that resemble syntax (null marker, lists, block headers, references, comments, items), or
// whose blanks, line ends, quotes and backslashes are easily lost on the way.
const char* const nastyValues[] = {
    "", "1", "~", "[a, b]", "[]", "|", "|-", "|+", "$v", "$", "$&", "&v", " lead", "trail ", "\"q\"", "\"", "a\nb",
    "a\n", "a\n\n", "\n", "\n\n", " \n x", "x\n \ny", "a\r\nb", "x\r", "C:\\new", "\\\"", "\\", "- x", "# c", "// c",
    ":", "a: b", "\t", "\ta", "a\t", "  indented\n    more", "$v\nx", "[a\nb]", "\"a\nb\"", "\"\\t\"", "\v", "x\fy",
};

std::string randomText(std::mt19937& rng)
{
    // Mostly characters with a meaning in the format, with a few plain ones between them.
    static const char alphabet[] = "ab:-&$#/\"\\[]~|,. \t\n\rz0";
    std::string s;
    // Length 0 is possible, so callers may get an empty tag or value.
    const int n = std::uniform_int_distribution<int>(0, 6)(rng);
    // sizeof counts the terminating zero, so the last usable index is sizeof - 2.
    for (int i = 0; i < n; ++i)
        s += alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(rng)];
    return s;
}

template<size_t N>
std::string pick(std::mt19937& rng, const char* const (&pool)[N])
{
    // One draw in four is free text; the rest come from the pool, whose size N is deduced from the
    // array.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        return randomText(rng);
    return pool[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// A tagged node with a value or a null marker is always written with a colon,
// which reads back as unique: the generator makes such nodes unique.
QVMLNodePtr randomNode(std::mt19937& rng, int depth)
{
    // Draws 0 to 99, so chance(25) holds for 25 of 100 values.
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const std::string tag = chance(25) ? std::string() : pick(rng, nastyTags);
    const QVMLNodePtr n = QVMLNode::create(tag, chance(50));
    n->setNull(chance(10));
    if (!n->isNull()) {
        // Quotes are simply put around the text below, which is valid encoding only if it has no
        // quote or backslash of its own; such text is stored as it is.
        std::string value = chance(30) ? std::string() : pick(rng, nastyValues);
        // Sometimes store the value quoted with escapes, as a parsed file would.
        if (chance(20) && value.find_first_of("\\\"") == std::string::npos)
            value = "\"" + value + "\"";
        n->setRawValue(value);
    }
    if (!tag.empty() && (!n->rawValue().empty() || n->isNull()))
        n->setUnique(true);
    // The root is at depth 0 and nodes at depth 4 stay leaves, which bounds the recursion.
    if (depth < 4) {
        const int count = std::uniform_int_distribution<int>(0, depth == 0 ? 6 : 3)(rng);
        // The count is an upper limit: a child may replace an earlier sibling with the same tag.
        for (int i = 0; i < count; ++i)
            n->addChild(randomNode(rng, depth + 1));
    }
    return n;
}

// Walks both trees in step. A failed ASSERT leaves only the current level and the levels above go
// on, so the caller has to ask HasFatalFailure().
void expectSameTree(const QVMLNode& expected, const QVMLNode& actual, const std::string& path)
{
    ASSERT_EQ(expected.size(), actual.size()) << path;
    for (int i = 0; i < expected.size(); ++i) {
        const QVMLNode& e = *expected.childAt(i);
        const QVMLNode& a = *actual.childAt(i);
        // Names the position for the message, for example /0[a]/2[b].
        const std::string here = path + "/" + std::to_string(i) + "[" + e.tag() + "]";
        ASSERT_EQ(e.tag(), a.tag()) << here;
        ASSERT_EQ(e.isNull(), a.isNull()) << here;
        // For null nodes the marker is all that counts, so values are not compared.
        if (!e.isNull()) {
            // Compares decoded values, since the same text may be stored quoted in one tree and
            // plain in the other.
            ASSERT_EQ(e.value<std::string>(), a.value<std::string>()) << here;
        }
        // The flag means nothing on untagged nodes (they never replace a sibling).
        if (!e.tag().empty()) {
            ASSERT_EQ(e.isUnique(), a.isUnique()) << here;
        }
        expectSameTree(e, a, here);
    }
}

TEST(EmitterRoundTrip, GeneratedTreesReadBackUnchanged)
{
    // The seed gives the same trees on each run with the same standard library; the distributions
    // may draw differently in another one.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        const QVMLDocumentPtr doc = QVMLDocument::create();
        // Only the root's children go into the document, as its own tag and value have no place in
        // the text.
        const QVMLNodePtr root = randomNode(rng, 0);
        for (const QVMLNodePtr& child : root->allChildren())
            doc->addChild(child);
        const std::string text = doc->emit();
        QVMLDocumentPtr back;
        {
            // Reading back the emitter's own text must not log anything either.
            qvmltest::LogCapture quiet;
            ASSERT_NO_THROW(back = parseText(text)) << text;
            EXPECT_EQ(quiet.text(), "") << text;
        }
        expectSameTree(*doc, *back, "");
        // Stops at the first bad tree and prints its text, instead of repeating failures for the
        // remaining rounds.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "round " << round << ", text:\n" << text << "\nread back:\n" << dump(back);
            return;
        }
        // Emitting the tree that was read back must give the same text again, so repeated saves
        // don't change a file.
        EXPECT_EQ(back->emit(), text);
    }
}

TEST(EmitterRoundTrip, ParsedFileSavesToSameTree)
{
    const std::string text =
        "a: 1\n  b\n  c: |\n    line\n\n  d: [x, y]\n&v: 5\ne: $v\nf: \"$v\"\nhttp://h:80/x: y\n- \"  item \"\n";
    // The plain $v reads as the variable's value 5, the quoted one as the two characters
    // themselves. After saving and reading again, both must still come out that way.
    const QVMLDocumentPtr first = parseText(text);
    const QVMLDocumentPtr second = parseText(first->emit());
    expectSameTree(*first, *second, "");
    EXPECT_EQ(second->childValue<std::string>("e"), "5");
    EXPECT_EQ(second->childValue<std::string>("f"), "$v");
}

} // namespace
