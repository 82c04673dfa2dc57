#pragma once
// Records style sheets on the nodes of a document, in sheet order: no
// specificity, later writes win unless an entry is "!important", and the
// text-related properties spread into the subtree of every node they reach.
#include <map>
#include <string>
#include <string_view>

#include "html/css.h"
#include "html/htmlnode.h"

// Matches every rule on the tree under documentRoot and records its
// declarations on the matched nodes that have a widget and are not bound yet:
// in "styles", or in "$state" / "$!state" groups for rules naming widget states.
void applyStyleSheet(const HtmlNodePtr& documentRoot, const css::StyleSheet& styleSheet);
// The same for the nodes of one build, all inside subtree (a node of the
// document's tree): selectors still see the whole document, nodes elsewhere
// are neither matched nor changed. A null subtree means the whole document.
void applyStyleSheet(const HtmlNodePtr& documentRoot, const css::StyleSheet& styleSheet, const HtmlNodePtr& subtree);
// Copies an inherited value below node; source is the HTML id of the widget that passes it.
void propagateInherited(const std::string& source, HtmlNode& node, const std::string& group,
                        const std::string& property, const std::string& value);
// One of the 21 inherited properties; a leading "*" is ignored.
bool isInheritedProperty(std::string_view name);
// A "style" attribute's "property: value" pieces into map; the last value of a property wins.
void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& map);
void parseInlineStyle(std::string_view text, HtmlNode::InlineStyle& map);
