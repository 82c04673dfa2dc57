// The content width and height the flex layout reads for automatic item sizes.
#include <algorithm>

#include "ui/uiwidget.h"

UIWidget::HtmlContentSize UIWidget::htmlContentSize()
{
    // Each call measures afresh: the flex layout asks after it has moved or sized items.
    auto measure = [weak = std::weak_ptr<UIWidget>(selfCast())](bool width) {
        const UIWidgetPtr self = weak.lock();
        if (!self)
            return 0;
        int maxWidth = 0, totalHeight = 0;
        self->measureHtmlContent(maxWidth, totalHeight);
        return std::max(0, width ? maxWidth : totalHeight);
    };
    return {[measure] { return measure(true); }, [measure] { return measure(false); }};
}
