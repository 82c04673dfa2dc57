// Text edit copy and paste through the real X11 window's CLIPBOARD, read and
// written by xclip.
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "base/window/platformwindow.h"
#include "support/support.h"
#include "uitest.h"
#include "ui/uitextedit.h"

namespace {

constexpr uint8_t kA = 65, kC = 67, kV = 86;
constexpr int kCtrl = Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier;

class TextEditClipboard : public UITest
{
protected:
    void SetUp() override
    {
        // This check stands before any set-up. m_windowUp is still false at this point, and with
        // it false TearDown ends neither the window nor the base fixture.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            DV_SESSION_MISSING("no DISPLAY");
        UITest::SetUp();
        g_lua.registerClass<UITextEdit, UIWidget>("UITextEdit");
        g_window.init();
        m_windowUp = true;
        UITextEdit::setClipboardWindow(nullptr);
    }
    void TearDown() override
    {
        if (!m_windowUp)
            return;
        g_window.terminate();
        UITest::TearDown();
    }
    // Polls the window and the dispatcher on the test's own thread for about ms milliseconds, so
    // that X11 events and queued work go on being handled while the test waits.
    static void pumpFor(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            g_window.poll();
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The window answers selection requests only while it is polled.
    static dvtest::CommandResult runPumping(const std::string& command)
    {
        // The command runs on a second thread because xclip blocks until the selection owner
        // answers, and that owner is the window polled here. Run on this thread, the two would
        // wait for each other. The 2 ms wait both paces the loop and notices the end.
        auto done = std::async(std::launch::async, [command] { return dvtest::run(command); });
        while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
            g_window.poll();
            g_dispatcher.poll();
        }
        return done.get();
    }
    static void putWithXclip(const std::string& text)
    {
        // The '%s' format keeps backslashes and percent signs in the text literal. With -loops 1
        // xclip gives up the selection after one paste, so every read needs its own call of this
        // method.
        dvtest::run("printf '%s' " + dvtest::quote(text) + " | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1");
        pumpFor(100);
    }
    static std::shared_ptr<UITextEdit> field(const std::string& text)
    {
        auto e = std::make_shared<UITextEdit>();
        e->setText(text);
        return e;
    }
    bool m_windowUp = false;
};

// One test, one window: opening the display again right after xclip served
// a request is not reliable under Xvfb.
TEST_F(TextEditClipboard, copyHiddenAndPaste)
{
    const auto e = field("two words");
    EXPECT_TRUE(e->onKeyPress(kA, kCtrl, 0));
    EXPECT_TRUE(e->onKeyPress(kC, kCtrl, 0));
    pumpFor(50);
    const dvtest::CommandResult out = runPumping("xclip -o -selection clipboard");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "two words");

    // Another program now owns the clipboard with a known text. If the hidden field copied
    // anything, the read below would give something other than "outside".
    putWithXclip("outside");
    const auto hidden = field("secret");
    hidden->setTextHidden(true);
    EXPECT_TRUE(hidden->onKeyPress(kA, kCtrl, 0));
    hidden->onKeyPress(kC, kCtrl, 0);
    EXPECT_EQ(hidden->copy(), "");
    pumpFor(50);
    EXPECT_EQ(runPumping("xclip -o -selection clipboard").out, "outside");
    EXPECT_EQ(hidden->getText(), "secret");

    putWithXclip("one\r\ntwo");
    // A single-line field turns the line break into one space: the eight bytes of "one\r\ntwo"
    // arrive as the seven of "one two". The multiline field below drops the carriage return and
    // keeps the newline.
    const auto single = field("");
    EXPECT_TRUE(single->onKeyPress(kV, kCtrl, 0));
    EXPECT_EQ(single->getText(), "one two");
    putWithXclip("one\r\ntwo"); // xclip serves one request only
    const auto multi = field("");
    multi->setMultiline(true);
    EXPECT_TRUE(multi->onKeyPress(kV, kCtrl, 0));
    EXPECT_EQ(multi->getText(), "one\ntwo");
}

} // namespace
