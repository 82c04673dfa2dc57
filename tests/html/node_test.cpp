// Tree changes, root indexes, positions, style lookup and copies.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include "html/flatmap.h"
#include "html/htmlparser.h"
#include "htmldump.h"

namespace {

// A miss is reported with the id, but null is still returned.
HtmlNodePtr byId(const HtmlNodePtr& root, const char* id)
{
    const HtmlNodePtr node = root->getElementById(id);
    EXPECT_TRUE(node) << id;
    return node;
}

// Joins the ids with single blanks in list order, so that a whole lookup result can be compared
// with one string such as "t 2 3 1".
std::string ids(const HtmlNodeList& list)
{
    std::string out;
    for (const auto& n : list)
        out += (out.empty() ? "" : " ") + n->getAttribute("id");
    return out;
}

// A node without a parent is its own root. Element positions count from 1, so 0 stands for "not in
// a list", as -1 does for the index.
TEST(HtmlNode, NewNodeDefaults)
{
    const auto node = std::make_shared<HtmlNode>();
    EXPECT_EQ(node->getType(), HtmlNode::Element);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getRoot(), node);
    EXPECT_EQ(node->indexInParent(), -1);
    EXPECT_EQ(node->elementPosition(), 0);
    EXPECT_FALSE(node->isProcessed());
    EXPECT_EQ(node->getStyle("width"), "");
}

// The index applies to the list after the moved node has been taken out. Moving a out of "a b c"
// leaves "b c": index 1 then gives "b a c" and index 2 gives "b c a". An index past the end, such
// as 99, appends.
TEST(HtmlNode, InsertWithinTheSameParentMoves)
{
    struct Case { size_t index; const char* order; };
    const Case cases[] = {{99, "b c a"}, {0, "a b c"}, {1, "b a c"}, {2, "b c a"}};
    for (const Case& c : cases) {
        const HtmlNodePtr root = parseHtml("<i id=a></i><i id=b></i><i id=c></i>");
        const HtmlNodePtr a = byId(root, "a");
        root->insertChild(a, c.index);
        EXPECT_EQ(ids(root->getChildren()), c.order) << c.index;
        EXPECT_EQ(a->getParent(), root);
        // Each id takes two characters in the string, so "b a c" has 'a' at offset 2, which is
        // index 1.
        EXPECT_EQ(a->indexInParent(), static_cast<int32_t>(std::string(c.order).find('a') / 2));
    }
}

// Both a descendant and the node itself are refused as the new parent. Accepting either would make
// a cycle that is cut off from the root, and a walk up the parents would not end.
TEST(HtmlNode, InsertIntoOwnSubtreeIsRefused)
{
    const HtmlNodePtr root = parseHtml("<div id=a><div id=b><div id=c></div></div></div>");
    const HtmlNodePtr a = byId(root, "a"), c = byId(root, "c");
    const std::string before = dumpChildren(*root);
    c->appendChild(a);
    a->appendChild(a);
    EXPECT_EQ(dumpChildren(*root), before);
    EXPECT_EQ(c->getRoot(), root);
    EXPECT_EQ(a->getParent(), root);
}

// Attaching registers the moved node with its new root, so the id is found there, while the old
// root goes on listing the node by tag.
TEST(HtmlNode, MovingBetweenTreesKeepsOldEntries)
{
    const HtmlNodePtr first = parseHtml("<p id=x class=k>1</p>");
    const HtmlNodePtr second = parseHtml("<div></div>");
    const HtmlNodePtr p = byId(first, "x");
    second->getChildren().at(0)->appendChild(p);
    EXPECT_TRUE(first->getChildren().empty());
    EXPECT_EQ(first->getElementsByTagName("p").size(), 1u); // entries are never cleaned by a move
    EXPECT_EQ(second->getElementById("x"), p);
    EXPECT_EQ(p->getRoot(), second);
}

// The index holds one node per id and the later one replaces the earlier, so the lookup gives the
// i element. Removing it drops the entry without bringing back the b element: "d" then finds
// nothing, although a node with that id is still in the tree.
TEST(HtmlNode, DuplicateIdsAndRemoval)
{
    const HtmlNodePtr root = parseHtml("<b id=d>1</b><i id=d>2</i>");
    const HtmlNodePtr later = root->getElementById("d");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->getTag(), "i");
    later->remove();
    EXPECT_EQ(root->getElementById("d"), nullptr);
    EXPECT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getElementsByTagName("i").size(), 0u);
    EXPECT_EQ(later->getParent(), nullptr);
    EXPECT_EQ(dumpTree(*later), "i[id=d](\"2\")"); // keeps its subtree
}

// A class written twice is indexed twice, so one node is returned two times. The class list and
// both indexes are filled when the node is parsed, and setAttribute() changes neither.
TEST(HtmlNode, IndexesIgnoreLaterAttributeChanges)
{
    const HtmlNodePtr root = parseHtml("<div id=a class='k k'></div>");
    const HtmlNodePtr a = byId(root, "a");
    EXPECT_EQ(root->getElementsByClassName("k").size(), 2u);
    a->setAttribute("class", "z");
    a->setAttribute("id", "b");
    EXPECT_EQ(a->getClasses(), (std::vector<std::string>{"k", "k"}));
    EXPECT_EQ(root->getElementById("a"), a);
    EXPECT_EQ(root->getElementById("b"), nullptr);
    EXPECT_TRUE(root->getElementsByClassName("z").empty());
    // Removal looks the entry up under the current id: the old one stays behind.
    a->remove();
    // The entry answers because the local pointer keeps the node alive. The class entries are
    // gone, since removal goes by the unchanged class list and not by the attribute "z".
    EXPECT_EQ(root->getElementById("a"), a);
    EXPECT_TRUE(root->getElementsByClassName("k").empty());
}

// The indexes do not own their nodes: once the last owner lets go, a leftover entry is passed over
// in lookups.
TEST(HtmlNode, DeadEntriesReadAsNone)
{
    const HtmlNodePtr root = parseHtml("<i id=a class=k></i>");
    const HtmlNodePtr other = parseHtml("");
    // No local pointer is taken, as it would keep the node alive and defeat the test.
    other->appendChild(root->getChildren().at(0)); // the old entries stay in root
    other->removeAllChildren();                    // and the node dies here
    EXPECT_EQ(root->getElementById("a"), nullptr);
    EXPECT_TRUE(root->getElementsByClassName("k").empty());
}

// A moved subtree is registered with an explicit stack, on which the last child pushed is taken
// first. After t its children 1 and 2 are pushed, 2 comes off and pushes 3, then 3 and at last 1
// come off: "t 2 3 1". Class lookups in a moved tree are therefore not in document order.
TEST(HtmlNode, SubtreeRegistrationFollowsTheStack)
{
    const HtmlNodePtr source = parseHtml("<div id=t class=c><b id=1 class=c></b><i id=2 class=c><u id=3 class=c></u></i></div>");
    const HtmlNodePtr target = parseHtml("");
    target->appendChild(source->getChildren().at(0));
    EXPECT_EQ(ids(target->getElementsByClassName("c")), "t 2 3 1");
    EXPECT_EQ(ids(source->getElementsByClassName("c")), "t 1 2 3"); // the parser's document order
}

// x is a child of the a element, so asking the c element to remove it must change neither the tree
// nor the id index.
TEST(HtmlNode, RemoveChildOfAStrangerDoesNothing)
{
    const HtmlNodePtr root = parseHtml("<a><b id=x></b></a><c></c>");
    const HtmlNodePtr x = byId(root, "x");
    root->getChildren().at(1)->removeChild(x);
    EXPECT_EQ(x->getParent(), root->getChildren().at(0));
    EXPECT_EQ(root->getElementById("x"), x);
}

// Text is gathered through all levels: "a", "b" and the expression's trimmed source "d". Comments
// add nothing, even when the comment itself is asked.
TEST(HtmlNode, TextContent)
{
    const HtmlNodePtr root = parseHtml("<option>a<b>b<!--c-->{{ d }}</b></option><!--e-->");
    EXPECT_EQ(root->getChildren().at(0)->textContent(), "abd");
    EXPECT_EQ(root->getChildren().at(1)->textContent(), "");
    EXPECT_EQ(root->textContent(), "abd");
}

// elementPosition() counts element siblings from 1 and passes over text and comments;
// typePosition() counts those with the same tag, so the node with id 3 is the third element but
// the second b. Reading the positions before and after each change shows whether remembered counts
// are renewed.
TEST(HtmlNode, Positions)
{
    const HtmlNodePtr root = parseHtml("<b id=1></b>t<i id=2></i><!--c--><b id=3></b>");
    const HtmlNodePtr two = byId(root, "2"), three = byId(root, "3");
    EXPECT_EQ(two->elementPosition(), 2);
    EXPECT_EQ(three->elementPosition(), 3);
    EXPECT_EQ(three->typePosition(), 2);
    EXPECT_EQ(two->typePosition(), 1);
    // A new b at the front moves all of them up by one: the node with id 2 goes from 2 to 3, and
    // the node with id 3 becomes the third b.
    root->insertChild(std::make_shared<HtmlNode>(HtmlNode::Element, "b"), 0);
    EXPECT_EQ(two->elementPosition(), 3);
    EXPECT_EQ(three->typePosition(), 3);
    byId(root, "1")->remove();
    EXPECT_EQ(two->elementPosition(), 2);
    const HtmlNodePtr other = parseHtml("<u></u>");
    other->appendChild(two);
    EXPECT_EQ(three->elementPosition(), 2); // the list it left is recounted
    EXPECT_EQ(two->elementPosition(), 2);
}

// Inline style wins over the "styles" group, which wins over the state groups. The values are
// added in another order than they are looked up, so the result cannot come from insertion order.
TEST(HtmlNode, StyleLookupOrder)
{
    const auto node = std::make_shared<HtmlNode>();
    node->styleGroups()["$hover"]["width"] = {"3px", "", false};
    EXPECT_EQ(node->getStyle("width"), "3px");
    node->styleGroups()["styles"]["width"] = {"2px", "", false};
    node->styleGroups()["$active"]["width"] = {"4px", "", false};
    EXPECT_EQ(node->getStyle("width"), "2px");
    node->inlineStyle()["width"] = "1px";
    EXPECT_EQ(node->getStyle("width"), "1px");
    node->styleGroups()["$active"]["height"] = {"5px", "", false};
    node->styleGroups()["$hover"]["height"] = {"6px", "", false};
    // Neither the inline style nor "styles" has a height, so the state groups decide, and
    // "$active" comes before "$hover" although "$hover" was created first.
    EXPECT_EQ(node->getStyle("height"), "5px");
}

// The style maps are sorted vectors: the same operations on std::map must
// leave the same entries in the same (bytewise) order.
TEST(HtmlNode, StyleMapsBehaveLikeStdMap)
{
    // The keys probe the order: the empty string, a prefix ("a", "a-b", "ab"), upper before lower
    // case, and bytes from 0x80 up, which must sort after "z". Comparing them as signed characters
    // would put them first.
    static const char* const keys[] = {"", "a", "a-b", "ab", "B", "b", "\xC3\xA9", "\x7F", "\x80x", "color",
                                       "background-color", "z"};
    // The standard fixes this generator's sequence for a given seed, so a failing step fails again
    // on the next run.
    std::mt19937 rng(101);
    FlatMap<std::string, std::string> flat;
    std::map<std::string, std::string> reference;
    for (int step = 0; step < 4000; ++step) {
        const std::string key = keys[rng() % std::size(keys)];
        const std::string value = std::to_string(rng() % 50);
        switch (rng() % 5) {
        case 0:
            // An existing key keeps its value, and both maps must agree on whether an entry was
            // inserted.
            EXPECT_EQ(flat.try_emplace(key, value).second, reference.try_emplace(key, value).second);
            break;
        case 1:
            flat[key] = value;
            reference[key] = value;
            break;
        case 2:
            EXPECT_EQ(flat.erase(key), reference.erase(key));
            break;
        case 3:
            EXPECT_EQ(flat.count(key), reference.count(key));
            EXPECT_EQ(flat.find(key) == flat.end(), reference.find(key) == reference.end());
            break;
        default:
            // One step in a hundred clears (one in five times one in twenty), which leaves the
            // maps time to fill up in between.
            if (rng() % 20 == 0) {
                flat.clear();
                reference.clear();
            }
        }
        // With both end iterators given, std::equal also compares the lengths. The check is fatal
        // because the maps would go on differing after the first mismatch.
        ASSERT_TRUE(std::equal(flat.begin(), flat.end(), reference.begin(), reference.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
            << "step " << step;
    }
    const FlatMap<std::string, std::string> listed{{"b", "1"}, {"a", "2"}, {"b", "3"}};
    EXPECT_EQ(listed, (FlatMap<std::string, std::string>{{"a", "2"}, {"b", "1"}})); // the first of equal keys
    EXPECT_THROW((void)listed.at("c"), std::out_of_range);
}

// Maps with their first entries inline: a table of operations, copies, moves
// and appends among them, drawn at random as the storage crosses between
// inline and heap; after each the map must hold what std::map holds.
TEST(HtmlNode, InlineStyleMapsBehaveLikeStdMap)
{
    // Nine keys against inline room for two entries, so the map often outgrows it.
    static const char* const keys[] = {"a", "b", "background-color", "c", "color", "d", "e", "font-size", "z"};
    using Small = FlatMap<std::string, std::string, 2>;
    Small flat;
    std::map<std::string, std::string> reference;
    using Op = std::function<void(const std::string&, const std::string&)>;
    // Every operation takes a key and a value, even where it ignores them, so that the loop can
    // call them alike. "clear" must stay last: the loop recognises it by its index.
    const std::pair<const char*, Op> ops[] = {
        {"try_emplace", [&](auto& k, auto& v) { EXPECT_EQ(flat.try_emplace(k, v).second, reference.try_emplace(k, v).second); }},
        {"assign", [&](auto& k, auto& v) { flat[k] = v, reference[k] = v; }},
        {"erase", [&](auto& k, auto&) { EXPECT_EQ(flat.erase(k), reference.erase(k)); }},
        // Mostly appends; a key that sorts earlier or exists takes the slow way.
        {"try_emplace_back", [&](auto& k, auto& v) { EXPECT_EQ(flat.try_emplace_back(k, v).second, reference.try_emplace(k, v).second); }},
        {"copies", [&](auto&, auto&) {
             // Goes through copy construction, assignment over a map that already has an entry,
             // move construction and move assignment. The reference map is left alone, so the
             // check after the step shows whether all entries survived the round trip.
             const Small copy(flat);
             Small other{{"q", "over the old"}};
             other = copy;
             flat = Small(std::move(other));
             // A map that was moved from must be empty, which is more than the standard promises
             // for its own containers in general.
             EXPECT_TRUE(other.empty());
             EXPECT_EQ(flat, copy);
         }},
        {"moves", [&](auto&, auto&) {
             Small moved(std::move(flat));
             // Also assigns to a map that has just been moved from, which must remain usable.
             flat = std::move(moved);
         }},
        {"reserve", [&](auto&, auto&) { flat.reserve(flat.size() + 3); }},
        {"clear", [&](auto&, auto&) { flat.clear(), reference.clear(); }},
    };
    std::mt19937 rng(202);
    for (int step = 0; step < 6000; ++step) {
        const std::string key = keys[rng() % std::size(keys)];
        // One value in three is too long for the string's own buffer, so entries with and without
        // heap memory are both moved about.
        const std::string value = std::to_string(rng() % 50) + (rng() % 3 ? "" : " a value past the short-string room");
        const size_t op = rng() % std::size(ops);
        // The further draw is made only when "clear" was picked: with eight operations that is one
        // clear in 160 steps.
        if (op == std::size(ops) - 1 && rng() % 20 != 0)
            continue; // clears are rare, so that maps grow
        ops[op].second(key, value);
        ASSERT_TRUE(std::equal(flat.begin(), flat.end(), reference.begin(), reference.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
            << ops[op].first << " at step " << step;
    }
}

// The copy takes over attributes, children and inline style, but neither the parent nor the
// processed mark. It is a root with indexes of its own, which lead to the copied nodes and not to
// the originals.
TEST(HtmlNode, CloneIsDetachedAndSelfIndexed)
{
    const HtmlNodePtr root = parseHtml("<div id=top class=k><p id=in class=k>a{{x}}</p></div>");
    const HtmlNodePtr top = byId(root, "top");
    // Set before the copy is made, so that the check below can tell a mark that is not copied from
    // one that was never set.
    top->setProcessed();
    top->inlineStyle()["color"] = "red";
    const HtmlNodePtr copy = top->clone();
    EXPECT_EQ(dumpTree(*copy), dumpTree(*top));
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_FALSE(copy->isProcessed());
    EXPECT_EQ(copy->getStyle("color"), "red");
    const HtmlNodePtr in = copy->getElementById("in");
    ASSERT_TRUE(in);
    EXPECT_NE(in, byId(root, "in"));
    EXPECT_EQ(in->getParent(), copy);
    EXPECT_TRUE(in->getChildren().at(1)->isExpression());
    EXPECT_EQ(copy->getElementsByClassName("k").size(), 2u);
    EXPECT_EQ(in->getElementsByClassName("k").size(), 2u); // asks the top copy
    // Still two: making the copy registered nothing with the original tree.
    EXPECT_EQ(root->getElementsByClassName("k").size(), 2u);
}

// Setting an existing attribute replaces its value and keeps its place, so b stays ahead of a. An
// attribute with an empty value is present, yet getAttribute() also gives an empty string for a
// missing one; hasAttribute() tells them apart.
TEST(HtmlNode, Attributes)
{
    const auto node = std::make_shared<HtmlNode>();
    node->setAttribute("b", "1");
    node->setAttribute("a", "");
    node->setAttribute("b", "2");
    EXPECT_EQ(dumpTree(*node), "?[b=2,a=]");
    EXPECT_TRUE(node->hasAttribute("a"));
    EXPECT_TRUE(node->removeAttribute("b"));
    EXPECT_FALSE(node->removeAttribute("b"));
    EXPECT_EQ(node->getAttribute("b"), "");
}

} // namespace
