/*
 * Turns HTML text into stored documents and their widgets, and takes both down again. Loading
 * parses a file, stores the document under a new id and only then builds, so code run by the build
 * can already find it. A fragment is built through a temporary document that points back to the
 * stored one. Since destroying widgets can re-enter the manager, teardown works on held pointers
 * and on lists copied or moved out beforehand.
 */
#include "html/htmlmanager.h"

#include <string_view>
#include <utility>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "html/css.h"
#include "html/htmldocument.h"
#include "html/htmlparser.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

bool withinBound(size_t size, std::string_view what, const std::string& moduleName)
{
    if (size <= kMaxHtmlDocumentSize)
        return true;
    g_logger.error("[{}] HTML {} refused: {} bytes, more than the {} byte limit", moduleName, what, size,
                   kMaxHtmlDocumentSize);
    return false;
}

// The result is a view into the argument and lives no longer than it. For "  ab " the first kept
// index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void destroyWidgets(const HtmlRadioGroups& groups)
{
    for (const auto& [name, group] : groups)
        if (group && !group->isDestroyed())
            group->destroy();
}

} // namespace

// Defined here, where the style sheet and document types included above are complete; the header
// only declares them.
HtmlManager::HtmlManager() = default;
HtmlManager::~HtmlManager() = default;

// Also returns 0 for a file over the size limit. The id comes back even when a hook destroyed the
// document during the build, so it may no longer be stored.
uint32_t HtmlManager::load(const std::string& moduleName, const std::string& fileName, const UIWidgetPtr& parent)
{
    const std::string path = "/modules/" + moduleName + "/" + fileName;
    const std::string text = g_resources.readFileContents(path);
    if (!withinBound(text.size(), "document '" + path + "'", moduleName))
        return 0;
    HtmlNodePtr root = parseHtml(text);
    if (root->getChildren().empty())
        return 0;

    auto document = std::make_shared<HtmlDocument>();
    document->root = std::move(root);
    document->moduleName = moduleName;
    // Incremented before use: the first id is 1, which leaves 0 to mean failure.
    const uint32_t id = ++m_idCounter;
    m_documents.emplace(id, document);
    buildWidgets(document, parent ? parent : g_ui.getRootWidget(), moduleName, id);
    return id;
}

UIWidgetPtr HtmlManager::createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId)
{
    const HtmlDocumentPtr stored = getDocument(documentId);
    if (!stored)
        return nullptr;
    const std::string_view text = trimmed(html);
    if (!withinBound(text.size(), "fragment", stored->moduleName))
        return nullptr;

    // The temporary document shares the stored node tree but collects the fragment's own style
    // sheets, so these are not added to the stored document.
    auto copy = std::make_shared<HtmlDocument>();
    copy->root = stored->root;
    // The build makes widgets only from "html" blocks, so a bare "<p>a</p>" is wrapped as
    // "<html><p>a</p></html>". Trimming first lets the prefix test work despite leading
    // whitespace.
    copy->fragmentRoot = text.starts_with("<html>") ? parseHtml(text) : parseHtml("<html>" + std::string(text) + "</html>");
    copy->moduleName = stored->moduleName;
    copy->base = stored;
    return buildWidgets(copy, parent, stored->moduleName, documentId);
}

void HtmlManager::destroy(uint32_t documentId)
{
    // Held: hooks of the widgets destroyed below may destroy it too.
    const HtmlDocumentPtr document = getDocument(documentId);
    if (!document)
        return;
    // Collected before anything is destroyed, because destroying a widget may change the node tree
    // being walked.
    UIWidgetList widgets;
    if (const HtmlNodePtr html = document->root->querySelector("html"))
        for (const HtmlNodePtr& child : html->getChildren())
            if (const UIWidgetPtr& widget = child->getWidget())
                widgets.push_back(widget);
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    // The map leaves the document before its widgets go, so a nested destroy of the same id finds
    // no groups to handle again.
    const HtmlRadioGroups groups = std::move(document->radioGroups);
    document->radioGroups.clear();
    destroyWidgets(groups);
    m_documents.erase(documentId);
}

// Unlike in load, the path is used as given. Sheets are kept in the order added, and a build
// applies them in that order.
void HtmlManager::addGlobalStyle(const std::string& path)
{
    m_globalStyleSheets.push_back(css::parse(g_resources.readFileContents(path)));
}

UIWidgetPtr HtmlManager::getRootWidget(uint32_t documentId)
{
    const HtmlDocumentPtr document = getDocument(documentId);
    if (!document)
        return nullptr;
    const HtmlNodePtr node = document->root->querySelector("html > :first");
    return node ? node->getWidget() : nullptr;
}

HtmlDocumentPtr HtmlManager::getDocument(uint32_t documentId) const
{
    const auto it = m_documents.find(documentId);
    return it == m_documents.end() ? nullptr : it->second;
}

// Compares the object as well as the id, so a document that merely carries a stored id does not
// pass.
bool HtmlManager::isStored(uint32_t documentId, const HtmlDocument* document) const
{
    const auto it = m_documents.find(documentId);
    return it != m_documents.end() && it->second.get() == document;
}

void HtmlManager::terminate()
{
    // Ids are copied first because each destroy erases from the map. The final clear drops
    // documents that hooks loaded meanwhile.
    std::vector<uint32_t> ids;
    ids.reserve(m_documents.size());
    for (const auto& [id, document] : m_documents)
        ids.push_back(id);
    for (const uint32_t id : ids)
        destroy(id);
    m_documents.clear();
}

// A fragment is judged by its base document, the one that is stored. The exchange empties the map
// before the widgets are destroyed.
void HtmlManager::releaseUnstoredGroups(const HtmlDocumentPtr& document, uint32_t documentId)
{
    const HtmlDocument* target = document->base ? document->base.get() : document.get();
    if (!isStored(documentId, target))
        destroyWidgets(std::exchange(document->radioGroups, {}));
}
