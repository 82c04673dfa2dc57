// Style application and state styles; the style parsers come with the
// style sheets.
#include "markup/qvml.h"
#include "ui/uiwidget.h"

void UIWidget::onStyleApply(const std::string&, const QVMLNodePtr&) {}
void UIWidget::applyCustomStyle(const QVMLNodePtr&) {}
void UIWidget::updateStyle() {}

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}
