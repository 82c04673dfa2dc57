// Lines and the main axis of a flex run: line breaking, growing and
// shrinking with freezing, automatic margins and justify-content.
#include <algorithm>

#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

// Splits a run's items into lines, then settles sizes, margins and positions along the main axis.
// buildLines must come first, because resolveMainAxis walks the lines it stored, which hold
// indices into run.items. Each line's free space goes to automatic margins or to growing or
// shrinking; what remains goes to justify, whose offset and spacing position turns into mainPos.
// Frozen flags and margin shares are not undone here, so each run needs fresh records.
constexpr float kSettled = 0.1f; // free space below this is left alone

float outer(const FlexItemRecord& r) { return r.marginMainStart + r.targetSize + r.marginMainEnd; }

float lineTotal(const Run& run, const Line& line)
{
    float total = 0.0f;
    for (size_t k = 0; k < line.items.size(); ++k)
        total += outer(run.items[line.items[k]]) + (k ? run.mainGap : 0.0f);
    return total;
}

// Works in rounds, because an item stopped at maxMain leaves space for the others. With 100 free
// and two items of size 0 and grow 1, the first limited to 30, round one gives 30 and 50 and round
// two gives the last 20 to the second.
void grow(Run& run, const Line& line, float free)
{
    while (free > kSettled) {
        float sum = 0.0f;
        for (size_t i : line.items)
            if (!run.items[i].frozen)
                sum += run.items[i].grow;
        if (sum <= 0.0f)
            return;
        // Shares come from the amount at the start of the round; free itself falls as items are
        // served and would make later items' shares smaller.
        const float start = free;
        bool froze = false;
        for (size_t i : line.items) {
            FlexItemRecord& r = run.items[i];
            if (r.frozen)
                continue;
            float add = r.grow * start / sum;
            if (r.targetSize + add > r.maxMain) {
                add = r.maxMain - r.targetSize;
                r.targetSize = r.maxMain;
                r.frozen = froze = true;
            } else {
                r.targetSize += add;
            }
            free -= add;
            if (free <= kSettled)
                break;
        }
        // Without a newly frozen item the round has handed out its space. Each further round needs
        // one, which bounds the loop.
        if (!froze)
            return;
    }
}

// The weight is shrink times baseSize, so larger items give up more: an overflow of 60 over bases
// 100 and 200 with shrink 1 takes 20 and 40.
void shrink(Run& run, const Line& line, float overflow)
{
    while (overflow > kSettled) {
        float sum = 0.0f;
        for (size_t i : line.items)
            if (!run.items[i].frozen)
                sum += run.items[i].shrink * run.items[i].baseSize;
        if (sum <= 0.0f)
            return;
        const float start = overflow;
        bool froze = false;
        for (size_t i : line.items) {
            FlexItemRecord& r = run.items[i];
            if (r.frozen)
                continue;
            float take = r.shrink * r.baseSize * start / sum;
            if (r.targetSize - take < r.minMain) {
                take = r.targetSize - r.minMain;
                r.targetSize = r.minMain;
                r.frozen = froze = true;
            } else {
                r.targetSize -= take;
            }
            overflow -= take;
            if (overflow <= kSettled)
                break;
        }
        if (!froze)
            return;
    }
}

void distribute(Run& run, const Line& line, float free)
{
    int autoCount = 0;
    for (size_t i : line.items)
        autoCount += int(run.items[i].autoMainStart) + int(run.items[i].autoMainEnd);
    // Automatic margins take all positive space before any item may grow: 60 free over three
    // automatic margins adds 20 to each. On overflow they get nothing and the items shrink.
    if (autoCount > 0 && free > 0.0f) {
        const float share = free / float(autoCount);
        for (size_t i : line.items) {
            FlexItemRecord& r = run.items[i];
            r.marginMainStart += r.autoMainStart ? share : 0.0f;
            r.marginMainEnd += r.autoMainEnd ? share : 0.0f;
        }
    } else if (free > 0.0f) {
        grow(run, line, free);
    } else if (free < 0.0f) {
        shrink(run, line, -free);
    }
}

// The leading offset and the spacing between items (gap included). Around
// and evenly lead with the free-space share alone, so both ends get the same
// space when there is a gap.
void justify(uint8_t mode, float r, size_t n, float gap, float& offset, float& spacing)
{
    const float rp = std::max(0.0f, r);
    offset = 0.0f;
    spacing = gap;
    switch (mode) {
    // Modes 1 and 2 keep the sign of r, so an overflowing line gets a negative offset; modes 3 to
    // 5 treat overflow as zero.
    case 1: offset = r; break;
    case 2: offset = r / 2.0f; break;
    // With r 60, three items and gap 10, offset and spacing are 0 and 40 in mode 3, 10 and 30 in
    // mode 4, 15 and 25 in mode 5.
    case 3: spacing = n > 1 ? rp / float(n - 1) + gap : gap; break;
    case 4: offset = rp / float(2 * n); spacing = rp / float(n) + gap; break;
    case 5: offset = rp / float(n + 1); spacing = offset + gap; break;
    default: break;
    }
}

void position(Run& run, const Line& line, float offset, float spacing)
{
    const size_t n = line.items.size();
    if (!run.reverse) {
        float cursor = offset;
        for (size_t k = 0; k < n; ++k) {
            FlexItemRecord& r = run.items[line.items[k]];
            cursor += r.marginMainStart;
            r.mainPos = cursor;
            cursor += r.targetSize + r.marginMainEnd + (k + 1 < n ? spacing : 0.0f);
        }
        return;
    }
    // Reversed runs walk down from the far end, and mainPos is still the item's lower edge. In a
    // line of 300, two items of 100 with spacing 10 land at 200 and 90.
    float cursor = line.mainSize - offset;
    for (size_t k = 0; k < n; ++k) {
        FlexItemRecord& r = run.items[line.items[k]];
        cursor -= r.marginMainStart + r.targetSize;
        r.mainPos = cursor;
        cursor -= r.marginMainEnd + spacing;
    }
}

} // namespace

void buildLines(Run& run)
{
    run.clearLines();
    run.newLine();
    float used = 0.0f;
    for (size_t i = 0; i < run.items.size(); ++i) {
        const float size = outer(run.items[i]);
        if (run.wrap && run.availMain > 0.0f) {
            Line& line = run.lines.back();
            float next = used + (line.items.empty() ? 0.0f : run.mainGap);
            // An item too large for any line still gets one to itself, and half a pixel of excess
            // is tolerated. After newLine the reference above may dangle, so the push below asks
            // for the last line again.
            if (!line.items.empty() && run.availMain < next + size - 0.5f) {
                run.newLine();
                next = 0.0f;
            }
            used = next + size;
        }
        run.lines.back().items.push_back(i);
    }
}

void resolveMainAxis(Run& run)
{
    const uint8_t mode = run.container->getSavedFlexBox().flexContainer.justifyContent;
    run.mainExtent = 0.0f;
    for (Line& line : run.lines) {
        float free;
        if (run.mainContent) {
            for (size_t i : line.items) {
                FlexItemRecord& r = run.items[i];
                // When the container follows its content, a smaller flex basis must not push an
                // item below its measured size, except where maxMain demands it.
                if (r.contentMain > r.targetSize)
                    r.targetSize = clampTo(r.contentMain, r.minMain, r.maxMain);
            }
            const float total = lineTotal(run, line);
            line.mainSize = clampTo(total, run.minMainContent, run.maxMainContent);
            free = line.mainSize - total;
        } else {
            line.mainSize = run.availMain;
            free = run.availMain - lineTotal(run, line);
        }
        distribute(run, line, free);
        // Measured again because distribute changed sizes and margins; justify then sees only what
        // they left.
        line.usedMain = lineTotal(run, line);
        float offset, spacing;
        justify(mode, line.mainSize - line.usedMain, line.items.size(), run.mainGap, offset, spacing);
        position(run, line, offset, spacing);
        run.mainExtent = std::max(run.mainExtent, line.usedMain);
    }
    if (!run.mainContent)
        run.mainExtent = run.availMain;
}

} // namespace flex
