#pragma once
// Input records that the window hands to its input callback, and the key and
// button codes they carry.
#include <cstdint>
#include <string>

#include "base/stdext/geometry.h"

namespace Fw {

enum InputEventType : uint8_t {
    NoInputEvent = 0,
    KeyTextInputEvent = 1,
    KeyDownInputEvent = 2,
    KeyPressInputEvent = 3,
    KeyUpInputEvent = 4,
    MousePressInputEvent = 5,
    MouseReleaseInputEvent = 6,
    MouseMoveInputEvent = 7,
    MouseWheelInputEvent = 8,
};

enum MouseWheelDirection : uint8_t {
    MouseNoWheel = 0,
    MouseWheelUp = 1,
    MouseWheelDown = 2,
};

enum MouseButton : uint8_t {
    MouseNoButton = 0,
    MouseLeftButton = 1,
    MouseRightButton = 2,
    MouseMidButton = 3,
    MouseXButton1 = 4,
    MouseXButton2 = 5,
};

enum KeyboardModifier : uint32_t {
    KeyboardNoModifier = 0,
    KeyboardCtrlModifier = 1,
    KeyboardAltModifier = 2,
    KeyboardShiftModifier = 4,
    KeyboardWinModifier = 8,
    KeyboardCtrlKeyModifier = 16, // set together with KeyboardCtrlModifier
};

// Printable keys take the code of their US-layout character.
enum Key : uint8_t {
    KeyUnknown = 0,
    KeyEscape = 1,
    KeyTab = 2,
    KeyBackspace = 3,
    KeyEnter = 5,
    KeyInsert = 6,
    KeyDelete = 7,
    KeyPause = 8,
    KeyPrintScreen = 9,
    KeyHome = 10,
    KeyEnd = 11,
    KeyPageUp = 12,
    KeyPageDown = 13,
    KeyUp = 14,
    KeyDown = 15,
    KeyLeft = 16,
    KeyRight = 17,
    KeyNumLock = 18,
    KeyScrollLock = 19,
    KeyCapsLock = 20,
    KeyCtrl = 21,
    KeyShift = 22,
    KeyAlt = 23,
    KeyMeta = 25,
    KeyMenu = 26,
    KeySpace = 32,
    KeyApostrophe = 39,
    KeyComma = 44,
    KeyMinus = 45,
    KeyPeriod = 46,
    KeySlash = 47,
    Key0 = 48,
    Key9 = 57,
    KeySemicolon = 59,
    KeyEqual = 61,
    KeyA = 65,
    KeyZ = 90,
    KeyLeftBracket = 91,
    KeyBackslash = 92,
    KeyRightBracket = 93,
    KeyGrave = 96,
    KeyF1 = 128,
    KeyF5 = 132,
    KeyF6 = 134,
    KeyF12 = 140,
    KeyNumpad0 = 141,
    KeyNumpad1 = 142,
    KeyNumpad2 = 143,
    KeyNumpad3 = 144,
    KeyNumpad4 = 145,
    KeyNumpad5 = 146,
    KeyNumpad6 = 147,
    KeyNumpad7 = 148,
    KeyNumpad8 = 149,
    KeyNumpad9 = 150,
    KeyLast = 150,
};

} // namespace Fw

struct InputEvent
{
    uint8_t type = Fw::NoInputEvent;
    uint8_t wheelDirection = Fw::MouseNoWheel;
    uint8_t mouseButton = Fw::MouseNoButton;
    uint8_t keyCode = Fw::KeyUnknown;
    std::string keyText;
    uint32_t keyboardModifiers = Fw::KeyboardNoModifier;
    Point mousePosition;
    Point mouseDelta;
    int32_t heldMillis = 0;

    // A new event of `eventType`; modifiers and mouse position carry over.
    void reset(uint8_t eventType)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        heldMillis = 0;
        mouseDelta = Point();
    }
};
