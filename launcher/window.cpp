// The launcher window on X11: a borderless window of a 32-bit ARGB visual drawn
// with cairo. Without a compositor the window's shape follows the alpha of the
// last frame, so the cut-away surround really is not there; with one, the same
// runs become the input region so clicks on transparent pixels pass through.
// Everything here runs on the main thread except notifyLauncherWindow and
// requestLauncherWindowClose, which only touch atomics and the wake-up eventfd.
#include "launcher/window.h"

#include "launcher/launch.h"
#include "launcher/log.h"
#include "launcher/options.h"
#include "launcher/ui.h"
#include "launcher/displayloss.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

extern const unsigned char launcherBackgroundPng[];
extern const std::size_t launcherBackgroundPngSize;

namespace {

using Clock = std::chrono::steady_clock;
// One tick is 33 ms, about 30 frames a second; it paces the particles, the progress bar and the
// fade.
constexpr auto kTick = std::chrono::milliseconds(33);

// Stays -1 until createLauncherWindow has made the eventfd, and notifyLauncherWindow does nothing
// until then.
std::atomic<int> g_wakeFd{-1};
// Set by requestLauncherWindowClose on any thread and taken by the window loop, so that
// requestClose itself, which touches Xlib and g_win, runs on the main thread.
std::atomic<bool> g_closeAsked{false};
// A lost display must not cut an apply short: the window closes as a close
// does, after the apply, without a word more to the server.
std::atomic<bool> g_displayLost{false};

// Only raises the flag. The loop sees it and closes the window from there, once no apply is in
// progress.
void onDisplayLost()
{
    g_displayLost.store(true);
}

// Everything the main thread knows about its window. A window of 0 means there is none, which ends
// the loop and turns rendering and pushing into no-ops. No lock guards this record, so other
// threads must go through LauncherUi and the atomics instead.
struct LauncherWindow
{
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    XImage* ximage = nullptr;
    bool hasShape = false;
    bool wmCanMove = false;
    Atom wmProtocols = 0, wmDeleteWindow = 0, netWmState = 0, netWmStateHidden = 0, netWmMoveResize = 0,
         compositorSelection = 0;

    int32_t width = 0, height = 0, posX = 0, posY = 0;
    cairo_surface_t* image = nullptr; // the masked picture at W x H
    cairo_surface_t* frame = nullptr;
    // The pixel memory behind ximage, which keeps a bare pointer to it. It must not be resized
    // while ximage exists.
    std::vector<uint32_t> screenPixels;
    std::vector<uint8_t> alphaMask;
    std::vector<UiRect> shape;
    // What was last sent to the server: whether the runs went out as the input region, whether any
    // were sent, and whether screenPixels holds a drawn frame yet.
    bool shapeIsInput = false, shapeSet = false, framePushed = false;
    UiButtonRects rects;
    UiParticle particles[kUiParticleCount];
    float windowAlpha = 1.0f;
    bool minimized = false;
    bool closePending = false; // a close arrived while files were being applied
    bool dragging = false;
    // The pointer's offset from the window's top left corner when the drag began; it is used only
    // when the window manager cannot do the move.
    int32_t dragDX = 0, dragDY = 0;
    // Has to be joined before it is assigned again or destroyed, since std::thread ends the
    // process otherwise.
    std::thread retryWorker;
};

LauncherWindow g_win;

struct PngCursor
{
    const unsigned char* data;
    size_t size, offset;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* c = static_cast<PngCursor*>(closure);
    // Comparing what is left avoids an overflowing sum, as offset never passes size. With size 100
    // and offset 96, a request for 8 bytes fails and leaves the offset alone.
    if (c->size - c->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, c->data + c->offset, length);
    c->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// The embedded picture, opaque, with its dark surround cut away (premultiplied ARGB32).
cairo_surface_t* loadBackground()
{
    if (launcherBackgroundPngSize == 0)
        return nullptr;
    PngCursor cursor{launcherBackgroundPng, launcherBackgroundPngSize, 0};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readPng, &cursor);
    // cairo reports failure through a surface in an error state, not through a null pointer, so
    // the status is what counts, and the failed surface is still destroyed.
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    const int w = cairo_image_surface_get_width(decoded);
    const int h = cairo_image_surface_get_height(decoded);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr); // the picture is opaque, whatever its file says
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    // cairo needs the flush before its pixels are touched directly and the mark_dirty call
    // afterwards, or it may work with stale data. The stride is divided by 4 because the mask
    // routine counts in 32-bit pixels, not bytes.
    cairo_surface_flush(image);
    maskImageBackground(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)), w, h,
                        cairo_image_surface_get_stride(image) / 4);
    cairo_surface_mark_dirty(image);
    return image;
}

// The caller owns the result and must check its status, because a failure is not reported here.
// PAD repeats the edge pixels outside the source; without it the filter would blend the borders
// with transparency.
cairo_surface_t* scaledCopy(cairo_surface_t* source, int32_t w, int32_t h)
{
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(source),
                static_cast<double>(h) / cairo_image_surface_get_height(source));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

// The window a WINDOW property of `from` names, or None. A window that is gone
// is an X error here, not the end of the program.
Window windowProperty(Display* d, Window from, Atom name)
{
    // The error handler belongs to the whole process. This first sync lets errors of earlier
    // requests reach the old handler, and the one before the handler is restored makes sure that
    // errors of the query still meet the silent one.
    XSync(d, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    // Xlib hands out format 32 items as C longs, 8 bytes each on a 64-bit system, which is why the
    // value is read through unsigned long and not through a 32-bit type.
    if (XGetWindowProperty(d, from, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
        && data && format == 32 && count == 1)
        named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
    if (data)
        XFree(data);
    XSync(d, False);
    XSetErrorHandler(previous);
    return named;
}

// Whether a window manager runs. One that has exited leaves its root
// properties behind while other clients keep the server up, so its check
// window must still name itself.
bool wmRuns(Display* d)
{
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Window checkWindow = windowProperty(d, DefaultRootWindow(d), check);
    return checkWindow != None && windowProperty(d, checkWindow, check) == checkWindow;
}

// The work area the running manager gives; the whole screen when none runs.
UiWorkArea workArea(Display* d, int screen)
{
    // Starts as the whole screen and is replaced only by a complete answer with a positive width
    // and height. The property holds four numbers per desktop, and the request reads the first
    // four, those of the first desktop.
    UiWorkArea area{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom workarea = XInternAtom(d, "_NET_WORKAREA", False);
    if (wmRuns(d)
        && XGetWindowProperty(d, RootWindow(d, screen), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                              &after, &data) == Success
        && data && type == XA_CARDINAL && format == 32 && count >= 4) {
        const long* v = reinterpret_cast<const long*>(data);
        if (v[2] > 0 && v[3] > 0)
            area = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                    static_cast<int32_t>(v[3])};
    }
    if (data)
        XFree(data);
    return area;
}

// The desktop's text scaling, as the toolkits read it; 96 when none is set.
int32_t screenDpi(Display* d)
{
    int32_t dpi = 96;
    // The resource string belongs to the display and is not freed. The value points into the
    // database, so it is converted before the database is destroyed. "144" gives 144, while text
    // that is no number gives 0 and so falls back to 96.
    if (const char* resources = XResourceManagerString(d)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = static_cast<int32_t>(std::atof(value.addr));
            XrmDestroyDatabase(db);
        }
    }
    return dpi > 0 ? dpi : 96;
}

// Whether the running window manager supports `wanted`.
bool wmSupports(Display* d, Atom wanted)
{
    if (!wmRuns(d))
        return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // An unset property returns success with no data, so both are tested before the atoms are
    // searched. The length of 4096 is in 32-bit units and bounds how many atoms are looked at.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success
        && data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data)
        XFree(data);
    return found;
}

// _NET_WM_ICON: square crops of the picture's centre at 16, 32 and 48 pixels.
void setIcon(Display* d, Window w, cairo_surface_t* picture)
{
    const int pw = cairo_image_surface_get_width(picture);
    const int ph = cairo_image_surface_get_height(picture);
    // The crop's side is two thirds of the shorter edge. A picture of 900 x 600 gives 400, and the
    // offsets below become -250 and -100. They are in picture pixels, because the scale is already
    // set when the source is placed.
    const int side = std::min(pw, ph) * 2 / 3;
    std::vector<long> data;
    for (const int size : {16, 32, 48}) {
        cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(icon);
        cairo_scale(cr, static_cast<double>(size) / side, static_cast<double>(size) / side);
        cairo_set_source_surface(cr, picture, -(pw - side) / 2.0, -(ph - side) / 2.0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(icon);
        const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(icon));
        const int stride = cairo_image_surface_get_stride(icon) / 4;
        // Each icon goes in as width, height and then its pixels, row by row, with alpha forced to
        // opaque. The three sizes make 258 + 1026 + 2306 = 3590 items, stored as longs because the
        // property has format 32.
        data.push_back(size);
        data.push_back(size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                data.push_back(static_cast<long>(px[y * stride + x] | 0xff000000u));
        cairo_surface_destroy(icon);
    }
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// The colour is 0xAARRGGBB with channels that are not premultiplied, as cairo expects here:
// 0xA0000000 is black at 160/255, about 63 percent.
void setSource(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                          (argb >> 24) / 255.0);
}

// The argument d is the corner's diameter, so callers pass twice the radius. The four arcs run
// clockwise from the top left, and cairo joins each to the last with a straight edge.
void roundedPath(cairo_t* cr, double x, double y, double w, double h, double d)
{
    const double r = d / 2;
    cairo_new_path(cr);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_arc(cr, x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * M_PI);
    cairo_arc(cr, x + r, y + h - r, r, 0.5 * M_PI, M_PI);
    cairo_close_path(cr);
}

void fillRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius, uint32_t fill,
                     uint32_t outline, double outlineWidth)
{
    roundedPath(cr, x, y, w, h, 2 * radius);
    setSource(cr, fill);
    if (outlineWidth > 0) {
        // The path has to survive the fill so that the outline can follow it. The stroke is
        // centred on the edge, so half its width lies outside the box.
        cairo_fill_preserve(cr);
        setSource(cr, outline);
        cairo_set_line_width(cr, outlineWidth);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
}

// Text centred in a box; a text wider than the box is drawn smaller (never below 7 px).
void drawCentredText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, double size,
                     bool bold, uint32_t colour)
{
    cairo_select_font_face(cr, "Segoe UI", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.c_str(), &te);
    if (te.x_advance > w && te.x_advance > 0) {
        // A text 300 px wide at size 20 in a box of 200 px is drawn at about 13.3. It is measured
        // again because the centring below uses its width. At the floor of 7 px a very long text
        // may still be wider than the box.
        size = std::max(7.0, size * w / te.x_advance);
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &te);
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    setSource(cr, colour);
    // cairo places text by its baseline. With a box 30 high, an ascent of 15 and a descent of 5,
    // the baseline is 20 below the top, which leaves 5 px above and below.
    cairo_move_to(cr, x + (w - te.x_advance) / 2, y + (h + fe.ascent - fe.descent) / 2);
    cairo_show_text(cr, text.c_str());
    // Showing text leaves a current point behind; clearing it keeps the next path from starting
    // with a line drawn from there.
    cairo_new_path(cr);
}

void updateShape()
{
    LauncherWindow& w = g_win;
    if (!w.hasShape)
        return;
    std::vector<UiRect> runs = opaqueRuns(w.alphaMask, w.width, w.height);
    // A compositor owns this screen's selection while it runs, so asking at each update notices
    // one that starts or stops later.
    const bool composited = XGetSelectionOwner(w.display, w.compositorSelection) != None;
    // Nothing is sent while both the runs and the presence of a compositor are unchanged, which
    // spares the server a shape request on most ticks.
    if (w.shapeSet && composited == w.shapeIsInput && runs == w.shape)
        return;
    std::vector<XRectangle> rects;
    rects.reserve(runs.size());
    for (const UiRect& r : runs)
        rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                         static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
    const int kind = composited ? ShapeInput : ShapeBounding;
    // Clears the kind that is not in use. Without this, a compositor that starts later would still
    // show the window cut by the old bounding shape. YXBanded below promises rectangles sorted by
    // row and then by column, so the order from opaqueRuns must be kept.
    XShapeCombineMask(w.display, w.window, composited ? ShapeBounding : ShapeInput, 0, 0, None, ShapeSet);
    XShapeCombineRectangles(w.display, w.window, kind, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                            YXBanded);
    w.shape = std::move(runs);
    w.shapeIsInput = composited;
    w.shapeSet = true;
}

// Sends the last finished frame again without drawing a new one. An Expose can therefore be
// answered without moving the particles on.
void pushFrame()
{
    LauncherWindow& w = g_win;
    if (!w.window || !w.framePushed)
        return;
    XPutImage(w.display, w.window, w.gc, w.ximage, 0, 0, 0, 0, static_cast<unsigned>(w.width),
              static_cast<unsigned>(w.height));
}

void renderLauncherWindow()
{
    LauncherWindow& w = g_win;
    if (!w.window || !w.image || w.minimized)
        return;
    const double W = w.width, H = w.height;
    cairo_t* cr = cairo_create(w.frame);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    // The SOURCE operator replaces the old pixels with transparent ones. Painting transparency
    // with OVER would leave the previous frame in place.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, w.image, 0, 0);
    cairo_paint(cr);

    for (UiParticle& p : w.particles) {
        // Every particle is stepped before the test, so invisible ones move on too. Its size is
        // meant for a window 1024 px wide: 8 becomes 4 px at a width of 512. A redraw caused by a
        // wake-up advances the particles as a tick does.
        const int32_t alpha = stepUiParticle(p);
        const double d = W * p.size / 1024.0;
        if (alpha <= 0 || d <= 0)
            continue;
        cairo_set_source_rgba(cr, p.red / 255.0, p.green / 255.0, p.blue / 255.0, alpha / 255.0);
        cairo_new_path(cr);
        cairo_arc(cr, W * p.x + d / 2, H * p.y + d / 2, d / 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }

    std::string title, detail;
    int32_t done, total;
    UiButtonSet shown;
    {
        // The record is copied under the lock and drawn afterwards, so the worker does not wait
        // for a whole frame to be painted.
        LauncherUi& ui = launcherUi();
        std::lock_guard guard(ui.lock);
        title = ui.statusTitle;
        detail = ui.statusDetail;
        done = ui.progressDone;
        total = ui.progressTotal > 0 ? ui.progressTotal : 1;
        shown = {ui.showRetry, ui.showPlay, ui.showClose};
    }
    float fraction = static_cast<float>(done) / static_cast<float>(total);
    if (!(fraction > 0))
        fraction = 0;
    fraction = std::min(fraction, 1.0f);

    const double textSize = std::max(0.022 * H, 10.0);
    // The dark copy, shifted by one pixel, is a shadow and must be drawn before the light text.
    drawCentredText(cr, title, 0.22 * W + 1, 0.805 * H + 1, 0.56 * W, 0.032 * H, textSize, false, 0xA0000000u);
    drawCentredText(cr, title, 0.22 * W, 0.805 * H, 0.56 * W, 0.032 * H, textSize, false, 0xF5F5F0E6u);

    const double tx = 0.3 * W, ty = 0.845 * H, tw = 0.4 * W, th = 0.02 * H;
    fillRoundedRect(cr, tx, ty, tw, th, 0.48 * th, 0x8C06060Au, 0x8CB49650u, 1);
    if (fraction > 0.005f) {
        // The fill sits 2.5 px inside the bar. With W = 1000 the bar is 400 wide, and a quarter
        // done fills 395 * 0.25 = 98.75 px. The minimum of 4 px applies only above half a percent,
        // so an untouched bar stays empty.
        const double fx = tx + 2.5, fy = ty + 2.5, fw = std::max((tw - 5) * fraction, 4.0), fh = th - 5;
        cairo_pattern_t* gradient = cairo_pattern_create_linear(fx, 0, fx + fw, 0);
        cairo_pattern_add_color_stop_rgba(gradient, 0, 70 / 255.0, 170 / 255.0, 1, 240 / 255.0);
        cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 210 / 255.0, 90 / 255.0, 250 / 255.0);
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_REPEAT);
        // In a low window the height left inside the bar can turn negative: H = 200 gives 4 - 5 =
        // -1, which is taken as 0.
        roundedPath(cr, fx, fy, fw, std::max(fh, 0.0), 0.9 * std::max(fh, 0.0));
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
        cairo_pattern_destroy(gradient);
    }
    // The detail line (what the player may do now) sits under the bar, above the buttons.
    if (!detail.empty()) {
        const double dy = 0.868 * H, dh = 0.028 * H, detailSize = std::max(0.018 * H, 9.0);
        drawCentredText(cr, detail, 0.22 * W + 1, dy + 1, 0.56 * W, dh, detailSize, false, 0xA0000000u);
        drawCentredText(cr, detail, 0.22 * W, dy, 0.56 * W, dh, detailSize, false, 0xF5F5F0E6u);
    }

    // Kept in the window record because the hit tests use the rectangles of the latest frame, so a
    // click is judged by what the player sees.
    w.rects = launcherButtonRects(w.width, w.height, shown);
    const double bw = 0.13 * W, bh = 0.04 * H;
    const double buttonText = std::max(0.022 * H, 9.0);
    struct Button
    {
        bool shown;
        const UiRect& rect;
        const char* caption;
        uint32_t fill, outline;
    };
    const Button buttons[] = {
        {shown.retry, w.rects.retry, "RETRY", 0xC8121624u, 0xE678BEFFu},
        {shown.play, w.rects.play, "PLAY", 0xC824180Cu, 0xE6E6B450u},
        {shown.close, w.rects.close, "CLOSE", 0xC81C0C0Cu, 0xDCC85A46u},
    };
    for (const Button& b : buttons) {
        if (!b.shown)
            continue;
        fillRoundedRect(cr, b.rect.left, b.rect.top, bw, bh, 0.4 * bh, b.fill, b.outline, 1.4);
        drawCentredText(cr, b.caption, b.rect.left, b.rect.top, bw, bh, buttonText, true, 0xF5F5F0E6u);
    }
    // cairo keeps the first error of a context, so one test at the end covers all the drawing. It
    // has to be read before the context is destroyed.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(w.frame);
    if (!ok)
        return; // the previous frame stays on screen

    applyWindowAlpha(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(w.frame)), w.width, w.height,
                     cairo_image_surface_get_stride(w.frame) / 4, w.windowAlpha, w.screenPixels.data(), w.alphaMask);
    // Set before pushFrame, which sends nothing without it. applyWindowAlpha has just filled
    // screenPixels, the memory that ximage sends, and the alpha mask that updateShape and the hit
    // tests read.
    w.framePushed = true;
    pushFrame();
    updateShape();
    XFlush(w.display);
}

void destroyLauncherWindow()
{
    LauncherWindow& w = g_win;
    {
        // Clearing ready comes first, and happens even when no window exists: from here on the
        // worker's status, progress and button calls change nothing. A second call returns at the
        // test below.
        LauncherUi& ui = launcherUi();
        std::lock_guard guard(ui.lock);
        ui.ready = false;
    }
    if (!w.window)
        return;
    if (!g_displayLost.load()) {
        XDestroyWindow(w.display, w.window);
        XFlush(w.display);
    }
    w.window = 0;
    if (w.ximage) {
        w.ximage->data = nullptr; // the pixels belong to screenPixels
        XDestroyImage(w.ximage);
        w.ximage = nullptr;
    }
    if (w.gc)
        XFreeGC(w.display, w.gc);
    w.gc = nullptr;
    if (w.colormap)
        XFreeColormap(w.display, w.colormap);
    w.colormap = 0;
    cairo_surface_destroy(w.image);
    cairo_surface_destroy(w.frame);
    w.image = w.frame = nullptr;
}

// A close of any origin (window manager, CLOSE, end of the fade, self-update
// hand-over). Files being applied are never cut short: the close waits for the
// apply to end. The worker sees closeRequested at its next safe point, and the
// process ends only after the worker has.
void requestClose()
{
    if (applyInProgress.load() != 0) {
        if (!g_win.closePending)
            logLine("INFO", "fechamento adiado: aplicando arquivos");
        // The window loop watches this mark and calls requestClose again once applyInProgress is
        // back to 0.
        g_win.closePending = true;
        // The worker learns of the close now, so nothing after the apply (the
        // client's start) slips in before the window goes.
        closeRequested.store(1);
        return;
    }
    g_win.closePending = false;
    closeRequested.store(1);
    destroyLauncherWindow();
}

void onUiTimer()
{
    LauncherWindow& w = g_win;
    if (w.minimized)
        return;
    bool fading;
    {
        LauncherUi& ui = launcherUi();
        std::lock_guard guard(ui.lock);
        fading = ui.fading;
    }
    if (fading)
        w.windowAlpha = std::max(w.windowAlpha - 0.12f, 0.0f);
    renderLauncherWindow();
    // The alpha drops by 0.12 a tick: after eight ticks 0.04 is left, and the ninth reaches 0 and
    // asks for the close, roughly 0.3 seconds after the fade began.
    if (fading && w.windowAlpha <= 0.02f && w.window)
        requestClose();
}

void onRetry()
{
    if (uiRunActive.load())
        return;
    // Set here and not only by the new thread, so that a second click before the thread gets going
    // is turned away.
    uiRunActive.store(true);
    setUiButtons(false, false, false);
    // A close request left from before would make the new run stop at its first file with code 8.
    closeRequested.store(0);
    // uiRunActive was false, so the previous worker is at its very end and the join is short.
    // Assigning to a thread that is still joinable would end the process.
    if (g_win.retryWorker.joinable())
        g_win.retryWorker.join();
    try {
        g_win.retryWorker = std::thread(retryThreadMain);
    } catch (const std::exception& e) {
        logError(std::string("excecao: ") + e.what());
        // No thread exists to clear the flag after a failed start, and RETRY would stay dead if it
        // were left set.
        uiRunActive.store(false);
        setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
        setUiButtons(true, false, true);
    }
}

// PLAY starts the installed client and closes; a client that cannot start is
// said so in the window, which stays with RETRY and CLOSE.
void onPlay()
{
    bool started = false;
    try {
        started = startClientProcess(launcherOptions().clientRoot);
    } catch (const std::exception& e) {
        logError(std::string("excecao: ") + e.what());
    }
    if (started) {
        destroyLauncherWindow();
        return;
    }
    // The code is replaced only when the client did not start; after a successful start the code
    // of the last run stays.
    launcherExitCode.store(14);
    reportClientStartFailure(launcherOptions().clientRoot);
}

void startDrag(const XButtonEvent& e)
{
    LauncherWindow& w = g_win;
    if (w.wmCanMove) {
        // The button press gave this client the pointer grab. It has to be released first, or the
        // window manager could not take the pointer for its own move.
        XUngrabPointer(w.display, CurrentTime);
        XEvent m{};
        m.xclient.type = ClientMessage;
        m.xclient.window = w.window;
        m.xclient.message_type = w.netWmMoveResize;
        m.xclient.format = 32;
        m.xclient.data.l[0] = e.x_root;
        m.xclient.data.l[1] = e.y_root;
        m.xclient.data.l[2] = 8; // move
        m.xclient.data.l[3] = Button1;
        m.xclient.data.l[4] = 1; // a normal application
        XSendEvent(w.display, DefaultRootWindow(w.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &m);
        return;
    }
    w.dragging = true;
    // Without help from the window manager the offset is kept and the window follows the pointer:
    // a press at x = 510 on a window at 400 keeps 110, and a move to 600 puts the window at 490.
    w.dragDX = e.x_root - w.posX;
    w.dragDY = e.y_root - w.posY;
}

// Only ever sets the flag, so a caller that wants the current state must clear it first, as the
// PropertyNotify case does.
void readMinimizedState()
{
    LauncherWindow& w = g_win;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool hidden = false;
    if (XGetWindowProperty(w.display, w.window, w.netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success
        && data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        hidden = std::find(atoms, atoms + count, w.netWmStateHidden) != atoms + count;
    }
    if (data)
        XFree(data);
    if (hidden)
        w.minimized = true;
}

void handleEvent(XEvent& e)
{
    LauncherWindow& w = g_win;
    // Once the window is destroyed its id here is 0, so events for it that are still queued are
    // dropped.
    if (e.xany.window != w.window)
        return;
    switch (e.type) {
    case Expose:
        // The count tells how many Expose events still follow. Waiting for the last one sends the
        // frame once, and as a whole, not once per exposed part.
        if (e.xexpose.count == 0)
            pushFrame();
        break;
    case ClientMessage:
        if (e.xclient.message_type == w.wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == w.wmDeleteWindow)
            requestClose();
        break;
    case ConfigureNotify:
        w.posX = e.xconfigure.x;
        w.posY = e.xconfigure.y;
        // An event sent by the window manager already carries screen coordinates. One from the
        // server is relative to the parent, so the position is asked for again.
        if (!e.xconfigure.send_event) {
            // Through a reparenting window manager the event is relative to its frame.
            Window child;
            XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), 0, 0, &w.posX, &w.posY, &child);
        }
        break;
    case MapNotify:
        if (w.minimized) {
            w.minimized = false;
            renderLauncherWindow();
        }
        break;
    case UnmapNotify:
        w.minimized = true;
        // The button release may not arrive once the window is unmapped, so the drag ends here.
        w.dragging = false;
        break;
    case PropertyNotify:
        if (e.xproperty.atom == w.netWmState) {
            const bool was = w.minimized;
            w.minimized = false;
            readMinimizedState();
            if (was && !w.minimized)
                renderLauncherWindow();
        }
        break;
    case ButtonPress:
        if (e.xbutton.button == Button1) {
            UiButtonSet shown;
            {
                LauncherUi& ui = launcherUi();
                std::lock_guard guard(ui.lock);
                shown = {ui.showRetry, ui.showPlay, ui.showClose};
            }
            // A press can only begin a drag; the buttons act on release. Both places copy the set
            // of shown buttons under the lock first, since the worker may change it at any moment.
            if (hitTestLauncher(e.xbutton.x, e.xbutton.y, w.width, w.height, shown, w.rects, w.alphaMask)
                == LauncherHit::Drag)
                startDrag(e.xbutton);
        }
        break;
    case MotionNotify:
        if (w.dragging) {
            // Skips to the newest queued motion, so the window goes straight to the pointer
            // instead of trailing through old positions.
            while (XCheckTypedWindowEvent(w.display, w.window, MotionNotify, &e)) {
            }
            w.posX = e.xmotion.x_root - w.dragDX;
            w.posY = e.xmotion.y_root - w.dragDY;
            XMoveWindow(w.display, w.window, w.posX, w.posY);
        }
        break;
    case ButtonRelease:
        if (e.xbutton.button == Button1) {
            // A release that ends a drag is not a click, even when the pointer is over a button by
            // then.
            if (w.dragging) {
                w.dragging = false;
                break;
            }
            UiButtonSet shown;
            {
                LauncherUi& ui = launcherUi();
                std::lock_guard guard(ui.lock);
                shown = {ui.showRetry, ui.showPlay, ui.showClose};
            }
            switch (hitTestLauncher(e.xbutton.x, e.xbutton.y, w.width, w.height, shown, w.rects, w.alphaMask)) {
            case LauncherHit::Retry:
                onRetry();
                break;
            case LauncherHit::Play:
                onPlay();
                break;
            case LauncherHit::Close:
                requestClose();
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

// destroyLauncherWindow must come first, as its requests need the connection to be open. After a
// normal close the pointer is reset, so a later loop call returns at once.
void releaseDisplay()
{
    LauncherWindow& w = g_win;
    destroyLauncherWindow();
    // A lost display stays as it is: closing it would talk to the dead server.
    if (w.display && !g_displayLost.load())
        XCloseDisplay(w.display);
    if (!g_displayLost.load())
        w.display = nullptr;
}

} // namespace

bool createLauncherWindow()
{
    LauncherWindow& w = g_win;
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName)
        return false;
    w.display = openLauncherDisplay(&onDisplayLost);
    if (!w.display) {
        logLine("INFO", std::string("sem janela: nao foi possivel abrir o display ") + displayName);
        return false;
    }
    Display* d = w.display;
    ::fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC); // never inherited by the client
    const int screen = DefaultScreen(d);

    // The full-size picture is needed until setIcon has cropped it, which is why each failure in
    // between destroys it separately.
    cairo_surface_t* picture = loadBackground();
    if (!picture) {
        logError("imagem de fundo do launcher invalida");
        releaseDisplay();
        return false;
    }
    initUiParticles(w.particles);

    const UiWorkArea place = launcherWindowPlacement(workArea(d, screen), screenDpi(d),
                                                     cairo_image_surface_get_width(picture),
                                                     cairo_image_surface_get_height(picture));
    w.width = place.width;
    w.height = place.height;
    w.posX = place.x;
    w.posY = place.y;
    w.image = scaledCopy(picture, w.width, w.height);
    w.frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w.width, w.height);
    if (cairo_surface_status(w.image) != CAIRO_STATUS_SUCCESS || cairo_surface_status(w.frame) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        releaseDisplay();
        return false;
    }
    // Sized once, before XCreateImage stores its address.
    w.screenPixels.assign(static_cast<size_t>(w.width) * static_cast<size_t>(w.height), 0);

    // A 32-bit visual carries the alpha to a compositor; without one the default
    // visual does, and the shape cuts the window.
    XVisualInfo info{};
    XSetWindowAttributes attrs{};
    // The colormap and the border pixel must both be given: a window whose depth differs from its
    // parent's would otherwise be refused with BadMatch. With no background pixmap the server does
    // not paint exposed areas, which avoids a flash before the frame arrives.
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWColormap;
    if (XMatchVisualInfo(d, screen, 32, TrueColor, &info)) {
        w.visual = info.visual;
        w.depth = 32;
    } else {
        w.visual = DefaultVisual(d, screen);
        w.depth = DefaultDepth(d, screen);
    }
    w.colormap = XCreateColormap(d, RootWindow(d, screen), w.visual, AllocNone);
    attrs.colormap = w.colormap;
    attrs.background_pixmap = None;
    attrs.border_pixel = 0;
    attrs.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | ButtonPressMask | ButtonReleaseMask
        | Button1MotionMask;
    w.window = XCreateWindow(d, RootWindow(d, screen), w.posX, w.posY, static_cast<unsigned>(w.width),
                             static_cast<unsigned>(w.height), 0, w.depth, InputOutput, w.visual, mask, &attrs);
    if (!w.window) {
        cairo_surface_destroy(picture);
        releaseDisplay();
        return false;
    }
    w.gc = XCreateGC(d, w.window, 0, nullptr);
    w.ximage = XCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, 0,
                            reinterpret_cast<char*>(w.screenPixels.data()), static_cast<unsigned>(w.width),
                            static_cast<unsigned>(w.height), 32, w.width * 4);
    if (!w.ximage) {
        cairo_surface_destroy(picture);
        releaseDisplay();
        return false;
    }
    w.ximage->byte_order = LSBFirst; // our words are 0xAARRGGBB in host order
    if constexpr (std::endian::native == std::endian::big)
        w.ximage->byte_order = MSBFirst;

    int shapeEvent, shapeError;
    w.hasShape = XShapeQueryExtension(d, &shapeEvent, &shapeError);
    w.wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    w.wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    w.netWmState = XInternAtom(d, "_NET_WM_STATE", False);
    w.netWmStateHidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    w.netWmMoveResize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
    // The name ends in the screen number, so screen 0 asks for the owner of _NET_WM_CM_S0.
    w.compositorSelection = XInternAtom(d, ("_NET_WM_CM_S" + std::to_string(screen)).c_str(), False);
    w.wmCanMove = wmSupports(d, w.netWmMoveResize);

    // Title, class, fixed size and position, no decorations, the close protocol, the icon.
    XStoreName(d, w.window, "Dornavel");
    const char title[] = "Dornavel";
    XChangeProperty(d, w.window, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title), sizeof title - 1);
    XClassHint classHint{const_cast<char*>("DornavelLauncher"), const_cast<char*>("DornavelLauncherWnd")};
    XSetClassHint(d, w.window, &classHint);
    XSizeHints* sizeHints = XAllocSizeHints();
    if (sizeHints) {
        sizeHints->flags = PPosition | USPosition | PMinSize | PMaxSize;
        sizeHints->x = w.posX;
        sizeHints->y = w.posY;
        // An equal minimum and maximum is how a client tells the window manager that its size is
        // fixed.
        sizeHints->min_width = sizeHints->max_width = w.width;
        sizeHints->min_height = sizeHints->max_height = w.height;
        XSetWMNormalHints(d, w.window, sizeHints);
        XFree(sizeHints);
    }
    const long motif[5] = {2, 0, 0, 0, 0}; // decorations flag set, no decorations
    const Atom motifAtom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w.window, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif),
                    5);
    const long pid = ::getpid();
    XChangeProperty(d, w.window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSetWMProtocols(d, w.window, &w.wmDeleteWindow, 1);
    setIcon(d, w.window, picture);
    cairo_surface_destroy(picture);

    // Non-blocking mode is required: the loops that drain this descriptor stop only when a read
    // fails.
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        releaseDisplay();
        return false;
    }
    // Kept open for the life of the process: a worker may still announce itself late.
    g_wakeFd.store(wake);
    uiRunActive.store(true); // launcherMain starts the first run next
    {
        LauncherUi& ui = launcherUi();
        std::lock_guard guard(ui.lock);
        ui.ready = true;
    }
    // Drawn before the window is mapped. Pixels sent to an unmapped window are lost, but the frame
    // stays in screenPixels, and the first Expose sends it.
    renderLauncherWindow();
    XMapRaised(d, w.window);
    XFlush(d);
    return true;
}

void runLauncherWindowLoop()
{
    LauncherWindow& w = g_win;
    if (!w.display)
        return;
    auto next = Clock::now() + kTick;
    while (w.window) {
        // Handling an event can destroy the window or reveal a lost display, so both are tested
        // again before each further call into Xlib.
        while (w.window && !g_displayLost.load() && XPending(w.display)) {
            XEvent e;
            XNextEvent(w.display, &e);
            handleEvent(e);
        }
        if (w.window && g_displayLost.load()) {
            requestClose(); // waits for an apply in progress, as a close does
            // The dead connection cannot be waited on, so only the wake-up descriptor is, for at
            // most 33 ms; then the close is tried again.
            pollfd wake{g_wakeFd.load(), POLLIN, 0};
            if (w.window && ::poll(&wake, 1, 33) > 0) {
                uint64_t count;
                while (::read(wake.fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
                }
            }
            continue;
        }
        if (!w.window)
            break;
        if (g_closeAsked.exchange(false) || (w.closePending && applyInProgress.load() == 0)) {
            requestClose();
            continue;
        }
        XFlush(w.display);
        // A minimised window needs no ticks: -1 waits until an X event or a wake-up arrives, so
        // the launcher uses no processor time meanwhile.
        int timeout = -1;
        if (!w.minimized) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        // While a close waits for the apply, look again soon even when minimised.
        if (w.closePending && (timeout < 0 || timeout > 33))
            timeout = 33;
        pollfd fds[2] = {{ConnectionNumber(w.display), POLLIN, 0}, {g_wakeFd.load(), POLLIN, 0}};
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Reading an eventfd returns its counter and sets it to 0, so the next read normally
            // fails and ends the loop. Several notifications thus lead to one redraw.
            while (::read(fds[1].fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            }
            renderLauncherWindow();
        }
        if (!w.minimized && Clock::now() >= next) {
            onUiTimer();
            // Adding a tick to the planned time keeps the pace even when a frame is a little late:
            // planned at 100 and drawn at 101, the next is due at 133. After a long stall, say at
            // 200, it restarts at 233 and does not catch up on missed ticks.
            next += kTick;
            if (next < Clock::now())
                next = Clock::now() + kTick;
        } else if (w.minimized) {
            next = Clock::now() + kTick;
        }
    }
    // A retry run still at work is waited for before the display is released. The thread of the
    // first run is not held here.
    if (w.retryWorker.joinable())
        w.retryWorker.join();
    releaseDisplay();
}

bool launcherDisplayLost()
{
    return g_displayLost.load();
}

void requestLauncherWindowClose()
{
    {
        LauncherUi& ui = launcherUi();
        std::lock_guard guard(ui.lock);
        ui.closing = true;
    }
    // Stored before the wake-up, so the loop that wakes finds the request. The closing mark set
    // above keeps offerWayOut from adding buttons to a window that is about to go.
    g_closeAsked.store(true);
    notifyLauncherWindow();
}

void notifyLauncherWindow()
{
    const int fd = g_wakeFd.load();
    if (fd < 0)
        return;
    const uint64_t one = 1;
    // The result can be ignored: the write fails for a full counter, but then the descriptor is
    // readable anyway and the loop wakes all the same.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// A second launcher brings the first one's window to the front: the top-level
// window of class "DornavelLauncherWnd" titled "Dornavel", mapped again (it may
// be minimised) and activated through the window manager.
bool raiseExistingLauncherWindow()
{
    Display* d = openLauncherDisplay();
    if (!d)
        return false;
    const Window root = DefaultRootWindow(d);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            // Window managers may reparent: look one level down as well.
            Window candidates[2] = {children[i], 0};
            Window r2 = 0, p2 = 0, *grand = nullptr;
            unsigned n2 = 0;
            // A frame is looked into only when it has exactly one child, which is then tested
            // after the top-level window itself.
            if (XQueryTree(d, children[i], &r2, &p2, &grand, &n2) && n2 == 1)
                candidates[1] = grand[0];
            if (grand)
                XFree(grand);
            for (Window c : candidates) {
                if (!c)
                    continue;
                XClassHint hint{};
                char* name = nullptr;
                const bool classMatch = XGetClassHint(d, c, &hint) && hint.res_class
                                        && std::strcmp(hint.res_class, "DornavelLauncherWnd") == 0;
                // The title is fetched only for a window of the right class, and both must match.
                // All strings from Xlib are freed below, whether or not they matched.
                const bool titleMatch = classMatch && XFetchName(d, c, &name) && name && std::strcmp(name, "Dornavel") == 0;
                if (hint.res_name)
                    XFree(hint.res_name);
                if (hint.res_class)
                    XFree(hint.res_class);
                if (name)
                    XFree(name);
                if (titleMatch) {
                    found = c;
                    break;
                }
            }
        }
        if (children)
            XFree(children);
    }
    if (found) {
        XMapRaised(d, found);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // a normal application asks
        e.xclient.data.l[1] = CurrentTime;
        // The activation request goes to the root window with these two masks, because that is
        // where a window manager listens for it; the launcher's own window would not receive it.
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return found != 0;
}
