/*
 * Gives a widget its pixel size from its CSS width and height. Pixel and percent lengths, and the
 * automatic width of an in-flow block, are settled first. A flex container with children then goes
 * to the flex engine; other boxes update their children and take whatever dimension is still open
 * from them. Known sizes thus reach the children before they are laid out, and content sizes come
 * back up afterwards.
 */
#include "html/htmllayoutleast.h"

#include <algorithm>
#include <cmath>

#include "ui/flexlayout.h"
#include "ui/uiwidget.h"

namespace {

bool isFlex(DisplayType d) { return d == DisplayType::Flex || d == DisplayType::InlineFlex; }

int percentOf(int base, int32_t percent)
{
    // A negative base counts as 0 and halves round away from zero: 33 percent of 50 is 16.5, which
    // gives 17.
    return static_cast<int>(std::lround(double(std::max(0, base)) * double(percent) / 100.0));
}

// A block in normal flow fills its parent's content width; everything else
// (inline blocks, flex items, absolutely positioned boxes) fits its content.
bool fillsWidth(const UIWidget& w)
{
    const auto& parent = w.getParent();
    return parent && !isFlex(parent->getDisplay()) && UIWidget::isBlockLevel(w.getDisplay()) &&
           w.getPositionType() != PositionType::Absolute;
}

// Returns false when the dimension follows the content.
bool resolveFixed(UIWidget& w, bool horizontal)
{
    const CssLength& length = horizontal ? w.getCssBox().width : w.getCssBox().height;
    const auto& parent = w.getParent();
    // A parent 200 wide with paddings of 10 and 10 leaves 180, so 50 percent is 90. Without a
    // parent a percentage gives 0.
    const int content = !parent ? 0
                        : horizontal ? parent->getWidth() - parent->getPaddingLeft() - parent->getPaddingRight()
                                     : parent->getHeight() - parent->getPaddingTop() - parent->getPaddingBottom();
    int pixels;
    switch (length.unit) {
    case SizeUnit::Pixels: pixels = length.value; break;
    case SizeUnit::Percent: pixels = percentOf(content, length.value); break;
    case SizeUnit::Auto:
        if (!horizontal || !fillsWidth(w))
            return false;
        pixels = content - w.getMarginLeft() - w.getMarginRight();
        break;
    default: return false;
    }
    // Margins wider than the parent's content would otherwise make the width negative.
    pixels = std::max(0, pixels);
    if (horizontal)
        w.setPixelWidth(pixels);
    else
        w.setPixelHeight(pixels);
    return true;
}

} // namespace

void updateHtmlLayoutLeast(UIWidget& w)
{
    if (w.isDestroyed() || w.getDisplay() == DisplayType::None)
        return;
    const bool fixedWidth = resolveFixed(w, true);
    const bool fixedHeight = resolveFixed(w, false);
    if (isFlex(w.getDisplay()) && w.hasChildren()) {
        layoutFlex(w.selfCast()); // it sizes the container when its size follows the content
        return;
    }
    // Boxes without text stack their in-flow children.
    int width = 0, height = 0;
    // Walks a copy, so a child's update may change the list.
    for (const auto& child : UIWidgetList(w.children())) {
        if (!child || child->isDestroyed() || child->getDisplay() == DisplayType::None)
            continue;
        child->updateHtmlLayout();
        if (child->getPositionType() == PositionType::Absolute)
            continue;
        // Margins add up without collapsing: a 40x10 child with margins of 2 and a 60x20 child
        // with none give width 60 and height 14 + 20 = 34.
        width = std::max(width, child->getMarginLeft() + child->getWidth() + child->getMarginRight());
        height += child->getMarginTop() + child->getHeight() + child->getMarginBottom();
    }
    if (!fixedWidth)
        w.setPixelWidth(width + w.getPaddingLeft() + w.getPaddingRight());
    if (!fixedHeight)
        w.setPixelHeight(height + w.getPaddingTop() + w.getPaddingBottom());
    w.cssBox().width.changed = false;
    w.cssBox().height.changed = false;
}
