/*
 * Runs the application's window through Xlib and GLX: it opens the display, makes the window and
 * its GL context, turns X events into the key, mouse, size and close callbacks, and draws cursors
 * and icons. Requests such as move, show or setTitle are queued on g_renderDispatcher and test
 * m_display when they run, since the display may be gone by then. Their outcome comes back as
 * events, which poll() reads on the main thread and hands to handleEvent(). init() must come
 * before poll() does anything, and terminate() ends it by clearing m_display. Two mutexes guard
 * the cursor list and the clipboard text, and a lost connection is a flag that the pump, the frame
 * methods and terminate() check.
 */
#include "base/window/x11window.h"
#include "base/window/messagebox.h"
#include "base/window/x11displayloss.h"

#include <GL/glew.h>
#include <GL/glxew.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <link.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "base/core/thread.h"
#include "base/log/logger.h"
#include "base/stdext/string.h"

namespace {

// Built before main() runs, so the constructor sets sizes and leaves the X calls to init(). The
// two plain callbacks below reach the window through this object, as Xlib hands them no pointer of
// ours.
X11Window g_x11Window;

// Installed for the whole process by init(). Xlib forbids a handler to send requests on the
// display; XGetErrorText looks its text up on the client's side. Xlib ignores the return value.
int onXError(Display* display, XErrorEvent* error)
{
    // Xlib's default handler ends the process; a refused request is logged,
    // unless the server has gone: its last refusals are the loss's echo.
    if (g_x11Window.isDisplayLost())
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    g_logger.error("X error: {} (request {}.{})", text, int(error->request_code), int(error->minor_code));
    return 0;
}

// The window notes its display's loss, and the application ends through its
// usual teardown.
void onDisplayLost()
{
    // Just a flag is set here. The handles stay as they are until terminate() sees the flag and
    // puts them aside.
    g_x11Window.markDisplayLost();
}

// Bounds for a size the server reports, applied by updateSize(). They are separate from the
// minimum size, which is a hint to the window manager and may be set by the program.
constexpr int kMinWidth = 32, kMaxWidth = 7680, kMinHeight = 32, kMaxHeight = 4320;

// Keysyms of the key table; numpad and modifier keys are handled apart.
uint8_t keyOfKeysym(KeySym sym)
{
    // The letters are consecutive both in the keysyms and in the key codes, so an offset does:
    // XK_c is XK_a + 2 and gives KeyA + 2. Both cases give the same code.
    if (sym >= XK_a && sym <= XK_z)
        return uint8_t(Fw::KeyA + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return uint8_t(Fw::KeyA + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return uint8_t(Fw::Key0 + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F5)
        return uint8_t(Fw::KeyF1 + (sym - XK_F1));
    // The function keys are mapped in two runs, each counted from its own first code, so nothing
    // here needs KeyF6 to follow KeyF5 directly.
    if (sym >= XK_F6 && sym <= XK_F12)
        return uint8_t(Fw::KeyF6 + (sym - XK_F6));
    switch (sym) {
    case XK_Escape: return Fw::KeyEscape;
    case XK_Tab: case XK_ISO_Left_Tab: return Fw::KeyTab;
    case XK_BackSpace: return Fw::KeyBackspace;
    case XK_Return: case XK_KP_Enter: return Fw::KeyEnter;
    case XK_Insert: return Fw::KeyInsert;
    case XK_Delete: return Fw::KeyDelete;
    case XK_Pause: return Fw::KeyPause;
    case XK_Print: return Fw::KeyPrintScreen;
    case XK_Home: return Fw::KeyHome;
    case XK_End: return Fw::KeyEnd;
    case XK_Prior: return Fw::KeyPageUp;
    case XK_Next: return Fw::KeyPageDown;
    case XK_Up: return Fw::KeyUp;
    case XK_Down: return Fw::KeyDown;
    case XK_Left: return Fw::KeyLeft;
    case XK_Right: return Fw::KeyRight;
    case XK_Num_Lock: return Fw::KeyNumLock;
    case XK_Scroll_Lock: return Fw::KeyScrollLock;
    case XK_Caps_Lock: return Fw::KeyCapsLock;
    case XK_Menu: return Fw::KeyMenu;
    case XK_space: return Fw::KeySpace;
    case XK_semicolon: return Fw::KeySemicolon;
    case XK_slash: return Fw::KeySlash;
    case XK_grave: return Fw::KeyGrave;
    case XK_bracketleft: return Fw::KeyLeftBracket;
    case XK_backslash: return Fw::KeyBackslash;
    case XK_bracketright: return Fw::KeyRightBracket;
    case XK_apostrophe: return Fw::KeyApostrophe;
    case XK_minus: return Fw::KeyMinus;
    case XK_equal: return Fw::KeyEqual;
    case XK_comma: return Fw::KeyComma;
    case XK_period: return Fw::KeyPeriod;
    default: return Fw::KeyUnknown; // modifiers act only through the modifier bits
    }
}

// The numpad's navigation keysyms (NumLock off) in the order of codes 141..150.
constexpr KeySym kNumpadNavigation[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down,  XK_KP_Next, XK_KP_Left,
                                        XK_KP_Begin,  XK_KP_Right, XK_KP_Home, XK_KP_Up,   XK_KP_Prior};

// One cursor name the program may ask for: the name, the cursor's name in an Xcursor theme, and
// the glyph of the X cursor font used when the theme has none. A glyph of 0 means there is no
// fitting one, and setSystemCursor() then takes the font's glyph 0. The first entry doubles as the
// default for unknown names.
struct CursorName
{
    const char* name;
    const char* xcursor;
    unsigned int font;
};
constexpr CursorName kCursorNames[] = {
    {"arrow", "left_ptr", 68},           {"default", "left_ptr", 68},
    {"horizontal", "sb_h_double_arrow", 108}, {"sizewe", "sb_h_double_arrow", 108},
    {"vertical", "sb_v_double_arrow", 116},   {"sizens", "sb_v_double_arrow", 116},
    {"diagonal1", "bottom_right_corner", 14}, {"sizenwse", "bottom_right_corner", 14},
    {"diagonal2", "bottom_left_corner", 12},  {"sizenesw", "bottom_left_corner", 12},
    {"move", "fleur", 52},               {"sizeall", "fleur", 52},
    {"text", "xterm", 152},              {"ibeam", "xterm", 152},        {"textselect", "xterm", 152},
    {"hand", "hand2", 60},               {"pointer", "hand2", 60},       {"link", "hand2", 60},
    {"linkselect", "hand2", 60},         {"cross", "crosshair", 34},     {"precision", "crosshair", 34},
    {"precisionselect", "crosshair", 34}, {"wait", "watch", 150},        {"hourglass", "watch", 150},
    {"no", "crossed_circle", 0},         {"forbidden", "crossed_circle", 0}, {"unavailable", "crossed_circle", 0},
    {"help", "question_arrow", 92},      {"appstarting", "left_ptr_watch", 150}, {"uparrow", "sb_up_arrow", 114},
};

Window asWindow(unsigned long w) { return static_cast<Window>(w); }

} // namespace

// The same object under its platform-neutral type: calls through g_window and the Xlib callbacks
// above share one state.
PlatformWindow& g_window = g_x11Window;

X11Window::X11Window()
{
    setSize(Size(600, 480));
    setMinimumSizeValue(Size(600, 480));
}

X11Window::~X11Window() = default;

void X11Window::init()
{
    // Has to be the first Xlib call of the process, or the display opened below gets no locks;
    // beginFrame() depends on those locks too.
    XInitThreads(); // cursors may be made on the logic thread
    XSetErrorHandler(onXError);
    m_display = openX11Display(&onDisplayLost);
    // The lines below use m_display without a test, so they count on fatal() not returning.
    if (!m_display)
        g_logger.fatal("Unable to open X display");
    m_root = RootWindow(m_display, DefaultScreen(m_display));

    // The order of these names is that of the fields of m_atoms from wmProtocols on: the loop
    // below stores name i in the i-th field. A name added, removed or moved here needs the same
    // change in the struct.
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_ICON", "UTF8_STRING", "CLIPBOARD",
                           "TARGETS", "TEXT", "DV_CLIPBOARD", "INCR"};
    Atom atoms[std::size(names)];
    // One call asks for the whole list, which saves a round trip to the server per name. False
    // creates atoms that do not exist yet, so none comes back as None for being unknown.
    XInternAtoms(m_display, const_cast<char**>(names), int(std::size(names)), False, atoms);
    unsigned long* out = &m_atoms.wmProtocols;
    for (size_t i = 0; i < std::size(names); ++i)
        out[i] = atoms[i];

    // The modifier bit that NumLock sets in this keymap.
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        // XKeysymToKeycode gives 0 when no key has the keysym, and 0 also fills the unused slots
        // of the modifier map. Without the numLock test in the loop, a keyboard lacking NumLock
        // would match an empty slot.
        const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
        // The map is eight rows, one per modifier, of max_keypermod keycodes. NumLock found in row
        // 4 gives 1 << 4 = 16, which is Mod2Mask, also the value assumed below when the search
        // finds nothing.
        for (int mod = 0; mod < 8 && numLock; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    m_numLockMask = 1u << mod;
        XFreeModifiermap(map);
    }
    if (!m_numLockMask)
        m_numLockMask = Mod2Mask;

    Bool supported = False;
    // With detectable repeat a held key sends further presses without a release between them, so a
    // KeyRelease means that the key really went up.
    XkbSetDetectableAutoRepeat(m_display, True, &supported); // key repeat is ours

    createWindow();
    createGLContext();

    XSetLocaleModifiers("");
    // Both steps may fail without ending the start: m_inputContext is then null, and handleKey()
    // falls back to XLookupString. The context is tied to the window, hence after createWindow().
    m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (m_inputMethod)
        m_inputContext = XCreateIC(m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                   asWindow(m_window), XNFocusWindow, asWindow(m_window), nullptr);

    // A 1x1 empty pixmap cursor hides the pointer.
    const char empty = 0;
    // The bitmap serves as both shape and mask. Its one bit is 0, so the mask shows no pixel and
    // the colour does not matter. The cursor keeps its own copy, and the pixmap can be freed at
    // once.
    Pixmap blank = XCreateBitmapFromData(m_display, asWindow(m_window), &empty, 1, 1);
    XColor black{};
    m_invisibleCursor = XCreatePixmapCursor(m_display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(m_display, blank);
    XFlush(m_display);
}

// Makes the window, still unmapped, and a GL context of the same visual. Size, title protocols and
// hints are set before the first map, because a window manager reads them then; show() does the
// mapping.
void X11Window::createWindow()
{
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_ALPHA_SIZE, 8, None};
    const int screen = DefaultScreen(m_display);
    XVisualInfo* visual = glXChooseVisual(m_display, screen, attributes);
    if (!visual) {
        // Index 8 is where GLX_ALPHA_SIZE stands, after GLX_RGBA, GLX_DOUBLEBUFFER and three
        // pairs. None there ends the list early, and the second try asks for 8 bits of red, green
        // and blue alone.
        attributes[8] = None; // no alpha plane on this server
        visual = glXChooseVisual(m_display, screen, attributes);
    }
    if (!visual)
        g_logger.fatal("Could not find a suitable pixel format");

    // Centre the client area on the display.
    const Size display = getDisplaySize();
    const Size size = m_geometry.size;
    // On a 1920x1080 display a 600x480 window goes to (1920 - 600) / 2 = 660 and (1080 - 480) / 2
    // = 300. A window larger than the display gets a negative position.
    setPosition(Point(int((display.width() - size.width()) * 0.5f), int((display.height() - size.height()) * 0.5f)));
    rememberUnmaximizedGeometry();

    XSetWindowAttributes wa{};
    // The chosen visual may differ from the root window's. A window then needs a colormap of its
    // own visual and an explicit border pixel, else the server refuses it with BadMatch.
    wa.colormap = XCreateColormap(m_display, asWindow(m_root), visual->visual, AllocNone);
    wa.background_pixel = 0;
    wa.border_pixel = 0;
    // Events handled in handleEvent() must be selected here. PropertyChangeMask brings the changes
    // of _NET_WM_STATE; ClientMessage and the selection events arrive without a mask.
    wa.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                    ButtonReleaseMask | PointerMotionMask | FocusChangeMask | PropertyChangeMask;
    // beginFrame() falls back on this size, so it has to hold one before the first ConfigureNotify
    // is handled.
    m_configuredSize = size;
    m_window = XCreateWindow(m_display, asWindow(m_root), m_geometry.position.x, m_geometry.position.y,
                             unsigned(size.width()), unsigned(size.height()), 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &wa);
    if (!m_window)
        g_logger.fatal("Unable to create window");

    Atom protocols[] = {m_atoms.wmDeleteWindow};
    // With WM_DELETE_WINDOW announced, the window manager sends a ClientMessage when the user
    // closes the window. Without it, it may simply cut the connection.
    XSetWMProtocols(m_display, asWindow(m_window), protocols, 1);
    XClassHint classHint{const_cast<char*>("dornavel"), const_cast<char*>("Dornavel")};
    XSetClassHint(m_display, asWindow(m_window), &classHint);
    applySizeHints();

    // The context must match the window's visual for glXMakeCurrent to accept the pair, so the
    // visual is freed after this call. True asks for direct rendering where it is available.
    GLXContext context = glXCreateContext(m_display, visual, nullptr, True);
    XFree(visual);
    if (!context)
        g_logger.fatal("Unable to create GL context");
    m_glContext = context;
}

#if defined(__SANITIZE_ADDRESS__)
namespace {
// Mesa unloads its driver when the display closes; the driver's allocations
// that live to the exit would then show as leaks of an unknown module, out of
// reach of the leak suppressions that name the driver's libraries. Sanitizer
// builds keep those libraries loaded.
void pinDriverLibraries()
{
    // The names are gathered first and opened after the walk, so that dlopen does not run while
    // the loader is going through its list.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("LLVM") != std::string::npos || name.find("_dri") != std::string::npos ||
                name.find("gallium") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD loads nothing new and finds the library already in memory; RTLD_NODELETE marks
    // it to stay. The handles are dropped on purpose, as nothing is to be closed.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace
#endif

void X11Window::createGLContext()
{
    if (!glXMakeCurrent(m_display, asWindow(m_window), static_cast<GLXContext>(m_glContext)))
        g_logger.fatal("Unable to make current GLX context");
#if defined(__SANITIZE_ADDRESS__)
    // The walk sees libraries that are loaded already, so it comes after the context was made
    // current.
    pinDriverLibraries();
#endif
    // The GL and GLX entry points (swap control too) come from the graphics
    // layer's glewInit, which runs once this context is current.
}

// Tells the window manager the minimum size and the position. Called at creation, again before
// each show and on a new minimum, as the geometry may have changed in between. It does not flush;
// callers do that.
void X11Window::applySizeHints()
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    // Static gravity: positions name the client area, not the frame.
    hints->flags = PMinSize | PWinGravity | PPosition;
    // A minimum of 0 or less is sent as 1, since an X window cannot be smaller than 1x1.
    hints->min_width = std::max(m_geometry.minimumSize.width(), 1);
    hints->min_height = std::max(m_geometry.minimumSize.height(), 1);
    hints->win_gravity = StaticGravity;
    hints->x = m_geometry.position.x;
    hints->y = m_geometry.position.y;
    XSetWMNormalHints(m_display, asWindow(m_window), hints);
    XFree(hints);
}

void X11Window::markDisplayLost()
{
    m_displayLost.store(true, std::memory_order_release);
}

// Ends the window's use of the display; a second call finds m_display null and returns. On a live
// connection the resources go first and the connection last, because freeing them needs it.
void X11Window::terminate()
{
    if (!m_display)
        return;
    // On a dead connection nothing is freed through Xlib. The handles move to the m_lost members,
    // and with m_display null the queued requests that still run do nothing.
    if (isDisplayLost()) {
        m_lostDisplay = std::exchange(m_display, nullptr);
        m_lostGLContext = std::exchange(m_glContext, nullptr);
        m_visible = m_mapped = false;
        m_hidden = true;
        return;
    }
    {
        // Other threads may be adding or reading cursors through the same list. Emptying it also
        // makes the ids given out before invalid: getCursorFrames() then returns an empty list for
        // them.
        std::lock_guard lock(m_cursorsMutex);
        for (WindowCursor& cursor : m_cursors)
            for (unsigned long frame : cursor.frames)
                XFreeCursor(m_display, frame);
        m_cursors.clear();
        for (auto& [name, cursor] : m_systemCursors)
            XFreeCursor(m_display, cursor);
        m_systemCursors.clear();
    }
    if (m_invisibleCursor)
        XFreeCursor(m_display, m_invisibleCursor);
    m_invisibleCursor = m_currentCursor = 0;
    m_cursorIndex = -1;
    // The input context belongs to the input method, so it is destroyed before the method is
    // closed.
    if (m_inputContext)
        XDestroyIC(m_inputContext);
    if (m_inputMethod)
        XCloseIM(m_inputMethod);
    m_inputContext = nullptr;
    m_inputMethod = nullptr;
    if (m_glContext) {
        // A context that is still current is not destroyed until it is released, so it is detached
        // first.
        if (!glXMakeCurrent(m_display, None, nullptr))
            g_logger.error("Release of dc and rc failed.");
        glXDestroyContext(m_display, static_cast<GLXContext>(m_glContext));
        m_glContext = nullptr;
    }
    if (m_window)
        XDestroyWindow(m_display, asWindow(m_window));
    m_window = 0;
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_visible = m_mapped = false;
    m_hidden = true;
}

// Asks for a new position and stores nothing: handleConfigure() records where the window really
// went, since a window manager may refuse or alter the request. With static gravity, pos is meant
// for the client area.
void X11Window::move(const Point& pos)
{
    g_renderDispatcher.addEvent([this, pos] {
        if (!m_display)
            return;
        XMoveWindow(m_display, asWindow(m_window), pos.x, pos.y);
        XFlush(m_display);
    });
}

void X11Window::resize(const Size& size)
{
    g_renderDispatcher.addEvent([this, size] {
        // A size below the minimum in either direction is dropped whole, not clamped: with a
        // minimum of 600x480, a request for 800x400 changes nothing. The test runs with the
        // minimum valid at that moment.
        const Size& minimum = m_geometry.minimumSize;
        if (!m_display || size.width() < minimum.width() || size.height() < minimum.height())
            return;
        XResizeWindow(m_display, asWindow(m_window), unsigned(size.width()), unsigned(size.height()));
        XFlush(m_display);
    });
}

void X11Window::show()
{
    g_renderDispatcher.addEvent([this] {
        // m_hidden is what the program asked for; m_mapped follows the server's MapNotify and
        // UnmapNotify. Between the request and its event the two disagree, which is why maximize()
        // tests both.
        m_hidden = false;
        if (!m_display)
            return;
        // The property has to be written before the mapping: the window manager reads it at that
        // moment, and removes it when a window is withdrawn.
        setNetWmStateProperty(); // a maximize or fullscreen asked for while hidden
        applySizeHints();
        XMapRaised(m_display, asWindow(m_window));
        XFlush(m_display);
    });
}

void X11Window::hide()
{
    g_renderDispatcher.addEvent([this] {
        m_hidden = true;
        if (!m_display)
            return;
        // Withdrawing also sends the root window a synthetic UnmapNotify, so that a window manager
        // lets go of a window that is already unmapped, as a minimized one may be.
        XWithdrawWindow(m_display, asWindow(m_window), DefaultScreen(m_display));
        XFlush(m_display);
    });
}

void X11Window::maximize()
{
    g_renderDispatcher.addEvent([this] {
        if (m_hidden || !m_mapped) {
            m_maximized = true; // the next show opens it maximized
            return;
        }
        // For a mapped window m_maximized is left alone here. It changes in readWindowState(),
        // once the window manager has really set both properties.
        sendNetWmState(true, m_atoms.netWmStateMaximizedVert, m_atoms.netWmStateMaximizedHorz);
    });
}

// Asks the window manager to change the state of a mapped window, as the EWMH prescribes: a
// ClientMessage to the root window, with one or two state atoms to add or remove. A second of 0
// means there is just one.
void X11Window::sendNetWmState(bool add, unsigned long first, unsigned long second)
{
    if (!m_display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = asWindow(m_window);
    event.xclient.message_type = m_atoms.netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = long(first);
    event.xclient.data.l[2] = long(second);
    event.xclient.data.l[3] = 1; // a normal application
    // The mask addresses the client that manages the root's children, that is the window manager.
    // The message is a request and may be ignored.
    XSendEvent(m_display, asWindow(m_root), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
}

// Writes the state of a window that is not mapped, where the client itself may set the property.
// It replaces the whole list, so both flags are put in together; with neither set, the list is
// empty.
void X11Window::setNetWmStateProperty()
{
    std::vector<Atom> state;
    if (m_maximized) {
        state.push_back(m_atoms.netWmStateMaximizedVert);
        state.push_back(m_atoms.netWmStateMaximizedHorz);
    }
    if (m_fullscreen)
        state.push_back(m_atoms.netWmStateFullscreen);
    // Format 32 data is an array of long, whatever a long's width, and the length counts elements,
    // not bytes. Maximized and fullscreen together make 3.
    XChangeProperty(m_display, asWindow(m_window), m_atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), int(state.size()));
}

void X11Window::setFullscreen(bool fullscreen)
{
    // The flag changes at once on the caller's thread, and exchange lets one of several equal
    // requests through. The value travels with the queued event, so on, then off, gives two
    // messages in that order.
    if (m_fullscreen.exchange(fullscreen) == fullscreen)
        return;
    g_renderDispatcher.addEvent([this, fullscreen] {
        if (!m_display)
            return;
        if (m_mapped)
            sendNetWmState(fullscreen, m_atoms.netWmStateFullscreen, 0);
        else
            setNetWmStateProperty();
    });
}

void X11Window::setVerticalSync(bool enable)
{
    m_verticalSync = enable;
    g_renderDispatcher.addEvent([this, enable] {
        if (!m_display || !m_glContext)
            return;
        // The flags are zero until GLEW has been initialised, and then none of the calls is made.
        // EXT sets the interval for this window, the other two for the current context.
        if (GLXEW_EXT_swap_control)
            glXSwapIntervalEXT(m_display, asWindow(m_window), enable ? 1 : 0);
        else if (GLXEW_MESA_swap_control)
            glXSwapIntervalMESA(enable ? 1 : 0);
        else if (GLXEW_SGI_swap_control && enable)
            glXSwapIntervalSGI(1);
    });
}

void X11Window::setMinimumSize(const Size& minimumSize)
{
    g_renderDispatcher.addEvent([this, minimumSize] {
        setMinimumSizeValue(minimumSize);
        if (m_display) {
            applySizeHints();
            XFlush(m_display);
        }
    });
}

Size X11Window::getDisplaySize()
{
    // The size of the whole X screen, in pixels, as Xlib holds it locally. With several monitors
    // on one screen it may span them together.
    if (!m_display)
        return Size(0, 0);
    const int screen = DefaultScreen(m_display);
    return Size(DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
}

namespace {

// The size of a window's last ConfigureNotify generated before a request:
// the events' serial is the last request the server had handled. A window
// manager's own (synthetic) ConfigureNotify may tell a size before the
// window has it: only the server's count.
struct SizeBeforeRequest
{
    Window window;
    unsigned long request;
    int width, height;
};

// Looks at every queued event and removes none.
Bool takeSizeBeforeRequest(Display*, XEvent* event, XPointer arg)
{
    auto* s = reinterpret_cast<SizeBeforeRequest*>(arg);
    if (event->type == ConfigureNotify && !event->xconfigure.send_event && event->xconfigure.window == s->window &&
        event->xany.serial < s->request) {
        s->width = event->xconfigure.width;
        s->height = event->xconfigure.height;
    }
    return False;
}

} // namespace

// Clears the frame and returns the size that the back buffer has for it, which may lag behind or
// run ahead of m_geometry during a resize. Drawing to another size would stretch or cut the
// picture.
Size X11Window::beginFrame(const Color& background)
{
    glClearColor(background.rF(), background.gF(), background.bF(), 1.0f);
    // Without a usable connection the clear still runs, and the last size the server reported
    // stands in, so no request is sent.
    if (!m_display || isDisplayLost()) {
        glClear(GL_COLOR_BUFFER_BIT);
        return m_configuredSize;
    }
    // Mesa's software rasterizer asks the window's size (one XGetGeometry
    // through this connection) at a frame's first clear, and its back buffer
    // keeps that size until the swap. What it got is the size of the last
    // ConfigureNotify generated before its request: by its reply, every such
    // event has been read, so no request of ours is needed. Locked, so that
    // no other thread's request comes between.
    XLockDisplay(m_display);
    const unsigned long request = NextRequest(m_display);
    glClear(GL_COLOR_BUFFER_BIT);
    // The counter rose by one if the clear sent a single request: from 120 to 121. Another count
    // means the driver did something else, and the reasoning on event serials does not hold.
    const bool oneRequest = NextRequest(m_display) == request + 1;
    XUnlockDisplay(m_display);
    if (oneRequest) {
        // Starts from the last ConfigureNotify already handled, which is the answer when no newer
        // one waits in the queue.
        SizeBeforeRequest size{asWindow(m_window), request, m_configuredSize.width(), m_configuredSize.height()};
        XEvent unused;
        if (XEventsQueued(m_display, QueuedAlready) > 0) // no read of the connection when none is
            XCheckIfEvent(m_display, &unused, takeSizeBeforeRequest, reinterpret_cast<XPointer>(&size));
        return Size(size.width, size.height);
    }
    // A driver that keeps the size another way: the window's size now.
    Window root;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Returns 0 when the window cannot be asked, and the out values are then not to be used.
    if (!XGetGeometry(m_display, asWindow(m_window), &root, &x, &y, &width, &height, &border, &depth))
        return m_configuredSize;
    return Size(int(width), int(height));
}

void X11Window::swapBuffers()
{
    if (m_display && !isDisplayLost())
        glXSwapBuffers(m_display, asWindow(m_window));
}

void X11Window::showFatalErrorBox(std::string_view message)
{
    // A string_view need not end in a zero byte, so the fallback prints it with its length.
    if (!showX11MessageBox("Fatal error", message))
        std::fprintf(stderr, "FATAL ERROR: %.*s\n", int(message.size()), message.data());
}

void X11Window::setTitleBarColor(const Color&)
{
    // The window manager draws the title bar here.
    if (!m_display)
        g_logger.warning("Window not created yet, cannot set title bar color");
}

void X11Window::setTitle(std::string_view title)
{
    // The title is copied into the event, because the viewed characters may be gone when it runs.
    g_renderDispatcher.addEvent([this, text = std::string(title)] {
        if (!m_display)
            return;
        // The text is Latin-1: as it is for WM_NAME, as UTF-8 for the EWMH name.
        XStoreName(m_display, asWindow(m_window), text.c_str());
        const std::string utf8 = stdext::latin1_to_utf8(text);
        XChangeProperty(m_display, asWindow(m_window), m_atoms.netWmName, m_atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
        XChangeProperty(m_display, asWindow(m_window), m_atoms.netWmIconName, m_atoms.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
        XFlush(m_display);
    });
}

void X11Window::setIcon(const std::string& file)
{
    g_renderDispatcher.addEvent([this, file] {
        // The file is loaded inside the event, so a missing or unreadable one is logged later and
        // the window keeps the icon it has.
        const std::optional<WindowPicture> picture = loadPicture(file);
        if (!picture || picture->frames.empty()) {
            g_logger.traceError("unable to load icon file {}", file);
            return;
        }
        const WindowPicture::Frame& image = picture->frames.front();
        if (image.channels != 4) {
            g_logger.error("The app icon must have 4 channels");
            return;
        }
        if (!m_display)
            return;
        // Width, height, then one ARGB value per pixel in a long each.
        const int w = image.width, h = image.height;
        std::vector<unsigned long> data;
        // Two values for the size and one per pixel: a 32x32 icon takes 2 + 1024 = 1026.
        data.reserve(2 + size_t(w) * h);
        data.push_back(unsigned(w));
        data.push_back(unsigned(h));
        const uint8_t* p = image.pixels.data();
        for (int i = 0; i < w * h; ++i, p += 4)
            data.push_back(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                           static_cast<unsigned long>(p[1]) << 8 | p[2]);
        XChangeProperty(m_display, asWindow(m_window), m_atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        XFlush(m_display);
    });
}

// ---------------------------------------------------------------- cursors

int X11Window::createColoredCursor(const WindowPicture& picture, const Point& hotSpot)
{
    if (picture.frames.empty() || !m_display)
        return -1;

    WindowCursor cursor;
    for (const WindowPicture::Frame& frame : picture.frames) {
        const int w = frame.width, h = frame.height;
        // The pixel loop reads 4 bytes for each of w * h pixels, so a frame with fewer bytes or
        // other channels is turned down before it. The product is taken in size_t to keep it from
        // overflowing an int.
        const bool whole = frame.channels == 4 && frame.pixels.size() >= size_t(w) * size_t(h) * 4;
        XcursorImage* xc = w > 0 && h > 0 && whole ? XcursorImageCreate(w, h) : nullptr;
        unsigned long handle = 0;
        if (xc) {
            // A hot spot outside the picture would make the server refuse it.
            xc->xhot = unsigned(std::clamp(hotSpot.x, 0, w - 1));
            xc->yhot = unsigned(std::clamp(hotSpot.y, 0, h - 1));
            const uint8_t* p = frame.pixels.data();
            for (int i = 0; i < w * h; ++i, p += 4) {
                // Xcursor wants premultiplied ARGB.
                const uint32_t a = p[3];
                // Adding 127 rounds the division to the nearest value: 200 at alpha 128 gives
                // (25600 + 127) / 255 = 100. At alpha 255 a value stays the same, at 0 it becomes
                // 0.
                const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
                xc->pixels[i] = a << 24 | r << 16 | g << 8 | b;
            }
            handle = XcursorImageLoadCursor(m_display, xc);
            XcursorImageDestroy(xc);
        }
        if (!handle) {
            g_logger.error("Failed to create colored cursor");
            // One bad frame fails the whole cursor. The frames made so far are freed, as nothing
            // else holds their handles.
            for (unsigned long made : cursor.frames)
                XFreeCursor(m_display, made);
            return -1;
        }
        cursor.frames.push_back(handle);
        cursor.frameDurations.push_back(frame.delay);
    }
    XFlush(m_display);
    // The lock is taken after the uploads, so other threads do not wait for them. The id is read
    // under the same lock; otherwise another cursor added in between would shift it.
    std::lock_guard lock(m_cursorsMutex);
    m_cursors.push_back(std::move(cursor));
    return int(m_cursors.size()) - 1;
}

std::vector<unsigned long> X11Window::getCursorFrames(int cursorId)
{
    std::lock_guard lock(m_cursorsMutex);
    if (cursorId < 0 || cursorId >= int(m_cursors.size()))
        return {};
    return m_cursors[cursorId].frames;
}

// Puts the cursor state onto the window. A show count below 0 hides the pointer whatever cursor is
// chosen; otherwise the chosen cursor applies, and without one the window inherits its parent's.
void X11Window::applyCursor()
{
    if (!m_display)
        return;
    if (m_cursorShowCount.load() < 0)
        XDefineCursor(m_display, asWindow(m_window), m_invisibleCursor);
    else if (m_currentCursor)
        XDefineCursor(m_display, asWindow(m_window), m_currentCursor);
    else
        XUndefineCursor(m_display, asWindow(m_window));
    XFlush(m_display);
}

void X11Window::setMouseCursor(int cursorId)
{
    g_renderDispatcher.addEvent([this, cursorId] {
        {
            std::lock_guard lock(m_cursorsMutex);
            if (cursorId < 0 || cursorId >= int(m_cursors.size()))
                return;
            m_cursorIndex = cursorId;
            m_cursorFrame = 0;
            // front() needs at least one frame, which holds since createColoredCursor() refuses a
            // picture without frames.
            m_currentCursor = m_cursors[cursorId].frames.front();
            if (m_cursors[cursorId].frames.size() > 1)
                m_cursorFrameStopwatch.restart();
        }
        ++m_cursorShowCount;
        applyCursor();
    });
}

void X11Window::restoreMouseCursor()
{
    g_renderDispatcher.addEvent([this] {
        if (!m_currentCursor)
            return;
        // No handle is freed: it still belongs to m_cursors or m_systemCursors and may be chosen
        // again.
        m_currentCursor = 0;
        m_cursorIndex = -1;
        ++m_cursorShowCount;
        applyCursor();
    });
}

void X11Window::setSystemCursor(const std::string& name)
{
    g_renderDispatcher.addEvent([this, name] {
        if (!m_display)
            return;
        // A name not in the table keeps the first entry, the arrow.
        const CursorName* entry = &kCursorNames[0];
        for (const CursorName& c : kCursorNames)
            if (name == c.name)
                entry = &c;
        // Cached under the theme's name, so "hand" and "link" share one handle. A failed load
        // leaves 0 in the map, and the next request tries again.
        unsigned long& cursor = m_systemCursors[entry->xcursor];
        if (!cursor)
            cursor = XcursorLibraryLoadCursor(m_display, entry->xcursor);
        // If the theme lacks a cursor, the X cursor font serves: for "sizewe" that is
        // sb_h_double_arrow first, then glyph 108.
        if (!cursor && entry->font)
            cursor = XCreateFontCursor(m_display, entry->font);
        if (!cursor && !entry->font)
            cursor = XCreateFontCursor(m_display, 0); // X_cursor
        if (!cursor)
            return;
        m_currentCursor = cursor;
        // The index -1 stops advanceCursorAnimation(), which would otherwise replace this cursor
        // with the next frame of the former one.
        m_cursorIndex = -1;
        ++m_cursorShowCount;
        applyCursor();
    });
}

void X11Window::showMouse()
{
    // The count changes at once on the caller's thread and the window later. A hide and a show in
    // quick succession thus both apply the final count: from 0 to -1 and back to 0 leaves the
    // pointer visible.
    ++m_cursorShowCount;
    g_renderDispatcher.addEvent([this] { applyCursor(); });
}

void X11Window::hideMouse()
{
    --m_cursorShowCount;
    g_renderDispatcher.addEvent([this] { applyCursor(); });
}

// Moves an animated cursor on by at most one frame per poll. After a long pause it does not catch
// up on the missed frames, as the stopwatch restarts from now.
void X11Window::advanceCursorAnimation()
{
    std::lock_guard lock(m_cursorsMutex);
    if (m_cursorIndex < 0 || m_cursorIndex >= int(m_cursors.size()))
        return;
    const WindowCursor& cursor = m_cursors[m_cursorIndex];
    if (cursor.frames.size() < 2 || m_cursorFrameStopwatch.elapsed() < cursor.frameDurations[m_cursorFrame])
        return;
    m_cursorFrameStopwatch.restart();
    // Wraps to the start: of three frames, 0, 1 and 2, the one after 2 is 3 % 3 = 0.
    m_cursorFrame = (m_cursorFrame + 1) % int(cursor.frames.size());
    m_currentCursor = cursor.frames[m_cursorFrame];
    // While the pointer is hidden the animation runs on, but the window keeps its invisible
    // cursor; applyCursor() shows the current frame later.
    if (m_cursorShowCount.load() >= 0 && m_display)
        XDefineCursor(m_display, asWindow(m_window), m_currentCursor);
}

// ---------------------------------------------------------------- events

void X11Window::poll()
{
    if (!m_display || !isMainThread() || isDisplayLost())
        return; // the pump belongs to the main thread
    ScopedStat stat(2, "PollWindow");
    repeatHeldKeys();
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // The input method sees an event first. One it takes, such as a key of an unfinished
        // composition, must not be handled again as a key press.
        if (XFilterEvent(&event, None))
            continue;
        handleEvent(event);
    }
    // Done once the queue is empty, so that the position, size and maximized flag that arrive in
    // separate events are looked at together.
    rememberUnmaximizedGeometry();
    advanceCursorAnimation();
    dropStalledClipboardTransfers();
}

// Translates the server's modifier bits. Ctrl sets two of ours, and Mod1 and Mod4 are taken as Alt
// and Win. Caps Lock and NumLock are left out, so they do not change a shortcut.
uint32_t X11Window::modifiersOf(unsigned int state) const
{
    uint32_t mods = Fw::KeyboardNoModifier;
    if (state & ControlMask)
        mods |= Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier;
    if (state & ShiftMask)
        mods |= Fw::KeyboardShiftModifier;
    if (state & Mod1Mask)
        mods |= Fw::KeyboardAltModifier;
    if (state & Mod4Mask)
        mods |= Fw::KeyboardWinModifier;
    return mods;
}

uint8_t X11Window::translateKey(XEvent& ev)
{
    // Group 0, level 0 is the key's unshifted symbol in the first layout, so a key keeps its code
    // whatever Shift or the active layout makes of it.
    const KeySym base = XkbKeycodeToKeysym(m_display, KeyCode(ev.xkey.keycode), 0, 0);
    const bool numLock = (ev.xkey.state & m_numLockMask) != 0;
    // The place in the table is the digit: XK_KP_Left is at 4 and gives KeyNumpad0 + 4. With
    // NumLock on the key types a digit, so it has no code here and comes as text instead.
    for (size_t i = 0; i < std::size(kNumpadNavigation); ++i)
        if (base == kNumpadNavigation[i])
            return numLock ? uint8_t(Fw::KeyUnknown) : uint8_t(Fw::KeyNumpad0 + i);
    if (base == XK_KP_Delete)
        return numLock ? uint8_t(Fw::KeyUnknown) : uint8_t(Fw::KeyDelete);
    if ((base >= XK_KP_0 && base <= XK_KP_9) || base == XK_KP_Decimal || base == XK_KP_Separator)
        return Fw::KeyUnknown;
    return keyOfKeysym(base);
}

// One key event yields up to three things: the new modifiers, a key press or release, and, for a
// press, the text it types. The modifiers are set first, since the listeners called after that
// read them.
void X11Window::handleKey(XEvent& ev, bool pressed)
{
    // The state of a key event is the one before it: the key's own modifier
    // bit is added or removed here, as a reader of the keyboard would see it.
    uint32_t mods = modifiersOf(ev.xkey.state);
    const KeySym base = XkbKeycodeToKeysym(m_display, KeyCode(ev.xkey.keycode), 0, 0);
    uint32_t own = 0;
    if (base == XK_Control_L || base == XK_Control_R)
        own = Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier;
    else if (base == XK_Shift_L || base == XK_Shift_R)
        own = Fw::KeyboardShiftModifier;
    else if (base == XK_Alt_L || base == XK_Alt_R || base == XK_Meta_L || base == XK_Meta_R)
        own = Fw::KeyboardAltModifier;
    else if (base == XK_Super_L || base == XK_Super_R)
        own = Fw::KeyboardWinModifier;
    // Pressing Ctrl arrives with the Ctrl bit still clear, and releasing it with the bit still
    // set. Without this step a listener would see Ctrl one event late.
    mods = pressed ? (mods | own) : (mods & ~own);
    setKeyboardModifiers(mods);

    if (pressed && base == XK_F4 && (mods & Fw::KeyboardAltModifier)) {
        // Alt+F4 asks to close, as window managers bind it.
        if (m_onClose)
            m_onClose();
        // Returns before pressKey(), so F4 is not noted as held and does not repeat.
        return;
    }
    const uint8_t code = translateKey(ev);
    // A release ends here because it types nothing, and Xutf8LookupString is defined for KeyPress
    // events alone.
    if (!pressed) {
        releaseKey(code);
        callKeyListeners();
        return;
    }
    pressKey(code);
    callKeyListeners();

    char buffer[64];
    KeySym sym = NoSymbol;
    Status status = 0;
    int length = 0;
    std::string utf8;
    if (m_inputContext) {
        length = Xutf8LookupString(m_inputContext, &ev.xkey, buffer, sizeof buffer, &sym, &status);
        // Other statuses carry no text. That includes XBufferOverflow, where the text is longer
        // than the buffer: it is dropped whole, not cut inside a character.
        if (status == XLookupChars || status == XLookupBoth)
            utf8.assign(buffer, size_t(std::max(length, 0)));
    } else {
        // Without an input method the keysym's Latin-1 text is all there is.
        length = XLookupString(&ev.xkey, buffer, sizeof buffer, &sym, nullptr);
        utf8 = stdext::latin1_to_utf8(std::string_view(buffer, size_t(std::max(length, 0))));
    }
    // One event per character of the Latin-1 range; control characters,
    // Delete and characters beyond Latin-1 give none.
    for (unsigned char c : stdext::utf8_to_latin1(utf8)) {
        if (c < 32 || c == 127)
            continue;
        processKeyText(c);
        if (m_inputEvent.keyboardModifiers)
            callKeyListeners();
    }
}

// Takes over a size and tells the resize callback. An unchanged size is skipped unless always is
// set, as it is after a restore or maximize. An invisible window keeps its old size, which
// MapNotify makes up for.
void X11Window::updateSize(const Size& reported, bool always)
{
    // A report of 20x5000 becomes 32x4320, so the callback does not see a zero or an extreme size.
    const Size clamped(std::clamp(reported.width(), kMinWidth, kMaxWidth),
                       std::clamp(reported.height(), kMinHeight, kMaxHeight));
    if (!m_visible || (!always && clamped == m_geometry.size))
        return;
    setSize(clamped);
    if (m_onResize)
        m_onResize(clamped);
}

void X11Window::handleConfigure(XEvent& ev)
{
    int x = 0, y = 0;
    Window child;
    // A window manager may put the window inside a frame, and the event's own coordinates then
    // count from that frame. Translating the corner (0, 0) to the root gives the position on the
    // screen.
    XTranslateCoordinates(m_display, asWindow(m_window), asWindow(m_root), 0, 0, &x, &y, &child);
    setPosition(Point(x, y));
    // beginFrame() needs the size the server really gave; a synthetic event comes from the window
    // manager, ahead of it or without any change.
    if (!ev.xconfigure.send_event)
        m_configuredSize = Size(ev.xconfigure.width, ev.xconfigure.height);
    updateSize(Size(ev.xconfigure.width, ev.xconfigure.height), false);
}

void X11Window::readWindowState()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool vert = false, horz = false, hiddenState = false;
    // Reads up to 64 atoms. A window without the property gives no data, and the three flags stay
    // false, which means neither maximized nor minimized.
    if (XGetWindowProperty(m_display, asWindow(m_window), m_atoms.netWmState, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) == Success && data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            vert |= atoms[i] == m_atoms.netWmStateMaximizedVert;
            horz |= atoms[i] == m_atoms.netWmStateMaximizedHorz;
            hiddenState |= atoms[i] == m_atoms.netWmStateHidden;
        }
    }
    if (data)
        XFree(data);
    // While the window is unmapped the flags are kept: m_maximized may hold a wish for the next
    // show, and the window manager's clearing of the property must not erase it.
    if (!m_mapped)
        return;
    const bool wasMaximized = m_maximized, wasMinimized = m_minimized;
    // Maximized in one direction alone does not count.
    m_maximized = vert && horz;
    m_minimized = hiddenState;
    m_visible = !m_minimized;
    // Reports the size even if it is unchanged when the window returns from minimized or enters or
    // leaves maximized. While minimized nothing is reported, as the window is not visible.
    if (m_visible && ((wasMinimized && !m_minimized) || (!wasMaximized && m_maximized) || (wasMaximized && !m_maximized)))
        updateSize(m_geometry.size, true); // restored or maximized
}

// Sends an event to its handler. Cases that break go on to the end, where the listeners are told
// of held modifiers; cases that return skip this, keys because handleKey() has called the
// listeners itself.
void X11Window::handleEvent(XEvent& ev)
{
    switch (ev.type) {
    case KeyPress:
    case KeyRelease:
        // Key, button, motion and property events keep the server's time of the latest one.
        m_lastEventTime = ev.xkey.time;
        handleKey(ev, ev.type == KeyPress);
        return;
    case ButtonPress:
    case ButtonRelease: {
        m_lastEventTime = ev.xbutton.time;
        setKeyboardModifiers(modifiersOf(ev.xbutton.state));
        const bool pressed = ev.type == ButtonPress;
        uint8_t button = Fw::MouseNoButton;
        switch (ev.xbutton.button) {
        case Button1: button = Fw::MouseLeftButton; break;
        case Button2: button = Fw::MouseMidButton; break;
        case Button3: button = Fw::MouseRightButton; break;
        case Button4:
        case Button5:
            // A wheel notch comes as a press and a release of button 4 or 5. Counting the press
            // alone gives one step per notch, up for button 4.
            if (pressed)
                processWheel(ev.xbutton.button == Button4);
            break;
        case 8: button = Fw::MouseXButton1; break;
        case 9: button = Fw::MouseXButton2; break;
        default: break; // sideways scrolling
        }
        if (button != Fw::MouseNoButton)
            processMouseButton(button, pressed);
        break;
    }
    case MotionNotify:
        m_lastEventTime = ev.xmotion.time;
        setKeyboardModifiers(modifiersOf(ev.xmotion.state));
        processMouseMove(ev.xmotion.x, ev.xmotion.y);
        break;
    case FocusIn:
    case FocusOut:
        // These details tell of focus moving by the pointer's place or to a child window; the
        // window's own keyboard focus has not changed.
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior)
            return;
        m_focused = ev.type == FocusIn;
        if (m_inputContext) {
            if (m_focused)
                XSetICFocus(m_inputContext);
            else
                XUnsetICFocus(m_inputContext);
        }
        // A key let go while another window has the focus sends its release there. Without this it
        // would stay held here and go on repeating.
        releaseHeldKeys();
        return;
    case ConfigureNotify:
        handleConfigure(ev);
        break;
    case MapNotify: {
        // Must be set before readWindowState(), which takes over nothing for an unmapped window.
        m_mapped = true;
        m_visible = true;
        readWindowState();
        // Sizes changed while unmapped were not taken: read the real one.
        XWindowAttributes attributes{};
        // If the window cannot be asked, the last known size is reported, so the callback runs in
        // either case when the window is visible.
        const Size size = XGetWindowAttributes(m_display, asWindow(m_window), &attributes)
                              ? Size(attributes.width, attributes.height)
                              : m_geometry.size;
        updateSize(size, true); // restored
        break;
    }
    case UnmapNotify:
        // m_hidden stays as it is: a window manager may unmap a window to minimize it, without the
        // program having asked for hiding.
        m_mapped = false;
        m_visible = false;
        break;
    case PropertyNotify:
        m_lastEventTime = ev.xproperty.time;
        // A change on a foreign window belongs to a clipboard transfer in pieces, where the
        // receiver's window signals that it is ready for the next one.
        if (ev.xproperty.window != asWindow(m_window)) {
            continueClipboardTransfer(ev);
            return;
        }
        if (ev.xproperty.atom == m_atoms.netWmState)
            readWindowState();
        break;
    case ClientMessage:
        // Closing is left to the callback: the window is not destroyed here, and without a
        // callback the request has no effect.
        if (ev.xclient.message_type == m_atoms.wmProtocols && Atom(ev.xclient.data.l[0]) == m_atoms.wmDeleteWindow &&
            m_onClose)
            m_onClose();
        break;
    case SelectionRequest:
        serveSelectionRequest(ev);
        return;
    case SelectionClear:
        // Another client now owns the clipboard, so the text kept here is out of date and is
        // dropped under its lock.
        if (ev.xselectionclear.selection == m_atoms.clipboard) {
            std::lock_guard lock(m_clipboardMutex);
            m_clipboardText.clear();
        }
        return;
    default:
        return;
    }
    if (m_inputEvent.keyboardModifiers)
        callKeyListeners();
}
