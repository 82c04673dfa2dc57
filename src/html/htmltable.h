#pragma once
// The HTML table passes that the size task runs, and the few length rules the
// sizing files share.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "html/htmllayout.h"
#include "ui/cssvalues.h"
#include "ui/declarations.h"

// A cell's "colspan" / "rowspan" attribute (or fallbackName when the first is
// empty) as a span of 1 to 1000; 1 for a widget without a node.
int32_t readSpanAttribute(const UIWidget& cell, std::string_view name, std::string_view fallbackName);
// Shares the table's content width among its columns by the cells' explicit
// widths and gives every cell its final width.
void computeAndApplyTableColumns(UIWidget& table);

namespace htmlsize {

// Sums are taken in 64 bits and land in a rectangle as int32.
inline int32_t clampInt(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Dirty and not resolved in the current batch. A length never resolved is
// pending too: in the first batch a new length's stamp equals the counter.
inline bool isPending(const CssLength& l)
{
    return l.changed && (l.stamp != htmlLayoutGeneration() || l.resolved < 0);
}
inline bool isAutoUnit(CssUnit u) { return u == CssUnit::Auto || u == CssUnit::FitContent; }
inline bool isFlexDisplay(DisplayType d) { return d == DisplayType::Flex || d == DisplayType::InlineFlex; }
inline bool isTableFamily(DisplayType d) { return d >= DisplayType::Table && d <= DisplayType::TableCaption; }

// The widget's width, or its resolved CSS width while the rectangle has none.
int64_t usableWidth(const UIWidget& w);
int64_t usableHeight(const UIWidget& w);

} // namespace htmlsize
