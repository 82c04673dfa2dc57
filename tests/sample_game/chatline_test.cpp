// The chat line of the sample as a player types into it: the real client on
// sample/ against the demo world. A line holds what one talk carries, goes
// out whole, and the console shows it whole, wrapped onto the rows below.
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
    // world's text message.
    void enter()
    {
        pictures.reset();
        client.reset();
        peer = GamePeer::demo();
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
        client = std::make_unique<SampleClient>(home, std::vector<std::string>{
                                                          fmt::format("--sample-login={}", peer->loginPort())});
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

} // namespace
