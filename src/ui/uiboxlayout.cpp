// Box layouts: the shared keys and the vertical and horizontal stacking.
#include <algorithm>

#include "markup/qvml.h"
#include "ui/uihorizontallayout.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"

// The base class reads the node first, then this layout's own keys are taken. Nodes are handled in
// order, so the last of two spacing nodes wins, and each setter calls update() again.
void UIBoxLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UILayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(node->value<int>());
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIBoxLayout::setSpacing(int spacing)
{
    // The clamp comes before the narrowing cast, since a bare cast of 200 to int8_t would give
    // -56. Negative values down to -128 are kept and pull neighbours over each other.
    m_spacing = static_cast<int8_t>(std::clamp(spacing, -128, 127));
    update();
}

void UIBoxLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

void UIVerticalLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-bottom")
            setAlignBottom(node->value<bool>());
}

void UIVerticalLayout::setAlignBottom(bool alignBottom)
{
    m_alignBottom = alignBottom;
    update();
}

// Walks one cursor through the padding box, down from the top edge or, with m_alignBottom, up from
// the bottom edge. The result says whether a setRect reported a change; a requested fit resize is
// not part of it.
bool UIVerticalLayout::internalUpdate()
{
    const UIWidgetPtr owner = getParentWidget();
    if (!owner)
        return false;
    const Rect padding = owner->getPaddingRect();
    const int paddingWidth = padding.width();
    const Point offset = owner->getVirtualOffset();
    const PassChildren children(*this, *owner, m_alignBottom);

    bool changed = false;
    int y = m_alignBottom ? padding.bottom() : padding.top();
    int extent = 0;
    int visible = 0;
    for (const auto& child : children) {
        // A skipped child leaves no gap: it moves neither the cursor nor extent, and is not
        // counted for the spacing.
        if (!child->isExplicitlyVisible())
            continue;
        const Size size = child->getSize();
        int width = size.width();
        // The rectangle needs the child's top edge, so upward stacking takes off height and bottom
        // margin before placing, top margin and spacing after. Downwards from 0, with heights of
        // 20, margins of 2 and spacing 5, the tops are 2 and 31.
        y += m_alignBottom ? -(size.height() + child->getMarginBottom()) : child->getMarginTop();

        int x;
        if (child->isFixedSize()) {
            // Only the left bit is tested, so a fixed-size child with another alignment,
            // AlignRight included, is centred.
            if (child->getTextAlign() & Fw::AlignLeft) {
                x = padding.left() + child->getMarginLeft();
            } else {
                x = padding.left() + (paddingWidth - (child->getMarginLeft() + width + child->getMarginRight())) / 2;
                // A child 120 wide without margins in a box of 100 would start at -10; it is held
                // at the left edge instead.
                x = std::max(x, padding.left());
            }
        } else {
            width = paddingWidth - child->getMarginLeft() - child->getMarginRight();
            x = padding.left() + (child->getMarginLeft() + child->getMarginRight()) / 2;
        }

        // The cursor runs without the virtual offset, which comes off only here. The |= makes
        // setRect run for each visible child even after one has reported a change.
        changed |= child->setRect(Rect(x - offset.x, y - offset.y, width, size.height()));
        // Read back after setRect, so that extent and the downward cursor use the height the child
        // really has.
        const int height = child->getHeight();
        y += m_alignBottom ? -(child->getMarginTop() + m_spacing) : height + child->getMarginBottom() + m_spacing;
        extent += child->getMarginTop() + height + child->getMarginBottom();
        ++visible;
    }

    if (m_fitChildren) {
        int fitted = owner->getPaddingTop() + owner->getPaddingBottom();
        // Spacing counts only between visible children: padding 5 and 5, heights 20 and 30 without
        // margins and spacing 4 make 10 + 50 + 4 = 64. With none visible, the padding alone
        // remains.
        if (visible > 0)
            fitted += extent + m_spacing * (visible - 1);
        // Asking only on a difference lets a settled layout stop requesting resizes.
        if (fitted != owner->getHeight())
            deferFitResize(fitted, false);
    }
    return changed;
}

void UIHorizontalLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
}

void UIHorizontalLayout::setAlignRight(bool alignRight)
{
    m_alignRight = alignRight;
    update();
}

// Works as the vertical pass with the axes swapped, except that a fixed-size child can also be set
// against the far edge of the cross axis.
bool UIHorizontalLayout::internalUpdate()
{
    const UIWidgetPtr owner = getParentWidget();
    if (!owner)
        return false;
    const Rect padding = owner->getPaddingRect();
    const int paddingHeight = padding.height();
    const Point offset = owner->getVirtualOffset();
    const PassChildren children(*this, *owner, m_alignRight);

    bool changed = false;
    int x = m_alignRight ? padding.right() : padding.left();
    int extent = 0;
    int visible = 0;
    for (const auto& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const Size size = child->getSize();
        int height = size.height();
        x += m_alignRight ? -(size.width() + child->getMarginRight()) : child->getMarginLeft();

        int y;
        if (child->isFixedSize()) {
            const uint32_t align = child->getTextAlign();
            // Top is tested before bottom and wins when both bits are set; with neither, the child
            // is centred.
            if (align & Fw::AlignTop) {
                y = padding.top() + child->getMarginTop();
            } else if (align & Fw::AlignBottom) {
                y = std::max(padding.bottom() - height - child->getMarginBottom(), padding.top());
            } else {
                y = padding.top() + (paddingHeight - (child->getMarginTop() + height + child->getMarginBottom())) / 2;
                y = std::max(y, padding.top());
            }
        } else {
            height = paddingHeight - child->getMarginTop() - child->getMarginBottom();
            y = padding.top() + (child->getMarginTop() + child->getMarginBottom()) / 2;
        }

        changed |= child->setRect(Rect(x - offset.x, y - offset.y, size.width(), height));
        const int width = child->getWidth();
        // Leftward stacking took off the width and right margin before placing, so only the left
        // margin and spacing remain.
        x += m_alignRight ? -(child->getMarginLeft() + m_spacing) : width + child->getMarginRight() + m_spacing;
        extent += child->getMarginLeft() + width + child->getMarginRight();
        ++visible;
    }

    if (m_fitChildren) {
        int fitted = owner->getPaddingLeft() + owner->getPaddingRight();
        if (visible > 0)
            fitted += extent + m_spacing * (visible - 1);
        if (fitted != owner->getWidth())
            deferFitResize(fitted, true);
    }
    return changed;
}
