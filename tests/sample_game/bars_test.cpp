// What a player sees over the creatures the moment the map comes up: the real
// client on sample/ against the demo world, its window read with XGetImage
// from the character list on, and the first picture that shows the map
// searched for each creature's health bar (a 31 x 4 black frame around its
// fill) above its square, and its name above the bar.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr int BarWidth = 31, BarHeight = 4;
constexpr uint32_t Black = 0x000000;
// The information colour at full health, and the own character's mana.
constexpr uint32_t FullHealth = 0x00BC00, Mana = 0x0000FF;

struct Bar
{
    int x = 0, y = 0;     // the frame's top-left pixel in the panel
    uint32_t fill = 0;    // the colour of its inner rows
    int filled = 0;       // how many of its 29 inner columns have it
};

bool blackRun(const Picture& p, int x, int y, int n)
{
    for (int i = 0; i < n; ++i)
        if (p.at(x + i, y) != Black)
            return false;
    return true;
}

// A bar whose top row starts at (x, y): black all round, its two inner rows
// one colour from the left on.
std::optional<Bar> barAt(const Picture& p, int x, int y)
{
    if (x < 0 || y < 0 || x + BarWidth > p.width || y + BarHeight > p.height)
        return std::nullopt;
    if (!blackRun(p, x, y, BarWidth) || !blackRun(p, x, y + BarHeight - 1, BarWidth))
        return std::nullopt;
    Bar bar{x, y, p.at(x + 1, y + 1), 0};
    if (bar.fill == Black)
        return std::nullopt;
    for (int row = y + 1; row < y + BarHeight - 1; ++row) {
        if (p.at(x, row) != Black || p.at(x + BarWidth - 1, row) != Black)
            return std::nullopt;
        int filled = 0;
        while (filled < BarWidth - 2 && p.at(x + 1 + filled, row) == bar.fill)
            ++filled;
        if (row > y + 1 && filled != bar.filled)
            return std::nullopt;
        bar.filled = filled;
    }
    return bar;
}

// The topmost bar whose frame starts inside `area`.
std::optional<Bar> findBar(const Picture& p, const Box& area)
{
    for (int y = std::max(0, area.y); y < std::min(p.height, area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(p.width, area.x + area.w); ++x)
            if (const auto bar = barAt(p, x, y))
                return bar;
    return std::nullopt;
}

struct Creature
{
    std::string kind, name;
    std::array<int, 3> position{};
};

// What the sample logged of the creatures that came into view.
std::vector<Creature> appeared(const std::string& out)
{
    std::vector<Creature> all;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("[sample] appear ");
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 16));
        Creature c;
        if (fields >> c.kind >> c.name >> c.position[0] >> c.position[1] >> c.position[2])
            all.push_back(c);
    }
    return all;
}

// The first `count` numbers of the last line the sample logged that starts with `label`.
std::vector<int> logged(const std::string& out, const std::string& label, int count)
{
    const size_t at = out.rfind("[sample] " + label);
    std::vector<int> values;
    if (at == std::string::npos)
        return values;
    std::istringstream fields(out.substr(at + 9 + label.size(), out.find('\n', at) - at - 9 - label.size()));
    for (int v; int(values.size()) < count && fields >> v;)
        values.push_back(v);
    return values;
}

// How many pixels of `area` are `colour`.
int count(const Picture& p, const Box& area, uint32_t colour)
{
    int n = 0;
    for (int y = std::max(0, area.y); y < std::min(p.height, area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(p.width, area.x + area.w); ++x)
            n += p.at(x, y) == colour;
    return n;
}

// The share of the panel that shows no map: the frame buffer's black before
// its first frame, or the screen's background where a frame buffer of the
// layout before does not reach.
double unmapped(const Picture& p)
{
    constexpr uint32_t ScreenBackground = 0x204060;
    size_t none = 0;
    for (const uint32_t pixel : p.pixels)
        none += pixel == Black || pixel == ScreenBackground;
    return double(none) / double(p.pixels.size());
}

TEST(CreatureBars, TheFirstMapPictureHoldsEveryBarTheRulesDraw)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home{"bars_home"};
    // The creatures stay at home, so the picture is the world's start.
    json world = json::parse(readFile(GamePeer::demoWorldFile()));
    world["hold"] = 3600;
    const fs::path file = home.path() / "demo-held.json";
    writeFile(file, world.dump());
    const auto peer = GamePeer::demo(file.string());
    ASSERT_NE(peer->loginPort(), 0) << peer->output();
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    const WindowPictures pictures(client.window());
    client.xdotool("key Return");
    ASSERT_TRUE(client.waitLog("characters 2\n")) << client.out();

    // From the key that enters on, the first picture whose panel the map covers.
    client.raise();
    client.xdotool("key Return");
    Picture panel;
    Box box;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (panel.empty() && std::chrono::steady_clock::now() < until) {
        const Picture window = pictures.grab();
        box = mapBox(window);
        if (!box.empty()) {
            Picture shown = crop(window, box);
            if (unmapped(shown) < 0.02)
                panel = std::move(shown);
        }
    }
    ASSERT_FALSE(panel.empty()) << "the map never showed\n" << client.out();
    ASSERT_TRUE(client.waitLog("map at ")) << client.out();
    const std::string out = client.out();
    const std::vector<int> start = logged(out, "position ", 3);
    ASSERT_EQ(start.size(), 3u) << out;
    // "map at RECT seeing COLUMNS ROWS"
    const size_t seeing = out.rfind(" seeing ");
    ASSERT_NE(seeing, std::string::npos) << out;
    int columns = 0, rows = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + seeing, " seeing %d %d", &columns, &rows), 2) << out;
    const double square = double(box.w) / columns;
    ASSERT_NEAR(square, double(box.h) / rows, 1.0) << box.w << 'x' << box.h << " showing " << columns << 'x' << rows;

    std::vector<Creature> creatures = appeared(out);
    creatures.push_back({"self", "(own character)", {start[0], start[1], start[2]}});
    ASSERT_EQ(creatures.size(), world["creatures"].size() + 1) << out;
    int expected = 0;
    for (const Creature& c : creatures) {
        SCOPED_TRACE(c.kind + " " + c.name);
        ASSERT_EQ(c.position[2], start[2]);
        const int column = (columns - 1) / 2 + c.position[0] - start[0];
        const int row = (rows - 1) / 2 + c.position[1] - start[1];
        ASSERT_TRUE(column >= 0 && column < columns && row >= 0 && row < rows) << "out of view";
        // The bar stands over the square's top edge, its name above it.
        const int left = int(std::lround(column * square)), top = int(std::lround(row * square));
        const Box area{left - int(square / 2), top - int(square), int(2 * square), int(square * 1.25)};
        const std::optional<Bar> bar = findBar(panel, area);
        // NPCs show only their names on this protocol.
        if (c.kind == "npc") {
            EXPECT_FALSE(bar) << "a bar at " << bar->x << ',' << bar->y;
            continue;
        }
        ++expected;
        EXPECT_TRUE(bar) << "no health bar over the square at " << left << ',' << top << " of the " << box.w << 'x'
                         << box.h << " panel";
        if (!bar)
            continue;
        // The name is written above it in the same colour.
        const int name = count(panel, {bar->x - 24, bar->y - 16, BarWidth + 48, 15}, bar->fill);
        std::printf("%s %s: bar at %d,%d over the square at %d,%d, %d name pixels\n", c.kind.c_str(), c.name.c_str(),
                    bar->x, bar->y, left, top, name);
        EXPECT_EQ(bar->fill, FullHealth) << std::hex << bar->fill;
        EXPECT_EQ(bar->filled, BarWidth - 2);
        EXPECT_GE(name, 20) << "no name over the bar";
        // Centred on the square (a creature's displacement moves it a little).
        EXPECT_LT(std::abs(bar->x + BarWidth / 2.0 - (left + square / 2)), square / 4) << bar->x;
        if (c.kind == "self") {
            // The own character's mana bar hangs on the health bar's bottom row.
            const std::optional<Bar> mana = barAt(panel, bar->x, bar->y + BarHeight - 1);
            ASSERT_TRUE(mana) << "no mana bar under the health bar";
            EXPECT_EQ(mana->fill, Mana) << std::hex << mana->fill;
        }
    }
    EXPECT_EQ(expected, 3) << "the demo world has the own character and two monsters";
}

} // namespace
