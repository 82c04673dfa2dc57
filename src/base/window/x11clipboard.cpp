// The CLIPBOARD selection of the X11 window: served by the main thread's
// event pump, read by the main thread. Texts larger than one request go in
// pieces both ways (ICCCM's incremental transfer), each piece with a time
// limit, so a requestor or owner that stops answering holds nothing.
#include "base/window/x11window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <condition_variable>
#include <memory>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/log/logger.h"
#include "base/stdext/string.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The longest wait for an answer or for the next piece.
constexpr auto kClipboardTimeout = std::chrono::milliseconds(1500);
// A requestor has this long to take each piece we serve.
constexpr auto kServeTimeout = std::chrono::seconds(5);
// Clipboard text is outside input: an owner that never ends its pieces is cut off here.
constexpr size_t kReadCap = size_t(256) << 20;

Window asWindow(unsigned long w) { return static_cast<Window>(w); }

// Bytes one ChangeProperty can carry, with room for its header.
size_t maxPropertyBytes(Display* display, bool extended)
{
    long units = extended ? XExtendedMaxRequestSize(display) : 0;
    if (units == 0)
        units = XMaxRequestSize(display);
    return size_t(units) * 4 - 64;
}

// Waits for an event that `match` takes (other events stay queued for the
// pump) until the deadline; false at the deadline.
bool waitForEvent(Display* display, XEvent& event, Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                  SteadyClock::time_point deadline)
{
    while (!XCheckIfEvent(display, &event, match, argument)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<int64_t>(left.count(), 50)));
        XPending(display);
    }
    return true;
}

struct PropertyOf
{
    Window window;
    Atom property;
};

Bool isSelectionNotify(Display*, XEvent* event, XPointer argument)
{
    return event->type == SelectionNotify && event->xselection.requestor == reinterpret_cast<PropertyOf*>(argument)->window;
}

Bool isPropertyEvent(Display*, XEvent* event, XPointer argument)
{
    const PropertyOf* of = reinterpret_cast<PropertyOf*>(argument);
    return event->type == PropertyNotify && event->xproperty.window == of->window && event->xproperty.atom == of->property;
}

// The whole value of a property, read in steps and then deleted; false when
// it does not exist.
bool takeProperty(Display* display, Window window, Atom property, Atom& type, int& format, std::string& bytes)
{
    bytes.clear();
    long offset = 0; // in 32-bit units
    for (;;) {
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType, &type, &format,
                               &count, &remaining, &data) != Success) {
            type = None;
            return false;
        }
        if (data) {
            const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
            bytes.append(reinterpret_cast<const char*>(data), count * unit);
            XFree(data);
        }
        if (type == None)
            return false;
        if (remaining == 0 || format != 8)
            break;
        offset += long(count / 4);
    }
    XDeleteProperty(display, window, property);
    return true;
}

} // namespace

// How far a read on the main thread has come, for a thread that waits on it.
struct X11Window::ClipboardRead
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false; // taken up by the main thread
    bool received = false; // the owner's part is over: only work on the text is left
    bool done = false;
    std::string text;
    SteadyClock::time_point lastProgress = SteadyClock::now();

    void progress(bool start = false, bool all = false)
    {
        std::lock_guard lock(mutex);
        started |= start;
        received |= all;
        lastProgress = SteadyClock::now();
        changed.notify_all();
    }
};

void X11Window::setClipboardText(std::string_view text)
{
    g_renderDispatcher.addEvent([this, utf8 = stdext::latin1_to_utf8(text)] {
        if (!m_display)
            return;
        {
            std::lock_guard lock(m_clipboardMutex);
            m_clipboardText = utf8;
        }
        XSetSelectionOwner(m_display, m_atoms.clipboard, asWindow(m_window),
                           m_lastEventTime ? m_lastEventTime : CurrentTime);
        // The server ignores a time older than the selection's last change:
        // another client took it or let it go since our last input.
        if (XGetSelectionOwner(m_display, m_atoms.clipboard) != asWindow(m_window))
            XSetSelectionOwner(m_display, m_atoms.clipboard, asWindow(m_window), CurrentTime);
        XFlush(m_display);
    });
}

std::string X11Window::getClipboardText()
{
    if (isMainThread())
        return readClipboard();
    // Xlib's selection traffic belongs to the main thread: ask it and wait,
    // for as long as it keeps receiving pieces.
    auto read = std::make_shared<ClipboardRead>();
    g_renderDispatcher.addEvent([this, read] {
        read->progress(true);
        std::string text = readClipboard(read.get());
        std::lock_guard lock(read->mutex);
        read->text = std::move(text);
        read->done = true;
        read->changed.notify_all();
    });
    std::unique_lock lock(read->mutex);
    while (!read->done) {
        // Converting a large text takes seconds on a slow machine, and ends.
        if (read->received) {
            read->changed.wait(lock);
            continue;
        }
        // Each wait of the reader ends within the time-out: one more time-out
        // without news means it is gone (a main thread that never takes it up).
        const auto limit = read->lastProgress + (read->started ? 2 : 1) * kClipboardTimeout;
        if (SteadyClock::now() >= limit)
            return {};
        read->changed.wait_until(lock, limit);
    }
    return std::move(read->text);
}

std::string X11Window::readClipboard(ClipboardRead* progress)
{
    if (!m_display)
        return {};
    const Window owner = XGetSelectionOwner(m_display, m_atoms.clipboard);
    if (owner == None)
        return {};
    if (owner == asWindow(m_window)) {
        std::lock_guard lock(m_clipboardMutex);
        return stdext::utf8_to_latin1(m_clipboardText);
    }
    PropertyOf ours{asWindow(m_window), m_atoms.clipboardProperty};
    for (const Atom target : {Atom(m_atoms.utf8String), Atom(XA_STRING)}) {
        XDeleteProperty(m_display, asWindow(m_window), m_atoms.clipboardProperty);
        XConvertSelection(m_display, m_atoms.clipboard, target, m_atoms.clipboardProperty, asWindow(m_window),
                          m_lastEventTime ? m_lastEventTime : CurrentTime);
        XFlush(m_display);
        XEvent event;
        if (!waitForEvent(m_display, event, isSelectionNotify, reinterpret_cast<XPointer>(&ours),
                          SteadyClock::now() + kClipboardTimeout))
            return {};
        if (progress)
            progress->progress();
        if (event.xselection.property == None)
            continue; // the owner cannot give this form
        // The owner's writes of the answer came before its notice; they are done.
        while (XCheckIfEvent(m_display, &event, isPropertyEvent, reinterpret_cast<XPointer>(&ours))) {
        }
        Atom type = None;
        int format = 0;
        std::string text;
        if (!takeProperty(m_display, asWindow(m_window), m_atoms.clipboardProperty, type, format, text))
            return {};
        if (type == m_atoms.incr) {
            // Deleting the announcement asked for the first piece.
            XFlush(m_display);
            if (!readIncrementally(text, progress))
                return {};
            type = target;
        } else if (format != 8 || (type != m_atoms.utf8String && type != XA_STRING)) {
            return {};
        }
        if (progress)
            progress->progress(false, true);
        return type == XA_STRING ? stdext::utf8_to_latin1(stdext::latin1_to_utf8(text)) : stdext::utf8_to_latin1(text);
    }
    return {};
}

bool X11Window::readIncrementally(std::string& text, ClipboardRead* progress)
{
    text.clear();
    PropertyOf ours{asWindow(m_window), m_atoms.clipboardProperty};
    std::string piece;
    for (;;) {
        XEvent event;
        if (!waitForEvent(m_display, event, isPropertyEvent, reinterpret_cast<XPointer>(&ours),
                          SteadyClock::now() + kClipboardTimeout)) {
            g_logger.warning("Clipboard owner stopped sending its text");
            return false;
        }
        if (event.xproperty.state != PropertyNewValue)
            continue; // our own deletes
        Atom type = None;
        int format = 0;
        if (!takeProperty(m_display, asWindow(m_window), m_atoms.clipboardProperty, type, format, piece))
            continue; // deleted again before we looked
        XFlush(m_display);
        if (progress)
            progress->progress();
        if (piece.empty())
            return true; // the closing empty piece
        if (format != 8 || text.size() + piece.size() > kReadCap) {
            g_logger.warning("Clipboard text refused: not text, or larger than {} bytes", kReadCap);
            // Ends the owner's side: it waits for deletes that no longer come.
            return false;
        }
        text += piece;
    }
}

void X11Window::serveSelectionRequest(XEvent& ev)
{
    const XSelectionRequestEvent& req = ev.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    const Atom property = req.property != None ? req.property : req.target; // obsolete clients
    if (req.selection == m_atoms.clipboard) {
        std::string text;
        {
            std::lock_guard lock(m_clipboardMutex);
            text = m_clipboardText;
        }
        if (req.target == m_atoms.targets) {
            const Atom targets[] = {Atom(m_atoms.targets), Atom(m_atoms.utf8String), XA_STRING, Atom(m_atoms.text)};
            XChangeProperty(m_display, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), int(std::size(targets)));
            reply.xselection.property = property;
        } else if (req.target == m_atoms.utf8String) {
            writeSelection(req.requestor, property, m_atoms.utf8String, std::move(text));
            reply.xselection.property = property;
        } else if (req.target == XA_STRING || req.target == m_atoms.text) {
            writeSelection(req.requestor, property, XA_STRING, stdext::utf8_to_latin1(text));
            reply.xselection.property = property;
        }
    }
    XSendEvent(m_display, req.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

void X11Window::writeSelection(unsigned long requestor, unsigned long property, unsigned long type, std::string data)
{
    // A new request on the same property ends the transfer that used it.
    std::erase_if(m_clipboardTransfers,
                  [&](const ClipboardTransfer& t) { return t.requestor == requestor && t.property == property; });
    if (data.size() <= maxPropertyBytes(m_display, true)) {
        XChangeProperty(m_display, asWindow(requestor), property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        return;
    }
    // The requestor's deletes of each piece tell us to write the next.
    XSelectInput(m_display, asWindow(requestor), PropertyChangeMask);
    const long size = long(data.size());
    XChangeProperty(m_display, asWindow(requestor), property, m_atoms.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    m_clipboardTransfers.push_back({requestor, property, type, std::move(data), 0, false, SteadyClock::now() + kServeTimeout});
}

void X11Window::continueClipboardTransfer(XEvent& ev)
{
    const XPropertyEvent& event = ev.xproperty;
    if (event.state != PropertyDelete)
        return;
    const auto it = std::find_if(m_clipboardTransfers.begin(), m_clipboardTransfers.end(), [&](const ClipboardTransfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (it == m_clipboardTransfers.end())
        return;
    ClipboardTransfer& transfer = *it;
    if (transfer.ended) {
        const unsigned long requestor = transfer.requestor;
        m_clipboardTransfers.erase(it);
        if (std::none_of(m_clipboardTransfers.begin(), m_clipboardTransfers.end(),
                         [&](const ClipboardTransfer& t) { return t.requestor == requestor; }))
            XSelectInput(m_display, asWindow(requestor), NoEventMask);
        return;
    }
    const size_t piece = std::min(transfer.data.size() - transfer.offset, maxPropertyBytes(m_display, false));
    XChangeProperty(m_display, asWindow(transfer.requestor), transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data.data() + transfer.offset), int(piece));
    transfer.offset += piece;
    transfer.ended = piece == 0;
    transfer.deadline = SteadyClock::now() + kServeTimeout;
    XFlush(m_display);
}

void X11Window::dropStalledClipboardTransfers()
{
    if (m_clipboardTransfers.empty())
        return;
    const auto now = SteadyClock::now();
    for (auto it = m_clipboardTransfers.begin(); it != m_clipboardTransfers.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        g_logger.warning("Clipboard transfer abandoned: the requestor stopped taking its pieces");
        XSelectInput(m_display, asWindow(it->requestor), NoEventMask);
        it = m_clipboardTransfers.erase(it);
    }
}
