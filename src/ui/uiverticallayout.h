#pragma once
// Children stacked top to bottom, or from the bottom up with align-bottom;
// each stretched to the padding width unless it has a fixed size.
#include "ui/uiboxlayout.h"

class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const QVMLNodePtr& styleNode) override;
    bool isUIVerticalLayout() override { return true; }

    void setAlignBottom(bool alignBottom);
    bool isAlignBottom() const { return m_alignBottom; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignBottom = false;
};
