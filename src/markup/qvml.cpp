#include "markup/qvml.h"

#include <algorithm>
#include <sstream>

#include "markup/qvmlemitter.h"
#include "markup/qvmlparser.h"

// ---- QVMLException ----

QVMLException::QVMLException(const QVMLNode& node, std::string_view error)
{
    m_what = "QVML error";
    if (!node.source().empty()) {
        m_what += " in '";
        m_what += node.source();
        m_what += "'";
    }
    m_what += ": ";
    m_what += error;
}

QVMLException::QVMLException(const QVMLDocument* doc, std::string_view error, int line)
{
    m_what = "QVML error";
    if (doc && !doc->source().empty()) {
        m_what += " in '";
        m_what += doc->source();
        m_what += "'";
        if (line >= 0)
            m_what += " at line " + std::to_string(line);
    }
    m_what += ": ";
    m_what += error;
}

// ---- QVMLNode ----

QVMLNodePtr QVMLNode::create(std::string tag, bool unique)
{
    QVMLNodePtr node(new QVMLNode);
    node->m_tag = std::move(tag);
    node->m_unique = unique;
    return node;
}

QVMLNodePtr QVMLNode::create(std::string tag, std::string value)
{
    QVMLNodePtr node(new QVMLNode);
    node->m_tag = std::move(tag);
    node->m_value = std::move(value);
    node->m_unique = true;
    return node;
}

bool QVMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const QVMLNodePtr& c) { return !c->isNull(); });
}

QVMLNodePtr QVMLNode::findChild(std::string_view tag) const
{
    for (const QVMLNodePtr& child : m_children)
        if (child->m_tag == tag && !child->m_null)
            return child;
    return nullptr;
}

QVMLNodePtr QVMLNode::requireChild(std::string_view tag) const
{
    QVMLNodePtr child = findChild(tag);
    if (!child)
        throw QVMLException(*this, fmt::format("child node with tag '{}' not found", tag));
    return child;
}

QVMLNodePtr QVMLNode::childAt(int index) const
{
    if (index < 0 || index >= size())
        throw QVMLException(*this, fmt::format("child node with index '{}' not found", index));
    return m_children[index];
}

QVMLNodeList QVMLNode::children() const
{
    QVMLNodeList list;
    list.reserve(m_children.size());
    for (const QVMLNodePtr& child : m_children)
        if (!child->m_null)
            list.push_back(child);
    return list;
}

void QVMLNode::addChild(const QVMLNodePtr& newChild)
{
    if (!newChild->m_tag.empty()) {
        for (const QVMLNodePtr& old : m_children) {
            if (old->m_tag != newChild->m_tag || !(old->m_unique || newChild->m_unique))
                continue;
            newChild->m_unique = true;
            if (old->hasChildren() && newChild->hasChildren()) {
                const QVMLNodePtr merged = old->clone();
                merged->merge(newChild);
                newChild->copy(merged);
            }
            // `old` is a reference into the vector: keep it alive while replacing.
            const QVMLNodePtr oldNode = old;
            replaceChild(oldNode, newChild);
            std::erase_if(m_children, [&](const QVMLNodePtr& c) {
                return c != newChild && c->m_tag == newChild->m_tag;
            });
            return;
        }
    }
    m_children.push_back(newChild);
}

bool QVMLNode::removeChild(const QVMLNodePtr& oldChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

bool QVMLNode::replaceChild(const QVMLNodePtr& oldChild, const QVMLNodePtr& newChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    *it = newChild;
    return true;
}

void QVMLNode::copy(const QVMLNodePtr& node)
{
    // `node` may be an ancestor or this node itself: take its state first.
    const QVMLNodePtr keep = node;
    const QVMLNodeList sources = node->m_children;
    m_tag = node->m_tag;
    m_value = node->m_value;
    m_unique = node->m_unique;
    m_null = node->m_null;
    m_source = node->m_source;
    m_children.clear();
    for (const QVMLNodePtr& child : sources)
        addChild(child->clone());
}

void QVMLNode::merge(const QVMLNodePtr& node)
{
    const QVMLNodePtr keep = node;
    const QVMLNodeList sources = node->m_children;
    for (const QVMLNodePtr& child : sources)
        addChild(child->clone());
    m_tag = node->m_tag;
    m_source = node->m_source;
}

QVMLNodePtr QVMLNode::clone() const
{
    QVMLNodePtr copy(new QVMLNode);
    copy->m_tag = m_tag;
    copy->m_value = m_value;
    copy->m_unique = m_unique;
    copy->m_null = m_null;
    copy->m_source = m_source;
    for (const QVMLNodePtr& child : m_children)
        copy->addChild(child->clone());
    return copy;
}

std::string QVMLNode::emit()
{
    return QVMLEmitter::emitNode(shared_from_this(), 0);
}

std::string QVMLNode::decodeValue(std::string_view stored)
{
    if (stored.empty() || stored.front() != '"' || stored.back() != '"')
        return std::string(stored);
    const std::string_view inner = stored.size() >= 2 ? stored.substr(1, stored.size() - 2) : std::string_view();
    // One pass, so an escaped backslash is never taken as the start of another escape.
    std::string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '\\' && i + 1 < inner.size()) {
            switch (inner[i + 1]) {
                case '\\': out += '\\'; ++i; continue;
                case '"': out += '"'; ++i; continue;
                case 't': out += '\t'; ++i; continue;
                case 'n': out += '\n'; ++i; continue;
                case '\'': out += '\''; ++i; continue;
                default: break;
            }
        }
        out += c;
    }
    return out;
}

void QVMLNode::throwCastError(const std::string& typeName) const
{
    throw QVMLException(*this, fmt::format("failed to cast node value '{}' to type '{}'", m_value, typeName));
}

// ---- QVMLDocument ----

QVMLDocumentPtr QVMLDocument::create()
{
    QVMLDocumentPtr doc(new QVMLDocument);
    doc->setTag("doc");
    return doc;
}

QVMLDocumentPtr QVMLDocument::parse(std::istream& in, const std::string& source)
{
    QVMLDocumentPtr doc(new QVMLDocument);
    doc->setSource(source);
    QVMLParser parser(doc, in);
    parser.parse();
    resolveQVMLVariables(*doc, parser.literalTags());
    return doc;
}

std::string QVMLDocument::emit()
{
    std::string text = QVMLEmitter::emitNode(shared_from_this(), -1);
    text += '\n';
    return text;
}
