// A window manager that takes every map request and never maps the window:
// a display where no window comes up, for the tests of the display sessions'
// failures. It names itself the EWMH way, so that no session starts a manager
// of its own, and passes configure requests on unchanged.
#include <cstdio>
#include <initializer_list>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool g_refused = false;

int onError(Display*, XErrorEvent* e)
{
    g_refused = g_refused || e->error_code == BadAccess;
    return 0;
}

} // namespace

int main()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(onError);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    if (g_refused) {
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    const Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window w : {root, check})
        XChangeProperty(d, w, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    const char name[] = "swallowing-wm";
    XChangeProperty(d, check, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name), sizeof(name) - 1);
    XSync(d, False);
    std::printf("managing\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ConfigureRequest)
            continue; // a MapRequest ends here
        const XConfigureRequestEvent& r = e.xconfigurerequest;
        XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
        XConfigureWindow(d, r.window, static_cast<unsigned int>(r.value_mask), &changes);
        XFlush(d);
    }
}
