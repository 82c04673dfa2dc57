// Lookups by tag in wide nodes (which keep an index of their children) must
// give what a search in order gives, after any sequence of edits: random edits
// on a node are mirrored on a plain list that follows the rules in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "markup/qvml.h"

namespace {

// Flat model of a node's children. Tag and flags are copied into each entry, so a search here
// reads the list alone and can't be influenced by the index under test.
struct Mirror
{
    struct Child
    {
        QVMLNodePtr node; // what the tree holds
        std::string tag;
        // Snapshots that go stale when the child is edited directly; sync() must run after such an
        // edit.
        bool unique, null;
    };
    std::vector<Child> children;

    // `unique`: the node's flag before the tree took it.
    void add(const QVMLNodePtr& node, bool unique)
    {
        // Untagged children skip the replacement rule and are appended, however many there are.
        if (!node->tag().empty()) {
            for (Child& old : children) {
                // One unique side is enough: a plain newcomer replaces a unique child, and a
                // unique newcomer replaces a plain one.
                if (old.tag != node->tag() || !(old.unique || unique))
                    continue;
                // The newcomer takes the place of the first match and counts as unique from then
                // on. With t1, t2, t1 in the list, adding a unique t1 gives new t1, t2.
                old = {node, node->tag(), true, node->isNull()};
                // Later children of the same tag go too. The erase may shift entries, so `old`
                // must not be used after it.
                std::erase_if(children, [&](const Child& c) { return c.node != node && c.tag == node->tag(); });
                return;
            }
        }
        children.push_back({node, node->tag(), node->isUnique(), node->isNull()});
    }
    // Null children are passed over, so a later child with the same tag can be the answer.
    QVMLNodePtr find(const std::string& tag) const
    {
        for (const Child& c : children)
            if (c.tag == tag && !c.null)
                return c.node;
        return nullptr;
    }
    // Takes over the child's present state without merging: renaming a child to a tag already in
    // use leaves both in place. A node that is no longer listed changes nothing.
    void sync(const QVMLNodePtr& node)
    {
        for (Child& c : children)
            if (c.node == node)
                c = {node, node->tag(), node->isUnique(), node->isNull()};
    }
};

// Children are compared by pointer, position by position; then each tag the test can draw is
// looked up, including those no child has, where both sides must give null.
void expectSame(const QVMLNode& node, const Mirror& mirror, int tags, int step)
{
    // A failed ASSERT leaves the function, so the loop below can't index past the end of the
    // mirror.
    ASSERT_EQ(node.size(), int(mirror.children.size())) << "step " << step;
    for (int i = 0; i < node.size(); ++i)
        ASSERT_EQ(node.childAt(i), mirror.children[i].node) << "step " << step << " child " << i;
    for (int t = 0; t < tags; ++t) {
        const std::string tag = "t" + std::to_string(t);
        ASSERT_EQ(node.findChild(tag), mirror.find(tag)) << "step " << step << " tag " << tag;
    }
}

TEST(ChildIndex, RandomEditsMatchASearchInOrder)
{
    // The fixed seed repeats the same edits on each run, so a reported step can be reached again.
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        // Few tags make replacements common; many make the node wide.
        const int tags = round % 2 ? 12 : 150;
        const QVMLNodePtr node = QVMLNode::create("root");
        const QVMLNodePtr otherParent = QVMLNode::create("other");
        Mirror mirror;
        // Gives 0 to n - 1; n must not be 0, which is why randomChild checks for an empty list
        // first.
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        auto randomChild = [&]() -> QVMLNodePtr {
            return mirror.children.empty() ? nullptr : mirror.children[pick(int(mirror.children.size()))].node;
        };
        for (int step = 0; step < 1500; ++step) {
            // Values 0 to 4 add a child, 5 to 9 stand for one other edit each. Adding is five
            // times as likely as removing, so the node grows.
            const int op = pick(10);
            if (op < 5) {
                const QVMLNodePtr child = QVMLNode::create("t" + std::to_string(pick(tags)), pick(4) == 0);
                if (pick(8) == 0)
                    child->setNull(true);
                if (pick(10) == 0)
                    otherParent->addChild(child); // held by two parents
                // Read before addChild, because taking the place of a sibling can turn the flag
                // on, and the mirror's rule needs the earlier value.
                const bool unique = child->isUnique();
                node->addChild(child);
                mirror.add(child, unique);
            } else if (const QVMLNodePtr child = randomChild()) {
                if (op == 5) {
                    child->setTag("t" + std::to_string(pick(tags)));
                } else if (op == 6) {
                    child->setUnique(!child->isUnique());
                } else if (op == 7) {
                    child->setNull(!child->isNull());
                } else if (op == 8) {
                    // The mirror drops its entry by pointer, since several children may share the
                    // tag.
                    ASSERT_TRUE(node->removeChild(child));
                    for (auto it = mirror.children.begin(); it != mirror.children.end(); ++it)
                        if (it->node == child) {
                            mirror.children.erase(it);
                            break;
                        }
                } else {
                    // Unlike an add, this swaps one position and leaves siblings with the fresh
                    // node's tag alone.
                    const QVMLNodePtr fresh = QVMLNode::create("t" + std::to_string(pick(tags)));
                    ASSERT_TRUE(node->replaceChild(child, fresh));
                    for (auto& c : mirror.children)
                        if (c.node == child) {
                            c = {fresh, fresh->tag(), false, false};
                            break;
                        }
                }
                // Needed after the tag and flag edits; after a removal or replacement the child is
                // no longer listed and this does nothing.
                mirror.sync(child);
            }
            expectSame(*node, mirror, tags, step);
        }
    }
}

TEST(ChildIndex, CloneAndCopyOfAWideNode)
{
    const QVMLNodePtr node = QVMLNode::create("root");
    for (int i = 0; i < 100; ++i)
        node->writeChild("k" + std::to_string(i), i);
    // The tag exists since the loop, so the count stays 100 and the child stays at position 50, as
    // checked on the clone.
    node->writeChild("k50", "again"); // replaces in place
    const QVMLNodePtr copy = node->clone();
    ASSERT_EQ(copy->size(), 100);
    EXPECT_EQ(copy->childValue<std::string>("k50"), "again");
    EXPECT_EQ(copy->childAt(50)->tag(), "k50");
    // A rename must move the lookup from the old tag to the new one in the clone, while the
    // original keeps its own k10.
    copy->childAt(10)->setTag("renamed");
    EXPECT_EQ(copy->findChild("k10"), nullptr);
    EXPECT_EQ(copy->findChild("renamed"), copy->childAt(10));
    EXPECT_EQ(node->childValue<int>("k10"), 10);
    // Copying over a filled node must also replace what its lookups knew: k10 was found here a
    // moment ago.
    node->copy(copy);
    EXPECT_EQ(node->findChild("k10"), nullptr);
    EXPECT_NE(node->findChild("renamed"), nullptr);
}

// Parsing a wide node costs the same per child whatever the width: 20 times
// the children may take at most 60 times as long (a quadratic parse takes 400).
TEST(ChildIndex, ParseIsLinearInWidth)
{
    auto seconds = [](int children) {
        std::string text = "settings\n";
        for (int i = 0; i < children; ++i)
            text += "  key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        double best = 1e9;
        // The fastest of three runs counts, so a pause of the machine during one of them doesn't
        // spoil the ratio.
        for (int run = 0; run < 3; ++run) {
            // Parsing uses up the stream, so each run gets a new one, built before the clock
            // starts.
            std::istringstream in(text);
            const auto start = std::chrono::steady_clock::now();
            const QVMLDocumentPtr doc = QVMLDocument::parse(in, "wide");
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_EQ(doc->requireChild("settings")->size(), children);
        }
        return best;
    };
    const double small = seconds(1000);
    const double large = seconds(20000);
    EXPECT_LT(large, small * 60) << small << " s for 1000, " << large << " s for 20000";
}

} // namespace
