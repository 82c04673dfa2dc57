#pragma once
// The X11 + GLX window behind g_window. Xlib types stay out of this header.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/window/platformwindow.h"

struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;

class X11Window : public PlatformWindow
{
public:
    X11Window();
    ~X11Window() override;

    void init() override;
    void terminate() override;
    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    Size beginFrame(const Color& background) override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void showFatalErrorBox(std::string_view message) override;
    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setSystemCursor(const std::string& name) override;
    void setTitle(std::string_view title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const std::string& file) override;
    void setClipboardText(std::string_view text) override;
    void setTitleBarColor(const Color& color) override;
    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-GLX"; }
    int createColoredCursor(const WindowPicture& picture, const Point& hotSpot) override;

    // The X window id (0 before init), for tools that look at the window.
    unsigned long getWindowId() const { return m_window; }
    // Cursor shown over the client area: a loaded frame, a system cursor or
    // 0 for the default arrow.
    unsigned long getCurrentCursor() const { return m_currentCursor; }
    int getCursorShowCount() const { return m_cursorShowCount.load(); }
    // The handles of a loaded cursor's frames (empty for an unknown id).
    std::vector<unsigned long> getCursorFrames(int cursorId);
    // The connection broke (said by openX11Display), on whichever thread met it.
    void markDisplayLost();

private:
    struct WindowCursor
    {
        std::vector<unsigned long> frames;
        std::vector<int> frameDurations;
    };

    void createWindow();
    void createGLContext();
    void handleEvent(_XEvent& event);
    void handleKey(_XEvent& event, bool pressed);
    void handleConfigure(_XEvent& event);
    void readWindowState();
    struct ClipboardRead;
    void serveSelectionRequest(_XEvent& event);
    void writeSelection(unsigned long requestor, unsigned long property, unsigned long type, std::string data);
    void continueClipboardTransfer(_XEvent& event);
    void dropStalledClipboardTransfers();
    std::string readClipboard(ClipboardRead* progress = nullptr);
    bool readIncrementally(std::string& text, ClipboardRead* progress);
    uint8_t translateKey(_XEvent& event);
    uint32_t modifiersOf(unsigned int state) const;
    void sendNetWmState(bool add, unsigned long first, unsigned long second);
    void setNetWmStateProperty();
    void applySizeHints();
    void applyCursor();
    void advanceCursorAnimation();
    void updateSize(const Size& reported, bool always);

    _XDisplay* m_display = nullptr;
    // A lost display is left as it is (freeing it would talk to the dead
    // server); kept here so that what it holds is not a leak.
    _XDisplay* m_lostDisplay = nullptr;
    void* m_lostGLContext = nullptr;
    unsigned long m_window = 0;
    unsigned long m_root = 0;
    void* m_glContext = nullptr;
    _XIM* m_inputMethod = nullptr;
    _XIC* m_inputContext = nullptr;
    unsigned int m_numLockMask = 0;
    unsigned long m_lastEventTime = 0;
    // The window's size as of the last ConfigureNotify of the server read
    // (main thread).
    Size m_configuredSize;
    bool m_hidden = true;
    bool m_mapped = false;
    bool m_minimized = false;

    struct Atoms
    {
        unsigned long wmProtocols, wmDeleteWindow, netWmState, netWmStateFullscreen, netWmStateMaximizedVert,
            netWmStateMaximizedHorz, netWmStateHidden, netWmName, netWmIconName, netWmIcon, utf8String, clipboard,
            targets, text, clipboardProperty, incr;
    } m_atoms{};

    std::mutex m_clipboardMutex;
    std::string m_clipboardText; // UTF-8, served while we own CLIPBOARD
    // A text too large for one request goes to its requestor in pieces, each
    // written once the requestor deleted the one before. Main thread only.
    struct ClipboardTransfer
    {
        unsigned long requestor, property, type;
        std::string data;
        size_t offset = 0;
        bool ended = false; // the closing empty piece is written
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<ClipboardTransfer> m_clipboardTransfers;

    std::mutex m_cursorsMutex;
    std::vector<WindowCursor> m_cursors;
    std::map<std::string, unsigned long> m_systemCursors;
    unsigned long m_currentCursor = 0;
    unsigned long m_invisibleCursor = 0;
    std::atomic<int> m_cursorShowCount{0};
    int m_cursorIndex = -1;
    int m_cursorFrame = 0;
    Stopwatch m_cursorFrameStopwatch;
};
