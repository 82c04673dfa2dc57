/*
 * Writes a parsed HTML tree as text in two forms, so tests can compare trees as strings. The
 * readable form comes from two functions that call each other, one for a node and one for its
 * children. The normalised form is a single recursion that gathers text until an element or
 * comment interrupts it, then escapes and writes it.
 */
#include "htmldump.h"

#include <algorithm>
#include <vector>

std::string dumpTree(const HtmlNode& node)
{
    switch (node.getType()) {
    case HtmlNode::Text:
        return node.isExpression() ? "{{" + node.getText() + "}}" : "\"" + node.getText() + "\"";
    case HtmlNode::Comment:
        return "<!--" + node.getText() + "-->";
    case HtmlNode::Declaration:
        return "<!" + node.getText() + ">";
    default:
        break;
    }
    std::string out = node.getTag().empty() ? "?" : node.getTag();
    if (!node.getAttributes().empty()) {
        out += '[';
        for (const auto& [k, v] : node.getAttributes())
            out += (out.back() == '[' ? "" : ",") + k + "=" + v;
        out += ']';
    }
    if (!node.getText().empty())
        out += ":'" + node.getText() + "'";
    if (!node.getChildren().empty())
        out += "(" + dumpChildren(node) + ")";
    return out;
}

std::string dumpChildren(const HtmlNode& node)
{
    std::string out;
    for (const auto& child : node.getChildren())
        out += (out.empty() ? "" : " ") + dumpTree(*child);
    return out;
}

namespace {

// Escapes the characters that the normalised form uses as structure, so the text "a(b" becomes
// "a\(b" and cannot be taken for a nested entry.
std::string esc(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '(' || c == ')' || c == '|' || c == '[' || c == ']')
            out += '\\';
        out += c;
    }
    return out;
}

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t\n\f\r") == std::string::npos;
}

} // namespace

std::string normalisedChildren(const HtmlNode& node)
{
    std::string out, pending;
    bool havePending = false;
    // Writes the gathered text as one entry, unless it is blank, and starts afresh.
    const auto flush = [&] {
        if (havePending && !blank(pending))
            out += "T(" + esc(pending) + ")";
        pending.clear();
        havePending = false;
    };
    // Own text goes into the buffer first, so it merges with a text child that follows directly.
    if (node.getType() == HtmlNode::Element && !node.getText().empty() && node.getTag() != "root") {
        pending = node.getText();
        havePending = true;
    }
    for (const auto& child : node.getChildren()) {
        if (child->getType() == HtmlNode::Text) {
            pending += child->getText();
            havePending = true;
            continue;
        }
        // Skipped without a flush: text on both sides of a declaration joins, so "a" and "b" give
        // T(ab).
        if (child->getType() == HtmlNode::Declaration)
            continue;
        flush();
        if (child->getType() == HtmlNode::Comment) {
            out += "C(" + esc(child->getText()) + ")";
            continue;
        }
        // Sorts a copy, leaving the node's source order alone.
        auto attrs = child->getAttributes();
        std::sort(attrs.begin(), attrs.end());
        out += "E(" + esc(child->getTag());
        for (const auto& [k, v] : attrs)
            out += "|" + esc(k) + "=" + esc(v);
        out += ")[" + normalisedChildren(*child) + "]";
    }
    flush();
    return out;
}
