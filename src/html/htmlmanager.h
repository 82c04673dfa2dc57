#pragma once
// Loads HTML documents from module folders into widgets and keeps each one
// under a numeric id, so fragments can be built into it and it can be
// destroyed whole. Logic thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/declarations.h"

class HtmlNode;
using HtmlRadioGroups = std::unordered_map<std::string, UIWidgetPtr>;

struct HtmlDocument;
using HtmlDocumentPtr = std::shared_ptr<HtmlDocument>;
namespace css { struct StyleSheet; }

class HtmlManager
{
public:
    HtmlManager();
    ~HtmlManager();
    HtmlManager(const HtmlManager&) = delete;
    HtmlManager& operator=(const HtmlManager&) = delete;

    // Reads "/modules/<moduleName>/<fileName>" and builds it under parent
    // (the UI root when null); 0 when the file holds no node.
    uint32_t load(const std::string& moduleName, const std::string& fileName, const UIWidgetPtr& parent);
    UIWidgetPtr createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId);
    void destroy(uint32_t documentId);
    void addGlobalStyle(const std::string& path);
    UIWidgetPtr getRootWidget(uint32_t documentId);
    // The stored document, or null.
    HtmlDocumentPtr getDocument(uint32_t documentId) const;
    UIWidgetPtr buildWidgets(const HtmlDocumentPtr& document, const UIWidgetPtr& parent,
                             const std::string& moduleName, uint32_t documentId);
    // Destroys every document (application shutdown).
    void terminate();

private:
    bool isStored(uint32_t documentId, const HtmlDocument* document) const;
    // The groups a build's radios join: the stored document's while it is stored.
    HtmlRadioGroups& radioGroupsFor(HtmlDocument& document, uint32_t documentId);
    // Groups made for a document destroyed during its build belong to no one else.
    void releaseUnstoredGroups(const HtmlDocumentPtr& document, uint32_t documentId);
    void applyStyleSheets(const HtmlDocument& document) const;

    std::unordered_map<uint32_t, HtmlDocumentPtr> m_documents;
    uint32_t m_idCounter = 0;
    std::vector<css::StyleSheet> m_globalStyleSheets;
};

extern HtmlManager g_html;
