// The column pass: the table's content width shared among its columns by the
// cells' explicit widths, on the same grid as the table layout, so a
// spanning cell gets the width of all its columns.
#include <cmath>
#include <vector>

#include "html/htmltable.h"
#include "html/htmltablegrid.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace {

// What one grid column is asked for. A fixed of -1 and a percent of 0 mean that no such width was
// given; a width of 0 means not yet assigned, which shareWidth tests for.
struct Column
{
    int64_t fixed = -1;
    int64_t percent = 0;
    int64_t width = 0;
};

void readExplicitWidths(const TableGrid& g, std::vector<Column>& columns)
{
    for (const auto& row : g.cells)
        for (const TableCell& c : row) {
            if (g.spanWidth(c) != 1)
                continue; // a spanning cell's width says nothing about one column
            // The largest request of each kind wins in a column, and zero or negative values are
            // ignored. Pixel widths gain the cell's padding, percentages do not.
            const CssLength& width = c.cell->getCssBox().width;
            Column& col = columns[size_t(c.column)];
            if (width.unit == CssUnit::Pixels && width.value > 0)
                col.fixed = std::max<int64_t>(col.fixed, int64_t(width.value) + c.cell->getPaddingLeft() + c.cell->getPaddingRight());
            else if (width.unit == CssUnit::Percent && width.value > 0)
                col.percent = std::max<int64_t>(col.percent, width.value);
        }
}

// Pixel columns are served first, then percentages, then the open columns share the rest. With 401
// available, a column of 100, one of 25 percent and two open ones get 100, 100, 101 and 100.
void shareWidth(std::vector<Column>& columns, int64_t available)
{
    int64_t rest = available;
    for (Column& c : columns)
        if (c.fixed >= 0) {
            c.width = c.fixed;
            rest -= c.width;
        }
    // The test for 0 lets a pixel width win over a percentage in the same column. A percentage
    // that truncates to 0 leaves its column open.
    for (Column& c : columns)
        if (c.percent > 0 && c.width == 0) {
            c.width = available * c.percent / 100;
            rest -= c.width;
        }
    int64_t open = 0;
    for (const Column& c : columns)
        open += c.width == 0;
    // Guards the division below; any rest then stays undistributed.
    if (open == 0)
        return;
    // When the explicit widths already exceed the table, rest is negative and the open columns get
    // 0. scaleToFit then deals with the excess.
    const int64_t share = std::max<int64_t>(0, rest / open);
    int64_t bonus = std::max<int64_t>(0, rest - share * open);
    for (Column& c : columns)
        if (c.width == 0) {
            c.width = share + (bonus > 0 ? 1 : 0);
            --bonus;
        }
}

// Too wide: every column scaled down, then the rounding spread one pixel at a time.
void scaleToFit(std::vector<Column>& columns, int64_t available)
{
    int64_t sum = 0;
    for (const Column& c : columns)
        sum += c.width;
    // Narrower columns are left as they are.
    if (sum <= 0 || sum <= available)
        return;
    const double factor = double(available) / double(sum);
    int64_t scaled = 0;
    for (Column& c : columns) {
        // Rounding down can leave a few pixels over, while the minimum of 1 can push the sum past
        // the limit, so the correction below works both ways. Widths 301, 301 and 398 scaled to
        // 500 become 150, 150 and 199, and the missing pixel goes to the first.
        c.width = std::max<int64_t>(1, int64_t(std::floor(double(c.width) * factor)));
        scaled += c.width;
    }
    int64_t d = available - scaled;
    for (size_t k = 0; k < columns.size() && d > 0; ++k, --d)
        ++columns[k].width;
    // Takes at most one pixel from each column and does not reduce any to 0.
    for (size_t k = 0; k < columns.size() && d < 0; ++k)
        if (columns[k].width > 1) {
            --columns[k].width;
            ++d;
        }
}

} // namespace

void computeAndApplyTableColumns(UIWidget& table)
{
    const int64_t available = int64_t(table.getWidth()) - table.getPaddingLeft() - table.getPaddingRight();
    // Without a content width there is nothing to share, and the cells keep their sizes.
    if (available <= 0)
        return;
    TableGrid g;
    collectTableRows(table, g);
    buildTableGrid(g, available);
    if (g.columnCount == 0)
        return;
    std::vector<Column> columns(g.columnCount);
    readExplicitWidths(g, columns);
    // This must come before scaleToFit, which works on the assigned widths.
    shareWidth(columns, available);
    scaleToFit(columns, available);
    std::vector<int64_t> widths;
    for (const Column& c : columns)
        widths.push_back(c.width);
    const std::vector<int64_t> starts = columnStarts(widths);
    for (const auto& row : g.cells)
        for (const TableCell& c : row) {
            // Every placed cell lies inside columnCount, so the span is at least 1 and the indexes
            // below are valid.
            const int64_t n = g.spanWidth(c);
            int64_t span = 0;
            for (int64_t k = c.column; k < c.column + n; ++k)
                span += columns[size_t(k)].width;
            c.cell->setPixelWidth(clampInt(std::max<int64_t>(0, span - c.cell->getPaddingLeft() - c.cell->getPaddingRight())));
            c.cell->setHtmlCellOffset(clampInt(starts[size_t(c.column)]));
        }
}
