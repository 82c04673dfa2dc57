#pragma once
// What the item, effect and missile widgets share: the thing they show
// takes the widget's shader, and its picture is drawn over the image and
// under the border, icon and text.
#include <string>

#include "ui/uiwidget.h"

class Thing;

class UIThingWidget : public UIWidget
{
public:
    UIThingWidget() { setDraggable(true); }

    void drawSelf(DrawPoolType drawPane) override;
    // Also set on the thing; not the widget's own shader.
    void setShader(std::string_view name) override;
    bool hasShader() override;

    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }

protected:
    // The thing shown, null for none.
    virtual Thing* shownThing() const = 0;
    // The thing's picture, given the widget rectangle on the screen.
    virtual void drawPicture(const Rect& rect) = 0;

    std::string m_shaderName;

private:
    bool m_virtual = false;
};
