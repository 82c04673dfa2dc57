// Writing a tree back as HTML, and replacing content by parsed HTML.
#include <algorithm>
#include <array>

#include "html/htmlnode.h"
#include "html/htmlparser.h"

namespace {

// Declared ahead because writeNode and writeChildren call each other, one level of the tree at a
// time.
void writeNode(const HtmlNode& node, std::string& out);

void writeChildren(const HtmlNode& node, std::string& out)
{
    for (const auto& child : node.getChildren())
        writeNode(*child, out);
}

void writeNode(const HtmlNode& node, std::string& out)
{
    switch (node.getType()) {
    case HtmlNode::Text:
        // Expression nodes hold their text without the braces, so these are put back here.
        if (node.isExpression())
            out.append("{{").append(node.getText()).append("}}");
        else
            out += node.getText();
        return;
    case HtmlNode::Comment:
        out.append("<!--").append(node.getText()).append("-->");
        return;
    case HtmlNode::Declaration:
        out.append("<!").append(node.getText()).append(">");
        return;
    default:
        break;
    }
    // The "root" node is only a container: its children are written, but no tag of its own.
    if (node.getTag() == "root") {
        writeChildren(node, out);
        return;
    }
    out.append("<").append(node.getTag());
    for (const auto& [name, value] : node.getAttributes()) {
        out.append(" ").append(name);
        // An attribute with an empty value is written as its bare name, for example " disabled".
        if (value.empty())
            continue;
        // A raw '"' would end the value early when the text is parsed again.
        out += "=\"";
        for (char c : value) {
            if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        out += '"';
    }
    // An element can hold text of its own besides its children, as setInnerHTML stores it for
    // script or style. Only when both are missing is the short form written, such as "<br />".
    const std::string text = node.getText();
    if (node.getChildren().empty() && text.empty()) {
        out += " />";
        return;
    }
    out += '>';
    writeChildren(node, out);
    // The element's own text follows the children; innerHTML keeps the same order.
    out.append(text).append("</").append(node.getTag()).append(">");
}

// The first element of the parse that carries the wrapper's tag.
HtmlNodePtr wrapperOf(const HtmlNodePtr& parsed, const std::string& tag)
{
    const HtmlNodeList found = parsed->getElementsByTagName(tag);
    return found.empty() ? nullptr : found.front();
}

// For these tags setInnerHTML stores the content as plain text, so a '<' inside a script never
// becomes a node.
bool isTextElement(const std::string& tag)
{
    static constexpr std::array<std::string_view, 5> names{"script", "style", "title", "textarea", "option"};
    return std::find(names.begin(), names.end(), tag) != names.end();
}

} // namespace

std::string HtmlNode::outerHTML() const
{
    std::string out;
    writeNode(*this, out);
    return out;
}

std::string HtmlNode::innerHTML() const
{
    // Text, comment and declaration nodes have no inner part, so their full written form is
    // returned.
    if (m_type != Element)
        return outerHTML();
    std::string out;
    writeChildren(*this, out);
    out += m_text;
    return out;
}

void HtmlNode::setInnerHTML(std::string_view html)
{
    if (m_type != Element)
        return;
    if (isTextElement(m_tag)) {
        removeAllChildren();
        m_text.assign(html);
        return;
    }
    // The wrapper gives the fragment one known element whose children are the new content. Parsing
    // comes before the removal, so a view into this node's old text is still read while that text
    // exists.
    const HtmlNodePtr parsed = parseHtml("<html>" + std::string(html) + "</html>");
    const HtmlNodePtr wrapper = wrapperOf(parsed, "html");
    removeAllChildren();
    m_text.clear();
    if (!wrapper)
        return;
    // Clones are attached, so the wrapper's own child list stays unchanged while the loop walks
    // it.
    for (const auto& child : wrapper->getChildren())
        appendChild(child->clone());
}

// Replaces the node in its parent by the parsed nodes. Without a parent there is no place to put
// them, so the content is replaced instead.
void HtmlNode::setOuterHTML(std::string_view html)
{
    const HtmlNodePtr parent = m_parent.lock();
    if (!parent) {
        setInnerHTML(html);
        return;
    }
    const HtmlNodePtr parsed = parseHtml("<div>" + std::string(html) + "</div>");
    const HtmlNodePtr wrapper = wrapperOf(parsed, "div");
    // Taken before the removal, since a detached node has no position. With index 2 and three new
    // nodes, they land at 2, 3 and 4, in source order.
    int32_t index = indexInParent();
    if (index < 0)
        return;
    const HtmlNodePtr self = shared_from_this(); // removal may drop the last owner
    parent->removeChild(self);
    if (!wrapper)
        return;
    for (const auto& child : wrapper->getChildren())
        parent->insertChild(child->clone(), static_cast<size_t>(index++));
}
