#include "html/htmlbind.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "html/stylecascade.h"
#include "lua/luacallfield.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kImageAttributes{{
    {"offset-x", "image-offset-x"},
    {"offset-y", "image-offset-y"},
    {"offset", "image-offset"},
    {"width", "image-width"},
    {"height", "image-height"},
    {"size", "image-size"},
    {"rect", "image-rect"},
    {"clip", "image-clip"},
    {"fixed-ratio", "image-fixed-ratio"},
    {"repeated", "image-repeated"},
    {"smooth", "image-smooth"},
    {"color", "image-color"},
    {"border-top", "image-border-top"},
    {"border-right", "image-border-right"},
    {"border-bottom", "image-border-bottom"},
    {"border-left", "image-border-left"},
    {"border", "image-border"},
    {"auto-resize", "image-auto-resize"},
    {"individual-animation", "image-individual-animation"},
    {"src", "image-source"},
    {"*src", "*image-source"},
}};

// The "styles" group with the inline style on top, walked in property order:
// visit(property, value, source) once per property.
template<typename Visit>
void forEachPlainEntry(const HtmlNode& node, Visit&& visit)
{
    static const HtmlStyleMap none;
    const auto& groups = node.getStyleGroups();
    const auto found = groups.find("styles");
    const HtmlStyleMap& sheet = found != groups.end() ? found->second : none;
    const HtmlNode::InlineStyle& own = node.getInlineStyle();
    static const std::string noSource;
    auto s = sheet.begin();
    auto i = own.begin();
    while (s != sheet.end() || i != own.end()) {
        if (i == own.end() || (s != sheet.end() && s->first < i->first)) {
            visit(s->first, s->second.value, s->second.source);
            ++s;
        } else {
            // Inline entries win over every sheet entry, "!important" ones included.
            if (s != sheet.end() && s->first == i->first)
                ++s;
            visit(i->first, i->second, noSource);
            ++i;
        }
    }
}

// Which of the two binding hooks the widget or its class answers, looked up
// with one push: their arguments (the node's outer HTML, the source table)
// are too dear to make for nothing.
struct Hooks
{
    bool applyAttribute = false;
    bool processFinished = false;
};

Hooks findHooks(const UIWidgetPtr& widget)
{
    Hooks hooks;
    if (!g_lua.hasState() || !luacall::onLuaThread())
        return hooks;
    // Answered from the class's remembered lookups without making a userdata.
    if (g_lua.lacksField(*widget, "__applyOrBindHtmlAttribute") && g_lua.lacksField(*widget, "__onHtmlProcessFinished"))
        return hooks;
    g_lua.pushObject(widget);
    g_lua.getField("__applyOrBindHtmlAttribute", -1);
    hooks.applyAttribute = !g_lua.isNil(-1);
    g_lua.getField("__onHtmlProcessFinished", -2);
    hooks.processFinished = !g_lua.isNil(-1);
    g_lua.pop(3);
    return hooks;
}

// A child as a fresh composition leaves it, and that nothing else holds.
bool reusable(const QVMLNodePtr& child, const std::string& tag, size_t children)
{
    return child.use_count() == 1 && child->tag() == tag && child->isUnique() && !child->isNull() &&
           child->source().empty() && static_cast<size_t>(child->size()) == children;
}

// Writes the node's composed style into an earlier composition in place when
// that has the same keys in the same order; false when it does not (it may be
// half written then). Same result as composeHtmlStyle, without making,
// merging and freeing a node per key for every widget of a list.
bool recompose(QVMLNode& root, const HtmlNode& node)
{
    if (!root.tag().empty() || !root.rawValue().empty() || !root.source().empty() || root.isUnique() || root.isNull())
        return false;
    const QVMLNodeList& keys = root.allChildren();
    size_t at = 0;
    for (const auto& [group, properties] : node.getStyleGroups()) {
        if (group == "styles")
            continue;
        if (at == keys.size() || !reusable(keys[at], group, properties.size()) || !keys[at]->rawValue().empty())
            return false;
        const QVMLNodeList& leaves = keys[at++]->allChildren();
        size_t leaf = 0;
        for (const auto& [property, entry] : properties) {
            if (!reusable(leaves[leaf], property, 0))
                return false;
            leaves[leaf++]->setRawValue(entry.value);
        }
    }
    bool fits = true;
    forEachPlainEntry(node, [&](const std::string& property, const std::string& value, const std::string&) {
        if (!fits || at == keys.size() || !reusable(keys[at], property, 0)) {
            fits = false;
            return;
        }
        keys[at++]->setRawValue(value);
    });
    return fits && at == keys.size();
}

// One composition kept from widget to widget; while a merge still holds it
// (a hook binding another widget meanwhile), a new one is made.
QVMLNodePtr composeForBinding(const HtmlNode& node)
{
    thread_local QVMLNodePtr kept;
    if (kept && kept.use_count() == 1 && recompose(*kept, node))
        return kept;
    kept = composeHtmlStyle(node);
    return kept;
}

void mergeLayout(UIWidget& widget, std::string_view text)
{
    std::map<std::string, std::string> properties;
    parseInlineStyle(text, properties);
    const QVMLNodePtr layout = QVMLNode::create("layout", true);
    for (const auto& [property, value] : properties)
        layout->addChild(QVMLNode::create(property, value));
    const QVMLNodePtr root = QVMLNode::create();
    root->addChild(layout);
    widget.mergeStyle(root);
}

void mergeClasses(UIWidget& widget, std::string_view classes)
{
    size_t at = 0;
    while ((at = classes.find_first_not_of(' ', at)) != std::string_view::npos) {
        const size_t end = std::min(classes.find(' ', at), classes.size());
        if (const QVMLNodePtr style = g_ui.getStyle(std::string(classes.substr(at, end - at))))
            widget.mergeStyle(style);
        if (widget.isDestroyed())
            return;
        at = end;
    }
}

bool skipped(std::string_view name)
{
    return name.starts_with("on") || name.starts_with("*for") || name == "anchor" || name == "style" || name == "id";
}

// Returns whether a Lua hook ran, which may have changed the widget's fields.
bool bindAttributes(const UIWidgetPtr& widget, const HtmlNodePtr& node, const std::string& moduleName,
                    const Hooks& hooks)
{
    bool called = false;
    // A copy: the hooks may change the node's attributes while they are walked.
    const HtmlNode::Attributes attributes = node->getAttributes();
    for (const auto& [attribute, value] : attributes) {
        if (widget->isDestroyed())
            return called;
        std::string name = attribute;
        translateAttributeName(widget->getStyleName(), node->getTag(), name);
        if (skipped(name))
            continue;
        if (name == "layout")
            mergeLayout(*widget, value);
        else if (name == "class")
            mergeClasses(*widget, value);
        else if (hooks.applyAttribute) {
            widget->callLuaField("__applyOrBindHtmlAttribute", name, value, isInheritedProperty(name), moduleName,
                                 node->outerHTML());
            called = true;
        }
    }
    return called;
}

void bindSteps(const UIWidgetPtr& widget, const HtmlNodePtr& node, HtmlRadioGroups& radioGroups,
               const std::string& moduleName)
{
    // Read in place: a copy of every node's style text was a measurable part
    // of binding. Parsing fills the inline map only, never the attributes.
    const HtmlNode::Attributes& attributes = node->getAttributes();
    const auto style = std::find_if(attributes.begin(), attributes.end(), [](const auto& a) { return a.first == "style"; });
    if (style != attributes.end() && !style->second.empty())
        parseInlineStyle(style->second, node->inlineStyle());
    for (const auto& [property, value] : node->getInlineStyle())
        if (isInheritedProperty(property))
            propagateInherited(widget->getHtmlId(), *node, "styles", property, value);

    if (const std::string text = node->getText(); !text.empty())
        widget->setText(text);
    if (widget->isDestroyed())
        return;

    widget->mergeStyle(composeForBinding(*node));
    if (widget->isDestroyed())
        return;

    if (node->getTag() == "input" && node->getAttribute("type") == "radio") {
        node->joinRadioGroup(radioGroups);
        if (widget->isDestroyed())
            return;
    }

    Hooks hooks = findHooks(widget);
    if (bindAttributes(widget, node, moduleName, hooks))
        hooks = findHooks(widget);
    if (widget->isDestroyed() || !hooks.processFinished)
        return;
    std::map<std::string, std::string> sources;
    forEachPlainEntry(*node, [&](const std::string& property, const std::string&, const std::string& source) {
        if (!source.empty() && isInheritedProperty(property))
            sources.emplace(property, source);
    });
    widget->callLuaField("__onHtmlProcessFinished", sources);
}

} // namespace

void translateAttributeName(std::string_view styleName, std::string_view tag, std::string& name)
{
    if (name == "*style")
        name = "*mergeStyle";
    else if (name == "*if")
        name = "*condition-if";
    if (styleName != "CheckBox" && styleName != "ComboBox") {
        if (name == "*value")
            name = "*text";
        else if (name == "value")
            name = "text";
    }
    if (tag == "img")
        for (const auto& [from, to] : kImageAttributes)
            if (name == from) {
                name = to;
                break;
            }
}

QVMLNodePtr composeHtmlStyle(const HtmlNode& node)
{
    const QVMLNodePtr root = QVMLNode::create();
    for (const auto& [group, properties] : node.getStyleGroups()) {
        if (group == "styles")
            continue;
        const QVMLNodePtr child = QVMLNode::create(group, true);
        for (const auto& [property, entry] : properties)
            child->addChild(QVMLNode::create(property, entry.value));
        root->addChild(child);
    }
    forEachPlainEntry(node, [&](const std::string& property, const std::string& value, const std::string&) {
        root->addChild(QVMLNode::create(property, value));
    });
    return root;
}

void bindNodeToWidget(const UIWidgetPtr& widgetRef, const HtmlNodePtr& nodeRef, HtmlRadioGroups& radioGroups,
                      const std::string& moduleName)
{
    // A hook that destroys the widget takes the node out of its tree; these
    // references keep both alive until the walk is over.
    const UIWidgetPtr widget = widgetRef;
    const HtmlNodePtr node = nodeRef;
    if (!widget->isDestroyed())
        bindSteps(widget, node, radioGroups, moduleName);
    node->setProcessed();
}
