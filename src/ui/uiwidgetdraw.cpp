// Drawing of the widget tree into the interface pool. The draw pools do not
// exist yet: these slots record nothing until they do.
#include "ui/uiwidget.h"

void UIWidget::drawSelf(DrawPoolType) {}
void UIWidget::draw(const Rect&, DrawPoolType) {}
void UIWidget::drawChildren(const Rect&, DrawPoolType) {}
void UIWidget::setShader(std::string_view) {}
void UIWidget::repaint() {}
