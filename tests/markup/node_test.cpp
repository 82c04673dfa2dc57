// The node tree: lookups, the add rule, copies, typed values and messages.
#include "helpers.h"

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

using qvmltest::dump;
using qvmltest::parseText;

namespace {

// Sets the unique flag apart from the value. The overload create(tag, value) gives a unique node
// instead, as UniqueWithoutChildrenReplaces shows.
QVMLNodePtr tagged(const std::string& tag, bool unique, const std::string& value = {})
{
    QVMLNodePtr node = QVMLNode::create(tag, unique);
    node->setRawValue(value);
    return node;
}

TEST(QVMLNodeAdd, NonUniqueSiblingsStay)
{
    const QVMLNodePtr root = QVMLNode::create();
    root->addChild(tagged("a", false, "1"));
    root->addChild(tagged("a", false, "2"));
    EXPECT_EQ(dump(root), "[a]=1\n[a]=2\n");
}

TEST(QVMLNodeAdd, EitherUniqueReplacesFirstAndDropsTheRest)
{
    for (const bool newUnique : {false, true}) {
        const QVMLNodePtr root = QVMLNode::create();
        // One unique side is enough. With newUnique false, the unique a=1 is replaced by a=2 and
        // that by a=3, and the slot stays unique. With newUnique true, a=1 and a=2 stand side by
        // side until a=3 takes the first slot and the second is dropped. Either way the result
        // sits between x and b, not at the end.
        root->addChild(tagged("x", false));
        root->addChild(tagged("a", !newUnique, "1"));
        root->addChild(tagged("a", false, "2"));
        root->addChild(tagged("b", false));
        root->addChild(tagged("a", newUnique, "3"));
        // With a unique old node the second "a" already replaced it.
        EXPECT_EQ(dump(root), "[x]=\n[a]!=3\n[b]=\n") << newUnique;
    }
}

TEST(QVMLNodeAdd, UntaggedAlwaysAppends)
{
    const QVMLNodePtr root = QVMLNode::create();
    root->addChild(tagged("", true, "1"));
    root->addChild(tagged("", true, "2"));
    // Both nodes are unique and share the empty tag, yet both stay: the unique rule does not apply
    // without a tag.
    EXPECT_EQ(root->size(), 2);
}

TEST(QVMLNodeAdd, UniqueWithChildrenMergesRecursively)
{
    const QVMLDocumentPtr doc = parseText("a: old\n  x: 1\n  y: 1\n  s:\n    p: 1\n");
    const QVMLDocumentPtr other = parseText("a: new\n  y: 2\n  z: 2\n  s:\n    q: 2\n", "other.qvml");
    const QVMLNodePtr newNode = other->childAt(0);
    // Children are matched by tag: y takes the new 2, s is in both and merges in turn into p and
    // q, x survives from the old node and z is added behind.
    doc->addChild(newNode);
    ASSERT_EQ(doc->size(), 1);
    // The object that was passed in takes the slot, so a caller's pointer to it still refers to
    // the node in the tree.
    EXPECT_EQ(doc->childAt(0), newNode);
    // The old node's value and flags, the new node's tag and source; old children first.
    EXPECT_EQ(dump(doc), "[a]!=old\n  [x]!=1\n  [y]!=2\n  [s]!=\n    [p]!=1\n    [q]!=2\n  [z]!=2\n");
    EXPECT_EQ(newNode->source(), "other.qvml:1");
}

TEST(QVMLNodeAdd, UniqueWithoutChildrenReplaces)
{
    const QVMLDocumentPtr doc = parseText("a: old\n  x: 1\n");
    // The new node has no children, so nothing is merged: x goes away together with the old value.
    doc->addChild(QVMLNode::create("a", "new"));
    EXPECT_EQ(dump(doc), "[a]!=new\n");
}

TEST(QVMLNode, LookupsIgnoreNullChildren)
{
    // Three nodes, of which the tag a and the list item are null. size() and childAt() count them,
    // while children(), findChild() and childValue() pass over them, so the default 7 is used for
    // a.
    const QVMLDocumentPtr doc = parseText("a: ~\nb: 1\n- ~\n");
    EXPECT_EQ(doc->findChild("a"), nullptr);
    EXPECT_EQ(doc->childValue<int>("a", 7), 7);
    EXPECT_EQ(doc->childValue<int>("b", 7), 1);
    EXPECT_EQ(doc->size(), 3);
    EXPECT_EQ(doc->children().size(), 1u);
    EXPECT_TRUE(doc->childAt(0)->isNull());
    EXPECT_FALSE(parseText("a: ~\n")->hasChildren());
}

TEST(QVMLNode, MissingChildErrors)
{
    const QVMLDocumentPtr doc = parseText("m\n  b: x\n", "/client/client.qvmod");
    const QVMLNodePtr m = doc->childAt(0);
    try {
        m->requireChild("name");
        FAIL();
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in '/client/client.qvmod:1': child node with tag 'name' not found");
    }
    EXPECT_THROW(m->childValue<std::string>("name"), QVMLException);
    // m has one child, so -1 and 1 are the nearest indices outside the range on either side.
    EXPECT_THROW(m->childAt(-1), QVMLException);
    try {
        m->childAt(1);
        FAIL();
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in '/client/client.qvmod:1': child node with index '1' not found");
    }
    // A present child with a bad value still throws even with a default.
    EXPECT_THROW(m->childValue<int>("b", 0), QVMLException);
}

TEST(QVMLNode, EditingByIdentity)
{
    const QVMLNodePtr root = QVMLNode::create();
    // a and b have the same tag and value, so only a search by pointer can tell them apart:
    // replacing b has to leave a in slot 0.
    const QVMLNodePtr a = tagged("a", false), b = tagged("a", false), c = tagged("c", false);
    root->addChild(a);
    root->addChild(b);
    // For a node that is not a child, both edits return false instead of throwing as childAt and
    // requireChild do.
    EXPECT_FALSE(root->removeChild(c));
    EXPECT_FALSE(root->replaceChild(c, a));
    EXPECT_TRUE(root->replaceChild(b, c));
    EXPECT_EQ(root->childAt(1), c);
    EXPECT_TRUE(root->removeChild(a));
    EXPECT_EQ(root->size(), 1);
    root->clearChildren();
    EXPECT_EQ(root->size(), 0);
}

TEST(QVMLNode, CloneIsDeep)
{
    const QVMLDocumentPtr doc = parseText("a: 1\n  b: ~\n  - c\n", "s");
    const QVMLNodePtr copy = doc->childAt(0)->clone();
    EXPECT_EQ(copy->source(), "s:1");
    // dump leaves out the starting node's own tag and value, so this compares the children alone,
    // the null b included.
    EXPECT_EQ(dump(copy), dump(doc->childAt(0)));
    // Index 1 is the list item, because the null b still takes index 0. The original has to keep
    // "c", which fails if the clone shares its children.
    copy->childAt(1)->setRawValue("changed");
    EXPECT_EQ(doc->childAt(0)->childAt(1)->rawValue(), "c");
}

TEST(QVMLNode, CopyAndMerge)
{
    // The document is a temporary; the pointer taken from it keeps the node usable after the
    // document is gone.
    const QVMLNodePtr target = parseText("t: tv\n  k: 1\n", "t")->childAt(0);
    const QVMLNodePtr source = parseText("s: ~\n  k: 2\n  m: 3\n", "s")->childAt(0);

    const QVMLNodePtr merged = target->clone();
    // merge takes tag, source and children from the other node but keeps the value and the null
    // state: s is null, and the result still holds "tv".
    merged->merge(source);
    EXPECT_EQ(merged->tag(), "s");
    EXPECT_EQ(merged->source(), "s:1");
    EXPECT_EQ(merged->rawValue(), "tv");
    EXPECT_FALSE(merged->isNull());
    EXPECT_EQ(dump(merged), "[k]!=2\n[m]!=3\n");

    const QVMLNodePtr copied = target->clone();
    // copy takes over the null state as well. The child list looks the same as after the merge
    // because the source has both k and m.
    copied->copy(source);
    EXPECT_EQ(copied->tag(), "s");
    EXPECT_TRUE(copied->isNull());
    EXPECT_EQ(dump(copied), "[k]!=2\n[m]!=3\n");
    // Copying a node's own child into it must not lose the source midway.
    const QVMLNodePtr self = parseText("p: 1\n  c: 2\n    d: 3\n")->childAt(0);
    self->copy(self->childAt(0));
    EXPECT_EQ(self->tag(), "c");
    EXPECT_EQ(dump(self), "[d]!=3\n");
}

// value counts for the rows with ok set; in the others it is a filler that the test does not read.
struct IntCase
{
    const char* stored;
    bool ok;
    int value;
};

TEST(QVMLNodeValue, Int)
{
    // Empty text and a lone minus sign read as 0, while quotes, blanks, a plus sign and a decimal
    // point are refused. A number that is too large is clamped and does not throw: 99999999999
    // gives 2147483647.
    const IntCase cases[] = {
        {"5", true, 5},      {"-5", true, -5},  {"", true, 0},         {"-", true, 0},
        {"\"5\"", false, 0}, {"5-", false, 0},  {"--5", false, 0},     {" 5", false, 0},
        {"5.0", false, 0},   {"+5", false, 0},  {"99999999999", true, 2147483647},
    };
    for (const IntCase& c : cases) {
        const QVMLNodePtr node = QVMLNode::create("n", std::string(c.stored));
        if (c.ok)
            EXPECT_EQ(node->value<int>(), c.value) << c.stored;
        else
            EXPECT_THROW(node->value<int>(), QVMLException) << c.stored;
    }
}

TEST(QVMLNodeValue, DoubleBoolAndOthers)
{
    // The second argument merely carries a type for decltype to pick value<T>; what it holds is
    // not used.
    auto ok = [](const char* text, auto type) {
        try {
            QVMLNode::create("n", std::string(text))->value<decltype(type)>();
            return true;
        } catch (const QVMLException&) {
            return false;
        }
    };
    // A point may open the digits after a minus sign but not on its own: "-.5" passes and ".5"
    // does not. A point at the end is refused too.
    EXPECT_TRUE(ok("-.5", 0.0));
    EXPECT_TRUE(ok("3.25", 0.0f));
    EXPECT_FALSE(ok(".5", 0.0));
    EXPECT_FALSE(ok("5.", 0.0));
    EXPECT_FALSE(ok("1.2.3", 0.0));
    EXPECT_DOUBLE_EQ(QVMLNode::create("n", "-.5")->value<double>(), -0.5);
    EXPECT_TRUE(QVMLNode::create("n", "true")->value<bool>());
    EXPECT_FALSE(QVMLNode::create("n", "false")->value<bool>());
    // Case matters, and empty text is an error here although it reads as 0 for an int.
    for (const char* bad : {"True", "1", "", "yes"})
        EXPECT_FALSE(ok(bad, false)) << bad;
    // 255 is the largest uint8_t. One more throws, unlike int, where a value out of range is
    // clamped.
    EXPECT_EQ(QVMLNode::create("n", "255")->value<uint8_t>(), 255);
    EXPECT_FALSE(ok("256", uint8_t()));
    EXPECT_EQ(QVMLNode::create("n", "10 20 30 40")->value<Rect>(), Rect(10, 20, 30, 40));
    // The blank after the last number is an error, while the blank before the first number in the
    // Point below is accepted.
    EXPECT_FALSE(ok("10 20 30 40 ", Rect()));
    EXPECT_EQ(QVMLNode::create("n", " 1 2")->value<Point>(), Point(1, 2));
    EXPECT_EQ(QVMLNode::create("n", "3 4")->value<Size>(), Size(3, 4));
    EXPECT_EQ(QVMLNode::create("n", "#ff0000")->value<Color>(), Color(255, 0, 0));
}

TEST(QVMLNodeValue, CastErrorMessage)
{
    const QVMLDocumentPtr doc = parseText("Module\n  x: 1\n  n: abc\n", "/client/client.qvmod");
    try {
        doc->childAt(0)->childValue<int>("n");
        FAIL();
    } catch (const QVMLException& e) {
        // The name of a type depends on the compiler, so the expected text is built with the same
        // function and not written out.
        EXPECT_EQ(std::string(e.what()), "QVML error in '/client/client.qvmod:3': failed to cast node value 'abc' to type '" +
                                             stdext::demangle_type<int>() + "'");
    }
}

TEST(QVMLNodeValue, StringDecoding)
{
    // Escapes are decoded when the text both starts and ends with a quote: without quotes, a\tb
    // keeps its backslash, and "a with no closing quote stays whole. A single quote character is
    // both start and end and gives empty text. An unknown escape such as \q keeps its backslash.
    const struct
    {
        const char* stored;
        const char* decoded;
    } cases[] = {
        {"\"a\\tb\"", "a\tb"},
        {"a\\tb", "a\\tb"},
        {"\"", ""},
        {"\"\"", ""},
        {"\"x\\\"y\\n\\'z\\\\\"", "x\"y\n'z\\"},
        // An escaped backslash is a backslash, even before n or t.
        {"\"C:\\\\new\\\\table\"", "C:\\new\\table"},
        {"\"\\q\"", "\\q"},
        {"\"a", "\"a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVMLNode::create("n", std::string(c.stored))->value<std::string>(), c.decoded) << c.stored;
}

TEST(QVMLNodeValue, SetAndWrite)
{
    const QVMLNodePtr node = QVMLNode::create("root", true);
    node->writeChild("b", true);
    node->writeChild("i", -3);
    node->writeChild("s", std::string("text"));
    node->writeChild("p", Point(1, 2));
    // Writing i again replaces -3 where it stands, so the order stays b, i, s, p. The item written
    // next has no tag and is not unique.
    node->writeChild("i", 4);
    node->writeItem("item");
    EXPECT_EQ(dump(node), "[b]!=true\n[i]!=4\n[s]!=text\n[p]!=1 2\n[]=item\n");
    EXPECT_EQ(node->childValue<Point>("p"), Point(1, 2));
    node->setValue(2.5);
    EXPECT_EQ(node->rawValue(), "2.5");
}

TEST(QVMLException, Forms)
{
    const QVMLNodePtr bare = QVMLNode::create("x");
    EXPECT_STREQ(QVMLException(*bare, "boom").what(), "QVML error: boom");
    const QVMLDocumentPtr doc = QVMLDocument::create();
    // A created document is tagged "doc", while a parsed one has an empty tag, which the parser
    // tests check.
    EXPECT_EQ(doc->tag(), "doc");
    // The line is dropped when the document has no source, as a line without a file says little.
    EXPECT_STREQ(QVMLException(doc, "boom", 3).what(), "QVML error: boom");
    doc->setSource("/a.qvml");
    EXPECT_STREQ(QVMLException(doc, "boom", 0).what(), "QVML error in '/a.qvml' at line 0: boom");
    EXPECT_STREQ(QVMLException(doc, "boom").what(), "QVML error in '/a.qvml': boom");
    EXPECT_STREQ(QVMLException(nullptr, "boom", 4).what(), "QVML error: boom");
    const QVMLException copy = QVMLException(doc, "boom");
    // Reading through the base class after a copy shows that the whole message travels with the
    // exception and needs neither the document nor the derived type.
    const stdext::exception& base = copy;
    EXPECT_STREQ(base.what(), "QVML error in '/a.qvml': boom");
}

} // namespace
