#pragma once
// Stacks the visible children one after the other, with a spacing between
// neighbours; the direction is the subclass's.
#include <cstdint>

#include "ui/uilayout.h"

class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const QVMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr&) override { update(); }
    bool isUIBoxLayout() override { return true; }

    // Clamped into the stored signed byte: 200 stores 127.
    void setSpacing(int spacing);
    void setFitChildren(bool fitChildren);
    int getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    bool m_fitChildren = false;
    int8_t m_spacing = 0;
};
