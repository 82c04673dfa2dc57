// UITextEdit: the editable text field, made by its class's create.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "ui/uitextedit.h"

namespace bindings {

namespace {
constexpr auto C = "UITextEdit";
using T = UITextEdit;
} // namespace

void registerTextEdit()
{
    g_lua.registerClass<UITextEdit, UIWidget>(C);
    creator<UITextEdit>(C);
    member<T, static_cast<void (T::*)(int, bool)>(&T::setCursorPos)>(C, "setCursorPos");
    member<T, &T::getCursorPos>(C, "getCursorPos");
    member<T, &T::setSelection>(C, "setSelection");
    member<T, &T::getSelectionStart>(C, "getSelectionStart");
    member<T, &T::getSelectionEnd>(C, "getSelectionEnd");
    member<T, &T::hasSelection>(C, "hasSelection");
    member<T, &T::selectAll>(C, "selectAll");
    member<T, &T::clearSelection>(C, "clearSelection");
    member<T, &T::getSelection>(C, "getSelection");
    member<T, &T::getDisplayedText>(C, "getDisplayedText");
    member<T, &T::setTextHidden>(C, "setTextHidden");
    member<T, &T::isTextHidden>(C, "isTextHidden");
    member<T, &T::setCursorVisible>(C, "setCursorVisible");
    member<T, &T::isCursorVisible>(C, "isCursorVisible");
    member<T, &T::setChangeCursorImage>(C, "setChangeCursorImage");
    member<T, &T::isChangingCursorImage>(C, "isChangingCursorImage");
    member<T, &T::setShiftNavigation>(C, "setShiftNavigation");
    member<T, &T::isShiftNavigation>(C, "isShiftNavigation");
    member<T, &T::setMultiline>(C, "setMultiline");
    member<T, &T::isMultiline>(C, "isMultiline");
    member<T, &T::setEditable>(C, "setEditable");
    member<T, &T::isEditable>(C, "isEditable");
    member<T, &T::setSelectable>(C, "setSelectable");
    member<T, &T::isSelectable>(C, "isSelectable");
    member<T, &T::setSelectionColor>(C, "setSelectionColor");
    member<T, &T::getSelectionColor>(C, "getSelectionColor");
    member<T, &T::setSelectionBackgroundColor>(C, "setSelectionBackgroundColor");
    member<T, &T::getSelectionBackgroundColor>(C, "getSelectionBackgroundColor");
    member<T, &T::setMaxLength>(C, "setMaxLength");
    member<T, &T::getMaxLength>(C, "getMaxLength");
    member<T, &T::setValidCharacters>(C, "setValidCharacters");
    member<T, &T::setTextVirtualOffset>(C, "setTextVirtualOffset");
    member<T, &T::getTextVirtualOffset>(C, "getTextVirtualOffset");
    member<T, &T::getTextVirtualSize>(C, "getTextVirtualSize");
    member<T, &T::getTextTotalSize>(C, "getTextTotalSize");
    member<T, &T::getTextPos>(C, "getTextPos");
    member<T, &T::moveCursorHorizontally>(C, "moveCursorHorizontally");
    member<T, &T::moveCursorVertically>(C, "moveCursorVertically");
    member<T, &T::appendText>(C, "appendText");
    member<T, &T::removeCharacter>(C, "removeCharacter");
    member<T, &T::del>(C, "del");
    member<T, &T::paste>(C, "paste");
    member<T, &T::copy>(C, "copy");
    member<T, &T::cut>(C, "cut");
    member<T, &T::wrapText>(C, "wrapText");
    member<T, &T::blinkCursor>(C, "blinkCursor");
}

} // namespace bindings
