/*
 * Keeps both directions of the node tree in step: a parent owns its children by shared pointer, a
 * child points back weakly, and appending and prepending both go through insertChild.
 */
#include "ui/htmlnode.h"

#include <algorithm>

void HtmlNode::appendChild(const HtmlNodePtr& node)
{
    insertChild(node, m_children.size());
}

void HtmlNode::prependChild(const HtmlNodePtr& node)
{
    insertChild(node, 0);
}

void HtmlNode::insertChild(const HtmlNodePtr& node, size_t index)
{
    if (!node || node.get() == this)
        return;
    node->detach();
    // Clamped after the detach, which may have shortened this very list: appending a node that is
    // already one of three children asks for index 3 and lands at 2.
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), node);
    node->m_parent = weak_from_this();
}

void HtmlNode::removeChild(const HtmlNodePtr& node)
{
    const auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it == m_children.end())
        return;
    (*it)->m_parent.reset();
    m_children.erase(it);
}

void HtmlNode::clearChildren()
{
    for (const auto& child : m_children)
        child->m_parent.reset();
    m_children.clear();
}

void HtmlNode::detach()
{
    if (const HtmlNodePtr parent = m_parent.lock())
        parent->removeChild(shared_from_this());
    m_parent.reset();
}

std::string HtmlNode::getStyle(std::string_view name) const
{
    const auto it = m_styles.find(std::string(name));
    return it == m_styles.end() ? std::string() : it->second;
}
