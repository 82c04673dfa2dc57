// The cross axis of a flex run: item heights that follow their width, line
// sizes, align-content and align-self.
#include <algorithm>

#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

float clampedCross(const FlexItemRecord& r) { return clampTo(r.crossSize, r.minCross, r.maxCross); }

// A line is as large as its largest item with margins: a clamped size of 30 with margins 5 and 5
// asks for 40. Sizes start again from zero because a row run measures twice.
void measureLines(Run& run)
{
    for (Line& line : run.lines) {
        line.crossSize = 0.0f;
        for (size_t i : line.items) {
            const FlexItemRecord& r = run.items[i];
            line.crossSize = std::max(line.crossSize, clampedCross(r) + r.marginCrossStart + r.marginCrossEnd);
        }
    }
}

// The gap counts only between lines: three lines of 20 with a gap of 5 total 70.
float linesTotal(const Run& run)
{
    float total = 0.0f;
    for (size_t k = 0; k < run.lines.size(); ++k)
        total += run.lines[k].crossSize + (k ? run.crossGap : 0.0f);
    return total;
}

void sizeCross(Run& run)
{
    measureLines(run);
    const UIWidget& c = *run.container;
    run.crossContent = false;
    const SizeUnit unit = (run.row ? c.getSavedFlexBox().height : c.getSavedFlexBox().width).unit;
    // An automatic height follows the content, but an automatic width does so only for an inline
    // container. A flex item that already has an extent on this axis keeps it, as the next test
    // shows.
    run.crossContent = unit == SizeUnit::FitContent || (unit == SizeUnit::Auto && (run.row || run.inlineFlex));
    if (run.isFlexItem && extentOf(c, !run.row) > 0.0f)
        run.crossContent = false;
    if (run.crossContent) {
        const float pads = run.padCrossStart + run.padCrossEnd;
        float avail = linesTotal(run);
        // The limits include the padding while availCross does not: lines of 60 with a minimum of
        // 100 and padding of 20 give 80. The maximum is applied last, so it wins over the minimum.
        if (const float lo = minOf(c, !run.row); lo > 0.0f)
            avail = std::max(avail, lo - pads);
        if (const float hi = maxOf(c, !run.row); hi != kUnlimited)
            avail = std::min(avail, hi - pads);
        run.availCross = std::max(0.0f, avail);
    } else if (run.lines.size() == 1) {
        // A lone line takes the whole given size, so its items align against the container and
        // align-content finds no free space left.
        run.lines.front().crossSize = std::max(0.0f, run.availCross);
    }
}

// Row items whose height is automatic take their new width, then their
// height follows from their content.
void fitRowItems(Run& run)
{
    // The flag must be remembered, because after the resize the widths no longer show which items
    // changed.
    std::vector<std::pair<FlexItemRecord*, bool>> fitted;
    for (FlexItemRecord& r : run.items) {
        if (!r.crossAuto)
            continue;
        UIWidget& w = *r.widget;
        // The target size includes the borders and the widget's width does not: 100 with borders
        // of 2 and 2 gives 96. The height gets its borders back below.
        const int width = std::max(0, toPixels(r.targetSize) - w.getBorderLeftWidth() - w.getBorderRightWidth());
        const bool changed = width != w.getWidth();
        if (changed) {
            w.resize(width, w.getHeight());
            resetAdd(run.depth, w.selfCast());
        }
        fitted.emplace_back(&r, changed);
    }
    // Flushed once after all widths are set and before any content is laid out, so that
    // descendants are measured against the new widths.
    resetFlush(run.depth);
    for (auto [r, changed] : fitted) {
        UIWidget& w = *r->widget;
        if (isFlexDisplay(w.getDisplay()) && (changed || w.getHeight() <= 0)) {
            w.cssBox().width.changed = false;
            layoutFlex(w.selfCast());
        } else if (changed || w.getHeight() <= 0) {
            w.layoutText();
            // Walks a copy of the child list, so a change to the list during the size update
            // cannot break the loop.
            for (const auto& child : UIWidgetList(w.children()))
                child->updateHtmlSize();
        }
        r->crossSize = clampTo(float(w.getHeight() + w.getBorderTopWidth() + w.getBorderBottomWidth()), r->minCross, r->maxCross);
    }
}

void alignContent(Run& run)
{
    const float total = linesTotal(run);
    // May be negative when the lines overflow. End and centre use it as it is, so an excess of 20
    // shifts the lines by -20 or -10; the sharing cases use rp, which stops at zero.
    const float r = run.availCross - total;
    const float rp = std::max(0.0f, r);
    const float count = float(run.lines.size());
    float offset = 0.0f, gap = run.crossGap;
    switch (run.container->getSavedFlexBox().flexContainer.alignContent) {
    case 0:
        for (Line& line : run.lines)
            line.crossSize += rp / count;
        break;
    case 2: offset = r; break;
    case 3: offset = r / 2.0f; break;
    case 4: gap += count > 1 ? rp / (count - 1) : 0.0f; break;
    // As in justify-content: the ends get the free-space share alone.
    case 5: offset = rp / (2 * count); gap += rp / count; break;
    case 6: offset = rp / (count + 1); gap += offset; break;
    default: break;
    }
    float cursor = offset;
    const auto placeLine = [&](Line& line) {
        line.position = cursor;
        cursor += line.crossSize + gap;
    };
    // Reversed wrapping hands out positions from the last line, which so gets the smallest one.
    if (run.wrapReverse)
        std::for_each(run.lines.rbegin(), run.lines.rend(), placeLine);
    else
        std::for_each(run.lines.begin(), run.lines.end(), placeLine);
    // Summed again because stretching may have enlarged the lines; space shared out between them
    // is not included.
    run.totalCross = linesTotal(run);
}

void alignItems(Run& run)
{
    for (const Line& line : run.lines) {
        for (size_t i : line.items) {
            FlexItemRecord& r = run.items[i];
            const float space = std::max(0.0f, line.crossSize - r.marginCrossStart - r.marginCrossEnd);
            // Stretching needs an automatic cross size and still obeys the limits: a line of 50
            // with margins 5 and 5 offers 40, but a maximum of 30 gives 30.
            if (r.alignSelf == 1 && r.crossAuto)
                r.finalCross = clampTo(space, r.minCross, r.maxCross);
            else
                r.finalCross = std::min(space, clampedCross(r));
            switch (r.alignSelf) {
            case 3: r.crossPos = line.position + line.crossSize - r.marginCrossEnd - r.finalCross; break;
            case 4:
                // Centres the item with its margins: size 20 and margins 5 and 5 in a line of 50
                // at 0 give 5 + 20 / 2 = 15.
                r.crossPos = line.position + r.marginCrossStart +
                             (line.crossSize - r.finalCross - r.marginCrossStart - r.marginCrossEnd) / 2.0f;
                break;
            default: r.crossPos = line.position + r.marginCrossStart; break;
            }
        }
    }
}

} // namespace

// Needs the main sizes settled, since row items take their width from targetSize. Lines must be
// sized before free space is shared out, and positioned before items are aligned in them.
void resolveCrossAxis(Run& run)
{
    sizeCross(run);
    if (run.row) {
        fitRowItems(run);
        // The heights may have followed the new widths.
        sizeCross(run);
    }
    alignContent(run);
    alignItems(run);
}

} // namespace flex
