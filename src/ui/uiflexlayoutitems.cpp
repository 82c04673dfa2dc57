// The items of a flex run: which children take part, their measurement and
// their records along the container's axis.
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

// Align-self codes: stretch 1, flex-start 2, flex-end 3, center 4, baseline 5;
// auto takes the container's align-items (stretch 0 … baseline 4).
uint8_t resolvedAlignSelf(uint8_t alignSelf, uint8_t alignItems)
{
    return alignSelf != 0 ? alignSelf : static_cast<uint8_t>(alignItems + 1);
}

bool crossStyleIsAuto(const UIWidget& w, bool row)
{
    const NodeStyles texts = nodeStyles(w);
    return row ? texts.autoHeight : texts.autoWidth;
}

// Measures the child with one length's unit held at fit-content.
void measureFitContent(UIWidget& child, bool horizontal)
{
    CssLength& length = horizontal ? child.cssBox().width : child.cssBox().height;
    const SizeUnit unit = length.unit;
    length.changed = true;
    length.unit = SizeUnit::FitContent;
    child.updateHtmlSize();
    length.unit = unit;
}

// In a column that does not wrap, a stretched child is measured at the width
// it will get.
void measureStretched(Run& run, const UIWidgetPtr& child)
{
    const int borders = child->getBorderLeftWidth() + child->getBorderRightWidth();
    const int width = std::max(0, toPixels(run.availCross - float(child->getMarginLeft() + child->getMarginRight())) - borders);
    child->resize(width, child->getHeight());
    CssBox& box = child->cssBox();
    const CssLength saved = box.width;
    box.width.unit = SizeUnit::Pixels;
    box.width.value = width;
    if (isAutoUnit(box.height.unit))
        box.height.changed = true;
    resetAdd(run.depth, child);
    resetFlush(run.depth);
    child->updateHtmlSize();
    box.width = saved;
}

// A length along one axis in pixels, percent of `avail`, or the widget's
// extent with its borders.
float lengthOf(const UIWidget& w, const CssLength& length, float avail, bool horizontal)
{
    if (length.unit == SizeUnit::Pixels)
        return finite(float(length.value));
    if (length.unit == SizeUnit::Percent)
        return avail > 0.0f ? finite(avail * float(length.value) / 100.0f) : 0.0f;
    const int borders = horizontal ? w.getBorderLeftWidth() + w.getBorderRightWidth()
                                   : w.getBorderTopWidth() + w.getBorderBottomWidth();
    return extentOf(w, horizontal) + float(borders);
}

void fillRecord(Run& run, FlexItemRecord& r, const UIWidget& child)
{
    const bool row = run.row;
    const auto& s = child.getSavedFlexBox();
    const auto& fi = s.flexItem;
    // CSS text reaches these: what is not a finite, sane number is refused.
    r.grow = std::max(0.0f, finite(fi.grow, 0.0f));
    r.shrink = std::max(0.0f, finite(fi.shrink, 1.0f));
    r.basisUnit = static_cast<uint8_t>(fi.basisUnit);
    r.basis = finite(fi.basis, 0.0f);
    if (r.basisUnit > 3 || !std::isfinite(fi.basis) || ((r.basisUnit == 1 || r.basisUnit == 2) && r.basis < 0.0f))
        r.basisUnit = 0, r.basis = 0.0f;
    r.order = fi.order;

    const float ml = float(child.getMarginLeft()), mr = float(child.getMarginRight());
    const float mt = float(child.getMarginTop()), mb = float(child.getMarginBottom());
    r.marginMainStart = row ? ml : mt;
    r.marginMainEnd = row ? mr : mb;
    r.marginCrossStart = row ? mt : ml;
    r.marginCrossEnd = row ? mb : mr;
    r.autoMainStart = row ? s.autoMarginLeft : s.autoMarginTop;
    r.autoMainEnd = row ? s.autoMarginRight : s.autoMarginBottom;
    if (run.reverse) {
        std::swap(r.marginMainStart, r.marginMainEnd);
        std::swap(r.autoMainStart, r.autoMainEnd);
    }

    const CssLength& mainLength = row ? s.width : s.height;
    const CssLength& crossLength = row ? s.height : s.width;
    r.contentMain = lengthOf(child, mainLength, run.availMain, row);
    r.crossSize = lengthOf(child, crossLength, run.availCross, !row);
    if (r.basisUnit == 1)
        r.baseSize = r.basis;
    else if (r.basisUnit == 2)
        r.baseSize = run.availMain > 0.0f ? finite(run.availMain * r.basis / 100.0f) : 0.0f;
    else
        r.baseSize = r.contentMain;
    r.minMain = minOf(child, row);
    r.maxMain = maxOf(child, row);
    r.targetSize = clampTo(r.baseSize, r.minMain, r.maxMain);
    r.crossAuto = isAutoUnit(crossLength.unit) || crossStyleIsAuto(child, row);
    r.minCross = minOf(child, !row);
    r.maxCross = maxOf(child, !row);
}

} // namespace

void buildItems(Run& run)
{
    UIWidget& c = *run.container;
    const auto& fc = c.getSavedFlexBox().flexContainer;
    // Measuring may call back into the tree: the loop walks a copy, one list
    // per depth so that nested runs keep theirs.
    thread_local std::array<std::vector<UIWidgetPtr>, kMaxDepth + 1> t_lists;
    std::vector<UIWidgetPtr>& children = t_lists[size_t(std::clamp(run.depth, 0, kMaxDepth))];
    children.assign(c.children().begin(), c.children().end());
    struct Release { std::vector<UIWidgetPtr>& list; ~Release() { list.clear(); } } release{children};
    run.items.reserve(children.size());
    run.keep.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const UIWidgetPtr& child = children[i];
        if (!child || child->isDestroyed() || child->getDisplay() == DisplayType::None ||
            child->getPositionType() == PositionType::Absolute)
            continue;
        child->updateHtmlSize();
        child->saveFlexBox();
        const auto& s = child->getSavedFlexBox();
        const uint8_t align = resolvedAlignSelf(s.flexItem.alignSelf, fc.alignItems);
        if (!run.row && !run.wrap && run.availCross > 0.0f && isAutoUnit(s.width.unit) && align == 1)
            measureStretched(run, child);
        if (!run.row && run.wrap && s.width.unit == SizeUnit::Auto)
            measureFitContent(*child, true);
        const uint8_t basis = static_cast<uint8_t>(s.flexItem.basisUnit);
        if ((basis == 0 || basis == 3) && isAutoUnit((run.row ? s.width : s.height).unit))
            measureFitContent(*child, run.row);

        FlexItemRecord r;
        r.widget = child.get();
        r.childIndex = static_cast<int>(i);
        r.alignSelf = align;
        fillRecord(run, r, *child);
        run.items.push_back(r);
        // The walk is done with it: the run's list takes its reference over.
        run.keep.push_back(std::move(children[i]));
    }
}

} // namespace flex
