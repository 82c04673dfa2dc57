#pragma once
// One widget per HTML node, made through the widget manager's styles.
#include <cstdint>
#include <string>
#include <vector>

#include "html/htmlnode.h"

// The style an element asks for before the widget manager resolves it.
std::string htmlStyleNameFor(const HtmlNode& node);

// Builds node and its subtree under parent, appending every widget made to
// created in creation order; returns the node's widget, or null when the node
// makes none. A style whose class cannot be created throws.
UIWidgetPtr createWidgetFromNode(const HtmlNodePtr& node, const UIWidgetPtr& parent, uint32_t documentId,
                                 const std::string& moduleName, std::vector<UIWidgetPtr>& created);
