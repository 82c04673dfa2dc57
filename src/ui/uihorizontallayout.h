#pragma once
// Children side by side from the left, or from the right with align-right;
// each stretched to the padding height unless it has a fixed size.
#include "ui/uiboxlayout.h"

class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const QVMLNodePtr& styleNode) override;
    bool isUIHorizontalLayout() override { return true; }

    void setAlignRight(bool alignRight);
    bool isAlignRight() const { return m_alignRight; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignRight = false;
};
