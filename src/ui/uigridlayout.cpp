// Grid layout: cells of one size, row by row.
#include <algorithm>
#include <cmath>

#include "markup/qvml.h"
#include "ui/uigridlayout.h"
#include "ui/uiwidget.h"

// Turns style tags into grid settings and places the owner's visible children in equal cells.
// applyStyle hands each tag it knows to a setter; a setter stores its value and calls update(),
// through which the base class reaches internalUpdate. That pass moves the children and, with
// fit-children on, queues a new height for the owner. With flow on it also writes the column and
// line counts back, so those two fields can be results as well as settings.
void UIGridLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UILayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(node->value<int>());
        else if (tag == "num-columns")
            setNumColumns(node->value<int>());
        else if (tag == "num-lines")
            setNumLines(node->value<int>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
        else if (tag == "auto-spacing")
            setAutoSpacing(node->value<bool>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
    }
}

void UIGridLayout::setCellSize(const Size& size) { m_cellSize = size; update(); }
void UIGridLayout::setCellWidth(int width) { m_cellSize.setWidth(width); update(); }
void UIGridLayout::setCellHeight(int height) { m_cellSize.setHeight(height); update(); }
void UIGridLayout::setCellSpacing(int spacing) { m_cellSpacing = static_cast<uint8_t>(std::clamp(spacing, 0, 255)); update(); }
void UIGridLayout::setNumColumns(int columns) { m_numColumns = static_cast<uint8_t>(std::clamp(columns, 0, 255)); update(); }
void UIGridLayout::setNumLines(int lines) { m_numLines = static_cast<uint16_t>(std::clamp(lines, 0, 65535)); update(); }
void UIGridLayout::setAutoSpacing(bool autoSpacing) { m_autoSpacing = autoSpacing; update(); }
void UIGridLayout::setFitChildren(bool fitChildren) { m_fitChildren = fitChildren; update(); }
// Turning flow off does not bring back the counts set earlier: the last ones a flow pass derived
// stay until they are set again.
void UIGridLayout::setFlow(bool flow) { m_flow = flow; update(); }

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr owner = getParentWidget();
    if (!owner)
        return false;
    const Rect padding = owner->getPaddingRect();
    const int paddingWidth = padding.width();
    const Point offset = owner->getVirtualOffset();
    const PassChildren children(*this, *owner, false);
    const int cellWidth = m_cellSize.width();
    const int cellHeight = m_cellSize.height();

    int columns = m_numColumns == 0 ? 1 : m_numColumns;
    if (m_flow && cellWidth > 0) {
        // One spacing is added to the width because the last cell needs none after it: width 100,
        // cells of 32 and spacing 2 give 102 / 34 = 3 columns.
        const int fit = (paddingWidth + m_cellSpacing) / (cellWidth + m_cellSpacing);
        if (fit <= 0) {
            columns = 1;
        } else {
            columns = fit;
            m_numColumns = static_cast<uint8_t>(std::min(fit, 255));
            const float lines = std::ceil(static_cast<float>(children.size()) / static_cast<float>(fit));
            m_numLines = static_cast<uint16_t>(std::min(lines, 65535.0f));
        }
    }

    int gap = m_cellSpacing;
    // A single column has no gap to share out, and the test keeps the divisor above zero. The
    // result spaces the rows too.
    if (m_autoSpacing && columns > 1)
        gap = (paddingWidth - columns * cellWidth) / (columns - 1);

    bool changed = false;
    int placed = 0;
    int lastRow = -1;
    const int limit = static_cast<int>(m_numLines) * static_cast<int>(m_numColumns);
    for (const auto& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const int row = placed / columns;
        const int column = placed % columns;
        const int left = padding.left() + column * (cellWidth + gap) - offset.x;
        const int top = padding.top() + row * (cellHeight + gap) - offset.y;
        Rect cell;
        // Margins shrink the child inside its cell. The edges are the last pixels covered: a cell
        // of 32 starting at 10 ends at 41.
        cell.setCoords(left + child->getMarginLeft(), top + child->getMarginTop(),
                       left + cellWidth - child->getMarginRight() - 1, top + cellHeight - child->getMarginBottom() - 1);
        changed |= child->setRect(cell);
        lastRow = row;
        ++placed;
        // Zero lines means no limit. With 3 columns and 2 lines the pass stops after the sixth
        // visible child; later ones keep their rectangles.
        if (m_numLines != 0 && placed >= limit)
            break;
    }

    if (m_fitChildren) {
        int fitted = owner->getPaddingTop() + owner->getPaddingBottom();
        // Gaps lie only between rows: last row 1, height 32 and gap 2 add 34 + 32 = 66. With
        // nothing placed only the padding counts.
        if (lastRow >= 0)
            fitted += lastRow * (cellHeight + gap) + cellHeight;
        if (fitted != owner->getHeight())
            deferFitResize(fitted, false);
    }
    return changed;
}
