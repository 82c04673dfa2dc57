// The table layout: the cell grid with its spans, then the sizes of columns,
// cells, rows, groups, captions and the table from their contents.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "html/htmltable.h"
#include "html/htmltablegrid.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace {

// Widths the table layout may overwrite; with any other unit the widget keeps its own.
bool flexibleWidth(CssUnit u) { return isAutoUnit(u) || u == CssUnit::Percent; }

// Column widths from the contributions; spanning cells share theirs evenly.
void sizeColumns(TableGrid& g)
{
    g.columnWidths.assign(g.columnCount, 0);
    g.fixedColumns.assign(g.columnCount, false);
    for (const auto& row : g.cells)
        for (const TableCell& c : row) {
            // The span is cut at the grid's edge, which keeps the indexes below in range.
            const int64_t n = g.spanWidth(c);
            if (n <= 0)
                continue;
            // Rounded up so that the columns together are not narrower than the cell: 100 over 3
            // columns asks for 34 each. A column ends up with the largest share asked of it.
            const int64_t share = n == 1 ? c.width : (c.width + n - 1) / n;
            for (int64_t k = c.column; k < c.column + n; ++k) {
                g.columnWidths[k] = std::max(g.columnWidths[k], share);
                // One cell with an explicit width fixes every column it covers.
                if (c.fixed)
                    g.fixedColumns[k] = true;
            }
        }
}

// The missing width goes to the columns without an explicit width (to all
// of them when every column has one).
void fillColumns(TableGrid& g, int64_t available)
{
    int64_t sum = 0;
    for (int64_t w : g.columnWidths)
        sum += w;
    // Columns are only widened here, never narrowed. An available width of 0 stands for a table
    // whose width is not known yet.
    if (available <= 0 || sum >= available)
        return;
    // Counting all columns when all are fixed also keeps takers above 0 for the divisions below; a
    // grid without columns has been turned away by layoutHtmlTable.
    const bool allFixed = std::all_of(g.fixedColumns.begin(), g.fixedColumns.end(), [](bool f) { return f; });
    int64_t takers = 0;
    for (size_t k = 0; k < g.columnCount; ++k)
        takers += allFixed || !g.fixedColumns[k];
    // The remainder goes out one pixel at a time from the left: 10 over 3 takers becomes 4, 3 and
    // 3.
    const int64_t extra = available - sum;
    int64_t bonus = extra % takers;
    for (size_t k = 0; k < g.columnCount; ++k)
        if (allFixed || !g.fixedColumns[k]) {
            g.columnWidths[k] += extra / takers + (bonus > 0 ? 1 : 0);
            --bonus;
        }
}

int64_t boxExtra(const UIWidget& w)
{
    return int64_t(w.getPaddingTop()) + w.getPaddingBottom() + w.getMarginTop() + w.getMarginBottom();
}

} // namespace

// The order matters: column widths come first, then cells and row heights, then groups, and last
// the table's own height, which reads what the earlier steps set. Without rows or columns nothing
// is changed.
void UIWidget::layoutHtmlTable()
{
    if (m_css.display != DisplayType::Table)
        return;
    TableGrid g;
    collectTableRows(*this, g);
    if (g.rows.empty())
        return;
    // With 0, percent cells contribute their usable width instead and fillColumns does nothing.
    const int64_t available = getWidth() > 0 ? std::max<int64_t>(0, int64_t(getWidth()) - m_paddingLeft - m_paddingRight) : 0;
    buildTableGrid(g, available);
    if (g.columnCount == 0)
        return;
    sizeColumns(g);
    fillColumns(g, available);

    int64_t total = 0;
    for (int64_t w : g.columnWidths)
        total += w;
    if (isAutoUnit(m_css.width.unit) && int64_t(m_paddingLeft) + m_paddingRight + total > 0)
        setResolvedHtmlWidth(total);

    // Rows take the table's width; cells their columns' and their place;
    // row heights the tallest cell, a spanning cell's height shared by its rows.
    const std::vector<int64_t> starts = columnStarts(g.columnWidths);
    std::vector<int64_t> rowHeights(g.rows.size(), 0);
    for (size_t k = 0; k < g.rows.size(); ++k) {
        UIWidget& row = *g.rows[k];
        // A total of 0 is not written, so an empty measurement does not wipe out an existing
        // width.
        if (flexibleWidth(row.m_css.width.unit) && total > 0)
            row.setResolvedHtmlWidth(total);
        for (const TableCell& c : g.cells[k]) {
            const int64_t n = g.spanWidth(c);
            if (n <= 0)
                continue;
            // The span check above guarantees that the column lies inside starts.
            c.cell->setHtmlCellOffset(clampInt(starts[size_t(c.column)]));
            int64_t span = 0;
            for (int64_t j = c.column; j < c.column + n; ++j)
                span += g.columnWidths[j];
            UIWidget& cell = *c.cell;
            if (flexibleWidth(cell.m_css.width.unit) && span > 0) {
                // Margins and padding are taken out of the spanned width: 100 with margins of 2
                // and padding of 5 on each side leaves 86.
                const int64_t inner = std::max<int64_t>(0, span - cell.m_marginLeft - cell.m_marginRight);
                cell.setResolvedHtmlWidth(std::max<int64_t>(0, inner - cell.m_paddingLeft - cell.m_paddingRight));
            }
            // Rounded up like the column shares: a height of 50 over 3 rows asks for 17 from each.
            const int64_t share = c.rowSpan > 1 ? (c.height + c.rowSpan - 1) / c.rowSpan : c.height;
            for (size_t r = k; r < g.rows.size() && r < k + size_t(c.rowSpan); ++r)
                rowHeights[r] = std::max(rowHeights[r], share);
        }
    }

    // A spanning cell is as tall as all the rows it spans, as in a browser.
    for (size_t k = 0; k < g.rows.size(); ++k) {
        // Cells of a row without a measured height keep theirs.
        if (rowHeights[k] <= 0)
            continue;
        for (const TableCell& c : g.cells[k]) {
            // This needs the final row heights, so it cannot join the loop above: a later row's
            // cell may still raise a height this cell spans.
            if (!isAutoUnit(c.cell->m_css.height.unit))
                continue;
            int64_t height = 0;
            for (size_t r = k; r < g.rows.size() && r < k + size_t(c.rowSpan); ++r)
                height += rowHeights[r];
            c.cell->setResolvedHtmlHeight(std::max<int64_t>(0, height - c.cell->m_paddingBottom - c.cell->m_paddingTop));
        }
    }

    // Content height per row group, keyed by the group widget.
    std::unordered_map<const UIWidget*, int64_t> groupTotals;
    for (size_t l = 0; l < g.rows.size(); ++l) {
        UIWidget& row = *g.rows[l];
        int64_t counted;
        // Even when a row keeps its explicit height, the group's total counts the height its cells
        // ask for. Only a row whose cells gave nothing counts with its own usable height.
        if (rowHeights[l] > 0) {
            if (isAutoUnit(row.m_css.height.unit))
                row.setResolvedHtmlHeight(rowHeights[l]);
            counted = rowHeights[l];
        } else {
            counted = std::max<int64_t>(0, usableHeight(row));
        }
        // Rows placed directly in the table have no group; the final sum over the table's children
        // picks them up.
        if (g.rowGroups[l])
            groupTotals[g.rowGroups[l]] += counted + boxExtra(row);
    }
    for (const UIWidgetPtr& group : g.groups) {
        if (flexibleWidth(group->m_css.width.unit) && total > 0)
            group->setResolvedHtmlWidth(total);
        // A group without rows gets a fresh entry of 0 here, and the check below then leaves its
        // height alone.
        const int64_t height = groupTotals[group.get()];
        if (isAutoUnit(group->m_css.height.unit) && height > 0)
            group->setResolvedHtmlHeight(height);
    }
    for (const UIWidgetPtr& caption : g.captions)
        if (flexibleWidth(caption->m_css.width.unit) && total > 0)
            caption->setResolvedHtmlWidth(total);

    // Only direct children are added, so rows inside a group count once, through the group. It has
    // to run after rows and groups have their heights, as usableHeight reads them.
    int64_t height = 0;
    for (const UIWidgetPtr& child : m_children)
        if (isTableFamily(child->m_css.display))
            height += std::max<int64_t>(0, usableHeight(*child)) + boxExtra(*child);
    if (isAutoUnit(m_css.height.unit) && height > 0)
        setResolvedHtmlHeight(height);
}
