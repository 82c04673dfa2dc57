// The flex engine's worked examples, its guards, and the faults it mends,
// read through the rectangles and the float item records of the run.
#include <cmath>

#include "../lua/luatest.h"
#include "flextest.h"
#include "ui/flexlayout.h"

namespace {

class Flex : public FlexTest
{
protected:
    // A row container of the given declarations with one item per entry.
    UIWidgetPtr row(const std::string& css, const std::vector<std::string>& items)
    {
        container = box(frame, "display: flex; " + css);
        for (const auto& item : items)
            this->items.push_back(box(container, item));
        layout();
        return container;
    }
    // Inclusive left and right edges of item i relative to the container.
    std::pair<int, int> span(size_t i) const
    {
        const Rect& r = items[i]->getRect();
        return {r.left() - container->getX(), r.right() - container->getX()};
    }
    const FlexItemRecord& record(size_t i) const { return lastFlexItemRecords().at(i); }

    UIWidgetPtr container;
    std::vector<UIWidgetPtr> items;
};

// Edges are rounded on their own: neighbours share no pixel and leave none.
TEST_F(Flex, GrowSharesTheFreeSpaceAndRoundsEdges)
{
    row("width: 300px; height: 40px", {"flex: 1 1 50px", "flex: 1 1 50px", "flex: 2 1 50px"});
    ASSERT_EQ(lastFlexItemRecords().size(), 3u);
    EXPECT_FLOAT_EQ(record(0).targetSize, 87.5f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 87.5f);
    EXPECT_FLOAT_EQ(record(2).targetSize, 125.0f);
    EXPECT_EQ(span(0), std::make_pair(0, 87));
    EXPECT_EQ(span(1), std::make_pair(88, 174));
    EXPECT_EQ(span(2), std::make_pair(175, 299));
}

TEST_F(Flex, AnItemAtItsMaximumFreezesAndTheOthersShareTheRest)
{
    row("width: 300px; height: 40px", {"flex: 1 1 50px; max-width: 60px", "flex: 1 1 50px", "flex: 2 1 50px"});
    EXPECT_TRUE(record(0).frozen);
    EXPECT_FLOAT_EQ(record(0).targetSize, 60.0f);
    EXPECT_NEAR(record(1).targetSize, 50.0f + 37.5f + 27.5f / 3.0f, 1e-3);
    EXPECT_NEAR(record(2).targetSize, 50.0f + 75.0f + 55.0f / 3.0f, 1e-3);
}

TEST_F(Flex, ShrinkTakesInProportionToTheBasis)
{
    row("width: 240px; height: 40px", {"flex: 0 1 200px", "flex: 0 1 100px"});
    EXPECT_FLOAT_EQ(record(0).targetSize, 160.0f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 80.0f);
}

TEST_F(Flex, WrapBreaksLinesWithHalfAPixelOfTolerance)
{
    struct Case { std::string css; std::vector<std::string> items; std::vector<int> tops; };
    const Case cases[] = {
        {"width: 100px; flex-wrap: wrap; column-gap: 10px", {"width: 60px; height: 10px", "width: 60px; height: 10px"}, {0, 10}},
        {"width: 100px; flex-wrap: wrap; column-gap: 10px", {"width: 45px; height: 10px", "width: 45px; height: 10px"}, {0, 0}},
        {"width: 100px; flex-wrap: wrap", {"flex-basis: 50.3px; height: 10px", "flex-basis: 50px; height: 10px"}, {0, 0}},
        {"width: 100px; flex-wrap: wrap", {"flex-basis: 50.6px; height: 10px", "flex-basis: 50px; height: 10px"}, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items[0]);
        frame->destroyChildren();
        items.clear();
        row(c.css, c.items);
        for (size_t i = 0; i < c.tops.size(); ++i)
            EXPECT_EQ(items[i]->getY() - container->getY(), c.tops[i]) << "item " << i;
    }
}

// Both ends get the same space when there is a gap.
TEST_F(Flex, SpaceAroundAndEvenlyLeadWithTheShareAlone)
{
    struct Case { const char* justify; int width; float first, second; };
    const Case cases[] = {
        {"space-around", 50, 10.0f, 90.0f}, // free 40: 10 at each end, 20 + gap between
        {"space-evenly", 40, 20.0f, 90.0f}, // free 60: 20 at each end and between, plus the gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.justify);
        frame->destroyChildren();
        items.clear();
        const std::string item = "height: 10px; width: " + std::to_string(c.width) + "px";
        row(std::string("width: 150px; height: 20px; column-gap: 10px; justify-content: ") + c.justify, {item, item});
        EXPECT_FLOAT_EQ(record(0).mainPos, c.first);
        EXPECT_FLOAT_EQ(record(1).mainPos, c.second);
        const float end = 150.0f - (record(1).mainPos + float(c.width));
        EXPECT_FLOAT_EQ(end, record(0).mainPos);
    }
}

TEST_F(Flex, CenterAlignsAcrossTheLine)
{
    row("width: 100px; height: 50px; align-items: center", {"width: 10px; height: 20px"});
    EXPECT_FLOAT_EQ(record(0).crossPos, 15.0f);
    EXPECT_EQ(items[0]->getY() - container->getY(), 15);
}

TEST_F(Flex, AutomaticMarginsTakeAllPositiveFreeSpace)
{
    row("width: 300px; height: 20px", {"width: 50px; flex-grow: 1; margin-left: auto", "width: 50px"});
    EXPECT_FLOAT_EQ(record(0).targetSize, 50.0f); // no growing then
    EXPECT_FLOAT_EQ(record(0).marginMainStart, 200.0f);
    frame->destroyChildren();
    items.clear();
    row("width: 300px; height: 20px", {"width: 50px; margin-right: auto", "width: 50px; margin-left: auto", "width: 50px"});
    EXPECT_FLOAT_EQ(record(0).marginMainEnd, 75.0f);
    EXPECT_FLOAT_EQ(record(1).marginMainStart, 75.0f);
    EXPECT_EQ(span(1).first, 50 + 75 + 75);
}

TEST_F(Flex, WrapReversePutsTheFirstLineAtTheCrossEnd)
{
    row("width: 100px; height: 100px; flex-wrap: wrap-reverse; align-content: flex-start",
        {"width: 60px; height: 20px", "width: 60px; height: 30px"});
    // Lines are taken last first: the second line leads, the first follows it.
    EXPECT_EQ(items[1]->getY() - container->getY(), 0);
    EXPECT_EQ(items[0]->getY() - container->getY(), 30);
}

TEST_F(Flex, AContainerBeingLaidOutIsSkipped)
{
    container = box(frame, "display: flex; width: 100px; height: 20px");
    items.push_back(box(container, "width: 30px; height: 10px; margin-left: 40px"));
    container->setFlexLayoutActive(true);
    layoutFlex(container);
    EXPECT_EQ(items[0]->getX(), 0);
    container->setFlexLayoutActive(false);
    layoutFlex(container);
    EXPECT_EQ(items[0]->getX() - container->getX(), 40);
    EXPECT_FALSE(container->isFlexLayoutActive());
}

TEST_F(Flex, TheThirtyThirdNestedContainerWarnsOnceAndIsNotLaidOut)
{
    UIWidgetPtr parent = box(frame, "display: flex; width: 500px; height: 100px");
    std::vector<UIWidgetPtr> nested{parent};
    for (int i = 1; i < 33; ++i)
        nested.push_back(parent = box(parent, "display: flex; width: 100px; height: 50px; padding-left: 1px; flex-shrink: 0"));
    const UIWidgetPtr leaf = box(parent, "width: 10px; height: 10px; margin-left: 5px");
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        layoutFlex(nested.front());
        EXPECT_EQ(log.count("LayoutFlex: maximum nesting depth (32) exceeded, skipping layout"), 1) << "attempt " << attempt;
    }
    EXPECT_EQ(nested[31]->getX() - nested[30]->getX(), 1); // the 32nd is placed
    EXPECT_EQ(nested[32]->getX() - nested[31]->getX(), 1); // and places the 33rd
    EXPECT_EQ(leaf->getX() - nested[32]->getX(), 0);       // which places nothing
    for (const auto& w : nested)
        EXPECT_FALSE(w->isFlexLayoutActive());
}

// Grow, shrink and basis come from outside (style text, scripts through the
// setters): what is not finite or does not fit must not reach an integer.
TEST_F(Flex, HostileFactorsAndBasesAreRefusedOrClamped)
{
    container = box(frame, "display: flex; width: 300px; height: 20px");
    for (int i = 0; i < 4; ++i)
        items.push_back(box(container, "width: 20px; flex: 0 1 50px"));
    const auto pixels = static_cast<SizeUnit>(1); // the basis unit codes: auto 0, pixels 1
    items[0]->setFlexGrow(std::nanf(""));
    items[1]->setFlexGrow(1.0f);
    items[2]->setFlexShrink(0.0f);
    items[3]->setFlexBasis(pixels, std::nanf(""));
    items[3]->setFlexShrink(INFINITY);
    layout();
    EXPECT_FLOAT_EQ(record(0).grow, 0.0f);
    EXPECT_FLOAT_EQ(record(0).targetSize, 50.0f);
    EXPECT_FLOAT_EQ(record(3).shrink, 1.0f);
    EXPECT_EQ(record(3).basisUnit, 0); // refused: the width then
    EXPECT_FLOAT_EQ(record(3).targetSize, 20.0f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 180.0f); // all 130 free pixels
    items[2]->setFlexBasis(pixels, 1e30f);
    layout();
    EXPECT_EQ(items[2]->getWidth(), 1 << 24);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(record(i).targetSize) && std::isfinite(record(i).mainPos)) << i;
        EXPECT_GE(items[i]->getWidth(), 0) << i;
    }
}

} // namespace
