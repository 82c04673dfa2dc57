// The widget's side of its HTML node: the node tree kept in step with the
// widget tree, the node's id, text and style reads, and the tree queries.
// Declared on UIWidget and in the flex engine, defined here, so that src/ui
// names no HTML type.
#include <string>
#include <vector>

#include "base/log/logger.h"
#include "html/htmldocument.h"
#include "html/htmllayout.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "lua/luacallfield.h"
#include "ui/flexlayout.h"
#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace {

// One counter for the whole run, shared by every document and never reset.
uint32_t g_htmlIdCounter = 0;

bool isAutoText(const std::string& text) { return text.empty() || text == "auto"; }

// The three style texts the flex engine reads, as bits of the node's digest.
enum : uint8_t { kText = 1, kAutoWidth = 2, kAutoHeight = 4, kDigested = 8 };

// Reads the three style texts into the node's digest.
[[gnu::noinline]] uint8_t digestStyles(const HtmlNode& node, uint64_t revision)
{
    const bool text = node.getStyle("inherit-text") == "true";
    HtmlNode::StyleDigest& digest = node.styleDigest();
    digest = {revision, uint8_t(kDigested | (text ? kText : 0) | (isAutoText(node.getStyle("width")) ? kAutoWidth : 0) |
                                (isAutoText(node.getStyle("height")) ? kAutoHeight : 0))};
    return digest.bits;
}

} // namespace

// ---- the node tree ----

void UIWidget::appendChildNode(const UIWidgetPtr& child) { m_htmlNode->appendChild(child->m_htmlNode); }

void UIWidget::insertChildNode(const UIWidgetPtr& child, size_t pos) { m_htmlNode->insertChild(child->m_htmlNode, pos); }

void UIWidget::removeChildNode(const UIWidgetPtr& child) { m_htmlNode->removeChild(child->m_htmlNode); }

// Takes the nodes of children off this widget's node in one pass rather than
// one vector erase per child, which made tearing down n siblings O(n^2).
void UIWidget::detachChildNodes(const UIWidgetList& children)
{
    if (!m_htmlNode)
        return;
    std::vector<const HtmlNode*> nodes;
    for (const auto& child : children)
        if (const HtmlNodePtr& node = child->m_htmlNode; node && node->getParent() == m_htmlNode)
            nodes.push_back(node.get());
    m_htmlNode->removeChildren(std::move(nodes));
}

void UIWidget::releaseHtmlNode()
{
    if (!m_htmlNode)
        return;
    m_htmlNode->remove();
    m_htmlNode.reset();
}

void UIWidget::syncHtmlOrder(bool scheduleChildren)
{
    if (!isOnHtml())
        return;
    m_htmlNode->removeAllChildren();
    for (const auto& child : m_children)
        if (child->isOnHtml())
            m_htmlNode->appendChild(child->m_htmlNode);
    refreshHtmlAutoSize(scheduleChildren);
}

// ---- the node's id, text and styles ----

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

bool UIWidget::isHtmlTextNode() const { return m_htmlNode && m_htmlNode->getType() == HtmlNode::Text; }

std::string UIWidget::getHtmlStyle(std::string_view property) const
{
    return m_htmlNode ? m_htmlNode->getStyle(property) : std::string();
}

void UIWidget::setHtmlSizeStyle(bool width, const std::string& text)
{
    m_htmlNode->styleGroups()["styles"][width ? "width" : "height"] = HtmlStyleEntry{text, {}, false};
}

// The node's text becomes the widget's; a text bound to an expression is
// first offered to Lua. False when the hook destroyed the widget.
bool UIWidget::inheritHtmlText()
{
    const HtmlNodePtr node = m_htmlNode; // the hook may unbind it
    const HtmlNodeList& children = node->getChildren();
    if (!children.empty() && children.front()->isExpression()) {
        if (const HtmlDocumentPtr document = g_html.getDocument(m_htmlDocumentId))
            callLuaField("__applyOrBindHtmlAttribute", "*text", node->textContent(), false, document->moduleName,
                         node->outerHTML());
        if (isDestroyed())
            return false;
    }
    setText(node->textContent());
    destroyChildren();
    return !isDestroyed();
}

// ---- tree queries ----

UIWidgetPtr UIWidget::querySelector(const std::string& selector)
{
    if (!isOnHtml())
        return nullptr;
    const HtmlNodePtr node = m_htmlNode->querySelector(selector);
    return node ? node->getWidget() : nullptr;
}

UIWidgetList UIWidget::querySelectorAll(const std::string& selector)
{
    UIWidgetList out;
    if (!isOnHtml())
        return out;
    for (const auto& node : m_htmlNode->querySelectorAll(selector))
        if (UIWidgetPtr widget = node->getWidget())
            out.push_back(widget);
    return out;
}

UIWidgetPtr UIWidget::append(const std::string& html)
{
    if (!isOnHtml())
        return nullptr;
    return g_html.createWidgetFromHTML(html, selfCast(), m_htmlDocumentId);
}

// ---- what the flex engine reads of the node ----

// Every capture reads it for every widget: the digest is made once per
// style revision, out of line.
flex::NodeStyles flex::nodeStyles(const UIWidget& w)
{
    const HtmlNode* node = w.getHtmlNode().get();
    if (!node)
        return {};
    const bool textNode = node->getType() == HtmlNode::Text;
    const uint64_t revision = node->getStyleRevision();
    if (revision == 0) // never written: no style texts
        return {textNode, true, true};
    const HtmlNode::StyleDigest& digest = node->styleDigest();
    const uint8_t bits = digest.revision == revision && (digest.bits & kDigested) ? digest.bits : digestStyles(*node, revision);
    return {textNode || (bits & kText) != 0, (bits & kAutoWidth) != 0, (bits & kAutoHeight) != 0};
}

// The flex runs fill the digest; a miss reads the one style text alone, so a
// tree without flex containers pays no more than without it.
bool isHtmlTextBox(const UIWidget& w)
{
    const HtmlNode* node = w.getHtmlNode().get();
    if (!node)
        return false;
    if (node->getType() == HtmlNode::Text)
        return true;
    const uint64_t revision = node->getStyleRevision();
    if (revision == 0) // never written: no style texts
        return false;
    if (const HtmlNode::StyleDigest& digest = node->styleDigest(); digest.revision == revision && (digest.bits & kDigested))
        return (digest.bits & kText) != 0;
    return node->getStyle("inherit-text") == "true";
}
