#pragma once
// One node of an HTML tree. Parents own their children; parent links and the
// root's id/class/tag indexes are weak, so dropping the root frees the tree.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "html/flatmap.h"
#include "html/sharedstring.h"
#include "ui/declarations.h"

// Values are shared: the cascade hands one string to every node it reaches.
struct HtmlStyleEntry
{
    SharedString value;
    SharedString source; // HTML id of the widget that passed an inherited value down
    bool important = false;
};

// By property, bytewise; a group's first few entries live inside the map.
// Property names are shared like the values.
using HtmlStyleMap = FlatMap<SharedString, HtmlStyleEntry, 8>;
using HtmlNodeList = std::vector<HtmlNodePtr>;
// A document's radio groups: the "name" of radio inputs to their group widget.
using HtmlRadioGroups = std::unordered_map<std::string, UIWidgetPtr>;

class HtmlNode : public std::enable_shared_from_this<HtmlNode>
{
public:
    enum Type : int32_t { Element = 0, Text = 1, Comment = 2, Declaration = 3 };
    using Attributes = std::vector<std::pair<std::string, std::string>>; // source order

    HtmlNode() = default;
    HtmlNode(Type type, std::string tag) : m_tag(std::move(tag)), m_type(type) {}
    ~HtmlNode();
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;

    int32_t getType() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    const std::string& getTag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    const Attributes& getAttributes() const { return m_attributes; }
    const std::vector<std::string>& getClasses() const { return m_classes; }
    std::vector<std::string>& classes() { return m_classes; }
    const HtmlNodeList& getChildren() const { return m_children; }
    std::string getText() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

    // Sorted maps: callers build widget styles in this order.
    using StyleGroups = FlatMap<std::string, HtmlStyleMap>;
    using InheritedStyles = FlatMap<std::string, FlatMap<SharedString, SharedString, 4>>;
    using InlineStyle = FlatMap<std::string, std::string>;
    const StyleGroups& getStyleGroups() const { return styles().groups; }
    StyleGroups& styleGroups() { return ownStyles().groups; }
    const InheritedStyles& getInheritedStyles() const { return styles().inherited; }
    InheritedStyles& inheritedStyles() { return ownStyles().inherited; }
    const InlineStyle& getInlineStyle() const { return styles().inlineStyle; }
    InlineStyle& inlineStyle() { return ownStyles().inlineStyle; }
    // Changes with every write access to the styles above and is never reused
    // by another node: equal revisions mean equal styles. 0: none written yet.
    uint64_t getStyleRevision() const { return m_styleRevision; }
    // What a layout derived from the style texts, kept with the node: it
    // holds while `revision` is the node's (layouts ask on every request).
    // Logic thread only, as the node.
    struct StyleDigest
    {
        uint64_t revision = 0;
        uint8_t bits = 0;
    };
    StyleDigest& styleDigest() const { return m_styleDigest; }

    const UIWidgetPtr& getWidget() const { return m_widget; }
    void setWidget(const UIWidgetPtr& widget) { m_widget = widget; }
    bool isExpression() const { return m_expression; }
    void setExpression(bool expression) { m_expression = expression; }
    bool isProcessed() const { return m_processed; }
    void setProcessed() { m_processed = true; }
    // htmlnodewidget.cpp. False when the node is handled without a widget of
    // its own: a "*for" loop handed to Lua, or an option of a select.
    bool handleForAndOption(const UIWidgetPtr& parent, const std::string& moduleName);
    // Puts a radio input's widget into the group of its "name".
    void joinRadioGroup(HtmlRadioGroups& radioGroups);

    HtmlNodePtr getParent() const { return m_parent.lock(); }
    HtmlNodePtr getRoot();
    int32_t indexInParent() const;
    int32_t elementPosition();
    int32_t typePosition();

    std::string getAttribute(std::string_view name) const;
    void setAttribute(std::string_view name, std::string_view value);
    bool removeAttribute(std::string_view name);
    bool hasAttribute(std::string_view name) const;

    std::string textContent() const;
    std::string getStyle(std::string_view property) const;

    void appendChild(const HtmlNodePtr& child) { insertChild(child, m_children.size()); }
    void prependChild(const HtmlNodePtr& child) { insertChild(child, 0); }
    void insertChild(const HtmlNodePtr& child, size_t index);
    void removeChild(const HtmlNodePtr& child);
    void remove();
    void removeAllChildren();
    // removeChild of each of nodes, in one pass over the list.
    void removeChildren(std::vector<const HtmlNode*> nodes);
    HtmlNodePtr clone() const;

    HtmlNodePtr getElementById(const std::string& id);
    HtmlNodeList getElementsByClassName(const std::string& name);
    HtmlNodeList getElementsByTagName(const std::string& tag);

    // Written back as HTML: nothing is escaped but a '"' inside an attribute value.
    std::string outerHTML() const;
    std::string innerHTML() const;
    void setInnerHTML(std::string_view html);
    void setOuterHTML(std::string_view html);

    // Matches in candidate order (index order, or the subtree walk), each node once.
    HtmlNodeList querySelectorAll(std::string_view selectorList);
    HtmlNodePtr querySelector(std::string_view selectorList);

private:
    friend class HtmlTreeBuilder;
    // The nodes of one tag or class in registration order. Removal blanks the
    // node's entries, found through `where`, and the list is compacted once
    // blanks are the majority, so unregistering a sibling costs O(1) amortised.
    struct IndexList
    {
        std::vector<std::weak_ptr<HtmlNode>> entries;
        std::unordered_multimap<const HtmlNode*, uint32_t> where;
        size_t blanks = 0;
        void add(const HtmlNodePtr& node);
        void drop(const HtmlNode* node);
        HtmlNodeList living() const;
    };
    struct Indexes
    {
        std::unordered_map<std::string, std::weak_ptr<HtmlNode>> ids;
        std::unordered_map<std::string, IndexList> classes;
        std::unordered_map<std::string, IndexList> tags;
    };

    // Most nodes never get a style: the maps live apart until the first write.
    struct Styles
    {
        StyleGroups groups;
        InheritedStyles inherited;
        InlineStyle inlineStyle;
    };
    const Styles& styles() const;
    Styles& ownStyles();

    Indexes& indexes();
    void registerNode(const HtmlNodePtr& node);
    void unregisterNode(HtmlNode* node);
    void registerSubtree(const HtmlNodePtr& top);
    void unregisterSubtree(HtmlNode* top);
    void takeOut(size_t index);
    void discardPositions() { ++m_childrenEpoch; }
    void cacheSiblingPositions(const HtmlNode& parent);
    bool isAncestorOrSelf(const HtmlNode* node) const;
    void reassignWidgetHtmlId(); // htmlnodewidget.cpp: keeps the widget side out of tree-only builds

    std::string m_tag;
    Attributes m_attributes;
    std::vector<std::string> m_classes;
    HtmlNodeList m_children;
    std::string m_text;
    std::weak_ptr<HtmlNode> m_parent;
    std::unique_ptr<Indexes> m_indexes; // made on first registration into this node as a root
    std::unique_ptr<Styles> m_styles;
    // Beside the type: layouts read the three together for every widget.
    int32_t m_type = Element;
    uint64_t m_styleRevision = 0;
    mutable StyleDigest m_styleDigest;
    UIWidgetPtr m_widget;
    int32_t m_elementPosition = -1;
    int32_t m_typePosition = -1;
    // The cached positions hold while this equals the parent's m_childrenEpoch,
    // so a change to a list discards its children's positions in O(1).
    uint32_t m_positionEpoch = 0;
    uint32_t m_childrenEpoch = 0;
    bool m_expression = false;
    bool m_processed = false;
};
