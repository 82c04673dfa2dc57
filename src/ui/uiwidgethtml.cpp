// The widget side of the HTML binding: the CSS length setters, which store
// a length and flag the deferred layout tasks.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/stdext/string.h"
#include "ui/textvalues.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int MAX_FIT_ANCESTORS = 256;

struct LengthText
{
    std::string text; // trimmed, lower case
    CssUnit unit;
    int32_t number;
};

LengthText readLength(std::string_view raw)
{
    LengthText out{std::string(raw), CssUnit::Pixels, 0};
    stdext::trim(out.text);
    stdext::tolower(out.text);
    out.unit = getSizeUnit(out.text);
    out.number = static_cast<int32_t>(stdext::parse_rounded_int(stripSizeUnit(out.text)));
    return out;
}

bool fillsWidth(DisplayType d)
{
    return d == DisplayType::Block || d == DisplayType::Flex || d == DisplayType::Grid || d == DisplayType::ListItem;
}

bool isFlexContainer(DisplayType d) { return d == DisplayType::Flex || d == DisplayType::InlineFlex; }

uint64_t g_siblingChecks = 0;

} // namespace

// The automatic sizes of the ancestors are resolved again; the siblings are
// placed again since this widget's box may have changed.
void UIWidget::refreshHtmlAutoSize(bool siblingsToo)
{
    if (!isOnHtml() || !m_parent)
        return;
    UIWidgetPtr fitWidth, fitHeight;
    // Bounded, so that every insertion into a hostile deeply nested document
    // does not walk the whole chain.
    int depth = 0;
    for (UIWidgetPtr a = m_parent; a && a->isOnHtml() && depth < MAX_FIT_ANCESTORS; a = a->m_parent, ++depth) {
        if (a->m_css.width.unit == CssUnit::FitContent)
            fitWidth = a;
        if (a->m_css.height.unit == CssUnit::FitContent)
            fitHeight = a;
    }
    if (fitWidth)
        fitWidth->applySize(true, CssUnit::FitContent, fitWidth->m_css.width.value);
    if (fitHeight)
        fitHeight->applySize(false, CssUnit::FitContent, fitHeight->m_css.height.value);
    if (!siblingsToo || !m_parent || m_parent == g_ui.getRootWidget())
        return;
    // Scheduling changes no child list, so the siblings need no copy. The
    // walk starts after the leading run of siblings already known pending:
    // every child sized from a style comes here, and building n siblings
    // would otherwise look at n^2 of them.
    UIWidget& parent = *m_parent;
    const UIWidgetList& siblings = parent.m_children;
    size_t i = std::min(parent.m_htmlScheduledChildren, siblings.size());
    bool leading = true;
    for (; i < siblings.size(); ++i) {
        ++g_siblingChecks;
        const UIWidgetPtr& sibling = siblings[i];
        if (!sibling->hasProp(HtmlTask::layoutUpdate)) // already pending: nothing to add
            sibling->scheduleHtmlTask(HtmlTask::layoutUpdate);
        // A sibling off HTML takes no task and ends the run.
        leading = leading && sibling->hasProp(HtmlTask::layoutUpdate);
        if (leading)
            parent.m_htmlScheduledChildren = i + 1;
    }
}

uint64_t UIWidget::htmlSiblingChecks() { return g_siblingChecks; }

void UIWidget::applySize(bool isWidth, CssUnit unit, int32_t value)
{
    CssLength& length = isWidth ? m_css.width : m_css.height;
    if (m_css.position == PositionType::Absolute && unit == CssUnit::Auto)
        unit = CssUnit::FitContent;
    bool pixelsApplied = false;
    switch (unit) {
    case CssUnit::Auto:
        if (isWidth && fillsWidth(m_css.display)) {
            length = {CssUnit::Auto, value, -1, 0, m_parent != nullptr};
            break;
        }
        [[fallthrough]]; // everything else sizes to its content
    case CssUnit::FitContent:
        length = {CssUnit::FitContent, value, -1, 0, true};
        break;
    case CssUnit::Percent:
        // Inline boxes take no percentage sizes.
        length = {CssUnit::Percent, value, -1, 0, m_css.display != DisplayType::Inline};
        break;
    default: {
        int64_t sum = value;
        if (isOnHtml())
            sum += isWidth ? int64_t(m_paddingLeft) + m_paddingRight : int64_t(m_paddingTop) + m_paddingBottom;
        const auto pixels = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        Rect rect = m_rect;
        if (isWidth)
            rect.setWidth(pixels);
        else
            rect.setHeight(pixels);
        setRect(rect);
        length = {unit, pixels, value, 0, false};
        pixelsApplied = true;
        break;
    }
    }
    if (!isOnHtml())
        return;
    if (length.changed || (pixelsApplied && isFlexContainer(m_css.display)))
        scheduleHtmlTask(HtmlTask::flexRefresh);
    refreshHtmlAutoSize(true);
}

void UIWidget::reapplyHtmlPixelSize(bool isWidth)
{
    if (!isOnHtml())
        return;
    const CssLength& length = isWidth ? m_css.width : m_css.height;
    const bool pixels = length.unit != CssUnit::Auto && length.unit != CssUnit::FitContent && length.unit != CssUnit::Percent;
    // `resolved` keeps the CSS number, `value` the pixels it was applied with.
    if (!pixels || length.resolved < 0)
        return;
    const int64_t padding = isWidth ? int64_t(m_paddingLeft) + m_paddingRight : int64_t(m_paddingTop) + m_paddingBottom;
    if (int64_t(length.resolved) + padding != length.value)
        applySize(isWidth, length.unit, length.resolved);
}

void UIWidget::setSizeFromText(bool width, std::string_view text)
{
    const LengthText length = readLength(text);
    applySize(width, length.unit, length.number);
    if (isOnHtml())
        setHtmlSizeStyle(width, length.text);
}

void UIWidget::setLineHeightFromText(std::string_view text)
{
    const LengthText length = readLength(text);
    m_css.lineHeight = {length.unit, length.number, length.number, 0, true};
}

void UIWidget::setOffsetFromText(std::string_view edge, std::string_view text)
{
    CssLength* target = edge == "top" ? &m_css.top
        : edge == "right"             ? &m_css.right
        : edge == "bottom"            ? &m_css.bottom
        : edge == "left"              ? &m_css.left
                                      : nullptr;
    if (!target)
        return;
    const LengthText length = readLength(text);
    target->unit = length.unit;
    target->value = length.number;
}

void UIWidget::setWidth(std::string_view cssLength) { setSizeFromText(true, cssLength); }
void UIWidget::setHeight(std::string_view cssLength) { setSizeFromText(false, cssLength); }
