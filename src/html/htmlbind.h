#pragma once
// Gives a widget built from HTML its style, text and attributes, once.
#include <string>
#include <string_view>

#include "html/htmlnode.h"

// Renames an attribute where the widget system calls it otherwise.
void translateAttributeName(std::string_view styleName, std::string_view tag, std::string& name);

// The node's style groups with the inline style on top, as one style node.
QVMLNodePtr composeHtmlStyle(const HtmlNode& node);

void bindNodeToWidget(const UIWidgetPtr& widget, const HtmlNodePtr& node, HtmlRadioGroups& radioGroups,
                      const std::string& moduleName);
