// Text defaults, layout and its events; fonts and the text layout come with
// the graphics subsystem.
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"

void UIWidget::initText()
{
    m_text.textAlign = Fw::AlignCenter;
    m_text.overflowLength = 0;
    m_text.overflowCharacter = "...";
    m_text.baseRunColor = m_color;
}

void UIWidget::layoutText() {}
void UIWidget::onTextChange(const std::string& text, const std::string& oldText) { callLuaField("onTextChange", text, oldText); }
void UIWidget::onFontChange(const std::string& font) { callLuaField("onFontChange", font); }
std::string UIWidget::getTextByPos(const Point&) const { return {}; }
void UIWidget::updateTextEventRects() {}

void UIWidget::setTextAlign(uint32_t align)
{
    if (m_text.textAlign == align)
        return;
    m_text.textAlign = align;
    layoutText();
}
