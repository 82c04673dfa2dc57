#include "markup/qvml.h"

#include <algorithm>
#include <atomic>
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

namespace {
// Node and reference count in one block: the constructor is protected.
struct PlainNode : QVMLNode
{
};
QVMLNodePtr newNode() { return std::make_shared<PlainNode>(); }
}

QVMLNodePtr QVMLNode::create(std::string tag, bool unique)
{
    QVMLNodePtr node = newNode();
    node->m_tag = std::move(tag);
    node->m_unique = unique;
    return node;
}

QVMLNodePtr QVMLNode::create(std::string tag, std::string value)
{
    QVMLNodePtr node = newNode();
    node->m_tag = std::move(tag);
    node->m_value = std::move(value);
    node->m_unique = true;
    return node;
}

// ---- child index ----

namespace {
// Below this width a search in order is faster than any index.
constexpr std::size_t IndexFrom = 16;
// Bumped when a node held by several parents changes: their indexes can't be
// told one by one, so every index built before is dropped on its next use.
std::atomic<uint64_t> s_sharedEdits{0};
}

// An open-addressing table from tag to the first children of that tag: one
// probe sequence in a flat array, so a wide node costs no more per child than
// a narrow one.
struct QVMLNode::ChildIndex
{
    struct Entry
    {
        QVMLNode* first = nullptr;   // the first child of the tag, which holds the tag
        QVMLNode* unique = nullptr;  // the first unique one
        QVMLNode* present = nullptr; // the first that is not null
        std::size_t count = 0;
    };
    // Entries in the order their tags first came; the probe table holds, per
    // slot, the low 32 bits of the tag's hash and the entry's number + 1
    // (0: empty), so a probe touches 8 bytes and an entry only when the hash
    // matches. The low bits are the ones that pick the slot (the table never
    // reaches 2^32 slots), so growing moves slots without reading any tag.
    std::vector<Entry> entries;
    std::vector<uint64_t> slots;
    uint64_t epoch = 0;

    explicit ChildIndex(std::size_t children)
    {
        std::size_t capacity = 64;
        while (capacity < children * 2)
            capacity *= 2;
        slots.resize(capacity);
        entries.reserve(children);
    }

    static uint32_t bits(std::size_t hash) { return uint32_t(hash); }

    // The slot of `tag`: holding its entry, or the empty one where it goes.
    uint64_t* slot(std::string_view tag, std::size_t hash)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            uint64_t& s = slots[i];
            if (s == 0 || (uint32_t(s >> 32) == bits(hash) && entries[uint32_t(s) - 1].first->m_tag == tag))
                return &s;
        }
    }
    Entry* find(std::string_view tag)
    {
        const uint64_t s = *slot(tag, std::hash<std::string_view>()(tag));
        return s ? &entries[uint32_t(s) - 1] : nullptr;
    }

    void add(QVMLNode& child)
    {
        if (child.m_tag.empty())
            return;
        const std::size_t hash = std::hash<std::string_view>()(child.m_tag);
        add(child, hash, slot(child.m_tag, hash));
    }
    // With the tag's hash and slot from a lookup made just before.
    void add(QVMLNode& child, std::size_t hash, uint64_t* s)
    {
        if (*s == 0) {
            if ((entries.size() + 1) * 2 > slots.size()) {
                grow();
                s = slot(child.m_tag, hash);
            }
            entries.push_back({&child});
            *s = uint64_t(bits(hash)) << 32 | uint32_t(entries.size());
        }
        Entry& e = entries[uint32_t(*s) - 1];
        if (!e.unique && child.m_unique)
            e.unique = &child;
        if (!e.present && !child.m_null)
            e.present = &child;
        ++e.count;
    }

    void grow()
    {
        std::vector<uint64_t> old(slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const uint64_t s : old) {
            if (s == 0)
                continue;
            std::size_t i = (s >> 32) & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    }
};

QVMLNode::~QVMLNode()
{
    for (const QVMLNodePtr& child : m_children)
        if (child->m_parent == this)
            child->m_parent = nullptr;
}

QVMLNode::ChildIndex* QVMLNode::childIndex() const
{
    if (m_index && m_index->epoch != s_sharedEdits.load(std::memory_order_relaxed))
        m_index.reset();
    if (!m_index && m_children.size() >= IndexFrom) {
        m_index = std::make_unique<ChildIndex>(m_children.size());
        m_index->epoch = s_sharedEdits.load(std::memory_order_relaxed);
        for (const QVMLNodePtr& child : m_children)
            m_index->add(*child);
    }
    return m_index.get();
}

void QVMLNode::dropChildIndex() const { m_index.reset(); }

void QVMLNode::attach(QVMLNode& child)
{
    if (child.m_sharedChild)
        return;
    if (!child.m_parent)
        child.m_parent = this;
    else if (child.m_parent != this) {
        child.m_parent = nullptr;
        child.m_sharedChild = true;
    }
}

void QVMLNode::detach(QVMLNode& child)
{
    if (child.m_parent == this)
        child.m_parent = nullptr;
}

void QVMLNode::touchParent()
{
    if (m_parent)
        m_parent->dropChildIndex();
    else if (m_sharedChild)
        s_sharedEdits.fetch_add(1, std::memory_order_relaxed);
}

void QVMLNode::setTag(std::string tag)
{
    touchParent();
    m_tag = std::move(tag);
}

void QVMLNode::setUnique(bool unique)
{
    if (unique != m_unique)
        touchParent();
    m_unique = unique;
}

void QVMLNode::setNull(bool null)
{
    if (null != m_null)
        touchParent();
    m_null = null;
}

void QVMLNode::clearChildren()
{
    dropChildIndex();
    for (const QVMLNodePtr& child : m_children)
        detach(*child);
    m_children.clear();
}

bool QVMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const QVMLNodePtr& c) { return !c->isNull(); });
}

QVMLNodePtr QVMLNode::findChild(std::string_view tag) const
{
    if (ChildIndex* index = childIndex()) {
        const ChildIndex::Entry* e = index->find(tag);
        return e && e->present ? e->present->shared_from_this() : nullptr;
    }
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

void QVMLNode::prefetchChild(std::string_view tag) const
{
    if (!m_index || tag.empty())
        return;
    const std::size_t mask = m_index->slots.size() - 1;
    __builtin_prefetch(&m_index->slots[std::hash<std::string_view>()(tag) & mask]);
}

void QVMLNode::addChild(const QVMLNodePtr& newChild)
{
    // One hash and one probe serve both the lookup and the insertion.
    std::size_t hash = 0;
    uint64_t* slot = nullptr;
    if (!newChild->m_tag.empty()) {
        QVMLNode* old = nullptr;
        if (ChildIndex* index = childIndex()) {
            hash = std::hash<std::string_view>()(newChild->m_tag);
            slot = index->slot(newChild->m_tag, hash);
            if (*slot) {
                const ChildIndex::Entry& e = index->entries[uint32_t(*slot) - 1];
                old = newChild->m_unique ? e.first : e.unique;
            }
        } else {
            for (const QVMLNodePtr& c : m_children) {
                if (c->m_tag == newChild->m_tag && (c->m_unique || newChild->m_unique)) {
                    old = c.get();
                    break;
                }
            }
        }
        if (old) {
            replaceByUnique(old, newChild);
            return;
        }
    }
    m_children.push_back(newChild);
    attach(*newChild);
    // The index, when there is one, is the one the slot was found in.
    if (m_index && slot)
        m_index->add(*newChild, hash, slot);
}

// A unique child replaces the first of its tag, takes over its children when
// both have some, and every other child of the tag goes.
void QVMLNode::replaceByUnique(QVMLNode* old, const QVMLNodePtr& newChild)
{
    // `old` must outlive the edits below, and so must a `newChild` that is
    // one of the children.
    const QVMLNodePtr oldNode = old->shared_from_this();
    const QVMLNodePtr keep = newChild;
    newChild->setUnique(true);
    if (old->hasChildren() && newChild->hasChildren()) {
        const QVMLNodePtr merged = old->clone();
        merged->merge(newChild);
        newChild->copy(merged);
    }
    ChildIndex::Entry* entry = nullptr;
    if (ChildIndex* index = childIndex())
        entry = index->find(newChild->m_tag);
    const std::size_t sameTag = entry ? entry->count : 2;
    const auto pos = std::find(m_children.begin(), m_children.end(), oldNode);
    if (pos != m_children.end()) {
        detach(*oldNode);
        *pos = newChild;
        attach(*newChild);
    }
    if (sameTag > 1) {
        std::erase_if(m_children, [&](const QVMLNodePtr& c) {
            if (c == newChild || c->m_tag != newChild->m_tag)
                return false;
            detach(*c);
            return true;
        });
    }
    if (entry && m_index && pos != m_children.end()) {
        // The tag now has exactly this one child.
        *entry = {newChild.get(), newChild.get(), newChild->m_null ? nullptr : newChild.get(), 1};
    } else {
        dropChildIndex();
    }
}

bool QVMLNode::removeChild(const QVMLNodePtr& oldChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    dropChildIndex();
    m_children.erase(it);
    if (std::find(m_children.begin(), m_children.end(), oldChild) == m_children.end())
        detach(*oldChild);
    return true;
}

bool QVMLNode::replaceChild(const QVMLNodePtr& oldChild, const QVMLNodePtr& newChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    const QVMLNodePtr keep = oldChild;
    dropChildIndex();
    *it = newChild;
    if (std::find(m_children.begin(), m_children.end(), keep) == m_children.end())
        detach(*keep);
    attach(*newChild);
    return true;
}

void QVMLNode::copy(const QVMLNodePtr& node)
{
    // `node` may be an ancestor or this node itself: take its state first.
    const QVMLNodePtr keep = node;
    const QVMLNodeList sources = node->m_children;
    touchParent();
    m_tag = node->m_tag;
    m_value = node->m_value;
    m_unique = node->m_unique;
    m_null = node->m_null;
    m_source = node->m_source;
    clearChildren();
    for (const QVMLNodePtr& child : sources)
        addChild(child->clone());
}

void QVMLNode::merge(const QVMLNodePtr& node)
{
    const QVMLNodePtr keep = node;
    const QVMLNodeList sources = node->m_children;
    for (const QVMLNodePtr& child : sources)
        addChild(child->clone());
    if (m_tag != node->m_tag)
        touchParent();
    m_tag = node->m_tag;
    m_source = node->m_source;
}

QVMLNodePtr QVMLNode::clone() const
{
    QVMLNodePtr copy = newNode();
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
