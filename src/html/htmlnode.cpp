/*
 * Implements the HTML tree: nodes own their children through shared pointers and refer to their
 * parent weakly. The root of a tree holds the indexes by id, class and tag, so inserting registers
 * a whole subtree there and removing takes it out; lookups from any node go to that root. Sibling
 * positions are cached and recomputed once the parent's child list has changed. Walks over
 * subtrees use explicit stacks, so depth costs heap memory and not call stack.
 */
#include "html/htmlnode.h"

#include <algorithm>
#include <atomic>

HtmlNode::~HtmlNode()
{
    // Take the subtree apart with a list instead of the recursion of nested
    // destructors, so a deep tree cannot exhaust the stack.
    HtmlNodeList pending = std::move(m_children);
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means this list is the last owner, so the children are moved out before the
        // node dies at the end of the pass. A node held elsewhere keeps its subtree.
        if (node.use_count() == 1) {
            for (auto& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

// The node must be owned by a shared pointer, or shared_from_this throws; this therefore cannot be
// called from a constructor or destructor.
HtmlNodePtr HtmlNode::getRoot()
{
    HtmlNodePtr node = shared_from_this();
    while (HtmlNodePtr parent = node->m_parent.lock())
        node = std::move(parent);
    return node;
}

// A linear search that counts nodes of every type, unlike the element positions below. Gives -1
// without a parent.
int32_t HtmlNode::indexInParent() const
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent)
        return -1;
    const auto& list = parent->m_children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int32_t>(i);
    return -1;
}

void HtmlNode::cacheSiblingPositions(const HtmlNode& parent)
{
    // One walk fills every sibling, so asking each of n siblings costs O(n) in all.
    m_elementPosition = m_typePosition = -1;
    int32_t elements = 0;
    // The keys are views of the siblings' own tags, valid because no tag changes during the walk.
    std::unordered_map<std::string_view, int32_t> ofTag;
    for (const auto& sibling : parent.m_children) {
        int32_t& sameTag = ofTag[sibling->m_tag];
        if (sibling->m_type == Element) {
            ++elements;
            ++sameTag;
        }
        // Positions count from 1. For div, text, p, div the element positions are 1, 1, 2, 3, and
        // the second div has type position 2. A text node takes the number of elements before it.
        sibling->m_elementPosition = elements;
        sibling->m_typePosition = sameTag;
        sibling->m_positionEpoch = parent.m_childrenEpoch;
    }
}

int32_t HtmlNode::elementPosition()
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent)
        return std::max(m_elementPosition, 0);
    // The stored epoch differs from the parent's once the child list has changed, and then all
    // siblings are counted again.
    if (m_elementPosition < 0 || m_positionEpoch != parent->m_childrenEpoch)
        cacheSiblingPositions(*parent);
    return std::max(m_elementPosition, 0); // -1: not in its parent's list
}

int32_t HtmlNode::typePosition()
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent)
        return std::max(m_typePosition, 0);
    if (m_typePosition < 0 || m_positionEpoch != parent->m_childrenEpoch)
        cacheSiblingPositions(*parent);
    return std::max(m_typePosition, 0);
}

// A missing attribute and an empty one both give an empty string; hasAttribute tells them apart.
std::string HtmlNode::getAttribute(std::string_view name) const
{
    for (const auto& [key, value] : m_attributes)
        if (key == name)
            return value;
    return {};
}

void HtmlNode::setAttribute(std::string_view name, std::string_view value)
{
    for (auto& [key, old] : m_attributes)
        if (key == name) {
            old = value;
            return;
        }
    // New names go to the end, so attributes keep the order in which they were first set.
    m_attributes.emplace_back(name, value);
}

bool HtmlNode::removeAttribute(std::string_view name)
{
    const auto it = std::find_if(m_attributes.begin(), m_attributes.end(), [&](const auto& a) { return a.first == name; });
    if (it == m_attributes.end())
        return false;
    m_attributes.erase(it);
    return true;
}

bool HtmlNode::hasAttribute(std::string_view name) const
{
    return std::any_of(m_attributes.begin(), m_attributes.end(), [&](const auto& a) { return a.first == name; });
}

std::string HtmlNode::textContent() const
{
    if (m_type == Text)
        return m_text;
    if (m_type != Element)
        return {};
    // Other node types inside the subtree add nothing, and an element's own text comes before that
    // of its children.
    std::string out;
    std::vector<const HtmlNode*> stack{this};
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->m_type == Text)
            out += node->m_text;
        else if (node->m_type == Element) {
            out += node->m_text;
            // Pushed in reverse so that the first child is popped first and the text comes out in
            // document order.
            for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    return out;
}

// Reading never allocates: nodes without styles share one empty object.
const HtmlNode::Styles& HtmlNode::styles() const
{
    static const Styles none;
    return m_styles ? *m_styles : none;
}

namespace {

// The counter is shared by all nodes, so two nodes never get the same revision. Relaxed order is
// enough because only uniqueness matters, not the ordering of other memory.
uint64_t nextStyleRevision()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// The revision moves on each call, whether or not the caller then writes. Ask for the reference
// anew for each change: a write through a kept one leaves the revision as it was.
HtmlNode::Styles& HtmlNode::ownStyles()
{
    // Every write goes through here; a caller may write through the reference.
    m_styleRevision = nextStyleRevision();
    if (!m_styles)
        m_styles = std::make_unique<Styles>();
    return *m_styles;
}

// Inline style wins, then the "styles" group, then the first other group in container order that
// has the property.
std::string HtmlNode::getStyle(std::string_view property) const
{
    if (!m_styles)
        return {};
    const std::string key(property);
    if (const auto it = m_styles->inlineStyle.find(key); it != m_styles->inlineStyle.end())
        return it->second;
    // "styles" applies in every state, so it is asked before the state groups.
    const auto& groups = m_styles->groups;
    if (const auto group = groups.find("styles"); group != groups.end())
        if (const auto it = group->second.find(key); it != group->second.end())
            return it->second.value;
    for (const auto& [name, entries] : groups) {
        if (name == "styles")
            continue;
        if (const auto it = entries.find(key); it != entries.end())
            return it->second.value;
    }
    return {};
}

// Climbs from this node upwards, so it is true when the argument is this node or lies above it.
bool HtmlNode::isAncestorOrSelf(const HtmlNode* node) const
{
    for (HtmlNodePtr up = const_cast<HtmlNode*>(this)->shared_from_this(); up; up = up->m_parent.lock())
        if (up.get() == node)
            return true;
    return false;
}

void HtmlNode::insertChild(const HtmlNodePtr& node, size_t index)
{
    // A node inside its own subtree would make the parent chain a cycle.
    if (!node || isAncestorOrSelf(node.get()))
        return;
    const HtmlNodePtr child = node; // node may be a reference into the list it leaves
    // The child leaves its old list before the index is applied. Moving a within [a, b, c] to
    // index 2 first leaves [b, c], then gives [b, c, a].
    if (const HtmlNodePtr old = child->m_parent.lock()) {
        auto& list = old->m_children;
        if (const auto it = std::find(list.begin(), list.end(), child); it != list.end())
            list.erase(it);
        if (old.get() != this) {
            child->m_parent.reset();
            old->discardPositions();
        }
    }
    // An index past the end appends.
    index = std::min(index, m_children.size());
    child->m_parent = weak_from_this();
    child->m_elementPosition = child->m_typePosition = -1;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), child);
    // The child may bring a whole subtree, and all of it has to be found from the root of its new
    // tree.
    getRoot()->registerSubtree(child);
    discardPositions();
    if (m_widget)
        reassignWidgetHtmlId();
}

void HtmlNode::takeOut(size_t index)
{
    // Holds the child, since erasing it from the list may drop its last other owner while its
    // fields are still being reset.
    const HtmlNodePtr child = m_children[index];
    getRoot()->unregisterSubtree(child.get());
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    child->m_parent.reset();
    child->m_elementPosition = child->m_typePosition = -1;
    discardPositions();
}

void HtmlNode::removeChild(const HtmlNodePtr& child)
{
    // Searched from both ends: taking the first or the last of n siblings
    // stays O(1), which a teardown in either order relies on.
    if (!child || child->m_parent.lock().get() != this)
        return;
    // The two cursors close in on each other: in [a, b, c, d], d is found at the second
    // comparison. The search ends when they meet.
    for (size_t front = 0, back = m_children.size(); front < back;) {
        if (m_children[front] == child)
            return takeOut(front);
        if (m_children[--back] == child)
            return takeOut(back);
        ++front;
    }
}

void HtmlNode::remove()
{
    // The local pointer keeps the parent alive during the call, and shared_from_this does the same
    // for this node.
    if (const HtmlNodePtr parent = m_parent.lock())
        parent->removeChild(shared_from_this());
}

// Removes many children in one pass instead of one search and one shift of the list each. The list
// is taken by value because it gets sorted; pointers that are not children here match nothing.
void HtmlNode::removeChildren(std::vector<const HtmlNode*> nodes)
{
    if (nodes.empty())
        return;
    std::sort(nodes.begin(), nodes.end());
    const auto listed = [&nodes](const HtmlNodePtr& child) { return std::binary_search(nodes.begin(), nodes.end(), child.get()); };
    const HtmlNodePtr root = getRoot();
    for (const auto& child : m_children) {
        if (!listed(child))
            continue;
        // Children are unregistered while the list still owns them; the erase below may destroy
        // them.
        root->unregisterSubtree(child.get());
        child->m_parent.reset();
        child->m_elementPosition = child->m_typePosition = -1;
    }
    std::erase_if(m_children, listed);
    discardPositions();
}

void HtmlNode::removeAllChildren()
{
    if (m_children.empty())
        return;
    // The root is looked up once for all children instead of climbing the tree for each.
    const HtmlNodePtr root = getRoot();
    for (const auto& child : m_children) {
        root->unregisterSubtree(child.get());
        child->m_parent.reset();
        child->m_elementPosition = child->m_typePosition = -1;
    }
    m_children.clear();
}

// The copy has no parent, and the widget is not carried over. Attributes, classes, text, styles
// and expression are.
HtmlNodePtr HtmlNode::clone() const
{
    const auto copyOf = [](const HtmlNode& from) {
        auto to = std::make_shared<HtmlNode>(static_cast<Type>(from.m_type), from.m_tag);
        to->m_attributes = from.m_attributes;
        to->m_classes = from.m_classes;
        to->m_text = from.m_text;
        if (from.m_styles) {
            to->m_styles = std::make_unique<Styles>(*from.m_styles);
            // A fresh revision, so the copy's styles are not taken for the original's.
            to->m_styleRevision = nextStyleRevision();
        }
        to->m_expression = from.m_expression;
        return to;
    };
    HtmlNodePtr top = copyOf(*this);
    // Raw pointers are enough here: each copy is owned by its parent copy, and the top one by the
    // local pointer.
    std::vector<HtmlNode*> copies{top.get()};
    std::vector<std::pair<const HtmlNode*, HtmlNode*>> stack{{this, top.get()}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        to->m_children.reserve(from->m_children.size());
        for (const auto& child : from->m_children) {
            HtmlNodePtr copy = copyOf(*child);
            copy->m_parent = to->weak_from_this();
            stack.emplace_back(child.get(), copy.get());
            copies.push_back(copy.get());
            to->m_children.push_back(std::move(copy));
        }
    }
    // Every copy indexes its own subtree, so any copied node can be used as a root.
    for (HtmlNode* copy : copies)
        copy->registerSubtree(copy->shared_from_this());
    return top;
}

// Created on first use, so nodes that never act as a root carry no maps.
HtmlNode::Indexes& HtmlNode::indexes()
{
    if (!m_indexes)
        m_indexes = std::make_unique<Indexes>();
    return *m_indexes;
}

void HtmlNode::registerNode(const HtmlNodePtr& node)
{
    if (node->m_type != Element)
        return;
    if (!node->m_tag.empty() && node->m_tag != "root")
        indexes().tags[node->m_tag].add(node);
    std::string id = node->getAttribute("id");
    // With duplicate ids the node registered last is the one found.
    if (!id.empty())
        indexes().ids[std::move(id)] = node;
    for (const auto& name : node->m_classes)
        indexes().classes[name].add(node);
}

void HtmlNode::registerSubtree(const HtmlNodePtr& top)
{
    // Last child first: registration order follows this stack walk.
    std::vector<HtmlNode*> stack{top.get()};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        registerNode(node->shared_from_this());
        for (const auto& child : node->m_children)
            stack.push_back(child.get());
    }
}

// The keys are read from the node as it is now, so tag, id and classes must still be those it was
// registered with for its entries to be found.
void HtmlNode::unregisterNode(HtmlNode* node)
{
    if (node->m_type != Element || !m_indexes)
        return;
    const auto dropFrom = [node](auto& map, const std::string& key) {
        if (const auto it = map.find(key); it != map.end())
            it->second.drop(node);
    };
    if (!node->m_tag.empty() && node->m_tag != "root")
        dropFrom(m_indexes->tags, node->m_tag);
    const std::string id = node->getAttribute("id");
    // The entry goes only if it points to this node: when a later node took over the same id,
    // removing the earlier one leaves it alone.
    if (const auto it = m_indexes->ids.find(id); it != m_indexes->ids.end() && it->second.lock().get() == node)
        m_indexes->ids.erase(it);
    for (const auto& name : node->m_classes)
        dropFrom(m_indexes->classes, name);
}

void HtmlNode::unregisterSubtree(HtmlNode* top)
{
    std::vector<HtmlNode*> stack{top};
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        unregisterNode(node);
        for (const auto& child : node->m_children)
            stack.push_back(child.get());
    }
}

// Searches the whole tree, not just the subtree below this node. An entry whose node has died
// gives null.
HtmlNodePtr HtmlNode::getElementById(const std::string& id)
{
    const HtmlNodePtr root = getRoot();
    if (!root->m_indexes)
        return nullptr;
    const auto it = root->m_indexes->ids.find(id);
    return it == root->m_indexes->ids.end() ? nullptr : it->second.lock();
}

// The map remembers the entry's place by address, so a later drop need not scan the list.
void HtmlNode::IndexList::add(const HtmlNodePtr& node)
{
    where.emplace(node.get(), static_cast<uint32_t>(entries.size()));
    entries.emplace_back(node);
}

void HtmlNode::IndexList::drop(const HtmlNode* node)
{
    // A dead node's address may have been reused by `node`: blanking its
    // entries too changes nothing, dead entries are never reported.
    const auto [first, last] = where.equal_range(node);
    for (auto it = first; it != last; ++it) {
        // Blanked rather than erased, because erasing would shift the places recorded for the
        // entries behind it.
        entries[it->second].reset();
        ++blanks;
    }
    where.erase(first, last);
    // Compacting waits for at least 64 blanks that make up half the list: 64 of 128 entries
    // triggers it, 64 of 200 does not. The cost of a rebuild is thus spread over many drops.
    if (blanks < 64 || blanks * 2 < entries.size())
        return;
    // Compact, keeping the order; entries of dead nodes go too.
    std::vector<std::weak_ptr<HtmlNode>> kept;
    kept.reserve(entries.size() - blanks);
    where.clear();
    for (auto& entry : entries) {
        if (const HtmlNodePtr alive = entry.lock()) {
            where.emplace(alive.get(), static_cast<uint32_t>(kept.size()));
            kept.push_back(std::move(entry));
        }
    }
    entries = std::move(kept);
    blanks = 0;
}

// Blank and expired entries both fail to lock and are skipped; the nodes returned are held by the
// list.
HtmlNodeList HtmlNode::IndexList::living() const
{
    HtmlNodeList out;
    for (const auto& entry : entries)
        if (HtmlNodePtr node = entry.lock())
            out.push_back(std::move(node));
    return out;
}

namespace {

// Uses find, so asking for an unknown name does not add an empty entry to the map.
template <typename Map>
HtmlNodeList living(const Map& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? HtmlNodeList{} : it->second.living();
}

} // namespace

// Covers the whole tree this node belongs to, whichever node is asked.
HtmlNodeList HtmlNode::getElementsByClassName(const std::string& name)
{
    const HtmlNodePtr root = getRoot();
    return root->m_indexes ? living(root->m_indexes->classes, name) : HtmlNodeList{};
}

HtmlNodeList HtmlNode::getElementsByTagName(const std::string& tag)
{
    const HtmlNodePtr root = getRoot();
    return root->m_indexes ? living(root->m_indexes->tags, tag) : HtmlNodeList{};
}
