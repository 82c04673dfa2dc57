// The HTML table layout and the column pass on hand-built tables whose cells
// have known content sizes.
#include <climits>

#include "html/htmltable.h"
#include "htmlsize_fixture.h"

namespace {

// The helpers build a table, its groups, rows and cells without running a batch. Tests that call
// layoutHtmlTable() directly depend on cell() having given the cells their sizes beforehand, as
// nothing else sizes them.
class HtmlTableTest : public HtmlSizeTest
{
protected:
    UIWidgetPtr table(const std::string& css = "") { return box(root, "display: table; " + css, "table"); }
    UIWidgetPtr group(const UIWidgetPtr& t, const char* display, const char* tag)
    {
        return box(t, std::string("display: ") + display, tag);
    }
    UIWidgetPtr row(const UIWidgetPtr& parent, const std::string& css = "") { return box(parent, "display: table-row; " + css, "tr"); }
    // A cell whose content makes it `width` x `height`.
    UIWidgetPtr cell(const UIWidgetPtr& r, int width, int height, const std::string& css = "",
                     std::initializer_list<std::pair<const char*, const char*>> attributes = {})
    {
        const UIWidgetPtr c = box(r, "display: table-cell; " + css, "td");
        for (const auto& [name, value] : attributes)
            c->getHtmlNode()->setAttribute(name, value);
        // The size is set on the cell itself, without a child, so the table layout takes these
        // numbers as the content size. A batch would work the size out again, which is why the
        // tests that settle() give their cells real children.
        c->resize(width, height);
        return c;
    }
    static std::vector<int> widths(std::initializer_list<UIWidgetPtr> ws)
    {
        std::vector<int> out;
        for (const UIWidgetPtr& w : ws)
            out.push_back(w->getWidth());
        return out;
    }
};

TEST_F(HtmlTableTest, readSpanAttribute)
{
    // Values that are zero, negative, empty or not a number count as a span of 1. A fraction is
    // rounded, so 2.6 gives 3, and anything above 1000 is cut to 1000, which is itself still
    // allowed.
    struct Case { const char* name; const char* value; const char* fallback; int span; } cases[] = {
        {"colspan", "2", "", 2},    {"colspan", "0", "", 1},        {"colspan", "-3", "", 1},
        {"colspan", "ab", "", 1},   {"colspan", "5000", "", 1000},  {"colspan", "1000", "", 1000},
        {"colspan", "2.6", "", 3},  {"rowspan", "", "", 1},         {"colrows", "2", "", 2},
    };
    const UIWidgetPtr t = table();
    const UIWidgetPtr r = row(t);
    for (const Case& c : cases) {
        const UIWidgetPtr td = cell(r, 1, 1, "", {{c.name, c.value}});
        EXPECT_EQ(readSpanAttribute(*td, c.name, c.fallback), c.span) << c.name << "=" << c.value;
    }
    // The second name is read when the first attribute is absent: there is no rowspan here, so
    // colrows supplies the 2. With an empty second name the result falls back to 1.
    const UIWidgetPtr onlyColrows = cell(r, 1, 1, "", {{"colrows", "2"}});
    EXPECT_EQ(readSpanAttribute(*onlyColrows, "rowspan", "colrows"), 2);
    EXPECT_EQ(readSpanAttribute(*onlyColrows, "colspan", ""), 1);
    // A widget without an HTML node has no attributes to read and must still give 1.
    UIWidget bare;
    EXPECT_EQ(readSpanAttribute(bare, "colspan", ""), 1);
}

// Both columns start at 40, so 300 - 80 = 220 is missing and each gets 110 more, which makes 150.
// The last cell's width excludes its padding of 5 on each side, hence 140 in the same 150 column.
TEST_F(HtmlTableTest, missingWidthGoesToTheColumnsEvenly)
{
    const UIWidgetPtr t = table("width: 300px");
    const UIWidgetPtr r1 = row(t), r2 = row(t);
    const UIWidgetPtr a = cell(r1, 40, 10), b = cell(r1, 40, 10), c = cell(r2, 40, 10), d = cell(r2, 30, 10, "padding: 5px");
    t->layoutHtmlTable();
    EXPECT_EQ(widths({a, b, c, d}), std::vector<int>({150, 150, 150, 140}));
    EXPECT_EQ(t->getWidth(), 300);
    EXPECT_EQ(r1->getWidth(), 300);
    // Running the column pass on a table that is already laid out must leave it as it is; taking
    // the padding off a second time would give 130 for the last cell.
    computeAndApplyTableColumns(*t);
    EXPECT_EQ(widths({a, b, c, d}), std::vector<int>({150, 150, 150, 140}));
}

// Half of 101 rounded up is 51 for each of the two columns, so the spanning cell ends at 102, one
// more than it asked for, and the table at 102 + 10 = 112. Rounding down would leave the cell with
// 100, too narrow for its content.
TEST_F(HtmlTableTest, colspanSharesItsContributionRoundedUp)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr r1 = row(t), r2 = row(t);
    const UIWidgetPtr wide = cell(r1, 101, 10, "", {{"colspan", "2"}});
    cell(r1, 10, 10);
    const UIWidgetPtr a = cell(r2, 10, 10), b = cell(r2, 10, 10), c = cell(r2, 10, 10);
    t->layoutHtmlTable();
    EXPECT_EQ(widths({a, b, c, wide}), std::vector<int>({51, 51, 10, 102}));
    EXPECT_EQ(t->getWidth(), 112);
}

// The tall cell holds the first column in two rows, so the second row's first cell lands in the
// second column and takes its 50, though it asks for 5.
TEST_F(HtmlTableTest, rowspanPushesTheNextRowsCells)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr r1 = row(t), r2 = row(t), r3 = row(t);
    const UIWidgetPtr tall = cell(r1, 30, 10, "", {{"rowspan", "2"}});
    cell(r1, 50, 10);
    const UIWidgetPtr pushed = cell(r2, 5, 10);
    const UIWidgetPtr free = cell(r3, 5, 10);
    t->layoutHtmlTable();
    EXPECT_EQ(pushed->getWidth(), 50); // second column
    EXPECT_EQ(free->getWidth(), 30);   // the span is over: first column again
    EXPECT_EQ(tall->getWidth(), 30);
}

// Only two rows are left for a span of 5, so the 100 is shared as 50 and 50. Dividing by the
// declared span would give each row 20 and leave the cell without the room it needs. The table is
// 10 + 50 + 50 = 110 high.
TEST_F(HtmlTableTest, rowspanStopsAtTheLastRow)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr r1 = row(t), r2 = row(t), r3 = row(t);
    cell(r1, 10, 10);
    cell(r2, 10, 100, "", {{"rowspan", "5"}});
    cell(r3, 10, 10);
    t->layoutHtmlTable();
    EXPECT_EQ(std::vector<int>({r1->getHeight(), r2->getHeight(), r3->getHeight()}), std::vector<int>({10, 50, 50}));
    EXPECT_EQ(t->getHeight(), 110);
}

// The span of 3 is cut to the two rows of its group, so each gets 90 / 2 = 45 and the row after
// the group keeps its own 10. If the span reached into that row, the shares would be 30 each. The
// table adds up to 10 + 45 + 45 + 10 = 110.
TEST_F(HtmlTableTest, rowsFollowDocumentOrderAndSpansStayInTheirGroup)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr head = group(t, "table-header-group", "thead");
    const UIWidgetPtr body = group(t, "table-row-group", "tbody");
    const UIWidgetPtr h1 = row(head);
    const UIWidgetPtr b1 = row(body), b2 = row(body);
    cell(h1, 10, 10);
    cell(b1, 10, 90, "", {{"rowspan", "3"}});
    cell(b2, 10, 10);
    // A body row placed after the groups, as a table's own row.
    const UIWidgetPtr own = row(t);
    cell(own, 10, 10);
    t->layoutHtmlTable();
    EXPECT_EQ(std::vector<int>({h1->getHeight(), b1->getHeight(), b2->getHeight(), own->getHeight()}),
              std::vector<int>({10, 45, 45, 10}));
    EXPECT_EQ(head->getHeight(), 10);
    EXPECT_EQ(body->getHeight(), 90);
    EXPECT_EQ(t->getHeight(), 110);
}

// The cell needs 12 + 1 + 1 = 14. The row keeps the 40 its style declares, but the group adds up
// what the cells need and so ends at 14, less than the row inside it.
TEST_F(HtmlTableTest, explicitRowHeightStaysAndGroupCountsTheCells)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr body = group(t, "table-row-group", "tbody");
    const UIWidgetPtr r = row(body, "height: 40px");
    const UIWidgetPtr c = cell(r, 10, 12, "padding-top: 1px; padding-bottom: 1px");
    t->layoutHtmlTable();
    EXPECT_EQ(r->getHeight(), 40);
    EXPECT_EQ(c->getHeight(), 12); // row height 14 less the padding
    EXPECT_EQ(body->getHeight(), 14);
}

TEST_F(HtmlTableTest, columnPassScalesExplicitWidths)
{
    // The two cells ask for 400 together. A table fixed at 300 scales them by 300 / 400 to 150
    // each, while a table without a width grows to 400 and leaves them at 200.
    struct Case { const char* tableCss; int tableWidth, a, b; } cases[] = {
        {"width: 300px", 300, 150, 150},
        {"", 400, 200, 200},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr t = table(c.tableCss);
        const UIWidgetPtr r = row(t);
        const UIWidgetPtr a = cell(r, 0, 10, "width: 200px"), b = cell(r, 0, 10, "width: 200px");
        t->layoutHtmlTable();
        EXPECT_EQ(t->getWidth(), c.tableWidth) << c.tableCss;
        computeAndApplyTableColumns(*t);
        EXPECT_EQ(widths({a, b}), std::vector<int>({c.a, c.b})) << c.tableCss;
        t->destroy();
    }
}

// The pixel column keeps its 100, the percentage takes half of the table's 400, and the free
// column gets the remaining 400 - 100 - 200 = 100.
TEST_F(HtmlTableTest, columnPassPixelPercentAndFree)
{
    const UIWidgetPtr t = table("width: 400px");
    const UIWidgetPtr r = row(t);
    const UIWidgetPtr a = cell(r, 0, 10, "width: 100px"), b = cell(r, 0, 10, "width: 50%"), c = cell(r, 0, 10);
    t->layoutHtmlTable();
    computeAndApplyTableColumns(*t);
    EXPECT_EQ(widths({a, b, c}), std::vector<int>({100, 200, 100}));
}

// The grid has three columns of 100. The first row's second cell belongs to the third of them
// because the cell before it covers two, so cells must be matched by grid column and not by their
// index in the row.
TEST_F(HtmlTableTest, columnPassFollowsTheGridForSpans)
{
    const UIWidgetPtr t = table("width: 300px");
    const UIWidgetPtr r1 = row(t), r2 = row(t);
    const UIWidgetPtr wide = cell(r1, 0, 10, "", {{"colspan", "2"}});
    const UIWidgetPtr third = cell(r1, 0, 10);
    const UIWidgetPtr a = cell(r2, 0, 10), b = cell(r2, 0, 10), c = cell(r2, 0, 10);
    t->layoutHtmlTable();
    computeAndApplyTableColumns(*t);
    EXPECT_EQ(widths({wide, third, a, b, c}), std::vector<int>({200, 100, 100, 100, 100}));
}

TEST_F(HtmlTableTest, hugeSpansAndSizesStayInRange)
{
    const UIWidgetPtr t = table();
    const UIWidgetPtr r1 = row(t), r2 = row(t);
    // This cell takes 1000 columns in both rows, so the cell in the second row starts beyond them.
    // Its width of INT_MAX already fills the range, and adding the neighbour's would overflow
    // without a limit.
    const UIWidgetPtr wide = cell(r1, INT_MAX, INT_MAX, "", {{"colspan", "1000"}, {"rowspan", "1000"}});
    const UIWidgetPtr big = cell(r1, 0, 10, "width: 2147483000px");
    const UIWidgetPtr next = cell(r2, INT_MAX, 10, "", {{"colspan", "5000"}});
    t->layoutHtmlTable();
    EXPECT_EQ(t->getWidth(), INT_MAX);
    EXPECT_EQ(r1->getWidth(), INT_MAX);
    EXPECT_EQ(t->getHeight(), INT_MAX);
    computeAndApplyTableColumns(*t);
    // The exact shares are not fixed here; the checks ask that no cell ends up with a zero or
    // negative width.
    EXPECT_GE(wide->getWidth(), 1);
    EXPECT_GE(big->getWidth(), 1);
    EXPECT_GE(next->getWidth(), 1);
}

// Through the batch: a cell starts at its grid column, so cells beside or
// between the columns a row span covers leave those columns free, and they
// follow when a column's width changes.
TEST_F(HtmlTableTest, cellsArePlacedAtTheirGridColumn)
{
    const UIWidgetPtr outer = box(root, "width: 500px; height: 300px");
    const UIWidgetPtr t = box(outer, "display: table; width: 200px", "table");
    const UIWidgetPtr body = group(t, "table-row-group", "tbody");
    const UIWidgetPtr r1 = row(body), r2 = row(body), r3 = row(body);
    // Unlike cell(), this gives the cell a real child of 4 x 10, because the batch below works the
    // cell's size out from its content.
    auto td = [this](const UIWidgetPtr& r, const std::string& css, std::initializer_list<std::pair<const char*, const char*>> attrs = {}) {
        const UIWidgetPtr c = box(r, "display: table-cell; " + css, "td");
        for (const auto& [name, value] : attrs)
            c->getHtmlNode()->setAttribute(name, value);
        box(c, "width: 4px; height: 10px");
        return c;
    };
    const UIWidgetPtr a = td(r1, "width: 50px", {{"rowspan", "2"}});
    const UIWidgetPtr b = td(r1, "width: 120px");
    const UIWidgetPtr c = td(r1, "width: 30px", {{"rowspan", "2"}});
    const UIWidgetPtr middle = td(r2, "");
    const UIWidgetPtr wide = td(r3, "", {{"colspan", "2"}});
    const UIWidgetPtr last = td(r3, "");
    settle();
    auto xs = [&] {
        std::vector<int> out;
        for (const UIWidgetPtr& w : {a, b, c, middle, wide, last})
            out.push_back(w->getX() - t->getX());
        return out;
    };
    // The columns are 50, 120 and 30 wide and so start at 0, 50 and 170. The second row's only
    // cell sits between two row spans and starts at 50, and the cell spanning two columns is 50 +
    // 120 = 170 wide, which puts the last one at 170.
    EXPECT_EQ(xs(), std::vector<int>({0, 50, 170, 50, 0, 170}));
    EXPECT_EQ(widths({a, b, c, middle, wide, last}), std::vector<int>({50, 120, 30, 120, 170, 30}));
    EXPECT_EQ(std::vector<int>({r1->getY(), r2->getY(), r3->getY()}),
              std::vector<int>({t->getY(), t->getY() + 10, t->getY() + 20}));

    a->setWidth("20px");
    b->setWidth("100px");
    settle();
    // With the first two columns at 20 and 100, the second starts at 20 and the third at 120. The
    // middle cell declares no width itself and has to follow the column of its neighbours above.
    EXPECT_EQ(xs(), std::vector<int>({0, 20, 120, 20, 0, 120}));
    // A row's first cell pushed by a span from above starts after it.
    EXPECT_EQ(middle->getX() - r2->getX(), 20);
}

TEST_F(HtmlTableTest, batchSizesATableAndASecondBatchChangesNothing)
{
    const UIWidgetPtr outer = box(root, "width: 500px; height: 300px");
    const UIWidgetPtr t = box(outer, "display: table; width: 300px", "table");
    const UIWidgetPtr body = group(t, "table-row-group", "tbody");
    std::vector<UIWidgetPtr> cells;
    for (int i = 0; i < 2; ++i) {
        const UIWidgetPtr r = row(body);
        for (int j = 0; j < 3; ++j) {
            const UIWidgetPtr c = box(r, "display: table-cell", "td");
            box(c, "display: inline-block; width: 20px; height: 10px", "span");
            cells.push_back(c);
        }
    }
    settle();
    // The list starts with three values for the table and the group, followed by four for each
    // cell: its own size, then its row's. That is where the index 3 + 4 * i below comes from.
    auto sizes = [&] {
        std::vector<int> out{t->getWidth(), t->getHeight(), body->getHeight()};
        for (const UIWidgetPtr& c : cells)
            out.insert(out.end(), {c->getWidth(), c->getHeight(), c->getParent()->getWidth(), c->getParent()->getHeight()});
        return out;
    };
    const std::vector<int> first = sizes();
    // Three columns without widths share the 300 as 100 each, and two rows of 10 make the table
    // and its group 20 high.
    EXPECT_EQ(first[0], 300);
    EXPECT_EQ(first[1], 20);
    EXPECT_EQ(first[2], 20);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(first[3 + 4 * i], 100) << i;      // cell
        EXPECT_EQ(first[3 + 4 * i + 1], 10) << i;   // cell
        EXPECT_EQ(first[3 + 4 * i + 2], 300) << i;  // row
        EXPECT_EQ(first[3 + 4 * i + 3], 10) << i;   // row
    }
    // The row group's width is left out: the placement anchors it to the
    // table's parent and widens it after the size tasks.
    rerun();
    EXPECT_EQ(sizes(), first);
}

} // namespace
