// Style application and state styles: a widget's own style node, the "$"
// sub-styles chosen by its states, and the "!" expression keys.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uitranslator.h"
#include "ui/uiwidget.h"

namespace {

// Applications running inside one another (a key changing a state whose
// update runs at once). Sub-styles that flip states at every application
// would otherwise nest until the stack runs out; past this depth an update
// is left to the one already deferred. Logic thread only.
constexpr int MaxNestedApplications = 4;
int g_nestedApplications = 0;

struct NestedApplication
{
    NestedApplication() { ++g_nestedApplications; }
    ~NestedApplication() { --g_nestedApplications; }
};

// "!" keys become plain keys holding their evaluated text, in place.
void evaluateExpressionKeys(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& child : styleNode->allChildren()) {
        if (!child || !child->tag().starts_with('!'))
            continue;
        const std::string origin = "@" + child->source() + ": [" + child->tag() + "]";
        g_lua.evaluateExpression("tostring(" + child->value() + ")", origin);
        std::string text = g_lua.popString();
        child->setTag(child->tag().substr(1));
        child->setValue(text);
    }
}

} // namespace

void UIWidget::applyStyle(const QVMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode || !styleNode->hasChildren())
        return;
    // Restored, not cleared: an application nested in another must not end the outer one's bracket.
    const bool wasApplying = hasProp(WidgetProp::styleApplying);
    setFlag(WidgetProp::styleApplying, true);
    NestedApplication nested;
    try {
        evaluateExpressionKeys(styleNode);
        onStyleApply(styleNode->tag(), styleNode);
        callLuaField("onStyleApply", styleNode->tag(), styleNode);
        if (isFirstOnStyle()) {
            const uint64_t own = WidgetProp::enabledFlag | WidgetProp::visibleFlag | WidgetProp::focusableFlag;
            if ((m_props & own) == own && m_parent) {
                const Fw::AutoFocusPolicy policy = m_parent->getAutoFocusPolicy();
                if (policy == Fw::AutoFocusLast || (policy == Fw::AutoFocusFirst && !m_parent->getFocusedChild()))
                    focus();
            }
            setFlag(WidgetProp::firstOnStyle, false);
        }
    } catch (const std::exception& e) {
        g_logger.traceError("failed to apply style to widget '{}': {}", m_id, e.what());
    }
    setFlag(WidgetProp::styleApplying, wasApplying);
}

void UIWidget::onStyleApply(const std::string&, const QVMLNodePtr& styleNode)
{
    if (isDestroyed())
        return;
    if (const QVMLNodePtr id = styleNode->findChild("id"))
        setId(id->value());
    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    applyCustomStyle(styleNode);
    repaint();
}

void UIWidget::applyCustomStyle(const QVMLNodePtr&) {}

void UIWidget::setStyle(const std::string& styleName)
{
    if (isDestroyed())
        return;
    const QVMLNodePtr style = g_ui.getStyle(styleName);
    if (!style) {
        g_logger.traceError("unable to retrieve style '{}': not a defined style", styleName);
        return;
    }
    const QVMLNodePtr node = style->clone();
    applyStyle(node);
    m_style = node;
    updateStyle();
}

void UIWidget::setStyleFromNode(const QVMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode)
        return;
    applyStyle(styleNode);
    m_style = styleNode;
    updateStyle();
}

void UIWidget::mergeStyle(const QVMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode)
        return;
    applyStyle(styleNode);
    // A widget made bare has no style yet: it gets one without a name, so the
    // caller's node is never renamed by later merges.
    if (!m_style)
        m_style = QVMLNode::create();
    const std::string tag = m_style->tag();
    const std::string source = m_style->source();
    m_style->merge(styleNode);
    m_style->setTag(tag);
    m_style->setSource(source);
    updateStyle();
}

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}

namespace {

// The words after the "$": every plain word a state the widget has, every
// "!" word one it lacks; no word at all always holds.
bool subStyleHolds(const UIWidget& widget, std::string_view words)
{
    size_t at = 0;
    while ((at = words.find_first_not_of(' ', at)) != std::string_view::npos) {
        const size_t end = std::min(words.find(' ', at), words.size());
        std::string_view word = words.substr(at, end - at);
        at = end;
        const bool negated = word.front() == '!';
        if (negated)
            word.remove_prefix(1);
        if (widget.hasState(Fw::translateState(std::string(word))) == negated)
            return false;
    }
    return true;
}

} // namespace

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;
    if (hasProp(WidgetProp::styleApplying)) {
        if (!hasProp(WidgetProp::styleUpdatePending)) {
            setFlag(WidgetProp::styleUpdatePending, true);
            g_dispatcher.deferEvent([self = selfCast()] {
                self->setFlag(WidgetProp::styleUpdatePending, false);
                self->updateStyle();
            });
            return;
        }
        // The deferred update runs this one with the states as they are then.
        if (g_nestedApplications >= MaxNestedApplications)
            return;
    }
    if (!m_style)
        return;

    const QVMLNodePtr node = QVMLNode::create();
    // The keys the previous state style set go back to the widget's own values.
    if (m_stateStyle) {
        for (const QVMLNodePtr& key : m_stateStyle->allChildren()) {
            if (!key)
                continue;
            if (const QVMLNodePtr base = m_style->findChild(key->tag()))
                node->addChild(base->clone());
        }
    }
    for (const QVMLNodePtr& sub : m_style->allChildren()) {
        if (sub && sub->tag().starts_with('$') && subStyleHolds(*this, std::string_view(sub->tag()).substr(1)))
            node->merge(sub);
    }
    applyStyle(node);
    m_stateStyle = node;
}
