// Long sibling lists: every per-sibling step of the node tree and the widget
// tree must be O(1) amortised, so n siblings cost O(n) in all. At this size a
// quadratic step takes minutes under ASan; each test here takes well under a second.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/core/dispatcher.h"
#include "html/htmlnode.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kSiblings = 100000;
// Widgets are heavier: past 32,767, where a 16-bit index would wrap.
constexpr int kWidgets = 40000;
// Linear code takes a few seconds under ASan, quadratic code minutes: the
// budget leaves room for a loaded two-core machine.
constexpr double kBudgetSeconds = 40;

class Stopwatch
{
public:
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

HtmlNodePtr element(const std::string& tag, int id)
{
    auto node = std::make_shared<HtmlNode>(HtmlNode::Element, tag);
    node->setAttribute("id", "n" + std::to_string(id));
    node->classes() = {"s"};
    return node;
}

TEST(HtmlScale, SiblingNodesJoinAndLeaveTheIndexes)
{
    const Stopwatch clock;
    const auto root = std::make_shared<HtmlNode>(HtmlNode::Element, "root");
    HtmlNodeList nodes;
    for (int i = 0; i < kSiblings; ++i) {
        nodes.push_back(element(i % 3 ? "p" : "b", i));
        root->appendChild(nodes.back());
    }
    // Positions are asked of every sibling, as an nth-child rule does.
    EXPECT_EQ(nodes[kSiblings - 1]->elementPosition(), kSiblings);
    EXPECT_EQ(nodes[kSiblings - 1]->typePosition(), 33334); // 99999 is a "b", as is every third
    EXPECT_EQ(nodes[kSiblings - 2]->typePosition(), 66666);
    EXPECT_EQ(nodes[3]->typePosition(), 2);
    for (int i = 0; i < kSiblings; i += 7)
        ASSERT_EQ(nodes[i]->elementPosition(), i + 1) << i;

    // Every other sibling leaves in one pass: the survivors keep their order.
    std::vector<const HtmlNode*> evens;
    for (int i = 0; i < kSiblings; i += 2)
        evens.push_back(nodes[i].get());
    root->removeChildren(evens);
    const HtmlNodeList left = root->getElementsByClassName("s");
    ASSERT_EQ(left.size(), size_t(kSiblings / 2));
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], nodes[2 * i + 1]) << i;
    EXPECT_EQ(root->getElementsByTagName("b").size(), 16667u); // the odd multiples of 3
    EXPECT_FALSE(root->getElementById("n0"));
    EXPECT_EQ(root->getElementById("n1"), nodes[1]);
    EXPECT_EQ(nodes[1]->elementPosition(), 1);
    EXPECT_EQ(nodes[kSiblings - 1]->elementPosition(), kSiblings / 2);
    EXPECT_EQ(nodes[0]->elementPosition(), 0); // detached

    // A node that left and came back is listed once, at the end.
    root->appendChild(nodes[0]);
    const HtmlNodeList again = root->getElementsByClassName("s");
    ASSERT_EQ(again.size(), size_t(kSiblings / 2 + 1));
    EXPECT_EQ(again.front(), nodes[1]);
    EXPECT_EQ(again.back(), nodes[0]);

    // One at a time from the back.
    for (int i = 0; i < kSiblings / 4; ++i)
        root->removeChild(root->getChildren().back());
    EXPECT_EQ(root->getElementsByClassName("s").size(), size_t(kSiblings / 4 + 1));
    EXPECT_EQ(root->getElementsByClassName("s").back(), nodes[kSiblings / 2 + 1]);
    root->removeChild(nodes[0]); // not a child any more: nothing happens
    EXPECT_EQ(root->getChildren().size(), size_t(kSiblings / 4 + 1));

    root->removeAllChildren();
    EXPECT_TRUE(root->getElementsByClassName("s").empty());
    EXPECT_TRUE(root->getElementsByTagName("p").empty());
    EXPECT_LT(clock.seconds(), kBudgetSeconds);
}

TEST(HtmlScale, DuplicateEntriesLeaveTogether)
{
    // A class written twice, and a node registered again by a move within
    // its parent: every entry goes when it is removed, whatever the count.
    const auto root = std::make_shared<HtmlNode>(HtmlNode::Element, "root");
    const auto twice = element("p", 1);
    twice->classes() = {"s", "s"};
    const auto other = element("p", 2);
    root->appendChild(twice);
    root->appendChild(other);
    root->insertChild(twice, 5); // moved to the end, registered again
    ASSERT_EQ(root->getElementsByClassName("s").size(), 5u);
    EXPECT_EQ(root->getElementsByTagName("p"), (HtmlNodeList{twice, other, twice}));
    root->removeChild(twice);
    EXPECT_EQ(root->getElementsByClassName("s"), HtmlNodeList{other});
    EXPECT_EQ(root->getElementsByTagName("p"), HtmlNodeList{other});
}

TEST(HtmlScale, SiblingWidgetsAddFindAndTearDown)
{
    const Stopwatch clock;
    const auto parent = std::make_shared<UIWidget>();
    const auto stranger = std::make_shared<UIWidget>();
    const auto elsewhere = std::make_shared<UIWidget>();
    std::vector<UIWidgetPtr> children;
    for (int i = 0; i < kWidgets; ++i) {
        children.push_back(std::make_shared<UIWidget>());
        parent->addChild(children.back());
    }
    const auto foreign = std::make_shared<UIWidget>();
    elsewhere->addChild(foreign);
    ASSERT_EQ(parent->getChildCount(), size_t(kWidgets));
    // Well past 16 bits: every position is its own.
    for (int i = 0; i < kWidgets; i += 3) {
        ASSERT_TRUE(parent->hasChild(children[i])) << i;
        ASSERT_EQ(children[i]->getIndex(), i + 1);
        ASSERT_EQ(parent->getChildIndex(children[i]), i + 1);
    }
    EXPECT_EQ(parent->getChildByIndex(kWidgets), children.back());
    EXPECT_EQ(children[35000]->getNextWidget(), children[35001]);
    EXPECT_FALSE(parent->hasChild(stranger));
    EXPECT_FALSE(parent->hasChild(foreign));
    EXPECT_FALSE(parent->hasChild(nullptr));

    // Moving one child from deep in the list to another parent leaves it in one list.
    const UIWidgetPtr moved = children[38000];
    elsewhere->addChild(moved);
    EXPECT_FALSE(parent->hasChild(moved));
    EXPECT_TRUE(elsewhere->hasChild(moved));
    EXPECT_EQ(parent->getChildCount(), size_t(kWidgets - 1));
    EXPECT_EQ(parent->children()[38000], children[38001]);
    parent->addChild(moved);
    EXPECT_EQ(parent->children().back(), moved);
    EXPECT_EQ(elsewhere->getChildCount(), 1u);

    // Removal from the back renumbers nothing.
    for (int i = 0; i < 100; ++i)
        parent->removeChild(parent->children().back());
    EXPECT_EQ(parent->getChildCount(), size_t(kWidgets - 100));
    EXPECT_FALSE(parent->hasChild(moved));
    EXPECT_EQ(moved->getParent(), nullptr);

    parent->destroyChildren();
    EXPECT_EQ(parent->getChildCount(), 0u);
    EXPECT_TRUE(children[0]->isDestroyed());
    EXPECT_EQ(children[0]->getParent(), nullptr);
    EXPECT_FALSE(parent->hasChild(children[0]));
    EXPECT_LT(clock.seconds(), kBudgetSeconds);
    parent->destroy();
    elsewhere->destroy();
    // The widgets' deferred state updates go now, not at exit after the
    // statistics they report to.
    g_dispatcher.poll();
}

TEST(HtmlScale, DestroyingAnHtmlParentDetachesItsSiblingNodes)
{
    // The node side of a long list of HTML widgets goes in one pass; the
    // comment node, which has no widget, stays where it was.
    const Stopwatch clock;
    const auto root = std::make_shared<HtmlNode>(HtmlNode::Element, "root");
    const auto parentNode = element("div", -1);
    root->appendChild(parentNode);
    const auto parent = std::make_shared<UIWidget>();
    parent->setHtmlNode(parentNode);
    parentNode->setWidget(parent);
    const auto comment = std::make_shared<HtmlNode>(HtmlNode::Comment, "");
    parentNode->appendChild(comment);
    HtmlNodeList nodes;
    for (int i = 0; i < kWidgets; ++i) {
        nodes.push_back(element("p", i));
        parentNode->appendChild(nodes.back());
        // Added before it is linked to its node, as the document build does.
        const auto widget = std::make_shared<UIWidget>();
        parent->addChild(widget);
        widget->setHtmlNode(nodes.back());
        nodes.back()->setWidget(widget);
    }
    ASSERT_EQ(root->getElementsByTagName("p").size(), size_t(kWidgets));
    parent->destroy();
    EXPECT_EQ(parentNode->getChildren(), HtmlNodeList{comment});
    EXPECT_TRUE(root->getElementsByTagName("p").empty());
    EXPECT_FALSE(root->getElementById("n5"));
    EXPECT_EQ(nodes[5]->getParent(), nullptr);
    EXPECT_EQ(nodes[5]->getWidget()->getHtmlNode(), nullptr);
    EXPECT_LT(clock.seconds(), kBudgetSeconds);
    g_dispatcher.poll();
}

} // namespace
