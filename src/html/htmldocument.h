#pragma once
// One loaded HTML document, as the HTML manager keeps it under its id.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "html/css.h"
#include "html/htmlnode.h"

// Larger documents and fragments are refused, with the reason logged.
inline constexpr size_t kMaxHtmlDocumentSize = 4 * 1024 * 1024;

struct HtmlDocument
{
    HtmlNodePtr root;         // the parser's root node of the file
    HtmlNodePtr fragmentRoot; // set only in the working copy of a fragment build
    std::string moduleName;
    std::vector<css::StyleSheet> styleSheets;
    HtmlRadioGroups radioGroups;
    // In a fragment's working copy: the stored document it builds into, whose
    // style sheets apply and whose radio groups the fragment joins.
    std::shared_ptr<HtmlDocument> base;
};

using HtmlDocumentPtr = std::shared_ptr<HtmlDocument>;
