// The widget side of the HTML binding: the widget's HTML id, the least HTML
// layout update, and the deferred tasks, recorded as flags until the HTML
// manager runs them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/log/logger.h"
#include "html/htmldocument.h"
#include "html/htmllayoutleast.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "ui/textvalues.h"
#include "ui/uiwidget.h"

namespace {

int roundedInt(std::string_view text)
{
    try {
        return static_cast<int>(std::lround(std::stod(std::string(text))));
    } catch (...) {
        return 0;
    }
}

// One counter for the whole run, shared by every document and never reset.
uint32_t g_htmlIdCounter = 0;

} // namespace

void UIWidget::assignHtmlId()
{
    if (!m_htmlNode)
        return;
    m_htmlId = "html_" + std::to_string(++g_htmlIdCounter);
    const std::string id = m_htmlNode->getAttribute("id");
    if (id.empty())
        return;
    // The element's id names the widget only when the document's index gives
    // it to this very element; otherwise the unique HTML id does. A fragment's
    // top node joins the document only after its build: until then the
    // fragment's own index answers, or every id there would count as taken.
    HtmlNodePtr lookup = m_parent ? m_parent->getHtmlNode() : nullptr;
    if (lookup && lookup->getRoot() != m_htmlNode->getRoot())
        lookup = m_htmlNode;
    if (lookup && lookup->getElementById(id) != m_htmlNode) {
        setId(m_htmlId);
        if (const HtmlDocumentPtr document = g_html.getDocument(m_htmlDocumentId))
            g_logger.warning("[{}] Duplicate id '{}' detected. Widget id reassigned to '{}'.", document->moduleName, id, m_htmlId);
    } else {
        setId(id);
    }
}

void UIWidget::scheduleHtmlTask(uint32_t flag)
{
    if (isOnHtml())
        setFlag(flag, true);
}

// The automatic sizes are computed by the HTML layout's size batch.
void UIWidget::refreshHtmlAutoSize(bool) {}

void UIWidget::updateHtmlLayout() { updateHtmlLayoutLeast(*this); }

void UIWidget::setSizeFromText(bool width, std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto first = lower.find_first_not_of(" \t\r\n");
    const auto last = lower.find_last_not_of(" \t\r\n");
    lower = first == std::string::npos ? std::string() : lower.substr(first, last - first + 1);

    CssLength& length = width ? m_css.width : m_css.height;
    length.unit = getSizeUnit(lower);
    length.value = roundedInt(stripSizeUnit(lower));
    length.changed = true;
    if (length.unit == SizeUnit::Pixels) {
        if (width)
            setPixelWidth(length.value);
        else
            setPixelHeight(length.value);
    }
    if (isOnHtml())
        m_htmlNode->inlineStyle()[width ? "width" : "height"] = lower;
}

void UIWidget::setWidth(std::string_view cssLength) { setSizeFromText(true, cssLength); }
void UIWidget::setHeight(std::string_view cssLength) { setSizeFromText(false, cssLength); }
