// The map panel as a player sees it: the real client on sample/ against the
// demo world, its window read with XGetImage every 40 ms while an arrow key
// is held, and compared with the map frame F12 writes (which the frame
// model checks) scaled to the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/gamepeer.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A PNG through ImageMagick, resized to `size` when given ("WxH!").
Picture readPng(const std::string& file, const std::string& size = {})
{
    const CommandResult shape = runProgram({"/usr/bin/identify", "-format", "%w %h", file});
    Picture p;
    if (std::sscanf(shape.out.c_str(), "%d %d", &p.width, &p.height) != 2)
        return {};
    std::vector<std::string> argv = {"/usr/bin/convert", file};
    if (!size.empty()) {
        argv.insert(argv.end(), {"-resize", size});
        std::sscanf(size.c_str(), "%dx%d", &p.width, &p.height);
    }
    argv.insert(argv.end(), {"-depth", "8", "rgb:-"});
    const CommandResult raw = runProgram(argv);
    if (raw.out.size() != size_t(p.width) * size_t(p.height) * 3)
        return {};
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint32_t(uint8_t(raw.out[3 * i])) << 16 | uint32_t(uint8_t(raw.out[3 * i + 1])) << 8 |
                      uint8_t(raw.out[3 * i + 2]);
    return p;
}

// Root-mean-square difference in 0..1 of the pixels of `a` at (x, y) + offset
// against `b` at (x, y), over where both have pixels.
double rmse(const Picture& a, const Picture& b, int dx = 0, int dy = 0)
{
    double sum = 0;
    size_t n = 0;
    for (int y = std::max(0, -dy); y < b.height && y + dy < a.height; ++y)
        for (int x = std::max(0, -dx); x < b.width && x + dx < a.width; ++x) {
            const uint32_t p = a.at(x + dx, y + dy), q = b.at(x, y);
            for (int shift : {0, 8, 16}) {
                const double d = (double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF)) / 255.0;
                sum += d * d;
            }
            n += 3;
        }
    return n ? std::sqrt(sum / double(n)) : 1.0;
}

// The colour of the F12 frame that only the middle square (the followed
// player) shows: the most common one there found nowhere outside the middle
// 3 x 3 squares.
uint32_t ownColour(const Picture& frame, int square)
{
    const int cols = frame.width / square, rows = frame.height / square;
    const int mx = (cols - 1) / 2, my = (rows - 1) / 2;
    std::map<uint32_t, int> inside;
    std::map<uint32_t, bool> outside;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int sx = x / square, sy = y / square;
            if (sx == mx && sy == my)
                ++inside[frame.at(x, y)];
            else if (std::abs(sx - mx) > 1 || std::abs(sy - my) > 1)
                outside[frame.at(x, y)] = true;
        }
    uint32_t best = 0;
    int most = 0;
    for (const auto& [colour, n] : inside)
        if (!outside.count(colour) && n > most) {
            best = colour;
            most = n;
        }
    return most >= 40 ? best : 0xFFFFFFFF;
}

struct Spot
{
    double x = 0, y = 0;
    int pixels = 0;
};

// Where the pixels of `colour` lie in the panel: their median point, which
// the legs and arms of a walk's phases hardly move.
Spot find(const Picture& panel, uint32_t colour)
{
    std::vector<int> xs, ys;
    for (int y = 0; y < panel.height; ++y)
        for (int x = 0; x < panel.width; ++x)
            if (channelDistance(panel.at(x, y), colour) <= 6) {
                xs.push_back(x);
                ys.push_back(y);
            }
    Spot s;
    s.pixels = int(xs.size());
    if (xs.empty())
        return s;
    const auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return double(v[v.size() / 2]);
    };
    s.x = median(xs);
    s.y = median(ys);
    return s;
}

// The sample's client logged into the demo world on loginPort.
class Client : public SampleClient
{
public:
    Client(const TempDir& home, int loginPort) : SampleClient(home, {fmt::format("--sample-login={}", loginPort)}) {}
    int count(const std::string& what) const
    {
        const std::string text = out();
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The last position the sample logged.
    std::array<int, 3> position() const
    {
        const std::string text = out();
        const std::string mark = "[sample] position ";
        std::array<int, 3> p{-1, -1, -1};
        const size_t at = text.rfind(mark);
        if (at != std::string::npos)
            std::sscanf(text.c_str() + at + mark.size(), "%d %d %d", &p[0], &p[1], &p[2]);
        return p;
    }
    // The nth map picture F12 writes, counted from 1.
    std::string mapShot(int nth)
    {
        xdotool("key F12");
        const std::string mark = "[sample] map screenshot ";
        std::string shot;
        waitUntil([&] {
            const std::string text = out();
            size_t at = std::string::npos;
            for (int i = 0; i < nth; ++i)
                if ((at = text.find(mark, at == std::string::npos ? 0 : at + 1)) == std::string::npos)
                    return false;
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return false;
            shot = text.substr(at + mark.size(), end - at - mark.size());
            return true;
        }, 30s);
        if (!shot.empty() && !waitUntil([&] { return readFile(shot).find("IEND") != std::string::npos; }, 30s))
            shot.clear();
        return shot;
    }
};

constexpr int SpriteSize = 32;
// The largest difference of a panel from the map frame it shows.
constexpr double FrameMatch = 0.10;

class Camera : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            DV_SESSION_MISSING("needs DISPLAY");
        // The creatures stay at home: the ground is all that moves.
        world = json::parse(readFile(GamePeer::demoWorldFile()));
        world["hold"] = 3600;
        const fs::path file = home.path() / "demo-held.json";
        writeFile(file, world.dump());
        peer = GamePeer::demo(file.string());
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
        client = std::make_unique<Client>(home, peer->loginPort());
        ASSERT_TRUE(client->waitLog("login window shown")) << client->out();
        ASSERT_FALSE(client->window().empty()) << client->out();
        pictures = std::make_unique<WindowPictures>(client->window());
        client->xdotool("key Return");
        ASSERT_TRUE(client->waitLog("characters 2\n")) << client->out();
    }
    void enter()
    {
        client->xdotool("key Return");
        ASSERT_TRUE(client->waitLog("online\n")) << client->out() << peer->output();
        ASSERT_TRUE(client->waitLog("position ")) << client->out();
    }
    // The first panel shown within a time-out (a busy machine draws late).
    Picture shownPanel(Box* where = nullptr)
    {
        Picture p;
        waitUntil([&] { return !(p = panel(where)).empty(); }, 15s);
        return p;
    }
    // The panel once it shows the map frame `shot` (and `ready` holds for
    // its box), read until then: a busy machine draws late. The last one
    // read when it never does.
    Picture panelShowing(const std::string& shot, Box* where = nullptr,
                         const std::function<bool(const Box&)>& ready = {})
    {
        Box box;
        Picture shown, frame;
        waitUntil([&] {
            shown = panel(&box);
            if (shown.empty() || (ready && !ready(box)))
                return false;
            if (frame.width != shown.width || frame.height != shown.height)
                frame = readPng(shot, fmt::format("{}x{}!", shown.width, shown.height));
            return !frame.empty() && rmse(shown, frame) < FrameMatch;
        }, 15s, 50ms);
        if (where)
            *where = box;
        return shown;
    }
    Picture panel(Box* where = nullptr)
    {
        const Picture window = pictures->grab();
        const Box box = mapBox(window);
        if (where)
            *where = box;
        return box.empty() ? Picture() : crop(window, box);
    }

    TempDir home{"camera_home"};
    json world;
    std::unique_ptr<GamePeer> peer;
    std::unique_ptr<Client> client;
    std::unique_ptr<WindowPictures> pictures;
};

// The panel at rest against the F12 frame scaled to it: aligned, it is
// closer than shifted by a square either way, and close.
void expectShowsTheFrame(const Picture& shown, const std::string& shot, const std::string& what)
{
    ASSERT_FALSE(shown.empty()) << what;
    const Picture frame = readPng(shot, fmt::format("{}x{}!", shown.width, shown.height));
    ASSERT_FALSE(frame.empty()) << shot;
    const Picture full = readPng(shot);
    const int square = int(std::lround(double(SpriteSize) * shown.width / full.width));
    const double aligned = rmse(shown, frame);
    // The outlined names and the bars are over the panel only: at the
    // smallest window they cover most of a tenth of it.
    EXPECT_LT(aligned, FrameMatch) << what << ' ' << shot;
    for (const auto& [dx, dy] : {std::pair{square, 0}, {-square, 0}, {0, square}, {0, -square}})
        EXPECT_LT(aligned, rmse(shown, frame, dx, dy)) << what << " the panel matches the frame moved by " << dx
                                                       << ',' << dy << ' ' << shot;
}

TEST_F(Camera, TheFollowedPlayerStaysCentredAndTheGroundScrollsUnderIt)
{
    enter();
    std::this_thread::sleep_for(1s);
    int shots = 0;
    const std::string atStart = client->mapShot(++shots);
    ASSERT_FALSE(atStart.empty()) << client->out();
    Box box;
    const Picture rest = panelShowing(atStart, &box);
    expectShowsTheFrame(rest, atStart, "at the start");

    const Picture frame = readPng(atStart);
    ASSERT_FALSE(frame.empty());
    const uint32_t colour = ownColour(frame, SpriteSize);
    ASSERT_NE(colour, 0xFFFFFFFFu) << "no colour of the player's own in " << atStart;
    const Spot home = find(rest, colour);
    ASSERT_GT(home.pixels, 20);
    // The player is on the middle square of the panel.
    const double square = double(box.w) * SpriteSize / frame.width;
    EXPECT_LT(std::abs(home.x - box.w / 2.0), square / 2) << home.x;
    EXPECT_LT(std::abs(home.y - box.h / 2.0), square / 2) << home.y;

    struct Walk
    {
        const char* key;
        int dx, dy;
    };
    // Each walk is undone by the next, so the player stays on the roads
    // however many steps a machine's key repeat gives.
    for (const Walk walk : {Walk{"Right", 1, 0}, {"Left", -1, 0}, {"Down", 0, 1}, {"Up", 0, -1}}) {
        SCOPED_TRACE(walk.key);
        const std::array<int, 3> from = client->position();
        const int positions = client->count("[sample] position ");
        std::vector<Picture> frames{panel()};
        client->xdotool(std::string("keydown ") + walk.key);
        // Held 2.5 s by the clock: a picture may take longer to read than
        // the 40 ms between them.
        auto next = std::chrono::steady_clock::now();
        const auto end = next + 2500ms;
        while (std::chrono::steady_clock::now() < end) {
            next += 40ms;
            std::this_thread::sleep_until(next);
            frames.push_back(panel());
        }
        client->xdotool(std::string("keyup ") + walk.key);
        // The last step ends, and the one the key repeat may have queued.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(100ms);
            frames.push_back(panel());
        }
        const std::array<int, 3> to = client->position();
        const int steps = client->count("[sample] position ") - positions;
        ASSERT_GE(steps, 2) << client->out() << peer->output();
        // Only that way (a blocked step may still be logged).
        EXPECT_GE((to[0] - from[0]) * walk.dx + (to[1] - from[1]) * walk.dy, 2) << client->out();
        EXPECT_EQ((to[0] - from[0]) * walk.dy, (to[1] - from[1]) * walk.dx) << client->out();

        // Frame by frame: the player's pixels where they are once it stands
        // facing that way, the ground around it changing from one picture to
        // the next while it walks.
        for (const Picture& p : frames) {
            ASSERT_FALSE(p.empty());
            ASSERT_EQ(p.width, rest.width);
            ASSERT_EQ(p.height, rest.height);
        }
        const Spot facing = find(frames.back(), colour);
        EXPECT_LT(std::abs(facing.x - box.w / 2.0), square / 2) << facing.x;
        EXPECT_LT(std::abs(facing.y - box.h / 2.0), square / 2) << facing.y;
        double worstX = 0, worstY = 0;
        int moved = 0, first = -1, last = -1;
        std::vector<bool> changed(frames.size(), false);
        std::vector<Spot> spots;
        for (size_t i = 0; i < frames.size(); ++i) {
            spots.push_back(find(frames[i], colour));
            ASSERT_GT(spots.back().pixels, home.pixels / 2) << "frame " << i;
            if (i == 0)
                continue;
            // The squares around the player, its name and its bars left out.
            int differing = 0, counted = 0;
            for (int y = 0; y < rest.height; ++y)
                for (int x = 0; x < rest.width; ++x) {
                    if (std::abs(x - home.x) < 1.5 * square && y > home.y - 2.5 * square && y < home.y + square)
                        continue;
                    ++counted;
                    if (channelDistance(frames[i].at(x, y), frames[i - 1].at(x, y)) > 24)
                        ++differing;
                }
            changed[i] = differing > counted / 200;
            if (changed[i]) {
                if (first < 0)
                    first = int(i);
                last = int(i);
            }
        }
        ASSERT_GE(first, 0) << "the ground never moved";
        for (int i = first; i <= last; ++i)
            moved += changed[size_t(i)];
        // Before the first step the player may still face the last way. A
        // picture read while the client swaps may mix two frames: one such
        // in twenty is let by, two pixels off at most.
        int off = 0;
        for (size_t i = size_t(first); i < spots.size(); ++i) {
            const double dx = std::abs(spots[i].x - facing.x), dy = std::abs(spots[i].y - facing.y);
            worstX = std::max(worstX, dx);
            worstY = std::max(worstY, dy);
            off += dx > 1 || dy > 1;
        }
        const double share = double(moved) / double(last - first + 1);
        std::printf("camera %s: %d steps, %d frames walking, the ground moved in %d (%.0f %%, %.1f a step), the player at most "
                    "%.1f, %.1f px from the centre (%d pictures more than 1 px)\n",
                    walk.key, steps, last - first + 1, moved, 100 * share, double(moved) / steps, worstX, worstY, off);
        EXPECT_LE(worstX, 2.0);
        EXPECT_LE(worstY, 2.0);
        EXPECT_LE(off * 20, int(spots.size()) - first) << off << " pictures more than a pixel off";
        // The ground moves in nearly every picture of the walk, however few a
        // busy machine reads; a camera that jumps a square a step moves it
        // only in the picture after each jump (with a picture or two a step,
        // the player off the middle between jumps shows it).
        EXPECT_GE(3 * moved, 2 * (last - first + 1))
            << moved << " of " << last - first + 1 << " pictures of the walk show moving ground";

        // At rest the panel shows what the map frame holds.
        const std::string shot = client->mapShot(++shots);
        ASSERT_FALSE(shot.empty()) << client->out();
        expectShowsTheFrame(panelShowing(shot), shot, walk.key);
    }
}

} // namespace

namespace {

// The share of the rectangle's pixels that still show the map picture.
double mapLeft(const Picture& window, const Box& box, const Picture& map)
{
    if (window.empty())
        return 1.0;
    int same = 0;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            same += channelDistance(window.at(box.x + x, box.y + y), map.at(x, y)) <= 8;
    return double(same) / double(box.w * box.h);
}

} // namespace

TEST_F(Camera, OfflineTheFormerMapRectangleHoldsNoMap)
{
    struct Case
    {
        const char* how;
        bool stopWorld;
    };
    for (const Case c : {Case{"a logout", false}, Case{"the world stopped", true}}) {
        SCOPED_TRACE(c.how);
        if (!client) {
            SetUp();
            if (HasFatalFailure())
                return;
        }
        enter();
        std::this_thread::sleep_for(1s);
        Box box;
        const Picture map = shownPanel(&box);
        ASSERT_FALSE(map.empty());
        if (c.stopWorld)
            peer.reset();
        else
            client->xdotool("key ctrl+l"); // the sample's logout key
        if (c.stopWorld)
            ASSERT_TRUE(client->waitLog("login window: The connection to the game world was lost.\n")) << client->out();
        else
            ASSERT_TRUE(waitUntil([&] { return client->count("[sample] login window shown") == 2; }, 30s))
                << client->out();
        // Frames go on after the login window came, late on a busy machine:
        // the rectangle is read until the map has gone, which a map frame
        // kept past the game never does.
        double left = 1.0;
        waitUntil([&] { return (left = mapLeft(pictures->grab(), box, map)) < 0.05; }, 15s, 100ms);
        std::printf("offline after %s: %.0f %% of the map rectangle still shows the map\n", c.how, 100 * left);
        EXPECT_LT(left, 0.05) << c.how;
        // The next case starts from a new client and world.
        pictures.reset();
        client.reset();
        peer.reset();
    }
}

TEST_F(Camera, ASmallerWindowShowsTheWholeMapAtOnce)
{
    enter();
    std::this_thread::sleep_for(1s);
    Box before;
    ASSERT_FALSE(shownPanel(&before).empty());
    client->xdotool(fmt::format("windowsize --sync {} 520 420", client->window()));
    const std::string shot = client->mapShot(1);
    ASSERT_FALSE(shot.empty()) << client->out();
    // A view left at its old place never shows the frame.
    Box after;
    const Picture shown = panelShowing(shot, &after, [&](const Box& box) { return box.w < before.w; });
    ASSERT_FALSE(shown.empty());
    ASSERT_LT(after.w, before.w) << "the panel did not shrink";
    expectShowsTheFrame(shown, shot, "after the resize");
}
