// Grid layout against hand-computed cells.
#include "uitest.h"

#include "markup/qvml.h"
#include "ui/uigridlayout.h"

namespace {

// Checks where a grid layout puts the children of a 100x300 owner at the origin. Tests add
// children, change grid settings and compare rectangles with cells worked out by hand; without
// other settings a cell is 16x16 with no spacing. Children start at (-50, -50), a spot no cell
// covers, so a child still there was not placed.
class Grid : public UITest
{
protected:
    UIWidgetPtr owner;
    std::shared_ptr<UIGridLayout> grid;
    std::vector<UIWidgetPtr> kids;
    void SetUp() override
    {
        UITest::SetUp();
        owner = make("owner", root);
        owner->setRect(Rect(0, 0, 100, 300));
        poll();
        grid = std::make_shared<UIGridLayout>(owner);
        owner->setLayout(grid);
    }
    void addChildren(int n)
    {
        for (int i = 0; i < n; ++i) {
            kids.push_back(make("k" + std::to_string(i), owner));
            kids.back()->setRect(Rect(-50, -50, 1, 1));
        }
        // Places the children now, so a test that expects a child to be skipped must first put it
        // back at (-50, -50).
        grid->update();
    }
};

// Five cells need 5 x 16 + 4 x 4 = 96 pixels; the added 4 in the division stands for the gap the
// last cell lacks. Twelve children then fill three lines, and child 6 is the second cell of the
// second line.
TEST_F(Grid, FlowDerivesColumnsAndLines)
{
    addChildren(12);
    grid->setCellSize(Size(16, 16));
    grid->setCellSpacing(4);
    grid->setFlow(true); // (100 + 4) / (16 + 4) = 5
    EXPECT_EQ(grid->getNumColumns(), 5);
    EXPECT_EQ(grid->getNumLines(), 3);
    EXPECT_EQ(kids[6]->getRect(), Rect(20, 20, 16, 16));
    EXPECT_EQ(kids[11]->getRect(), Rect(20, 40, 16, 16));
}

// With cell width and spacing both 0 there is nothing to divide the owner's width by, so flow
// leaves 2 and 7 as set.
TEST_F(Grid, FlowWithoutCellWidthKeepsTheCounts)
{
    addChildren(4);
    grid->setNumColumns(2);
    grid->setNumLines(7);
    grid->setCellWidth(0);
    grid->setFlow(true);
    EXPECT_EQ(grid->getNumColumns(), 2);
    EXPECT_EQ(grid->getNumLines(), 7);
}

TEST_F(Grid, AutoSpacing)
{
    owner->resize(110, 300);
    addChildren(5);
    grid->setCellSize(Size(20, 20));
    grid->setNumColumns(4);
    grid->setAutoSpacing(true); // (110 - 80) / 3 = 10
    EXPECT_EQ(kids[1]->getRect(), Rect(30, 0, 20, 20));
    EXPECT_EQ(kids[3]->getRect(), Rect(90, 0, 20, 20));
    // The gap computed from the width is used between lines too: 20 + 10 = 30.
    EXPECT_EQ(kids[4]->getRect(), Rect(0, 30, 20, 20));
}

TEST_F(Grid, LineLimitLeavesTheRest)
{
    addChildren(7);
    grid->setNumColumns(3);
    grid->setNumLines(2);
    // Child 6 got a cell while no line limit was set, so it is moved away before the limited pass.
    kids[6]->setRect(Rect(-50, -50, 1, 1));
    grid->update();
    EXPECT_EQ(kids[5]->getRect(), Rect(32, 16, 16, 16));
    EXPECT_EQ(kids[6]->getRect(), Rect(-50, -50, 1, 1));
}

TEST_F(Grid, ZeroColumnsIsOneColumn)
{
    addChildren(3);
    grid->setNumColumns(0);
    // Zero columns wraps after every child, which puts the third at 2 x 16 = 32.
    EXPECT_EQ(kids[2]->getRect(), Rect(0, 32, 16, 16));
    grid->setNumLines(3); // limit 3 x 0: stops after the first
    kids[1]->setRect(Rect(-50, -50, 1, 1));
    grid->update();
    EXPECT_EQ(kids[0]->getRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(kids[1]->getRect(), Rect(-50, -50, 1, 1));
}

TEST_F(Grid, HiddenChildrenTakeNoCellAndMarginsShrinkTheCell)
{
    addChildren(3);
    grid->setNumColumns(2);
    kids[0]->hide();
    kids[0]->setRect(Rect(-50, -50, 1, 1));
    kids[2]->setMargin(2);
    grid->update();
    EXPECT_EQ(kids[0]->getRect(), Rect(-50, -50, 1, 1));
    EXPECT_EQ(kids[1]->getRect(), Rect(0, 0, 16, 16));
    // With child 0 skipped, child 2 takes the second cell at x 16, and its margin of 2 takes 4 off
    // both width and height.
    EXPECT_EQ(kids[2]->getRect(), Rect(18, 2, 12, 12));
}

TEST_F(Grid, FitChildren)
{
    addChildren(7);
    grid->setNumColumns(3);
    grid->setCellSize(Size(32, 32));
    grid->setCellSpacing(2);
    grid->setFitChildren(true);
    poll();
    EXPECT_EQ(owner->getHeight(), 100); // 2 x 34 + 32
    owner->destroyChildren();
    owner->setPadding(3);
    grid->update();
    poll();
    // With no children left, the height is the padding alone, 3 + 3.
    EXPECT_EQ(owner->getHeight(), 6);
}

TEST_F(Grid, CountsAreClampedAndPlacedAsStored)
{
    addChildren(2);
    grid->setCellSpacing(300);
    grid->setNumColumns(300);
    grid->setNumLines(70000);
    // Values are clamped rather than wrapped: wrapping 300 to 8 bits would give 44.
    EXPECT_EQ(grid->getCellSpacing(), 255);
    EXPECT_EQ(grid->getNumColumns(), 255);
    EXPECT_EQ(grid->getNumLines(), 65535);
    EXPECT_EQ(kids[1]->getRect(), Rect(16 + 255, 0, 16, 16));
    grid->setNumColumns(-4);
    EXPECT_EQ(grid->getNumColumns(), 0);
}

TEST_F(Grid, StyleKeys)
{
    const auto node = QVMLNode::create("layout");
    node->addChild(QVMLNode::create("cell-size", "10 12"));
    node->addChild(QVMLNode::create("num-columns", "4"));
    node->addChild(QVMLNode::create("auto-spacing", "true"));
    node->addChild(QVMLNode::create("flow", "false"));
    grid->applyStyle(node);
    EXPECT_EQ(grid->getCellSize(), Size(10, 12));
    EXPECT_EQ(grid->getNumColumns(), 4);
    EXPECT_TRUE(grid->isAutoSpacing());
    const auto bad = QVMLNode::create("layout");
    bad->addChild(QVMLNode::create("cell-spacing", "wide"));
    // A value that is not a number is an error, not a silent default.
    EXPECT_THROW(grid->applyStyle(bad), QVMLException);
}

} // namespace
