// Text style keys, fonts, setText and the text layout.
#include <atomic>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "base/log/logger.h"
#include "base/stdext/string.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "graphics/fontkey.h"
#include "graphics/fontmanager.h"
#include "lua/luacallfield.h"
#include "markup/qvml.h"
#include "ui/textmarkup.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

SizeUnit getSizeUnit(std::string_view text)
{
    if (text == "auto")
        return SizeUnit::Auto;
    if (text == "fit-content")
        return SizeUnit::FitContent;
    if (text.ends_with("em"))
        return SizeUnit::Em;
    if (text.ends_with("%"))
        return SizeUnit::Percent;
    return SizeUnit::Pixels;
}

std::string stripSizeUnit(std::string_view text)
{
    if (text.ends_with("px") || text.ends_with("em"))
        text.remove_suffix(2);
    else if (text.ends_with("%"))
        text.remove_suffix(1);
    return std::string(text);
}

uint32_t parseWordBreak(std::string_view word)
{
    if (word == "break-all")
        return TextWrapOptions::WORD_BREAK_ALL;
    return word == "keep-all" ? TextWrapOptions::WORD_BREAK_KEEP_ALL : TextWrapOptions::WORD_BREAK_NORMAL;
}

uint32_t parseOverflowWrap(std::string_view word)
{
    if (word == "anywhere")
        return TextWrapOptions::OVERFLOW_ANYWHERE;
    return word == "break-word" ? TextWrapOptions::OVERFLOW_BREAK_WORD : TextWrapOptions::OVERFLOW_NORMAL;
}

uint32_t parseHyphens(std::string_view word)
{
    if (word == "none")
        return TextWrapOptions::HYPHENS_NONE;
    return word == "auto" ? TextWrapOptions::HYPHENS_AUTO : TextWrapOptions::HYPHENS_MANUAL;
}

namespace {

// Drawing divides by the scale, so only a positive finite one is taken.
bool isUsableScale(float scale) { return std::isfinite(scale) && scale > 0.0f; }

// "2 red": an integer, then one colour word; the colour only when both read.
void readStroke(const std::string& value, int& width, Color& color)
{
    std::istringstream in(value);
    int w = 0;
    if (!(in >> w)) {
        width = 0;
        return;
    }
    width = w;
    std::string word;
    if (in >> word)
        color = Color(word);
}

struct TTFStyle
{
    std::string file;
    int size = 12;
    int strokeWidth = 0;
    Color strokeColor{0.0f, 0.0f, 0.0f, 1.0f};
};

TTFStyle readTTFStyle(const QVMLNodeList& children)
{
    TTFStyle ttf;
    for (const QVMLNodePtr& node : children) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "ttf-font-size")
            ttf.size = node->value<int>();
        else if (tag == "ttf-font")
            ttf.file = node->value<std::string>();
        else if (tag == "ttf-stroke" || tag == "stroke")
            readStroke(node->value<std::string>(), ttf.strokeWidth, ttf.strokeColor);
        else if (tag == "ttf-stroke-width")
            ttf.strokeWidth = node->value<int>();
        else if (tag == "ttf-stroke-color")
            ttf.strokeColor = Color(node->value<std::string>());
    }
    return ttf;
}

ColorRuns runsForFont(const std::vector<TextColorRun>& colorRuns)
{
    ColorRuns runs;
    runs.reserve(colorRuns.size());
    for (const TextColorRun& run : colorRuns)
        runs.emplace_back(int(run.start), run.color);
    return runs;
}

} // namespace

void UIWidget::initText()
{
    m_text.font = g_fonts.getDefaultWidgetFont();
    m_text.text.clear();
    m_text.drawnText.clear();
    m_text.ttfFile.clear();
    m_text.ttfName.clear();
    m_text.ttfSize = 0;
    m_text.textAlign = Fw::AlignCenter;
    m_text.coords = std::make_shared<CoordsBuffer>();
    m_text.eventUnderline = std::make_shared<CoordsBuffer>();
    m_text.overflowLength = 0;
    m_text.overflowCharacter = "...";
    m_text.baseRunColor = m_color;
}

void UIWidget::releaseText()
{
    // The text stays: modules read it after the window closes (a draft, an
    // account name).
    UITextValues& t = m_text;
    std::string().swap(t.drawnText);
    std::vector<Point>().swap(t.glyphPositions);
    std::vector<Rect>().swap(t.glyphRects);
    std::vector<TextColorRun>().swap(t.colorRuns);
    ColorRuns().swap(t.drawColorRuns);
    ColorCoords().swap(t.colorCoords);
    std::vector<TextEvent>().swap(t.events);
    // New buffers: a cleared one keeps its capacity.
    t.coords = std::make_shared<CoordsBuffer>();
    t.eventUnderline = std::make_shared<CoordsBuffer>();
    t.cacheRect = Rect();
}

void UIWidget::parseTextStyle(const QVMLNodePtr& styleNode)
{
    const QVMLNodeList& children = styleNode->allChildren();
    const TTFStyle ttf = readTTFStyle(children);
    if (!ttf.file.empty()) {
        g_logger.debug("ParseTextStyle: setting TTF font '{}' size {} stroke {} rgba({},{},{},{})", ttf.file, ttf.size,
                       ttf.strokeWidth, int(ttf.strokeColor.rF() * 255), int(ttf.strokeColor.gF() * 255),
                       int(ttf.strokeColor.bF() * 255), int(ttf.strokeColor.aF() * 255));
        setTTFFont(ttf.file, ttf.size, ttf.strokeWidth, ttf.strokeColor);
    }

    for (const QVMLNodePtr& node : children) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "text")
            setText(node->value<std::string>());
        else if (tag == "text-align")
            setTextAlign(Fw::translateAlignment(node->value<std::string>()));
        else if (tag == "text-offset")
            setTextOffset(node->value<Point>());
        else if (tag == "text-wrap")
            setTextWrap(node->value<bool>());
        else if (tag == "text-auto-resize")
            setTextAutoResize(node->value<bool>());
        else if (tag == "text-horizontal-auto-resize")
            setTextHorizontalAutoResize(node->value<bool>());
        else if (tag == "text-vertical-auto-resize")
            setTextVerticalAutoResize(node->value<bool>());
        else if (tag == "text-only-upper-case") {
            setFlag(WidgetProp::textUpperCase, node->value<bool>());
            setText(std::string(m_text.text));
        } else if (tag == "font") {
            if (ttf.file.empty())
                setFont(node->value<std::string>());
        } else if (tag == "font-scale") {
            const float scale = node->value<float>();
            if (!isUsableScale(scale)) {
                g_logger.traceWarning("font scale {} refused: it must be a positive number", scale);
                continue;
            }
            m_text.fontScale = scale;
            layoutText();
        } else if (tag == "font-size") {
            const int64_t size = stdext::parse_rounded_int(node->value<std::string>());
            if (size > 0) {
                m_text.fontScale = float(size) / 10.0f;
                layoutText();
            }
        } else if (tag == "word-break")
            m_text.wrap.wordBreak = int(parseWordBreak(node->value<std::string>()));
        else if (tag == "overflow-wrap")
            m_text.wrap.overflowWrap = int(parseOverflowWrap(node->value<std::string>()));
        else if (tag == "hyphens")
            m_text.wrap.hyphens = int(parseHyphens(node->value<std::string>()));
        else if (tag == "text-lang")
            m_text.wrap.lang = node->value<std::string>();
        else if (tag == "text-overflow-length") {
            m_text.overflowLength = node->value<uint16_t>();
            layoutText();
        } else if (tag == "text-overflow-character")
            setTextOverflowCharacter(node->value<std::string>());
    }
}

// ---- fonts ----

void UIWidget::setFont(const std::string& fontName)
{
    m_text.font = g_fonts.getFont(fontName);
    m_text.ttfFile.clear();
    m_text.ttfName.clear();
    m_text.ttfSize = 0;
    fontChanged(fontName);
}

std::string UIWidget::getFont() const { return m_text.font ? m_text.font->getName() : std::string(); }

void UIWidget::setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    // The manager files its fonts under this same key.
    const std::string key = ttfFontKey(file, size, strokeWidth, strokeColor);
    if (!g_fonts.fontExists(key) && g_fonts.importTTFFont(file, size, strokeWidth, strokeColor).empty()) {
        g_logger.error("Failed to load TTF font: {}", file);
        return;
    }
    m_text.ttfStrokeWidth = strokeWidth;
    m_text.ttfStrokeColor = strokeColor;
    m_text.ttfFile = file;
    m_text.ttfName = fontFileStem(file);
    m_text.ttfSize = size;
    m_text.font = g_fonts.getFont(key);
    fontChanged(file);
}

void UIWidget::fontChanged(const std::string& font)
{
    measureHtmlText();
    layoutText();
    onFontChange(font);
    if (isOnHtml()) {
        scheduleHtmlTask(HtmlTask::layoutUpdate);
        refreshHtmlAutoSize(true);
    }
}

void UIWidget::setStroke(int width, const Color& color)
{
    const auto storeOnly = [&] {
        m_text.ttfStrokeWidth = width;
        m_text.ttfStrokeColor = color;
    };
    if (!m_text.font)
        return storeOnly();
    if (!m_text.ttfFile.empty() && m_text.ttfSize > 0)
        return setTTFFont(m_text.ttfFile, m_text.ttfSize, width, color);

    std::string name = m_text.font->getName();
    if (const size_t stroke = name.find("_s"); stroke != std::string::npos)
        name.erase(stroke);
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return storeOnly();
    int size = 12;
    try {
        size = std::stoi(name.substr(underscore + 1));
    } catch (const std::logic_error&) {
        return storeOnly();
    }
    setTTFFont(name.substr(0, underscore), size, width, color);
}

// ---- text ----

void UIWidget::setText(std::string_view newText, bool dontFireLuaEvent)
{
    std::string text(newText);
    if (hasProp(WidgetProp::textUpperCase))
        stdext::toupper(text);
    if (text == m_text.text && m_text.colorRuns.empty())
        return;

    m_text.colorRuns.clear();
    m_text.drawColorRuns.clear();
    m_text.colorCoords.clear();
    m_text.events.clear();
    std::string oldText = std::exchange(m_text.text, std::move(text));
    if (!isOnHtml() || isTextEditor())
        layoutText();
    else {
        applyHtmlWhiteSpace();
        scheduleHtmlTask(HtmlTask::layoutUpdate);
        refreshHtmlAutoSize(true);
    }
    if (!dontFireLuaEvent)
        onTextChange(m_text.text, oldText);
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText) { callLuaField("onTextChange", text, oldText); }
void UIWidget::onFontChange(const std::string& font) { callLuaField("onFontChange", font); }

void UIWidget::setTextAlign(uint32_t align)
{
    if (m_text.textAlign == align)
        return;
    m_text.textAlign = align;
    layoutText();
}

const TextWrapOptions& UIWidget::getTextWrapOptions() const
{
    if (m_parent && isHtmlTextNode())
        return m_parent->m_text.wrap;
    return m_text.wrap;
}

std::string UIWidget::cutOverflow() const
{
    const std::string& text = m_text.text;
    const size_t limit = m_text.overflowLength;
    if (limit == 0 || limit >= text.size())
        return text;
    const size_t mark = m_text.overflowCharacter.size();
    // Bytes, as the font has one glyph per byte.
    const size_t keep = mark > limit ? text.size() : limit - mark;
    return text.substr(0, keep) + m_text.overflowCharacter;
}

Size UIWidget::textContentSize(const Size& measured, bool scaled) const
{
    const float s = scaled ? std::max(m_text.fontScale, 1.0f) : 1.0f;
    const int w = int((m_paddingLeft + m_paddingRight + measured.width() + m_text.textOffset.x) * s);
    const int h = int((measured.height() + m_text.textOffset.y + m_paddingBottom + m_paddingTop) * s);
    return {w, h};
}

void UIWidget::autoResizeToText(const Size& measured, bool scaled)
{
    const bool horizontal = hasProp(WidgetProp::textHorizontalAutoResize);
    const bool vertical = hasProp(WidgetProp::textVerticalAutoResize);
    const Size content = textContentSize(measured, scaled);
    const bool hasWidth = m_rect.right() >= m_rect.left();
    const bool hasHeight = m_rect.bottom() >= m_rect.top();
    // Wrapping follows the width, so it turns horizontal auto-resize off.
    const int width = !hasWidth || (horizontal && !isTextWrap()) ? content.width() : m_rect.width();
    const int height = hasHeight && !vertical ? m_rect.height() : content.height();
    setRect(Rect(m_rect.topLeft(), Size(width, height)));
}

void UIWidget::layoutText()
{
    // Never drawn again: a text set now is kept, not laid out.
    if (isDestroyed())
        return;
    if (hasEventListener(Fw::EventTextClick | Fw::EventTextHover) && m_text.events.empty())
        parseTextEvents();

    std::string source = cutOverflow();
    if (isTextWrap() && !m_rect.isEmpty() && m_text.font) {
        m_text.drawColorRuns = runsForFont(m_text.colorRuns);
        const int width = m_rect.width() - m_text.textOffset.x;
        m_text.drawnText = m_text.font->wrapText(source, width, getTextWrapOptions(),
                                                 m_text.drawColorRuns.empty() ? nullptr : &m_text.drawColorRuns);
    } else {
        m_text.drawnText = std::move(source);
        m_text.drawColorRuns = runsForFont(m_text.colorRuns);
    }
    m_text.drawnRunsColor = m_color.rgba();

    if (m_text.font)
        m_text.font->computeGlyphPositions(m_text.drawnText, int(m_text.textAlign), m_text.glyphPositions,
                                           &m_text.textSize);

    if (m_rect.isEmpty() || hasProp(WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize))
        autoResizeToText(m_text.textSize, true);

    m_text.cacheRect = Rect();
    repaint();
}

void UIWidget::resizeToText() { setRect(Rect(m_rect.topLeft(), textContentSize(m_text.textSize, true))); }

// ---- HTML white space ----

void UIWidget::applyHtmlWhiteSpace()
{
    std::string ws = getHtmlStyle("white-space");
    if (ws.empty())
        ws = "normal";
    TextWrapOptions& wrap = const_cast<TextWrapOptions&>(getTextWrapOptions());
    if (getHtmlStyle("overflow-wrap").empty())
        wrap.overflowWrap = TextWrapOptions::OVERFLOW_NORMAL;
    if (getHtmlStyle("word-break").empty())
        wrap.wordBreak = TextWrapOptions::WORD_BREAK_NORMAL;
    setFlag(WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize, false);

    const bool preserve = ws == "pre" || ws == "pre-wrap" || ws == "pre-line";
    const bool noWrap = ws == "nowrap" || ws == "pre";
    setFlag(WidgetProp::textWrap, !noWrap);
    setFlag(WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize, noWrap);
    if (preserve)
        textmarkup::stripLeadingNewline(m_text.text);
    if (!preserve || ws == "pre-line")
        textmarkup::collapseWhiteSpace(m_text.text, ws == "pre-line");
    measureHtmlText();
}

void UIWidget::measureHtmlText()
{
    if (!isOnHtml())
        return;
    if (!m_text.font) {
        // Nothing else would tell why the document shows no text.
        static std::atomic<bool> said{false};
        if (!m_text.text.empty() && !said.exchange(true))
            g_logger.warning("HTML text '{}' has no font and is not drawn: import a font before the document is "
                             "loaded (said once)",
                             m_text.text.substr(0, 40));
        return;
    }
    std::vector<Point> scratch;
    m_text.font->computeGlyphPositions(m_text.text, Fw::AlignTopLeft, scratch, &m_text.htmlTextSize);
}
