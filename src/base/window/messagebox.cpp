#include "base/window/messagebox.h"
#include "base/window/x11displayloss.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

bool showX11MessageBox(std::string_view title, std::string_view text, bool (*closeRequested)())
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        return false;
    Display* display = openX11Display();
    if (!display)
        return false;

    const std::vector<std::string> lines = splitLines(text);
    const int screen = DefaultScreen(display);
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const int lineHeight = font ? font->ascent + font->descent + 2 : 14;
    int textWidth = 200;
    for (const std::string& line : lines) {
        const int w = font ? XTextWidth(font, line.data(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 7;
        textWidth = std::max(textWidth, w);
    }
    const int width = std::min(textWidth + 40, DisplayWidth(display, screen));
    const int height = std::min(static_cast<int>(lines.size()) * lineHeight + 60, DisplayHeight(display, screen));

    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    const std::string windowTitle(title);
    XStoreName(display, window, windowTitle.c_str());
    XClassHint classHint{const_cast<char*>("dornavel-message"), const_cast<char*>("Dornavel")};
    XSetClassHint(display, window, &classHint);
    // Lets tools and window managers tell which process the box belongs to.
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XMapRaised(display, window);

    // Woken every 100 ms to ask closeRequested: a signal handler may only set
    // a flag, and XNextEvent alone would never see it.
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    bool open = true;
    while (open) {
        if (XPending(display) == 0) {
            if (closeRequested && closeRequested())
                break;
            ::poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose: {
                int y = 20 + (font ? font->ascent : 10);
                for (const std::string& line : lines) {
                    XDrawString(display, window, gc, 20, y, line.data(), static_cast<int>(line.size()));
                    y += lineHeight;
                }
                XDrawString(display, window, gc, 20, height - 12, "Press any key to close.", 23);
                break;
            }
            case KeyPress:
            case ButtonPress:
            case DestroyNotify:
                open = false;
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                    open = false;
                break;
            default:
                break;
        }
    }
    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XCloseDisplay(display);
    return true;
}
