// The one place where the tree calls into its widget; tree-only builds (the
// fuzzer) leave this file out.
#include "html/htmlnode.h"
#include "ui/uiwidget.h"

void HtmlNode::reassignWidgetHtmlId()
{
    m_widget->assignHtmlId();
}
