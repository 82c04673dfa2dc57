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
    KeyState& state = m_keyStates[keyCode];
    if (state.pressed)
        return; // the system's own repeats add nothing
    state.pressed = true;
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
            if (m_keyStates[code].pressed)
                releaseKey(uint8_t(code));
    KeyState& state = m_keyStates[keyCode];
    if (!state.pressed)
        return;
    state.pressed = false;
    if (m_onInputEvent) {
        m_inputEvent.reset(Fw::KeyUpInputEvent);
        m_inputEvent.keyCode = keyCode;
        callInputCallback();
    }
}

void PlatformWindow::releaseHeldKeys()
{
    for (int code = 0; code <= Fw::KeyLast; ++code)
        if (m_keyStates[code].pressed)
            releaseKey(uint8_t(code));
    m_inputEvent.keyboardModifiers = Fw::KeyboardNoModifier;
    m_mouseButtonStates.store(0, std::memory_order_relaxed);
}

void PlatformWindow::repeatHeldKeys()
{
    if (!m_keyRepeatStopwatch.restartIfElapsed(2))
        return;
    const int64_t now = g_clock.millis();
    for (int code = 0; code <= Fw::KeyLast; ++code) {
        KeyState& state = m_keyStates[code];
        if (!state.pressed || now - state.lastPressTime < state.repeatDelay)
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
    const Point scaled(int(float(x) / m_displayDensity), int(float(y) / m_displayDensity));
    m_inputEvent.mouseDelta = scaled - m_inputEvent.mousePosition;
    m_inputEvent.mousePosition = scaled;
    callInputCallback();
}

void PlatformWindow::processWheel(bool up)
{
    m_inputEvent.reset(Fw::MouseWheelInputEvent);
    m_inputEvent.wheelDirection = up ? Fw::MouseWheelUp : Fw::MouseWheelDown;
    m_inputEvent.mouseButton = Fw::MouseMidButton;
    callInputCallback();
}
