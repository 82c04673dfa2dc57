// The rows of a table and the grid its cells form with their spans.
#include "html/htmltablegrid.h"

#include <cmath>
#include <utility>

#include "html/htmlnode.h"
#include "html/htmltable.h"
#include "base/stdext/string.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace {

// A range test that relies on the enum's order: a display value added between these two would
// count as a row group.
bool isRowGroup(DisplayType d) { return d >= DisplayType::TableRowGroup && d <= DisplayType::TableFooterGroup; }

// What a cell needs beside its content; measureCell adds it to each width.
int64_t horizontalBox(const UIWidget& c)
{
    return int64_t(c.getPaddingLeft()) + c.getPaddingRight() + c.getMarginLeft() + c.getMarginRight();
}

// The cell's request to the columns and rows. Placement fields keep their defaults until
// buildTableGrid fills them in.
TableCell measureCell(UIWidget& c, int64_t available)
{
    TableCell cell;
    cell.cell = &c;
    const CssLength& width = c.getCssBox().width;
    if (width.unit == CssUnit::Pixels) {
        cell.width = int64_t(width.value) + horizontalBox(c);
        // Fixed keeps fillColumns from widening the column while others can take the extra width.
        // A percentage counts as fixed only when the table's width is known: 25 percent of 400
        // with 5 of padding on each side gives 110.
        cell.fixed = true;
    } else if (width.unit == CssUnit::Percent && available > 0) {
        cell.width = std::llround(double(available) * width.value / 100.0) + horizontalBox(c);
        cell.fixed = true;
    } else {
        cell.width = std::max<int64_t>(0, usableWidth(c)) + horizontalBox(c);
    }
    const CssLength& height = c.getCssBox().height;
    const int64_t h = height.unit == CssUnit::Pixels ? height.value : usableHeight(c);
    // Unlike the width, the height leaves out the margins.
    cell.height = std::max<int64_t>(0, h) + c.getPaddingTop() + c.getPaddingBottom();
    return cell;
}

} // namespace

int32_t readSpanAttribute(const UIWidget& cell, std::string_view name, std::string_view fallbackName)
{
    const auto& node = cell.getHtmlNode();
    if (!node)
        return 1;
    std::string text = node->getAttribute(name);
    // The fallback is read only when the first attribute is empty, so the first one wins if both
    // are set.
    if (text.empty() && !fallbackName.empty())
        text = node->getAttribute(fallbackName);
    if (text.empty())
        return 1;
    const int64_t span = stdext::parse_rounded_int(text);
    // A span of 0 or less counts as 1. The upper bound also limits how far one cell can stretch
    // the grid.
    return span <= 0 ? 1 : span > 1000 ? 1000 : int32_t(span);
}

// Widths of 100, 50 and 70 start at 0, 100 and 150. An empty list gives an empty result.
std::vector<int64_t> columnStarts(const std::vector<int64_t>& widths)
{
    std::vector<int64_t> starts(widths.size(), 0);
    for (size_t k = 1; k < widths.size(); ++k)
        starts[k] = starts[k - 1] + widths[k - 1];
    return starts;
}

// Rows in child order, a row group's rows at the group's place, so that a
// row span stays inside its group and header rows come before body rows.
void collectTableRows(UIWidget& table, TableGrid& g)
{
    // One open container of the walk, which uses this stack instead of recursion; next is the
    // child to go on with once a nested group is done.
    struct Level { UIWidget* parent; UIWidget* group; size_t next; };
    std::vector<Level> stack{{&table, nullptr, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        const UIWidgetList& children = top.parent->children();
        if (top.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before any push, since a push may move the stack's elements. The
        // child reference points into the widget's own list and is not affected.
        const UIWidgetPtr& child = children[top.next++];
        const DisplayType d = child->getDisplay();
        if (isRowGroup(d)) {
            g.groups.push_back(child);
            stack.push_back({child.get(), child.get(), 0}); // invalidates top
        } else if (d == DisplayType::TableRow) {
            // Rows are not entered, so the rows of a table nested in a cell stay out of this grid.
            g.rows.push_back(child.get());
            g.rowGroups.push_back(top.group);
        } else if (d == DisplayType::TableCaption && top.parent == &table) {
            g.captions.push_back(child);
        }
    }
    // A run of the table's own rows forms one group, as a browser's anonymous body.
    g.groupEnds.assign(g.rows.size(), g.rows.size());
    // Runs backwards, so each row can copy the end from the next row of the same group. Two rows
    // of one group, a row of the table's own and a row of another group give 2, 2, 3 and 4.
    for (size_t i = g.rows.size(); i-- > 0;)
        if (i + 1 < g.rows.size() && g.rowGroups[i + 1] == g.rowGroups[i])
            g.groupEnds[i] = g.groupEnds[i + 1];
        else
            g.groupEnds[i] = i + 1;
}

// Needs the rows and groupEnds that collectTableRows leaves in the grid.
void buildTableGrid(TableGrid& g, int64_t available)
{
    // For each column, how many rows, counted from the current one, are still covered by a cell
    // already placed.
    std::vector<int64_t> occupancy;
    g.cells.assign(g.rows.size(), {});
    for (size_t i = 0; i < g.rows.size(); ++i) {
        size_t column = 0;
        for (const UIWidgetPtr& c : g.rows[i]->children()) {
            if (c->getDisplay() != DisplayType::TableCell)
                continue;
            while (column < occupancy.size() && occupancy[column] > 0)
                ++column;
            const size_t colSpan = size_t(readSpanAttribute(*c, "colspan", ""));
            const int64_t rowSpan = readSpanAttribute(*c, "rowspan", "colrows");
            // Looks for a free run as wide as the cell. With column 1 taken, a cell spanning 2
            // that starts at column 0 is blocked there and moves to columns 2 and 3. Columns past
            // the end are added as free, so the search comes to an end.
            for (;;) {
                if (occupancy.size() < column + colSpan)
                    occupancy.resize(column + colSpan, 0);
                size_t blocked = column;
                while (blocked < column + colSpan && occupancy[blocked] == 0)
                    ++blocked;
                if (blocked == column + colSpan)
                    break;
                column = blocked + 1;
                while (column < occupancy.size() && occupancy[column] > 0)
                    ++column;
            }
            g.columnCount = std::max(g.columnCount, column + colSpan);
            TableCell cell = measureCell(*c, available);
            cell.column = int64_t(column);
            cell.colSpan = int64_t(colSpan);
            // A row span is cut at the end of its group: 5 rows asked for in row 1 of a group
            // ending at 3 become 2.
            cell.rowSpan = std::max<int64_t>(1, std::min<int64_t>(rowSpan, int64_t(g.groupEnds[i] - i)));
            for (size_t k = column; k < column + colSpan; ++k)
                occupancy[k] = std::max(occupancy[k], cell.rowSpan);
            g.cells[i].push_back(cell);
            column += colSpan;
        }
        // At the end of a row each cover loses one: a span of 1 frees its column at once, a span
        // of 3 blocks it for two more rows.
        for (int64_t& o : occupancy)
            if (o > 0)
                --o;
    }
}
