/*
 * Keeps cursors by name, each with the id the window gave it, and a stack of the ids in use, the
 * top one being shown. Pushing and popping change the stack and then tell the window. Once the
 * stack is empty the cursor named "default" returns, or the window's own if there is none.
 */
#include "graphics/mouse.h"

#include <algorithm>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/string.h"
#include "base/window/platformwindow.h"
#include "markup/qvml.h"

Mouse g_mouse;

PlatformWindow& Mouse::window() const { return m_window ? *m_window : g_window; }

void Mouse::loadCursors(const std::string& file)
{
    try {
        const QVMLDocumentPtr doc = QVMLDocument::parse(g_resources.guessFilePath(file, "qvml"));
        // An exception ends the loop, but cursors added before it stay usable.
        for (const QVMLNodePtr& cursor : doc->requireChild("Cursors")->children()) {
            const auto hotSpot = cursor->childValue<Point>("hot-spot");
            const std::string image =
                stdext::resolve_relative_path(cursor->childValue<std::string>("image"), cursor->source());
            addCursor(cursor->tag(), image, hotSpot);
        }
        if (const auto it = m_cursors.find("default"); it != m_cursors.end())
            window().setMouseCursor(it->second);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load cursors file: {}", e.what());
    }
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int id = window().loadMouseCursor(file, hotSpot);
    // On failure an earlier cursor of the same name keeps its id.
    if (id < 0) {
        g_logger.error("Unable to load cursor {}", name);
        return;
    }
    m_cursors[name] = id;
}

bool Mouse::pushCursor(const std::string& name)
{
    const auto it = m_cursors.find(name);
    if (it == m_cursors.end())
        return false;
    if (m_cursorStack.size() >= MAX_STACK) {
        g_logger.error("Mouse cursor stack is too long");
        // When full, the oldest entry gives way, so the new cursor is still shown.
        m_cursorStack.erase(m_cursorStack.begin());
    }
    window().setMouseCursor(it->second);
    m_cursorStack.push_back(it->second);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    // An empty or unknown name pops the top; a known name that is not on the stack changes
    // nothing.
    const auto known = name.empty() ? m_cursors.end() : m_cursors.find(name);
    if (known != m_cursors.end()) {
        const auto last = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), known->second);
        if (last == m_cursorStack.rend())
            return;
        // base() of a reverse iterator points one past its element, so next() comes first. With
        // ids 3, 5, 3, 7, popping the name of id 3 removes the later 3 and leaves 3, 5, 7.
        m_cursorStack.erase(std::next(last).base());
    } else
        m_cursorStack.pop_back();

    if (!m_cursorStack.empty())
        window().setMouseCursor(m_cursorStack.back());
    else if (const auto def = m_cursors.find("default"); def != m_cursors.end())
        window().setMouseCursor(def->second);
    else
        window().restoreMouseCursor();
}

bool Mouse::isPressed(Fw::MouseButton button) const
{
    const uint32_t held = window().getMouseButtonStates();
    // MouseNoButton asks whether any button at all is held.
    if (button == Fw::MouseNoButton)
        return held != 0;
    // A button number from a script may lie outside the 32-bit mask.
    return button < 32 && (held & (1u << button)) != 0;
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_cursors.find(name);
    return it == m_cursors.end() ? -1 : it->second;
}
