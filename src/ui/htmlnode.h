#pragma once
// The least HTML node the widget toolkit needs until the HTML subsystem
// exists: a tree kept in the order of the widget tree, the widget bound to
// the node, and the node's style texts. Selector queries find nothing yet.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/declarations.h"

class HtmlNode : public std::enable_shared_from_this<HtmlNode>
{
public:
    enum Kind : uint8_t { Element = 0, Text = 1 };

    explicit HtmlNode(Kind kind = Element) : m_kind(kind) {}

    void appendChild(const HtmlNodePtr& node);
    void prependChild(const HtmlNodePtr& node);
    void insertChild(const HtmlNodePtr& node, size_t index);
    void removeChild(const HtmlNodePtr& node);
    void clearChildren();
    // Leaves the parent's list.
    void detach();

    HtmlNodePtr querySelector(std::string_view) const { return nullptr; }
    std::vector<HtmlNodePtr> querySelectorAll(std::string_view) const { return {}; }

    std::string getStyle(std::string_view name) const;
    void setStyle(std::string_view name, std::string_view value) { m_styles[std::string(name)] = value; }

    Kind getKind() const { return m_kind; }
    const std::vector<HtmlNodePtr>& getChildren() const { return m_children; }
    HtmlNodePtr getParent() const { return m_parent.lock(); }
    UIWidgetPtr getWidget() const { return m_widget.lock(); }
    void setWidget(const UIWidgetPtr& widget) { m_widget = widget; }

    // Requests of the widget side that the HTML layout will serve.
    uint32_t autoSizeRequests() const { return m_autoSizeRequests; }
    void requestAutoSize() { ++m_autoSizeRequests; }

private:
    Kind m_kind;
    std::weak_ptr<HtmlNode> m_parent;
    std::weak_ptr<UIWidget> m_widget;
    std::vector<HtmlNodePtr> m_children;
    std::unordered_map<std::string, std::string> m_styles;
    uint32_t m_autoSizeRequests = 0;
};
