// UIWidget members, second run: position, size and limits, colours, the
// background and icon rectangles, borders, margins, paddings, opacity,
// rotation and the CSS edges.
#include "bindings/bind.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

namespace bindings {

namespace {
// Exposes the geometry, colour and edge methods of UIWidget to Lua under the class name held in
// this constant. registerUIWidgetGeometry is one flat list: most entries pass a pointer to a C++
// method together with the name scripts use, while the offset and size getters of the background
// and the icon are small lambdas that take one part out of a rectangle. No entry uses the result
// of another, so the list carries no state from line to line. The lambdas run later, when a script
// calls them, and must cope with an empty widget pointer themselves.
constexpr auto C = "UIWidget";
}

// The background, icon offset and size getters read the stored rectangle
// (the icon offset point set by setIconOffset only shifts the drawing).
void registerUIWidgetGeometry()
{
    // The method is a template argument, so renaming or removing it in UIWidget stops the build
    // here. The string is plain data that the compiler does not compare with the method: a typing
    // error in it still builds, and scripts then find the function under the wrong name.
    member<UIWidget, &UIWidget::setX>(C, "setX");
    member<UIWidget, &UIWidget::setY>(C, "setY");
    member<UIWidget, &UIWidget::setWidth>(C, "setWidth");
    member<UIWidget, &UIWidget::setHeight>(C, "setHeight");
    member<UIWidget, &UIWidget::setSize>(C, "setSize");
    member<UIWidget, &UIWidget::setMinWidth>(C, "setMinWidth");
    member<UIWidget, &UIWidget::setMaxWidth>(C, "setMaxWidth");
    member<UIWidget, &UIWidget::setMinHeight>(C, "setMinHeight");
    member<UIWidget, &UIWidget::setMaxHeight>(C, "setMaxHeight");
    member<UIWidget, &UIWidget::setMinSize>(C, "setMinSize");
    member<UIWidget, &UIWidget::setMaxSize>(C, "setMaxSize");
    member<UIWidget, &UIWidget::setPosition>(C, "setPosition");
    member<UIWidget, &UIWidget::setColor>(C, "setColor");
    member<UIWidget, &UIWidget::setBackgroundColor>(C, "setBackgroundColor");
    member<UIWidget, &UIWidget::setBackgroundOffsetX>(C, "setBackgroundOffsetX");
    member<UIWidget, &UIWidget::setBackgroundOffsetY>(C, "setBackgroundOffsetY");
    member<UIWidget, &UIWidget::setBackgroundOffset>(C, "setBackgroundOffset");
    member<UIWidget, &UIWidget::setBackgroundWidth>(C, "setBackgroundWidth");
    member<UIWidget, &UIWidget::setBackgroundHeight>(C, "setBackgroundHeight");
    member<UIWidget, &UIWidget::setBackgroundSize>(C, "setBackgroundSize");
    // This sets the rectangle as a whole, and getBackgroundRect below is its counterpart. The six
    // background lambdas read through that same getter, so a change to what it returns reaches all
    // of them.
    member<UIWidget, &UIWidget::setBackgroundRect>(C, "setBackgroundRect");
    member<UIWidget, &UIWidget::setIcon>(C, "setIcon");
    member<UIWidget, &UIWidget::setIconColor>(C, "setIconColor");
    member<UIWidget, &UIWidget::setIconOffsetX>(C, "setIconOffsetX");
    member<UIWidget, &UIWidget::setIconOffsetY>(C, "setIconOffsetY");
    // A script should not expect getIconOffset to hand back the point given here, because that
    // getter is computed from the icon rectangle.
    member<UIWidget, &UIWidget::setIconOffset>(C, "setIconOffset");
    member<UIWidget, &UIWidget::setIconWidth>(C, "setIconWidth");
    member<UIWidget, &UIWidget::setIconHeight>(C, "setIconHeight");
    member<UIWidget, &UIWidget::setIconSize>(C, "setIconSize");
    member<UIWidget, &UIWidget::setIconRect>(C, "setIconRect");
    member<UIWidget, &UIWidget::setIconClip>(C, "setIconClip");
    member<UIWidget, &UIWidget::setIconAlign>(C, "setIconAlign");
    member<UIWidget, &UIWidget::setBorderWidth>(C, "setBorderWidth");
    // Scripts see the word order of the C++ methods, and it differs between the two directions:
    // the setter is setBorderWidthTop, the getter getBorderTopWidth. The colours follow the same
    // pattern, setBorderColorTop against getBorderTopColor. Making one side match the other would
    // change names that scripts call.
    member<UIWidget, &UIWidget::setBorderWidthTop>(C, "setBorderWidthTop");
    member<UIWidget, &UIWidget::setBorderWidthRight>(C, "setBorderWidthRight");
    member<UIWidget, &UIWidget::setBorderWidthBottom>(C, "setBorderWidthBottom");
    member<UIWidget, &UIWidget::setBorderWidthLeft>(C, "setBorderWidthLeft");
    member<UIWidget, &UIWidget::setBorderColor>(C, "setBorderColor");
    member<UIWidget, &UIWidget::setBorderColorTop>(C, "setBorderColorTop");
    member<UIWidget, &UIWidget::setBorderColorRight>(C, "setBorderColorRight");
    member<UIWidget, &UIWidget::setBorderColorBottom>(C, "setBorderColorBottom");
    member<UIWidget, &UIWidget::setBorderColorLeft>(C, "setBorderColorLeft");
    // Margins can be set together, by axis or by side, but this list gives getters for the four
    // sides only. A script that wants the whole margin reads top, right, bottom and left one by
    // one. The paddings below are laid out in the same way.
    member<UIWidget, &UIWidget::setMargin>(C, "setMargin");
    member<UIWidget, &UIWidget::setMarginHorizontal>(C, "setMarginHorizontal");
    member<UIWidget, &UIWidget::setMarginVertical>(C, "setMarginVertical");
    member<UIWidget, &UIWidget::setMarginTop>(C, "setMarginTop");
    member<UIWidget, &UIWidget::setMarginRight>(C, "setMarginRight");
    member<UIWidget, &UIWidget::setMarginBottom>(C, "setMarginBottom");
    member<UIWidget, &UIWidget::setMarginLeft>(C, "setMarginLeft");
    member<UIWidget, &UIWidget::setPadding>(C, "setPadding");
    member<UIWidget, &UIWidget::setPaddingHorizontal>(C, "setPaddingHorizontal");
    member<UIWidget, &UIWidget::setPaddingVertical>(C, "setPaddingVertical");
    member<UIWidget, &UIWidget::setPaddingTop>(C, "setPaddingTop");
    member<UIWidget, &UIWidget::setPaddingRight>(C, "setPaddingRight");
    member<UIWidget, &UIWidget::setPaddingBottom>(C, "setPaddingBottom");
    member<UIWidget, &UIWidget::setPaddingLeft>(C, "setPaddingLeft");
    member<UIWidget, &UIWidget::setOpacity>(C, "setOpacity");
    member<UIWidget, &UIWidget::setRotation>(C, "setRotation");
    // The four edges and the placement are registered as setters without a getter of the same name
    // in this list; getX, getY and getRect are separate methods and not aliases for them.
    member<UIWidget, &UIWidget::setTop>(C, "setTop");
    member<UIWidget, &UIWidget::setBottom>(C, "setBottom");
    member<UIWidget, &UIWidget::setRight>(C, "setRight");
    member<UIWidget, &UIWidget::setLeft>(C, "setLeft");
    member<UIWidget, &UIWidget::setPlacement>(C, "setPlacement");
    member<UIWidget, &UIWidget::getX>(C, "getX");
    member<UIWidget, &UIWidget::getY>(C, "getY");
    member<UIWidget, &UIWidget::getPosition>(C, "getPosition");
    member<UIWidget, &UIWidget::getCenter>(C, "getCenter");
    member<UIWidget, &UIWidget::getWidth>(C, "getWidth");
    member<UIWidget, &UIWidget::getHeight>(C, "getHeight");
    member<UIWidget, &UIWidget::getSize>(C, "getSize");
    member<UIWidget, &UIWidget::getRect>(C, "getRect");
    member<UIWidget, &UIWidget::getMinWidth>(C, "getMinWidth");
    member<UIWidget, &UIWidget::getMaxWidth>(C, "getMaxWidth");
    member<UIWidget, &UIWidget::getMinHeight>(C, "getMinHeight");
    member<UIWidget, &UIWidget::getMaxHeight>(C, "getMaxHeight");
    member<UIWidget, &UIWidget::getMinSize>(C, "getMinSize");
    member<UIWidget, &UIWidget::getMaxSize>(C, "getMaxSize");
    member<UIWidget, &UIWidget::getColor>(C, "getColor");
    member<UIWidget, &UIWidget::getBackgroundColor>(C, "getBackgroundColor");
    // The pointer is tested before it is dereferenced, so an empty widget ends in skipped instead
    // of a crash. The return type of the lambda is deduced from the conditional, so both branches
    // have to agree on one type; that is why skipped is told int here, Point for a corner and Size
    // for a size.
    memberLambda(C, "getBackgroundOffsetX", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().left() : skipped<int>(); });
    memberLambda(C, "getBackgroundOffsetY", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().top() : skipped<int>(); });
    // Returns both coordinates from one read of the rectangle. With a left edge of 4 and a top
    // edge of 6 the script gets the point (4, 6), the same numbers the two getters above give
    // singly.
    memberLambda(C, "getBackgroundOffset", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().topLeft() : skipped<Point>(); });
    memberLambda(C, "getBackgroundWidth", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().width() : skipped<int>(); });
    memberLambda(C, "getBackgroundHeight", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().height() : skipped<int>(); });
    // Needs skipped with Size, not Point: the two are different types even though each carries a
    // pair of numbers.
    memberLambda(C, "getBackgroundSize", [](const UIWidgetPtr& self) { return self ? self->getBackgroundRect().size() : skipped<Size>(); });
    member<UIWidget, &UIWidget::getBackgroundRect>(C, "getBackgroundRect");
    member<UIWidget, &UIWidget::getIconColor>(C, "getIconColor");
    // The icon getters repeat the background pattern on getIconRect, including the test for an
    // empty pointer. Copying a line from one group to the other means changing the rectangle as
    // well as the name, since a wrong rectangle would still compile.
    memberLambda(C, "getIconOffsetX", [](const UIWidgetPtr& self) { return self ? self->getIconRect().left() : skipped<int>(); });
    memberLambda(C, "getIconOffsetY", [](const UIWidgetPtr& self) { return self ? self->getIconRect().top() : skipped<int>(); });
    // For example, if the icon rectangle starts at (0, 0) and a script calls setIconOffset with
    // (3, 5), this still returns (0, 0), because the point is kept apart from the rectangle.
    memberLambda(C, "getIconOffset", [](const UIWidgetPtr& self) { return self ? self->getIconRect().topLeft() : skipped<Point>(); });
    memberLambda(C, "getIconWidth", [](const UIWidgetPtr& self) { return self ? self->getIconRect().width() : skipped<int>(); });
    memberLambda(C, "getIconHeight", [](const UIWidgetPtr& self) { return self ? self->getIconRect().height() : skipped<int>(); });
    memberLambda(C, "getIconSize", [](const UIWidgetPtr& self) { return self ? self->getIconRect().size() : skipped<Size>(); });
    // Gives the full rectangle in one call, which spares a script that needs position and size the
    // separate calls above.
    member<UIWidget, &UIWidget::getIconRect>(C, "getIconRect");
    member<UIWidget, &UIWidget::getIconClip>(C, "getIconClip");
    member<UIWidget, &UIWidget::getIconAlign>(C, "getIconAlign");
    member<UIWidget, &UIWidget::getBorderTopColor>(C, "getBorderTopColor");
    member<UIWidget, &UIWidget::getBorderRightColor>(C, "getBorderRightColor");
    member<UIWidget, &UIWidget::getBorderBottomColor>(C, "getBorderBottomColor");
    member<UIWidget, &UIWidget::getBorderLeftColor>(C, "getBorderLeftColor");
    member<UIWidget, &UIWidget::getBorderTopWidth>(C, "getBorderTopWidth");
    member<UIWidget, &UIWidget::getBorderRightWidth>(C, "getBorderRightWidth");
    member<UIWidget, &UIWidget::getBorderBottomWidth>(C, "getBorderBottomWidth");
    member<UIWidget, &UIWidget::getBorderLeftWidth>(C, "getBorderLeftWidth");
    // The matching setImageSource is registered by registerUIWidgetText, so scripts have the pair
    // only after both functions have run.
    member<UIWidget, &UIWidget::getImageSource>(C, "getImageSource");
    member<UIWidget, &UIWidget::getMarginTop>(C, "getMarginTop");
    member<UIWidget, &UIWidget::getMarginRight>(C, "getMarginRight");
    member<UIWidget, &UIWidget::getMarginBottom>(C, "getMarginBottom");
    member<UIWidget, &UIWidget::getMarginLeft>(C, "getMarginLeft");
    member<UIWidget, &UIWidget::getPaddingTop>(C, "getPaddingTop");
    member<UIWidget, &UIWidget::getPaddingRight>(C, "getPaddingRight");
    member<UIWidget, &UIWidget::getPaddingBottom>(C, "getPaddingBottom");
    member<UIWidget, &UIWidget::getPaddingLeft>(C, "getPaddingLeft");
    member<UIWidget, &UIWidget::getOpacity>(C, "getOpacity");
    member<UIWidget, &UIWidget::getRotation>(C, "getRotation");
}

} // namespace bindings
