// Clipboard texts of any size: larger than one X request they go in pieces
// (the selection's incremental transfer) both ways, checked against xclip and
// against a requestor and an owner of our own on a second connection.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>


#include "session.h"

using namespace dvtest;
using namespace wintest;

namespace {

// A Latin-1 text of at least `bytes` UTF-8 bytes, with its UTF-8 form written
// out by hand. Numbered lines show a piece lost or out of order; the two-byte
// letters fall across the pieces' edges.
struct Text
{
    std::string latin1, utf8;
};

Text makeText(size_t bytes)
{
    // The line number is counted up in place: formatting a million lines one
    // by one takes seconds under the sanitizers.
    constexpr std::string_view latin1 = " caf\xe9 na\xefve \xbf?\n", utf8 = " caf\xc3\xa9 na\xc3\xafve \xc2\xbf?\n";
    char number[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    const size_t lines = (bytes + sizeof number + utf8.size() - 1) / (sizeof number + utf8.size());
    Text text;
    text.latin1.reserve(lines * (sizeof number + latin1.size()));
    text.utf8.reserve(lines * (sizeof number + utf8.size()));
    while (text.utf8.size() < bytes) {
        text.latin1.append(number, sizeof number).append(latin1);
        text.utf8.append(number, sizeof number).append(utf8);
        for (char* digit = number + sizeof number - 1; digit >= number && ++*digit > '9'; --digit)
            *digit = '0';
    }
    return text;
}

// A second client of the display, with a window of its own.
class SideClient
{
public:
    SideClient()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        incr = XInternAtom(display, "INCR", False);
        property = XInternAtom(display, "SIDE_PROPERTY", False);
    }
    ~SideClient()
    {
        if (display)
            XCloseDisplay(display);
    }

    struct Answer
    {
        bool answered = false;
        Atom type = None;
        int format = 0;
        std::string bytes; // format 8: the bytes; format 32: the first item as text
    };
    // Asks the clipboard's owner for a target and reads the property it
    // answers with once, without taking part in a transfer in pieces.
    Answer convert(Atom target)
    {
        Answer answer;
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XFlush(display);
        XEvent event;
        answer.answered = pumpUntil([&] { return XCheckTypedWindowEvent(display, window, SelectionNotify, &event); }, 5000);
        if (!answer.answered || event.xselection.property == None)
            return answer;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 0x1000000, False, AnyPropertyType, &answer.type, &answer.format,
                           &count, &remaining, &data);
        if (data && answer.format == 8)
            answer.bytes.assign(reinterpret_cast<const char*>(data), count);
        else if (data && answer.format == 32 && count > 0)
            answer.bytes = std::to_string(reinterpret_cast<const long*>(data)[0]);
        if (data)
            XFree(data);
        return answer;
    }
    bool hasProperty()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data);
        if (data)
            XFree(data);
        return type != None;
    }

    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = None, utf8 = None, incr = None, property = None;
};

class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        ASSERT_NE(side.display, nullptr);
    }
    SideClient side;
};

} // namespace

TEST_F(Clipboard, SmallTextsGoInOneTransferLargeOnesInPieces)
{
    const size_t oneRequest = size_t(XExtendedMaxRequestSize(side.display)) * 4;
    ASSERT_GT(oneRequest, size_t(1) << 20) << "the server has no big requests";
    ASSERT_LT(oneRequest, size_t(24) << 20);
    struct Case
    {
        size_t bytes;
        bool inPieces;
    };
    for (const Case c : {Case{20, false}, Case{size_t(1) << 20, false}, Case{size_t(24) << 20, true}}) {
        SCOPED_TRACE(c.bytes);
        const Text text = makeText(c.bytes);
        window().setClipboardText(text.latin1);
        pumpFor(20);
        const SideClient::Answer answer = side.convert(side.utf8);
        ASSERT_TRUE(answer.answered);
        if (c.inPieces) {
            EXPECT_EQ(answer.type, side.incr);
            EXPECT_EQ(answer.format, 32);
            EXPECT_GE(std::stoul(answer.bytes), text.utf8.size());
        } else {
            EXPECT_EQ(answer.type, side.utf8);
            EXPECT_TRUE(answer.bytes == text.utf8) << answer.bytes.size() << " bytes of " << text.utf8.size();
        }
        XDeleteProperty(side.display, side.window, side.property);
        XFlush(side.display);
    }
}

TEST_F(Clipboard, LargeTextReadBackWholeByXclip)
{
    const Text text = makeText(size_t(24) << 20);
    window().setClipboardText(text.latin1);
    pumpFor(20);

    // A requestor that takes the announcement and then nothing: it holds up
    // neither the pump nor the requestors after it, and is dropped.
    ASSERT_EQ(side.convert(side.utf8).type, side.incr);
    const auto stalledSince = std::chrono::steady_clock::now();

    struct Case
    {
        const char* target;
        const std::string& expected;
    };
    for (const Case c : {Case{"UTF8_STRING", text.utf8}, Case{"STRING", text.latin1}}) {
        SCOPED_TRACE(c.target);
        const CommandResult pasted =
            runWhilePumping(std::string("xclip -selection clipboard -o -target ") + c.target, 120000);
        EXPECT_EQ(pasted.status, 0) << pasted.err;
        EXPECT_EQ(pasted.out.size(), c.expected.size());
        EXPECT_TRUE(pasted.out == c.expected) << "the text differs";
    }

    // Past the requestor's time limit its transfer is gone: a late delete
    // brings no piece.
    while (std::chrono::steady_clock::now() - stalledSince < std::chrono::seconds(6))
        pumpFor(100);
    XDeleteProperty(side.display, side.window, side.property);
    XFlush(side.display);
    pumpFor(300);
    EXPECT_FALSE(side.hasProperty());
}

TEST_F(Clipboard, LargeTextFromXclipReadWhole)
{
    const Text text = makeText(size_t(20) << 20);
    const std::string file = (resourceDir() / "clipboard.txt").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.utf8.data(), 1, text.utf8.size(), f);
        std::fclose(f);
    }
    const std::string serve = "xclip -selection clipboard -i -loops 1 " + quote(file) + " >/dev/null 2>&1";

    // On the main thread.
    ASSERT_TRUE(run(serve).ok());
    pumpFor(100);
    const std::string read = window().getClipboardText();
    EXPECT_EQ(read.size(), text.latin1.size());
    EXPECT_TRUE(read == text.latin1) << "the text differs";

    // From another thread, which waits while the pieces come.
    ASSERT_TRUE(run(serve).ok());
    pumpFor(100);
    const std::string fromThread = clipboardFromAnotherThread(60000);
    EXPECT_EQ(fromThread.size(), text.latin1.size());
    EXPECT_TRUE(fromThread == text.latin1) << "the text differs";
}

// An owner that announces a text in pieces and stops sending: the read ends
// empty within its time limit.
// Another client owned the clipboard after the window's last event, and let
// it go: a copy with no input since then still takes the clipboard.
TEST_F(Clipboard, ACopyAfterAnotherOwnerTakesItBack)
{
    XSetSelectionOwner(side.display, side.clipboard, side.window, CurrentTime);
    XFlush(side.display);
    pumpFor(20);
    // The server's clock moves on in milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XSetSelectionOwner(side.display, side.clipboard, None, CurrentTime);
    XSync(side.display, False);
    window().setClipboardText("ours");
    pumpFor(20);
    EXPECT_EQ(side.convert(side.utf8).bytes, "ours");
}

TEST_F(Clipboard, StalledOwnerEndsTheRead)
{
    for (const int piecesBeforeStall : {0, 2}) {
        SCOPED_TRACE(piecesBeforeStall);
        std::atomic<bool> owning{false}, stop{false};
        std::thread owner([&] {
            SideClient self;
            XSetSelectionOwner(self.display, self.clipboard, self.window, CurrentTime);
            XFlush(self.display);
            owning = true;
            Window requestor = None;
            Atom property = None;
            int sent = 0;
            while (!stop) {
                while (XPending(self.display)) {
                    XEvent event;
                    XNextEvent(self.display, &event);
                    if (event.type == SelectionRequest) {
                        const XSelectionRequestEvent& req = event.xselectionrequest;
                        requestor = req.requestor;
                        property = req.property;
                        XSelectInput(self.display, requestor, PropertyChangeMask);
                        const long size = 1 << 20;
                        XChangeProperty(self.display, requestor, property, self.incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&size), 1);
                        XEvent reply{};
                        reply.xselection.type = SelectionNotify;
                        reply.xselection.requestor = requestor;
                        reply.xselection.selection = req.selection;
                        reply.xselection.target = req.target;
                        reply.xselection.property = property;
                        reply.xselection.time = req.time;
                        XSendEvent(self.display, requestor, False, NoEventMask, &reply);
                    } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                               event.xproperty.atom == property && event.xproperty.state == PropertyDelete &&
                               sent < piecesBeforeStall) {
                        ++sent;
                        XChangeProperty(self.display, requestor, property, self.utf8, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>("piece "), 6);
                    }
                    XFlush(self.display);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        ASSERT_TRUE(pumpUntil([&] { return owning.load(); }, 5000));
        const auto start = std::chrono::steady_clock::now();
        const std::string read = window().getClipboardText();
        const auto took = std::chrono::steady_clock::now() - start;
        stop = true;
        owner.join();
        EXPECT_EQ(read, "");
        EXPECT_LT(took, std::chrono::seconds(5));
        // The next owner is heard.
        ASSERT_TRUE(run("printf after | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1").ok());
        pumpFor(100);
        EXPECT_EQ(window().getClipboardText(), "after");
    }
}
