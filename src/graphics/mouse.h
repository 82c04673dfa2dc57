#pragma once
// g_mouse: named cursors loaded into the platform window, and a stack of
// cursor ids through which widgets and scripts change the shown cursor for a
// while and give it back in any order. Logic thread only; the window applies
// the change on the main thread.
#include <string>
#include <unordered_map>
#include <vector>

#include "base/stdext/geometry.h"
#include "base/window/inputevent.h"

class PlatformWindow;

class Mouse
{
public:
    // Never deeper than this: unbalanced pushes would grow it without end.
    static constexpr size_t MAX_STACK = 6;

    // A "Cursors" document (".qvml" added when missing): each child is a
    // cursor named by its tag with "image" and "hot-spot". Failures are logged.
    void loadCursors(const std::string& file);
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);

    // False, changing nothing, for a name that is not loaded.
    bool pushCursor(const std::string& name);
    // Removes the topmost entry of the named cursor (the top entry for an
    // empty or unknown name), then shows the new top, else "default", else
    // the system cursor.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    const std::vector<int>& getCursorStack() const { return m_cursorStack; }

    // MouseNoButton asks whether any button is held.
    bool isPressed(Fw::MouseButton button) const;
    // -1 for a name that is not loaded.
    int getCursorId(const std::string& name) const;

    // Read by widgets, which then use the window's system cursors.
    void setUseNativeCursor(bool use) { m_useNativeCursor = use; }
    bool isUsingNativeCursor() const { return m_useNativeCursor; }

    // Forgets every name; the stack stays as it is.
    void terminate() { m_cursors.clear(); }

    // The window the cursors go to: g_window unless another one is given.
    void setWindow(PlatformWindow* window) { m_window = window; }

private:
    PlatformWindow& window() const;

    std::unordered_map<std::string, int> m_cursors;
    std::vector<int> m_cursorStack; // oldest first; the back is shown
    bool m_useNativeCursor = false;
    PlatformWindow* m_window = nullptr;
};

extern Mouse g_mouse;
