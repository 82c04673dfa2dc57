#pragma once
// The real client run on sample/ as run.sh starts it, with an isolated HOME,
// driven by xdotool on its window under the test display.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sampleenv.h"
#include "support/paths.h"
#include "support/support.h"

namespace dvtest {

using namespace std::chrono_literals;

// Where a client runs: its work directory (empty: sample/) and its display
// (empty: the test display); the program it runs under (strace, say) and
// what its environment has beside the sample's, when given.
struct SamplePlace
{
    fs::path workDir;
    std::string display;
    std::vector<std::string> under;
    std::map<std::string, std::string> env;
};

// The client on sample/ with an isolated HOME, its window found by its title.
class SampleClient
{
public:
    SampleClient(const TempDir& home, const std::vector<std::string>& options, const SamplePlace& place = {})
        : m_displayName(place.display)
    {
        if (!m_displayName.empty())
            m_tools.env["DISPLAY"] = m_displayName;
        RunOptions run;
        run.cwd = place.workDir.empty() ? fs::path(dvtest::sourceDir()) / "sample" : place.workDir;
        run.env = sampleEnv(home.path());
        if (!m_displayName.empty())
            run.env["DISPLAY"] = m_displayName;
        for (const auto& [name, value] : place.env)
            run.env[name] = value;
        std::vector<std::string> argv = place.under;
        argv.push_back(dvtest::binaryDir() + "/src/Dornavel");
        argv.insert(argv.end(), options.begin(), options.end());
        m_before = titled();
        m_process = std::make_unique<Process>(argv, run);
    }
    ~SampleClient()
    {
        if (m_process->running())
            m_process->stop(SIGTERM, 10s);
    }

    Process& process() { return *m_process; }
    std::string out() const { return m_process->out() + m_process->err(); }
    bool waitLog(const std::string& line, std::chrono::milliseconds timeout = 30s)
    {
        return m_process->waitForOutput("[sample] " + line, timeout);
    }

    // At the login window: Return logs in, Return again enters as the first
    // character; then waits for `entered` in the log. Empty when it came,
    // else which line did not.
    std::string enterAsFirstCharacter(const std::string& entered)
    {
        xdotool("key Return");
        if (!waitLog("characters 2\n"))
            return "no character list";
        xdotool("key Return");
        return waitLog(entered) ? std::string() : "no \"" + entered + "\" after entering";
    }

    // The window's id once it is mapped; empty when none came. The window
    // carries no process id: it is the sample's title that was not there
    // before the client started (other programs may share the display).
    const std::string& window()
    {
        for (int i = 0; i < 100 && m_window.empty(); ++i) {
            for (const std::string& id : titled())
                if (std::find(m_before.begin(), m_before.end(), id) == m_before.end())
                    m_window = id;
            if (m_window.empty())
                std::this_thread::sleep_for(100ms);
        }
        return m_window;
    }
    // Keys go to the focused window: the window is focused before each.
    void xdotool(const std::string& what)
    {
        dvtest::run("xdotool windowfocus --sync " + window(), m_tools);
        dvtest::run("xdotool " + what, m_tools);
    }
    // The window over the others (there is no window manager), for a
    // click or a picture of it.
    void raise() { dvtest::run("xdotool windowraise " + window(), m_tools); }
    // The window's picture as the display shows it; empty when none came.
    std::string picture(const fs::path& file)
    {
        raise();
        std::this_thread::sleep_for(200ms);
        const CommandResult r = runProgram({"/usr/bin/import", "-window", window(), file.string()}, m_tools);
        return r.status == 0 && fs::exists(file) ? file.string() : std::string();
    }

    // The close a window manager sends (WM_DELETE_WINDOW): the sample has no
    // onClose of its own, so the client runs g_app.exit(). False when the
    // window or the display was not there.
    bool closeWindow()
    {
        if (window().empty())
            return false;
        Display* x = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
        if (!x)
            return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = std::stoul(window());
        e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(x, e.xclient.window, False, NoEventMask, &e) != 0;
        XCloseDisplay(x); // flushes the event
        return sent;
    }

private:
    std::vector<std::string> titled() const
    {
        return lines(dvtest::run("xdotool search --onlyvisible --name '^Dornavel sample'", m_tools).out);
    }

    std::string m_displayName;
    RunOptions m_tools; // the xdotool and import runs, on the client's display

    std::vector<std::string> m_before;
    std::unique_ptr<Process> m_process;
    std::string m_window;
};

} // namespace dvtest
