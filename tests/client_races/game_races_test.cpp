// The whole client in one game, built with ThreadSanitizer: it logs in on the
// demo world, walks, talks, the server darkens the world (the light pool goes
// on), the window is resized and the player logs out. Whatever the logic and
// the drawing threads share unguarded is reported; only the software GL
// driver's own libraries are left out (tests/tsan.supp). A module of the
// game reads the window's geometry every 2 ms while the window is resized
// over and over; another, at the login window, reads the pointer, the
// modifiers and the held keys while the pointer moves, keys are held with
// Shift, Control or Alt and the window is resized.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../sample_game/sampleclient.h"
#include "../sample_game/sampleenv.h"
#include "../sample_game/windowpictures.h"
#include "base/window/inputevent.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The world light the server sends a while after the player entered: dark
// enough that the light pool draws, a white light (palette 215).
constexpr int DarkIntensity = 80;

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The mean of every colour channel of the box, 0 to 1.
double meanOf(const Picture& p, const Box& box)
{
    double sum = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const uint32_t c = p.at(x, y);
            sum += double((c >> 16) & 0xFF) + double((c >> 8) & 0xFF) + double(c & 0xFF);
        }
    return sum / (3.0 * 255.0 * double(box.w) * double(box.h));
}

// The same mean of the daylight map at the start, as the sample's golden
// picture holds it (ImageMagick); negative when it cannot be read.
double daylightMean()
{
    const CommandResult r =
        runProgram({"/usr/bin/convert", sourceDir() + "/tests/fixtures/sample_game/map-start.png", "-alpha", "off",
                    "-format", "%[fx:mean]", "info:"});
    return r.status == 0 && !r.out.empty() ? std::stod(r.out) : -1.0;
}

// What a module of the game may do: read the window's geometry every 2 ms
// on the logic thread. Each size is logged the first time it is seen.
constexpr const char* ReaderScript = R"lua(
local seen = {}
local reads = 0
local function note(what, size)
  local key = string.format("%s %dx%d", what, size.width, size.height)
  if not seen[key] then
    seen[key] = true
    g_logger.info(string.format("[reader] %s at read %d", key, reads))
  end
end
local function read()
  reads = reads + 1
  note("size", g_window.getSize())
  note("unmaximized", g_window.getUnmaximizedSize())
  local position = g_window.getPosition()
  if type(position.x) ~= "number" or type(position.y) ~= "number" then
    g_logger.error("[reader] no position")
  end
  g_dispatcher.scheduleEvent(read, 2)
end
g_dispatcher.scheduleEvent(read, 2)
)lua";

// The sizes of the resizes: each width has its own height, so a size read
// half before and half after a resize is none of them.
struct WindowSize
{
    int width, height;
    auto operator<=>(const WindowSize&) const = default;
};
constexpr int Resizes = 200;
WindowSize resizeSize(int i) { return {640 + 3 * i, 500 + 2 * i}; }

// The window resized that many times, 5 ms apart, from a connection of the
// test's own (as a user dragging its border would). False when the display
// cannot be opened.
bool resizeOverAndOver(const std::string& window)
{
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        return false;
    for (int i = 0; i < Resizes; ++i) {
        const WindowSize s = resizeSize(i);
        XResizeWindow(x, std::stoul(window), unsigned(s.width), unsigned(s.height));
        XFlush(x);
        std::this_thread::sleep_for(5ms);
    }
    XCloseDisplay(x);
    return true;
}

// The sizes the reader logged under that name ("size", "unmaximized").
std::vector<WindowSize> readSizes(const std::string& out, const std::string& what)
{
    std::vector<WindowSize> sizes;
    const std::string prefix = "[reader] " + what + " ";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        int w = 0, h = 0;
        if (std::sscanf(out.c_str() + at + prefix.size(), "%dx%d", &w, &h) == 2)
            sizes.push_back({w, h});
    }
    return sizes;
}

// What the peer or the client printed, waited for while the client runs: a
// report ends the client (halt_on_error), and the wait ends with it.
class Game
{
public:
    Game(GamePeer& peer, SampleClient& client) : m_peer(peer), m_client(client) {}
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s)
    {
        waitUntil([&] { return done() || !m_client.process().running(); }, timeout);
        return done();
    }
    bool logged(const std::string& line, std::chrono::milliseconds timeout = 30s)
    {
        return until([&] { return m_client.out().find("[sample] " + line) != std::string::npos; }, timeout);
    }
    bool peerSaid(const std::string& prefix, std::chrono::milliseconds timeout = 30s)
    {
        return until([&] { return !m_peer.waitLine(prefix, 0, 0ms).empty(); }, timeout);
    }
    std::string out() const { return m_client.out() + m_peer.output(); }

private:
    GamePeer& m_peer;
    SampleClient& m_client;
};

TEST(ClientRaces, AGameUnderThreadSanitizerReportsNoRace)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home("client_races_home");
    json world = json::parse(readFile(GamePeer::demoWorldFile()));
    world["hold"] = 3600; // only the player moves
    // Daylight on entering turns the light pool off; the darkness the server
    // sends a second later turns it on again.
    world["light"] = {255, 215};
    world["hostile"] = {{"send", {{"message", "world_light"}, {"intensity", DarkIntensity}, {"colour", 215}}},
                        {"after", 1},
                        {"total", 1}};
    const fs::path worldFile = home.path() / "demo-light.json";
    writeFile(worldFile, world.dump());
    const auto peer = GamePeer::demo(worldFile.string());
    ASSERT_NE(peer->loginPort(), 0) << peer->output();

    TempDir work("client_races_work");
    fs::copy(fs::path(sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
    writeFile(work / "init.lua", readFile(work / "init.lua") + ReaderScript);
    SamplePlace place;
    place.workDir = work.path();
    place.env["TSAN_OPTIONS"] =
        "halt_on_error=1:second_deadlock_stack=1:suppressions=" + sourceDir() + "/tests/tsan.supp";
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())}, place);
    Game game(*peer, client);
    ASSERT_TRUE(game.logged("login window shown", 60s)) << game.out();
    ASSERT_FALSE(client.window().empty()) << game.out();
    // The client that runs carries ThreadSanitizer's runtime.
    EXPECT_NE(readFile(fmt::format("/proc/{}/maps", client.process().pid())).find("/libtsan"), std::string::npos)
        << binaryDir() << "/src/Dornavel is not built with ThreadSanitizer";

    client.xdotool("key Return");
    ASSERT_TRUE(game.logged("characters 2\n")) << game.out();
    client.xdotool("key Return");
    ASSERT_TRUE(game.logged("position 1000 1000 7\n")) << game.out();
    // A step waits for the step time since the player was made: a key that
    // came too early sends nothing and is pressed again.
    bool stepped = false;
    for (int tries = 0; tries < 10 && !stepped && client.process().running(); ++tries) {
        std::this_thread::sleep_for(1s);
        client.xdotool("key Right");
        stepped = game.peerSaid("RECV sendWalkEast", 5s);
    }
    ASSERT_TRUE(stepped) << game.out();
    ASSERT_TRUE(game.logged("position 1001 1000 7\n")) << game.out();
    client.xdotool("type hello");
    client.xdotool("key Return");
    ASSERT_TRUE(game.logged("chat Aria: hello\n")) << game.out();

    // The darkness is drawn: the map shows about the light's share of the daylight.
    ASSERT_TRUE(game.peerSaid("FLOODED 1")) << game.out();
    const double daylight = daylightMean();
    ASSERT_GT(daylight, 0.1);
    const WindowPictures pictures(client.window());
    Box map;
    double dark = -1;
    game.until([&] {
        std::this_thread::sleep_for(200ms);
        const Picture p = pictures.grab();
        map = mapBox(p);
        dark = map.empty() ? -1 : meanOf(p, map) / daylight;
        return dark > 0 && dark < 0.5;
    });
    EXPECT_GT(dark, DarkIntensity / 255.0 * 0.6) << "the map is drawn: " << dark << " of the daylight";
    EXPECT_LT(dark, 0.5) << "the map is darkened: " << dark << " of the daylight";

    // The window resized over and over while the module reads its geometry:
    // every size it reads from then on is one the window had, whole.
    const std::string beforeResizes = client.out();
    ASSERT_TRUE(resizeOverAndOver(client.window()));
    const WindowSize last = resizeSize(Resizes - 1);
    for (const char* what : {"size", "unmaximized"}) {
        const std::string lastSeen = fmt::format("[reader] {} {}x{} ", what, last.width, last.height);
        EXPECT_TRUE(game.until([&] { return client.out().find(lastSeen) != std::string::npos; })) << game.out();
    }
    const std::set<WindowSize> had = [] {
        std::set<WindowSize> sizes;
        for (int i = 0; i < Resizes; ++i)
            sizes.insert(resizeSize(i));
        return sizes;
    }();
    for (const char* what : {"size", "unmaximized"}) {
        // Each size is logged once: those not seen before the resizes.
        const std::vector<WindowSize> before = readSizes(beforeResizes, what);
        std::vector<WindowSize> read;
        for (const WindowSize& s : readSizes(client.out(), what))
            if (std::find(before.begin(), before.end(), s) == before.end())
                read.push_back(s);
        for (const WindowSize& s : read)
            EXPECT_TRUE(had.count(s)) << what << " " << s.width << "x" << s.height << " is no size the window had";
        // Reads came between the resizes, not only after the last.
        EXPECT_GT(read.size(), 2u) << what << "\n" << game.out();
    }

    // A smaller window: the interface is laid out again and drawn at the new size.
    ASSERT_FALSE(map.empty()) << game.out();
    client.xdotool("windowsize " + client.window() + " 900 640");
    Box resized;
    game.until([&] {
        std::this_thread::sleep_for(200ms);
        const Picture p = pictures.grab();
        resized = p.width == 900 && p.height == 640 ? mapBox(p) : Box{};
        return !resized.empty() && resized.w < map.w;
    });
    EXPECT_FALSE(resized.empty()) << game.out();
    EXPECT_LT(resized.w, map.w) << game.out();

    // Ctrl+L logs out: the login window comes back.
    client.xdotool("key ctrl+l");
    ASSERT_TRUE(game.peerSaid("RECV sendLogout")) << game.out();
    EXPECT_TRUE(game.until([&] { return count(client.out(), "[sample] login window shown\n") == 2; }))
        << game.out();
    ASSERT_TRUE(client.closeWindow());
    const auto result = client.process().wait(60s);
    ASSERT_TRUE(result.has_value()) << game.out();
    EXPECT_TRUE(result->exited && result->status == 0) << game.out();
    EXPECT_EQ(client.out().find("ThreadSanitizer"), std::string::npos) << game.out();
}

// What a module that follows the pointer and the keyboard reads every 2 ms
// on the logic thread. Each position, mask and held key is logged the first
// time it is seen.
constexpr const char* InputReaderScript = R"lua(
local seen = {}
local reads = 0
local function note(what)
  if not seen[what] then
    seen[what] = true
    g_logger.info(string.format("[input] %s at read %d", what, reads))
  end
end
local function read()
  reads = reads + 1
  local mouse = g_window.getMousePosition()
  note(string.format("mouse %d,%d", mouse.x, mouse.y))
  note(string.format("modifiers %d", g_window.getKeyboardModifiers()))
  for key = 1, 40 do
    if g_window.isKeyPressed(key) then note(string.format("key %d", key)) end
  end
  note(string.format("density %g", g_window.getDisplayDensity()))
  g_dispatcher.scheduleEvent(read, 2)
end
g_dispatcher.scheduleEvent(read, 2)
)lua";

// The pointer's places in the window: each x has its own y, so a position
// read half before and half after a move is none of them.
constexpr int Moves = 40;
Point movePoint(int i) { return Point(20 + 7 * i, 15 + 4 * i); }

// What the reader logged under that name, from those lines of the output.
std::vector<std::string> inputNotes(const std::string& out, const std::string& what)
{
    std::vector<std::string> notes;
    const std::string prefix = "[input] " + what + " ";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1))
        notes.push_back(out.substr(at + prefix.size(), out.find(' ', at + prefix.size()) - at - prefix.size()));
    return notes;
}

TEST(ClientRaces, InputReadWhileThePointerMovesKeysArePressedAndTheWindowIsResized)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home("client_races_input_home");
    TempDir work("client_races_input_work");
    fs::copy(fs::path(sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
    writeFile(work / "init.lua", readFile(work / "init.lua") + InputReaderScript);
    SamplePlace place;
    place.workDir = work.path();
    place.env["TSAN_OPTIONS"] =
        "halt_on_error=1:second_deadlock_stack=1:suppressions=" + sourceDir() + "/tests/tsan.supp";
    SampleClient client(home, {}, place);
    const auto logged = [&](const std::string& what) {
        return waitUntil([&] { return client.out().find(what) != std::string::npos || !client.process().running(); },
                         60s) &&
               client.out().find(what) != std::string::npos;
    };
    ASSERT_TRUE(logged("[sample] login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();

    // A quarter of the moves with Shift and Left held, one with Control and
    // Right, one with Alt and Home (keys the login window's edit takes
    // quietly), one with none; the window resized over and over meanwhile.
    // Keys stay held until the module has read them: a client under the
    // sanitizer takes the events queued while it was busy at once.
    struct Held { const char* modifier; const char* key; uint32_t mask; int code; };
    const Held held[] = {{"shift", "Left", Fw::KeyboardShiftModifier, Fw::KeyLeft},
                         {"ctrl", "Right", Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier, Fw::KeyRight},
                         {"alt", "Home", Fw::KeyboardAltModifier, Fw::KeyHome},
                         {nullptr, nullptr, 0, 0}};
    constexpr int PerKey = Moves / 4;
    const std::string before = client.out();
    bool resized = false;
    std::thread resizes([&] { resized = resizeOverAndOver(client.window()); });
    for (int k = 0; k < 4; ++k) {
        const Held& h = held[k];
        std::string steps = h.key ? fmt::format("keydown {} keydown {} ", h.modifier, h.key) : "";
        for (int i = k * PerKey; i < (k + 1) * PerKey; ++i)
            steps += fmt::format("mousemove --window {} {} {} sleep 0.02 ", client.window(), movePoint(i).x,
                                 movePoint(i).y);
        client.xdotool(steps);
        if (!h.key)
            continue;
        EXPECT_TRUE(logged(fmt::format("[input] modifiers {} ", h.mask))) << h.modifier << "\n" << client.out();
        EXPECT_TRUE(logged(fmt::format("[input] key {} ", h.code))) << h.key << "\n" << client.out();
        client.xdotool(fmt::format("keyup {} keyup {}", h.key, h.modifier));
    }
    resizes.join();
    EXPECT_TRUE(resized);
    const Point last = movePoint(Moves - 1);
    EXPECT_TRUE(logged(fmt::format("[input] mouse {},{} ", last.x, last.y))) << client.out();

    // Every position read is one the pointer had, whole, and reads came
    // between the moves.
    std::set<std::string> had;
    for (int i = 0; i < Moves; ++i)
        had.insert(fmt::format("{},{}", movePoint(i).x, movePoint(i).y));
    const std::vector<std::string> earlier = inputNotes(before, "mouse");
    size_t read = 0;
    for (const std::string& p : inputNotes(client.out(), "mouse"))
        if (std::find(earlier.begin(), earlier.end(), p) == earlier.end()) {
            EXPECT_TRUE(had.count(p)) << p << " is no position the pointer had";
            ++read;
        }
    EXPECT_GT(read, 2u) << client.out();
    EXPECT_EQ(inputNotes(client.out(), "density"), std::vector<std::string>{"1"});

    ASSERT_TRUE(client.closeWindow());
    const auto result = client.process().wait(60s);
    ASSERT_TRUE(result.has_value()) << client.out();
    EXPECT_TRUE(result->exited && result->status == 0) << client.out();
    EXPECT_EQ(client.out().find("ThreadSanitizer"), std::string::npos) << client.out();
}

} // namespace
