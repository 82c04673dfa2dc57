#pragma once
// The working data of one table layout run: the rows in order, the cells on
// the column grid with their spans, and the column widths.
#include <cstdint>
#include <vector>

#include "ui/declarations.h"

struct TableCell
{
    UIWidget* cell = nullptr;
    int64_t column = 0;
    int64_t colSpan = 1;
    int64_t rowSpan = 1;
    int64_t width = 0; // contribution, margins and padding included
    bool fixed = false;
    int64_t height = 0;
};

struct TableGrid
{
    std::vector<UIWidget*> rows;           // child order, each group at its place
    std::vector<const UIWidget*> rowGroups; // per row; null for the table's own rows
    std::vector<size_t> groupEnds;         // per row: one past the last row of its group
    std::vector<UIWidgetPtr> groups, captions;
    std::vector<std::vector<TableCell>> cells; // per row
    size_t columnCount = 0;
    std::vector<int64_t> columnWidths;
    std::vector<bool> fixedColumns;

    // How many grid columns the cell covers (0 past the grid).
    int64_t spanWidth(const TableCell& c) const
    {
        const int64_t left = int64_t(columnCount) - c.column;
        return left <= 0 ? 0 : (c.colSpan < left ? c.colSpan : left);
    }
};

// Where each column starts: the sum of the widths before it.
std::vector<int64_t> columnStarts(const std::vector<int64_t>& widths);
void collectTableRows(UIWidget& table, TableGrid& g);
// Places every cell on the grid; available is the table's content width.
void buildTableGrid(TableGrid& g, int64_t available);
