// UIWidget members, last run: image, text and fonts, shader, HTML
// fragments and queries, draw orders and text-event listeners.
#include "bindings/bind.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

namespace bindings {

namespace {
// Completes the Lua view of UIWidget with its image, text, HTML and event methods, under the same
// class name that registerUIWidgetGeometry uses. Nearly every entry of registerUIWidgetText binds
// a C++ method directly; the six image offset and size getters are lambdas that pick a part out of
// getImageRect. The constant sits in an unnamed namespace, so it does not clash with the one of
// the same name in the geometry bindings as long as the two are compiled as separate units.
constexpr auto C = "UIWidget";
}

// The image offset and size getters read the image destination rectangle,
// so they give back what the image offset and size setters wrote.
void registerUIWidgetText()
{
    // Its getter is bound in registerUIWidgetGeometry, not in this list, so look there before
    // adding one.
    member<UIWidget, &UIWidget::setImageSource>(C, "setImageSource");
    member<UIWidget, &UIWidget::setImageClip>(C, "setImageClip");
    member<UIWidget, &UIWidget::setImageOffsetX>(C, "setImageOffsetX");
    member<UIWidget, &UIWidget::setImageOffsetY>(C, "setImageOffsetY");
    member<UIWidget, &UIWidget::setImageOffset>(C, "setImageOffset");
    member<UIWidget, &UIWidget::setImageWidth>(C, "setImageWidth");
    member<UIWidget, &UIWidget::setImageHeight>(C, "setImageHeight");
    member<UIWidget, &UIWidget::setImageSize>(C, "setImageSize");
    // Replaces the whole destination rectangle, so the offset and size getters below report the
    // new values afterwards. The clip is a separate property with its own setter and getter.
    member<UIWidget, &UIWidget::setImageRect>(C, "setImageRect");
    member<UIWidget, &UIWidget::setImageColor>(C, "setImageColor");
    member<UIWidget, &UIWidget::setImageFixedRatio>(C, "setImageFixedRatio");
    // Fixed ratio, smooth and auto resize each have an "is" getter further down; this list binds
    // none for the repeated flag.
    member<UIWidget, &UIWidget::setImageRepeated>(C, "setImageRepeated");
    member<UIWidget, &UIWidget::setImageSmooth>(C, "setImageSmooth");
    member<UIWidget, &UIWidget::setImageAutoResize>(C, "setImageAutoResize");
    member<UIWidget, &UIWidget::setImageBorderTop>(C, "setImageBorderTop");
    member<UIWidget, &UIWidget::setImageBorderRight>(C, "setImageBorderRight");
    member<UIWidget, &UIWidget::setImageBorderBottom>(C, "setImageBorderBottom");
    member<UIWidget, &UIWidget::setImageBorderLeft>(C, "setImageBorderLeft");
    // There is no combined getter beside this setter: scripts read the image border through the
    // four side getters.
    member<UIWidget, &UIWidget::setImageBorder>(C, "setImageBorder");
    member<UIWidget, &UIWidget::getImageClip>(C, "getImageClip");
    // Each call asks the widget for its rectangle again, so a script sees the current value and
    // not one from the time of registration. An empty widget pointer never reaches getImageRect:
    // the conditional evaluates skipped instead, with int to match the type of the coordinate.
    memberLambda(C, "getImageOffsetX", [](const UIWidgetPtr& self) { return self ? self->getImageRect().left() : skipped<int>(); });
    memberLambda(C, "getImageOffsetY", [](const UIWidgetPtr& self) { return self ? self->getImageRect().top() : skipped<int>(); });
    // For a destination rectangle at left 10, top 20, with width 32 and height 16, this returns
    // the point (10, 20), while getImageSize returns 32 by 16.
    memberLambda(C, "getImageOffset", [](const UIWidgetPtr& self) { return self ? self->getImageRect().topLeft() : skipped<Point>(); });
    memberLambda(C, "getImageWidth", [](const UIWidgetPtr& self) { return self ? self->getImageRect().width() : skipped<int>(); });
    memberLambda(C, "getImageHeight", [](const UIWidgetPtr& self) { return self ? self->getImageRect().height() : skipped<int>(); });
    // The size of the destination rectangle, not of the texture; the texture has
    // getImageTextureWidth and getImageTextureHeight, bound below.
    memberLambda(C, "getImageSize", [](const UIWidgetPtr& self) { return self ? self->getImageRect().size() : skipped<Size>(); });
    member<UIWidget, &UIWidget::getImageRect>(C, "getImageRect");
    member<UIWidget, &UIWidget::getImageColor>(C, "getImageColor");
    member<UIWidget, &UIWidget::isImageFixedRatio>(C, "isImageFixedRatio");
    member<UIWidget, &UIWidget::isImageSmooth>(C, "isImageSmooth");
    member<UIWidget, &UIWidget::isImageAutoResize>(C, "isImageAutoResize");
    member<UIWidget, &UIWidget::getImageBorderTop>(C, "getImageBorderTop");
    member<UIWidget, &UIWidget::getImageBorderRight>(C, "getImageBorderRight");
    member<UIWidget, &UIWidget::getImageBorderBottom>(C, "getImageBorderBottom");
    member<UIWidget, &UIWidget::getImageBorderLeft>(C, "getImageBorderLeft");
    member<UIWidget, &UIWidget::getImageTextureWidth>(C, "getImageTextureWidth");
    member<UIWidget, &UIWidget::getImageTextureHeight>(C, "getImageTextureHeight");
    member<UIWidget, &UIWidget::resizeToText>(C, "resizeToText");
    member<UIWidget, &UIWidget::clearText>(C, "clearText");
    member<UIWidget, &UIWidget::setText>(C, "setText");
    member<UIWidget, &UIWidget::setColoredText>(C, "setColoredText");
    member<UIWidget, &UIWidget::setTextAlign>(C, "setTextAlign");
    member<UIWidget, &UIWidget::setTextOffset>(C, "setTextOffset");
    member<UIWidget, &UIWidget::setTextWrap>(C, "setTextWrap");
    // Three separate switches are exposed: this general one and one for each axis. Only the
    // setters are bound here, so a script that has to restore a setting must remember it itself.
    member<UIWidget, &UIWidget::setTextAutoResize>(C, "setTextAutoResize");
    member<UIWidget, &UIWidget::setTextVerticalAutoResize>(C, "setTextVerticalAutoResize");
    member<UIWidget, &UIWidget::setTextHorizontalAutoResize>(C, "setTextHorizontalAutoResize");
    member<UIWidget, &UIWidget::setFont>(C, "setFont");
    member<UIWidget, &UIWidget::setFontScale>(C, "setFontScale");
    member<UIWidget, &UIWidget::setTTFFont>(C, "setTTFFont");
    member<UIWidget, &UIWidget::setStroke>(C, "setStroke");
    member<UIWidget, &UIWidget::setShader>(C, "setShader");
    member<UIWidget, &UIWidget::getText>(C, "getText");
    // Bound next to getText as a method of its own, so scripts should not treat the two strings as
    // interchangeable.
    member<UIWidget, &UIWidget::getDrawText>(C, "getDrawText");
    member<UIWidget, &UIWidget::getTextAlign>(C, "getTextAlign");
    member<UIWidget, &UIWidget::getTextOffset>(C, "getTextOffset");
    member<UIWidget, &UIWidget::getFont>(C, "getFont");
    member<UIWidget, &UIWidget::getTextSize>(C, "getTextSize");
    member<UIWidget, &UIWidget::hasShader>(C, "hasShader");
    member<UIWidget, &UIWidget::disableUpdateTemporarily>(C, "disableUpdateTemporarily");
    member<UIWidget, &UIWidget::getNextWidget>(C, "getNextWidget");
    member<UIWidget, &UIWidget::getPrevWidget>(C, "getPrevWidget");
    member<UIWidget, &UIWidget::hasAnchoredLayout>(C, "hasAnchoredLayout");
    member<UIWidget, &UIWidget::isOnHtml>(C, "isOnHtml");
    member<UIWidget, &UIWidget::append>(C, "append");
    member<UIWidget, &UIWidget::prepend>(C, "prepend");
    member<UIWidget, &UIWidget::insert>(C, "insert");
    member<UIWidget, &UIWidget::html>(C, "html");
    member<UIWidget, &UIWidget::remove>(C, "remove");
    member<UIWidget, &UIWidget::getHtmlId>(C, "getHtmlId");
    // The background, image, icon, text and border each take their own draw order, and this list
    // binds no getters for them.
    member<UIWidget, &UIWidget::setBackgroundDrawOrder>(C, "setBackgroundDrawOrder");
    member<UIWidget, &UIWidget::setImageDrawOrder>(C, "setImageDrawOrder");
    member<UIWidget, &UIWidget::setIconDrawOrder>(C, "setIconDrawOrder");
    member<UIWidget, &UIWidget::setTextDrawOrder>(C, "setTextDrawOrder");
    member<UIWidget, &UIWidget::setBorderDrawOrder>(C, "setBorderDrawOrder");
    member<UIWidget, &UIWidget::querySelectorAll>(C, "querySelectorAll");
    member<UIWidget, &UIWidget::querySelector>(C, "querySelector");
    member<UIWidget, &UIWidget::getTextByPos>(C, "getTextByPos");
    // Setting, removing and testing a listener are three independent bindings; a script can ask
    // hasEventListener first, since nothing in this list ties the calls together.
    member<UIWidget, &UIWidget::setEventListener>(C, "setEventListener");
    member<UIWidget, &UIWidget::removeEventListener>(C, "removeEventListener");
    member<UIWidget, &UIWidget::hasEventListener>(C, "hasEventListener");
    member<UIWidget, &UIWidget::setTextOverflowLength>(C, "setTextOverflowLength");
    member<UIWidget, &UIWidget::setTextOverflowCharacter>(C, "setTextOverflowCharacter");
}

} // namespace bindings
