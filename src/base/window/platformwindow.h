#pragma once
// The one top-level window with its OpenGL context, seen by the rest of the
// program through g_window. The main thread owns the system window: calls
// that change it from other threads post their work to g_renderDispatcher.
// What other threads read of it is a copy: flags are atomics, the geometry
// (sizes and positions) and the input state (pointer, modifiers, held keys,
// display density) are each taken whole under a lock.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/clock.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/window/inputevent.h"
#include "base/window/windowpicture.h"

class PlatformWindow
{
public:
    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;

    PlatformWindow();
    virtual ~PlatformWindow() = default;
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    virtual void init() = 0;
    virtual void terminate() = 0;
    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    virtual void poll() = 0;
    // Main thread, the GL context current: clears the drawing area for a new
    // frame and returns the size that area has until the frame is swapped.
    // GL takes the window's size at this clear; the size below reaches it only
    // once the event pump has read the change.
    virtual Size beginFrame(const Color& background);
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    virtual void showFatalErrorBox(std::string_view) {}
    // -1 after logging when the image cannot be loaded or has no 4 channels.
    virtual int loadMouseCursor(const std::string& file, const Point& hotSpot);
    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;
    virtual void setSystemCursor(const std::string&) {}
    virtual void setTitle(std::string_view title) = 0;
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool enable) = 0;
    virtual void setIcon(const std::string& file) = 0;
    virtual void setClipboardText(std::string_view text) = 0;
    virtual void setTitleBarColor(const Color&) {}
    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText() = 0;
    virtual std::string getPlatformType() = 0;
    virtual int createColoredCursor(const WindowPicture& picture, const Point& hotSpot) = 0;
    // How icon and cursor files are decoded (installed by the graphics layer).
    static void setPictureLoader(WindowPictureLoader loader);
    static std::optional<WindowPicture> loadPicture(const std::string& file);
    virtual void displayDensityChanged() {}

    // Another name for the same entry, kept for callers that use it.
    int loadCursorImage(const std::string& file, const Point& hotSpot) { return loadMouseCursor(file, hotSpot); }
    void setTitleBarColor(int r, int g, int b) { setTitleBarColor(Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f)); }
    void setTitleBarColor(float r, float g, float b) { setTitleBarColor(Color(r, g, b, 1.0f)); }
    void setTitleBarColor(uint8_t r, uint8_t g, uint8_t b) { setTitleBarColor(int(r), int(g), int(b)); }

    void setOnClose(const OnCloseCallback& cb) { m_onClose = cb; }
    void setOnResize(const OnResizeCallback& cb) { m_onResize = cb; }
    void setOnInputEvent(const OnInputEventCallback& cb) { m_onInputEvent = cb; }
    void addKeyEventListener(const OnInputEventCallback& listener) { m_keyEventListeners.push_back(listener); }

    // Any thread.
    Size getSize() const { return geometry().size; }
    int getWidth() const { return getSize().width(); }
    int getHeight() const { return getSize().height(); }
    Size getMinimumSize() const { return geometry().minimumSize; }
    Point getPosition() const { return geometry().position; }
    int getX() const { return getPosition().x; }
    int getY() const { return getPosition().y; }
    Size getUnmaximizedSize() const { return geometry().unmaximizedSize; }
    Point getUnmaximizedPos() const { return geometry().unmaximizedPosition; }
    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }
    float getDisplayDensity() const { return input().displayDensity; }
    void setDisplayDensity(float density);
    Point getMousePosition() const { return input().mousePosition; }
    uint32_t getKeyboardModifiers() const { return input().keyboardModifiers; }
    bool isKeyPressed(uint8_t keyCode) const { return keyCode <= Fw::KeyLast && input().pressedKeys[keyCode]; }
    bool isMouseButtonPressed(uint8_t button) const
    {
        const uint32_t states = m_mouseButtonStates.load(std::memory_order_relaxed);
        if (button == Fw::MouseNoButton)
            return states != 0;
        return button < 32 && (states & (1u << button)) != 0; // one bit per button of the mask
    }
    uint32_t getMouseButtonStates() const { return m_mouseButtonStates.load(std::memory_order_relaxed); }
    void setKeyDelay(uint8_t keyCode, uint8_t delay)
    {
        if (keyCode <= Fw::KeyLast)
            m_keyStates[keyCode].repeatDelay.store(delay, std::memory_order_relaxed);
    }

    bool isVisible() const { return m_visible; }
    bool isFullscreen() const { return m_fullscreen; }
    bool isMaximized() const { return m_maximized; }
    bool hasFocus() const { return m_focused; }
    bool isVerticalSync() const { return m_verticalSync; }
    // The connection to the display broke: nothing more is asked of it, and
    // the application ends.
    bool isDisplayLost() const { return m_displayLost.load(std::memory_order_acquire); }

protected:
    struct Geometry
    {
        Size size;
        Size minimumSize;
        Point position;
        Size unmaximizedSize;
        Point unmaximizedPosition;
    };
    Geometry geometry() const
    {
        std::lock_guard lock(m_geometryMutex);
        return m_geometry;
    }
    // The main thread writes the geometry through these (and reads its own
    // writes from m_geometry without the lock).
    void setSize(const Size& size);
    void setMinimumSizeValue(const Size& size);
    void setPosition(const Point& position);

    struct Input
    {
        Point mousePosition;
        uint32_t keyboardModifiers = Fw::KeyboardNoModifier;
        std::bitset<Fw::KeyLast + 1> pressedKeys;
        float displayDensity = 1.0f;
    };
    Input input() const
    {
        std::lock_guard lock(m_inputMutex);
        return m_input;
    }
    // The main thread writes the pointer, the modifiers and the held keys
    // through these (and reads its own writes from m_input without the lock);
    // the density is written by the logic thread too. Tests that route input
    // themselves set the pointer and the modifiers through the same calls.
    void setMousePosition(const Point& position);
    void setKeyboardModifiers(uint32_t modifiers);
    void setKeyPressed(uint8_t keyCode, bool pressed);

    // Input bookkeeping shared by the implementations; main thread.
    void pressKey(uint8_t keyCode);
    void releaseKey(uint8_t keyCode);
    void releaseHeldKeys();
    void repeatHeldKeys();
    void rememberUnmaximizedGeometry();
    void processKeyText(uint8_t character);
    void processMouseButton(uint8_t button, bool pressed);
    void processMouseMove(int x, int y);
    void processWheel(bool up);
    void callInputCallback();
    void callKeyListeners();

    // The repeat of a held key: its times are the main thread's, its delay
    // is set from Lua.
    struct KeyState
    {
        int64_t firstPressTime = 0;
        int64_t lastPressTime = 0;
        std::atomic<uint8_t> repeatDelay{30};
    };
    std::array<KeyState, Fw::KeyLast + 1> m_keyStates{};
    Stopwatch m_keyRepeatStopwatch;
    mutable std::mutex m_geometryMutex;
    Geometry m_geometry;
    mutable std::mutex m_inputMutex;
    Input m_input;
    // The event being made and handed to the input callback; main thread.
    InputEvent m_inputEvent;
    std::atomic<uint32_t> m_mouseButtonStates{0};
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_focused{false};
    std::atomic<bool> m_fullscreen{false};
    std::atomic<bool> m_maximized{false};
    std::atomic<bool> m_verticalSync{false};
    std::atomic<bool> m_displayLost{false};
    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
    std::vector<OnInputEventCallback> m_keyEventListeners;
};

extern PlatformWindow& g_window;
