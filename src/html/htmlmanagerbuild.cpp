// The document build: top-level blocks, widgets, style sheets, bindings and
// the Lua hooks, in that order.
#include <algorithm>
#include <map>

#include "base/resources/resourcemanager.h"
#include "html/css.h"
#include "html/htmlbind.h"
#include "html/htmldocument.h"
#include "html/htmlmanager.h"
#include "html/htmlwidgets.h"
#include "html/stylecascade.h"
#include "lua/luacallfield.h"
#include "ui/uiconst.h"
#include "ui/uiwidget.h"

namespace {

struct BuildState
{
    bool fragment = false;
    bool insertMode = false;
    int32_t insertIndex = -1;
    std::string scriptText;
    std::string scriptHtml;
    UIWidgetPtr result;
    std::vector<UIWidgetPtr> created;
};

// A fragment's top element starts from what its new parent passes down.
void inheritFromParent(HtmlNode& node, const UIWidget& parent)
{
    const HtmlNodePtr& parentNode = parent.getHtmlNode();
    node.inheritedStyles() = parentNode->getInheritedStyles();
    for (const auto& [group, properties] : parentNode->getInheritedStyles())
        for (const auto& [property, value] : properties)
            node.styleGroups()[group][property] = HtmlStyleEntry{value, parent.getHtmlId(), false};
}

void buildHtmlElement(const HtmlNodePtr& html, const UIWidgetPtr& parent, uint32_t documentId,
                      const std::string& moduleName, BuildState& state)
{
    const HtmlNodeList children = html->getChildren(); // hooks may edit the element
    for (const HtmlNodePtr& child : children) {
        if (state.fragment && parent && parent->isOnHtml())
            inheritFromParent(*child, *parent);
        state.result = createWidgetFromNode(child, parent, documentId, moduleName, state.created);
    }
}

void attachResultNode(const UIWidgetPtr& parent, const BuildState& state)
{
    const HtmlNodePtr& parentNode = parent->getHtmlNode();
    const HtmlNodePtr node = state.result->getHtmlNode();
    if (!node || node == parentNode)
        return;
    if (state.insertMode)
        parentNode->insertChild(node, std::min<size_t>(std::max(state.insertIndex - 1, 0), parentNode->getChildren().size()));
    else
        parentNode->appendChild(node);
}

std::map<std::string, std::string> attributeTable(const HtmlNode& node)
{
    std::map<std::string, std::string> table;
    for (const auto& [name, value] : node.getAttributes())
        table.emplace(name, value);
    return table;
}

// Global sheets, then the base document's, then the document's own. By index:
// a sheet added meanwhile is applied too, and no reference dangles.
void applySheets(const std::vector<css::StyleSheet>& globals, const HtmlDocument& document, const HtmlNodePtr& subtree)
{
    for (size_t i = 0; i < globals.size(); ++i)
        applyStyleSheet(document.root, globals[i], subtree);
    if (document.base)
        for (size_t i = 0; i < document.base->styleSheets.size(); ++i)
            applyStyleSheet(document.root, document.base->styleSheets[i], subtree);
    for (size_t i = 0; i < document.styleSheets.size(); ++i)
        applyStyleSheet(document.root, document.styleSheets[i], subtree);
}

// Where a build's new nodes are in the document: a fragment's are all under
// its attached result node (the others never join the tree); null when a
// fragment added nothing to the document.
HtmlNodePtr builtSubtree(const HtmlDocument& document, const BuildState& state)
{
    if (!state.fragment)
        return document.root;
    const HtmlNodePtr node = state.result->getHtmlNode();
    return node && document.root && node->getRoot() == document.root ? node : nullptr;
}

} // namespace

HtmlRadioGroups& HtmlManager::radioGroupsFor(HtmlDocument& document, uint32_t documentId)
{
    HtmlDocument* target = document.base ? document.base.get() : &document;
    return isStored(documentId, target) ? target->radioGroups : document.radioGroups;
}

void HtmlManager::applyStyleSheets(const HtmlDocument& document) const
{
    applySheets(m_globalStyleSheets, document, nullptr);
}

UIWidgetPtr HtmlManager::buildWidgets(const HtmlDocumentPtr& documentRef, const UIWidgetPtr& parentRef,
                                      const std::string& moduleNameRef, uint32_t documentId)
{
    // Copies held for the whole build: the hooks may destroy the document
    // (dropping the stored record), the parent, or load more documents.
    const HtmlDocumentPtr document = documentRef;
    const UIWidgetPtr parent = parentRef;
    const std::string moduleName = moduleNameRef;
    const std::string basePath = "/modules/" + moduleName + "/";

    BuildState state;
    state.fragment = document->fragmentRoot != nullptr;
    const HtmlNodePtr source = state.fragment ? document->fragmentRoot : document->root;
    state.insertIndex = parent ? parent->getInsertIndex() : -1;
    state.insertMode = state.insertIndex >= 0;

    const HtmlNodeList blocks = source->getChildren();
    for (const HtmlNodePtr& block : blocks) {
        if (block->getType() != HtmlNode::Element)
            continue;
        const std::string& tag = block->getTag();
        if (tag == "style") {
            document->styleSheets.push_back(css::parse(block->textContent()));
        } else if (tag == "link") {
            if (block->hasAttribute("href"))
                document->styleSheets.push_back(css::parse(g_resources.readFileContents(basePath + block->getAttribute("href"))));
        } else if (tag == "script") {
            state.scriptText = block->getText();
            state.scriptHtml = block->outerHTML();
        } else if (tag == "html") {
            buildHtmlElement(block, parent, documentId, moduleName, state);
        }
    }

    const UIWidgetPtr result = state.result;
    if (!result)
        return nullptr;
    if (!state.scriptText.empty() && !result->isDestroyed())
        result->callLuaField("__scriptHtml", moduleName, state.scriptText, state.scriptHtml);
    if (state.fragment && parent && parent->isOnHtml() && !result->isDestroyed())
        attachResultNode(parent, state);

    // Only the nodes this build made are matched: bound nodes are never styled again.
    if (const HtmlNodePtr subtree = builtSubtree(*document, state))
        applySheets(m_globalStyleSheets, *document, subtree == document->root ? nullptr : subtree);

    for (const UIWidgetPtr& widget : state.created) {
        if (widget->isDestroyed() || !widget->getHtmlNode())
            continue;
        const HtmlNodePtr node = widget->getHtmlNode();
        bindNodeToWidget(widget, node, radioGroupsFor(*document, documentId), moduleName);
        if (widget->isDestroyed())
            continue;
        widget->scheduleHtmlTask(HtmlTask::layoutUpdate);
        widget->callLuaField("onCreateByHTML", node->getTag(), attributeTable(*node), moduleName, node->outerHTML());
    }
    releaseUnstoredGroups(document, documentId);

    if (state.fragment && !result->isDestroyed())
        result->refreshHtmlAutoSize(state.insertMode);
    return result;
}
