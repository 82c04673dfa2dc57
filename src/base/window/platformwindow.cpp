#include "base/window/platformwindow.h"

#include <GL/glew.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"

namespace {
std::atomic<WindowPictureLoader> g_pictureLoader{nullptr};
}

PlatformWindow::PlatformWindow() = default;

void PlatformWindow::setPictureLoader(WindowPictureLoader loader) { g_pictureLoader.store(loader); }

std::optional<WindowPicture> PlatformWindow::loadPicture(const std::string& file)
{
    const WindowPictureLoader loader = g_pictureLoader.load();
    if (!loader)
        return std::nullopt;
    try {
        return loader(file);
    } catch (const std::exception&) {
        // A file that cannot be opened counts as one that cannot be decoded.
        return std::nullopt;
    }
}

int PlatformWindow::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    const std::optional<WindowPicture> picture = loadPicture(file);
    if (!picture || picture->frames.empty()) {
        g_logger.traceError("unable to load cursor image file {}", file);
        return -1;
    }
    if (picture->channels() != 4) {
        g_logger.error("The cursor image must have 4 channels");
        return -1;
    }
    return createColoredCursor(*picture, hotSpot);
}

void PlatformWindow::callInputCallback()
{
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::callKeyListeners()
{
    for (const auto& listener : m_keyEventListeners)
        if (listener)
            listener(m_inputEvent);
}

void PlatformWindow::pressKey(uint8_t keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode > Fw::KeyLast)
        return;
    if (m_input.pressedKeys[keyCode])
        return; // the system's own repeats add nothing
    setKeyPressed(keyCode, true);
    KeyState& state = m_keyStates[keyCode];
    state.lastPressTime = -1;
    m_inputEvent.reset(Fw::KeyDownInputEvent);
    m_inputEvent.keyCode = keyCode;
    if (!m_onInputEvent)
        return;
    callInputCallback();
    m_inputEvent.reset(Fw::KeyPressInputEvent);
    m_inputEvent.keyCode = keyCode;
    state.firstPressTime = state.lastPressTime = g_clock.millis();
    callInputCallback();
}

void PlatformWindow::releaseKey(uint8_t keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode > Fw::KeyLast)
        return;
    if (keyCode == Fw::KeyNumLock)
        for (int code = Fw::KeyNumpad0; code <= Fw::KeyNumpad9; ++code)
            if (m_input.pressedKeys[code])
                releaseKey(uint8_t(code));
    if (!m_input.pressedKeys[keyCode])
        return;
    setKeyPressed(keyCode, false);
    if (m_onInputEvent) {
        m_inputEvent.reset(Fw::KeyUpInputEvent);
        m_inputEvent.keyCode = keyCode;
        callInputCallback();
    }
}

void PlatformWindow::releaseHeldKeys()
{
    for (int code = 0; code <= Fw::KeyLast; ++code)
        if (m_input.pressedKeys[code])
            releaseKey(uint8_t(code));
    setKeyboardModifiers(Fw::KeyboardNoModifier);
    m_mouseButtonStates.store(0, std::memory_order_relaxed);
}

void PlatformWindow::repeatHeldKeys()
{
    if (!m_keyRepeatStopwatch.restartIfElapsed(2))
        return;
    const int64_t now = g_clock.millis();
    for (int code = 0; code <= Fw::KeyLast; ++code) {
        KeyState& state = m_keyStates[code];
        if (!m_input.pressedKeys[code] ||
            now - state.lastPressTime < state.repeatDelay.load(std::memory_order_relaxed))
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::KeyPressInputEvent);
            m_inputEvent.keyCode = uint8_t(code);
            m_inputEvent.heldMillis = int32_t(now - state.firstPressTime);
            callInputCallback();
        }
        state.lastPressTime = now;
    }
}

Size PlatformWindow::beginFrame(const Color& background)
{
    glClearColor(background.rF(), background.gF(), background.bF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return getSize();
}

void PlatformWindow::setSize(const Size& size)
{
    std::lock_guard lock(m_geometryMutex);
    m_geometry.size = size;
}

void PlatformWindow::setMinimumSizeValue(const Size& size)
{
    std::lock_guard lock(m_geometryMutex);
    m_geometry.minimumSize = size;
}

void PlatformWindow::setPosition(const Point& position)
{
    std::lock_guard lock(m_geometryMutex);
    m_geometry.position = position;
}

void PlatformWindow::setMousePosition(const Point& position)
{
    m_inputEvent.mousePosition = position;
    std::lock_guard lock(m_inputMutex);
    m_input.mousePosition = position;
}

void PlatformWindow::setKeyboardModifiers(uint32_t modifiers)
{
    m_inputEvent.keyboardModifiers = modifiers;
    std::lock_guard lock(m_inputMutex);
    m_input.keyboardModifiers = modifiers;
}

void PlatformWindow::setKeyPressed(uint8_t keyCode, bool pressed)
{
    std::lock_guard lock(m_inputMutex);
    m_input.pressedKeys[keyCode] = pressed;
}

void PlatformWindow::setDisplayDensity(float density)
{
    std::lock_guard lock(m_inputMutex);
    m_input.displayDensity = density;
}

void PlatformWindow::rememberUnmaximizedGeometry()
{
    if (m_maximized || m_fullscreen)
        return;
    std::lock_guard lock(m_geometryMutex);
    m_geometry.unmaximizedPosition = m_geometry.position;
    m_geometry.unmaximizedSize = m_geometry.size;
}

void PlatformWindow::processKeyText(uint8_t character)
{
    if (character < 32)
        return;
    m_inputEvent.reset(Fw::KeyTextInputEvent);
    m_inputEvent.keyText.assign(1, char(character));
    callInputCallback();
}

void PlatformWindow::processMouseButton(uint8_t button, bool pressed)
{
    const uint32_t bit = 1u << button;
    if (pressed) {
        m_inputEvent.reset(Fw::MousePressInputEvent);
        m_inputEvent.mouseButton = button;
        m_mouseButtonStates.fetch_or(bit, std::memory_order_relaxed);
        callInputCallback();
        return;
    }
    m_inputEvent.reset(Fw::MouseReleaseInputEvent);
    m_inputEvent.mouseButton = button;
    // Cleared on the logic thread, after the events queued there before it.
    g_dispatcher.addEvent([this, bit] { m_mouseButtonStates.fetch_and(~bit, std::memory_order_relaxed); });
    callInputCallback();
}

void PlatformWindow::processMouseMove(int x, int y)
{
    m_inputEvent.reset(Fw::MouseMoveInputEvent);
    // While captured the pointer may leave the window: clamp to its edges.
    x = std::clamp(x, 0, std::max(m_geometry.size.width(), 0));
    y = std::clamp(y, 0, std::max(m_geometry.size.height(), 0));
    // The density may change on the logic thread: the position is scaled by
    // the one it is stored with.
    {
        std::lock_guard lock(m_inputMutex);
        const float density = m_input.displayDensity;
        m_input.mousePosition = Point(int(float(x) / density), int(float(y) / density));
        m_inputEvent.mouseDelta = m_input.mousePosition - m_inputEvent.mousePosition;
        m_inputEvent.mousePosition = m_input.mousePosition;
    }
    callInputCallback();
}

void PlatformWindow::processWheel(bool up)
{
    m_inputEvent.reset(Fw::MouseWheelInputEvent);
    m_inputEvent.wheelDirection = up ? Fw::MouseWheelUp : Fw::MouseWheelDown;
    m_inputEvent.mouseButton = Fw::MouseMidButton;
    callInputCallback();
}
