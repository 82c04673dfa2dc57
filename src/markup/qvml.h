#pragma once
// QVML: the client's indented markup. A parsed file is a tree of QVMLNode under
// a QVMLDocument; settings, module descriptions, styles and layouts read it.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/stdext/cast.h"
#include "base/stdext/demangle.h"
#include "base/stdext/exception.h"

class QVMLNode;
class QVMLDocument;
using QVMLNodePtr = std::shared_ptr<QVMLNode>;
using QVMLDocumentPtr = std::shared_ptr<QVMLDocument>;
using QVMLNodeList = std::vector<QVMLNodePtr>;

class QVMLException : public stdext::exception
{
public:
    // "QVML error in '<source>': <error>"
    QVMLException(const QVMLNode& node, std::string_view error);
    // "QVML error in '<source>' at line <n>: <error>"; no line for a negative one.
    QVMLException(const QVMLDocument* doc, std::string_view error, int line = -1);
    QVMLException(const QVMLDocumentPtr& doc, std::string_view error, int line = -1)
        : QVMLException(doc.get(), error, line) {}
};

class QVMLNode : public std::enable_shared_from_this<QVMLNode>
{
public:
    virtual ~QVMLNode();

    static QVMLNodePtr create(std::string tag = {}, bool unique = false);
    // A tag and a value: the node is unique.
    static QVMLNodePtr create(std::string tag, std::string value);
    static QVMLNodePtr create(std::string tag, const char* value) { return create(std::move(tag), std::string(value)); }

    const std::string& tag() const { return m_tag; }
    // The stored text, quotes and escapes included; value<std::string>() decodes it.
    const std::string& rawValue() const { return m_value; }
    const std::string& source() const { return m_source; }
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }

    // Tag, uniqueness and null flag are what a parent's child index holds.
    void setTag(std::string tag);
    void setRawValue(std::string value) { m_value = std::move(value); }
    void setSource(std::string source) { m_source = std::move(source); }
    void setUnique(bool unique);
    void setNull(bool null);

    // Number of children, null ones included.
    int size() const { return static_cast<int>(m_children.size()); }
    bool hasChildren() const;

    // Lookups skip null children; comparisons are exact.
    QVMLNodePtr findChild(std::string_view tag) const;
    QVMLNodePtr requireChild(std::string_view tag) const;
    // Any child, null ones included; throws when out of range.
    QVMLNodePtr childAt(int index) const;
    // The children that are not null.
    QVMLNodeList children() const;
    // Every child, null ones included, without a copy.
    const QVMLNodeList& allChildren() const { return m_children; }

    // Adds a child; a unique tag replaces (and merges into) an earlier child of that tag.
    void addChild(const QVMLNodePtr& newChild);
    // Starts loading where a child of this tag is looked up, so that an
    // addChild soon after finds it in the cache (the parser calls it before
    // building the child: in a wide node the lookup is a cache miss).
    void prefetchChild(std::string_view tag) const;
    bool removeChild(const QVMLNodePtr& oldChild);
    bool replaceChild(const QVMLNodePtr& oldChild, const QVMLNodePtr& newChild);
    void clearChildren();

    // Takes over tag, value, flags and source of `node`, and clones of its children.
    void copy(const QVMLNodePtr& node);
    // Adds clones of the children of `node`, then takes over its tag and source.
    void merge(const QVMLNodePtr& node);
    QVMLNodePtr clone() const;

    QVMLNodePtr asQVMLNode() { return shared_from_this(); }

    // The value as T. Strings are decoded (surrounding double quotes removed and
    // escapes resolved); other types convert the stored text and throw
    // QVMLException when it does not convert.
    template<typename T = std::string>
    T value() const;

    // The child's value as T; throws when the child is missing.
    template<typename T = std::string>
    T childValue(std::string_view tag) const { return requireChild(tag)->value<T>(); }
    // The child's value as T, or `def` when there is no such (non-null) child.
    template<typename T>
    T childValue(std::string_view tag, const T& def) const
    {
        const QVMLNodePtr child = findChild(tag);
        return child ? child->value<T>() : def;
    }
    std::string childValue(std::string_view tag, const char* def) const { return childValue<std::string>(tag, def); }

    template<typename T>
    void setValue(const T& value) { m_value = toText(value); }

    // A unique child `tag` holding `value`; replaces a child of that tag.
    template<typename T>
    void writeChild(std::string tag, const T& value)
    {
        const QVMLNodePtr child = create(std::move(tag), true);
        child->setValue(value);
        addChild(child);
    }
    // An untagged child holding `value`.
    template<typename T>
    void writeItem(const T& value)
    {
        const QVMLNodePtr child = create();
        child->setValue(value);
        addChild(child);
    }

    // The node and its subtree as QVML text.
    virtual std::string emit();

    // The decoded text of a stored value (see value<std::string>()).
    static std::string decodeValue(std::string_view stored);

protected:
    QVMLNode() = default;

private:
    struct ChildIndex;
    [[noreturn]] void throwCastError(const std::string& typeName) const;
    // The index of the children by tag, built once the node is wide enough to
    // need one; null for a narrow node, which is searched in order.
    ChildIndex* childIndex() const;
    void dropChildIndex() const;
    void replaceByUnique(QVMLNode* old, const QVMLNodePtr& newChild);
    void attach(QVMLNode& child);
    void detach(QVMLNode& child);
    // Called before this node's tag or flags change.
    void touchParent();

    template<typename T>
    static std::string toText(const T& value)
    {
        if constexpr (std::is_convertible_v<const T&, std::string_view>)
            return std::string(std::string_view(value));
        else if constexpr (std::is_same_v<T, bool>)
            return value ? "true" : "false";
        else {
            std::string text;
            stdext::cast(value, text);
            return text;
        }
    }

    QVMLNodeList m_children;
    mutable std::unique_ptr<ChildIndex> m_index;
    // The node whose children hold this one (not an owner), so that it can
    // update its index; a node held by several parents is marked shared.
    QVMLNode* m_parent = nullptr;
    bool m_sharedChild = false;
    std::string m_tag;
    std::string m_value;
    std::string m_source;
    bool m_unique = false;
    bool m_null = false;
};

template<typename T>
T QVMLNode::value() const
{
    if constexpr (std::is_same_v<T, std::string>)
        return decodeValue(m_value);
    else {
        T result{};
        if (!stdext::cast(m_value, result))
            throwCastError(stdext::demangle_type<T>());
        return result;
    }
}

class QVMLDocument : public QVMLNode
{
public:
    // An empty document tagged "doc".
    static QVMLDocumentPtr create();
    // Reads a file through the resource manager; a relative name is taken
    // relative to the running script's folder.
    static QVMLDocumentPtr parse(const std::string& fileName);
    // Parses a stream; `source` names it in node sources and error messages.
    static QVMLDocumentPtr parse(std::istream& in, const std::string& source);

    // The children at depth 0, then one newline.
    std::string emit() override;
    // Writes the emitted text into the write directory; false when it cannot.
    bool save(const std::string& fileName);

    const std::unordered_map<std::string, std::string>& globalVariables() const { return m_globalVariables; }
    void setGlobalVariable(const std::string& name, const std::string& value) { m_globalVariables[name] = value; }

protected:
    QVMLDocument() = default;

private:
    std::unordered_map<std::string, std::string> m_globalVariables;
};
