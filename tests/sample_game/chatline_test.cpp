// The chat line of the sample as a player types into it: the real client on
// sample/ against the demo world. A line holds what one talk carries, goes
// out whole, and the console shows it whole, wrapped onto the rows below;
// Return says it whichever widget the player clicked before typing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>
#include <thread>
#include <utility>
#include <fmt/format.h>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/files.h"
#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

// Five x's a word: one glyph over and over, so that the ink of a line tells
// how many of them it shows.
std::string xWords(size_t length)
{
    std::string text;
    while (text.size() < length)
        text += text.size() % 6 == 5 ? ' ' : 'x';
    return text;
}

size_t xCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), 'x'));
}

// How much lighter than the console's own background each of its pixel
// rows is, top first: the console's text is its only light colour.
std::vector<double> inkRows(const Picture& window, const Box& console)
{
    const uint32_t background = window.at(console.x + console.w / 2, console.y + 2);
    const auto light = [](uint32_t p) { return double((p >> 16) & 0xFF) + double((p >> 8) & 0xFF) + double(p & 0xFF); };
    std::vector<double> rows;
    for (int y = console.y + 1; y < console.y + console.h - 1; ++y) {
        double sum = 0;
        for (int x = console.x + 1; x < console.x + console.w - 1; ++x)
            sum += std::max(0.0, light(window.at(x, y)) - light(background));
        rows.push_back(sum);
    }
    return rows;
}

double ink(const Picture& window, const Box& console)
{
    const std::vector<double> rows = inkRows(window, console);
    return std::accumulate(rows.begin(), rows.end(), 0.0);
}

// The ink of each row of text, the bottom one first: runs of pixel rows
// with ink between rows without.
std::vector<double> textRows(const Picture& window, const Box& console)
{
    const std::vector<double> rows = inkRows(window, console);
    std::vector<double> text;
    bool inRow = false;
    for (size_t i = rows.size(); i-- > 0;) {
        if (rows[i] > 0 && !inRow)
            text.push_back(0);
        inRow = rows[i] > 0;
        if (inRow)
            text.back() += rows[i];
    }
    return text;
}

class ChatLine : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            DV_SESSION_MISSING("needs DISPLAY");
    }
    // A new client in the game, its console holding the greeting and the
    // world's text message; on sample/ or on the work directory given.
    void enter(const fs::path& workDir = {})
    {
        pictures.reset();
        client.reset();
        peer = GamePeer::demo();
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
        SamplePlace place;
        place.workDir = workDir;
        client = std::make_unique<SampleClient>(
            home, std::vector<std::string>{fmt::format("--sample-login={}", peer->loginPort())}, place);
        ASSERT_TRUE(client->waitLog("login window shown")) << client->out();
        ASSERT_FALSE(client->window().empty()) << client->out();
        pictures = std::make_unique<WindowPictures>(client->window());
        ASSERT_EQ(client->enterAsFirstCharacter("console at "), "") << client->out() << peer->output();
        const std::string out = client->out();
        ASSERT_EQ(std::sscanf(out.c_str() + out.find("[sample] console at "), "[sample] console at %d %d %d %d",
                              &console.x, &console.y, &console.w, &console.h),
                  4)
            << out;
        ASSERT_TRUE(client->waitLog("chat Arrow keys walk")) << client->out();
        said = 0;
    }
    // Types the text and Return; the ink the line added to the console.
    double say(const std::string& text)
    {
        client->raise();
        // What came before is drawn: two pictures alike.
        double before = -1;
        waitUntil([&] {
            std::this_thread::sleep_for(200ms);
            const double now = ink(pictures->grab(), console);
            return std::exchange(before, now) == now;
        }, 15s);
        client->xdotool("type --delay 2 " + quote(text));
        client->xdotool("key Return");
        const std::string sent = peer->waitLine("RECV sendTalk", said++, 30s);
        EXPECT_FALSE(sent.empty()) << peer->output() << client->out();
        // Drawn in the next frames: two pictures alike again.
        double after = -1;
        waitUntil([&] {
            std::this_thread::sleep_for(200ms);
            const double now = ink(pictures->grab(), console);
            return std::exchange(after, now) == now && now != before;
        }, 15s);
        return after - before;
    }

    TempDir home{"chatline_home"};
    std::unique_ptr<GamePeer> peer;
    std::unique_ptr<SampleClient> client;
    std::unique_ptr<WindowPictures> pictures;
    Box console;
    int said = 0;
};

TEST_F(ChatLine, ALineHoldsOneTalkAndTheConsoleShowsItWhole)
{
    struct Case
    {
        size_t typed, sent;
    };
    for (const Case c : {Case{255, 255}, {256, 255}, {1000, 255}}) {
        SCOPED_TRACE(fmt::format("{} typed", c.typed));
        enter();
        if (HasFatalFailure())
            return;
        // The ink of one x and of the speaker's name, from two short lines.
        const double five = say(xWords(5)), ten = say(xWords(11));
        const double perX = (ten - five) / 5, name = five - 5 * perX;
        ASSERT_GT(perX, 0);

        const std::string typed = xWords(c.typed), want = typed.substr(0, c.sent);
        say(typed);
        const nlohmann::json talk = peer->waitJson("RECV sendTalk", 2, 1s);
        ASSERT_FALSE(talk.is_null()) << peer->output();
        EXPECT_EQ(talk["message"], want);
        EXPECT_TRUE(client->waitLog("chat Aria: " + want + "\n")) << client->out();
        // Every x of it on the screen, on several rows of the console: the
        // rows up to the one of the line said before it.
        const std::vector<double> rows = textRows(pictures->grab(), console);
        double added = 0;
        size_t lineRows = 0;
        while (lineRows < rows.size() && std::abs(rows[lineRows] - ten) > 0.01 * ten)
            added += rows[lineRows++];
        ASSERT_LT(lineRows, rows.size()) << "the line said before is gone";
        const double shown = (added - name) / perX;
        std::printf("%zu typed: %zu sent, about %.0f of its %zu x's shown on %zu rows\n", c.typed, c.sent, shown,
                    xCount(want), lineRows);
        EXPECT_NEAR(shown, double(xCount(want)), 0.02 * double(xCount(want)));
        EXPECT_GE(lineRows, 2u);


        const std::string out = client->out();
        EXPECT_EQ(out.find("message too large"), std::string::npos) << out;
        EXPECT_EQ(out.find("traceback"), std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
    }
}

// A module's button over the map, which only logs its clicks.
const char* const BUTTON_MODULE = R"(Module
  name: game_viplist
  autoload: true
  dependencies: [gamelib]
  scripts: [viplist]
)";
const char* const BUTTON_SCRIPT = R"(local button = nil
addHandler(g_game, "onMapKnown", function()
  button = g_ui.createWidget("ShowcaseButton", g_ui.getRootWidget())
  button:setText("VIP")
  button:setRect({ x = 300, y = 300, width = 80, height = 24 })
  button.onClick = function() g_logger.info("[button] clicked") return true end
  g_logger.info("[button] at 300 300 80 24")
end)
addHandler(g_game, "onGameEnd", function()
  if button then button:destroy() button = nil end
end)
)";

// Where the player clicks: the middle of the box the log gives after
// `logged`, moved by (dx, dy); whether the line is typed before the click or
// after it, and the key that ends it.
struct ClickRow
{
    const char* name;
    const char* logged;
    int dx, dy;
    bool typedFirst;
    const char* enter;
};

const ClickRow CLICK_ROWS[] = {
    {"the console", "[sample] console at ", 0, 0, false, "Return"},
    {"the console", "[sample] console at ", 0, 0, true, "Return"},
    {"the minimap", "[sample] minimap at ", 0, 0, false, "Return"},
    {"the minimap", "[sample] minimap at ", 0, 0, true, "Return"},
    // Below the logout button, on the side panel itself.
    {"the side panel", "[sample] logout button at ", 0, 60, false, "Return"},
    {"the side panel", "[sample] logout button at ", 0, 60, true, "Return"},
    {"a module's button", "[button] at ", 0, 0, false, "Return"},
    {"a module's button", "[button] at ", 0, 0, true, "Return"},
    {"a module's button", "[button] at ", 0, 0, true, "KP_Enter"},
};

TEST_F(ChatLine, ReturnSaysTheLineWhicheverWidgetWasClicked)
{
    TempDir work("chatline_work");
    fs::copy(fs::path(dvtest::sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
    writeFile(work / "game_viplist/viplist.qvmod", BUTTON_MODULE);
    writeFile(work / "game_viplist/viplist.lua", BUTTON_SCRIPT);
    enter(work.path());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return client->out().find("[button] at ") != std::string::npos; }, 10s))
        << client->out();
    ASSERT_TRUE(client->waitLog("minimap at ")) << client->out();
    int talks = 0;
    for (const ClickRow& row : CLICK_ROWS) {
        SCOPED_TRACE(fmt::format("{} {}, then {}", row.typedFirst ? "typed, then a click on" : "a click on, then typed",
                                 row.name, row.enter));
        Box box;
        const std::string out = client->out();
        const std::string format = std::string(row.logged) + "%d %d %d %d";
        ASSERT_EQ(std::sscanf(out.c_str() + out.find(row.logged), format.c_str(), &box.x, &box.y, &box.w, &box.h), 4)
            << out;
        if (row.typedFirst)
            client->xdotool("type abc");
        client->raise();
        client->xdotool(fmt::format("mousemove --window {} {} {} click 1", client->window(), box.x + box.w / 2 + row.dx,
                                    box.y + box.h / 2 + row.dy));
        if (!row.typedFirst)
            client->xdotool("type abc");
        client->xdotool(std::string("key ") + row.enter);
        const nlohmann::json said = peer->waitJson("RECV sendTalk", talks, 10s);
        EXPECT_FALSE(said.is_null()) << "nothing said\n" << client->out();
        talks += !said.is_null();
        if (!said.is_null()) {
            EXPECT_EQ(said["message"], std::string("abc"));
        }
        // The line is empty after: what is typed next goes out alone.
        client->xdotool("type --delay 20 x");
        client->xdotool("key Return");
        const nlohmann::json next = peer->waitJson("RECV sendTalk", talks, 10s);
        ASSERT_FALSE(next.is_null()) << client->out() << peer->output();
        ++talks;
        EXPECT_EQ(next["message"], std::string("x"));
    }
    // Said once each: nothing more comes.
    EXPECT_TRUE(peer->waitLine("RECV sendTalk", talks, 1s).empty()) << peer->output();
    EXPECT_NE(client->out().find("[button] clicked"), std::string::npos) << "no click reached the button";
    EXPECT_EQ(client->out().find("walk to "), std::string::npos) << client->out();
}

} // namespace
