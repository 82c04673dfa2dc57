// UIProgressRect: the timer on the manual clock and g_dispatcher with its Lua
// events, the time texts against printf, and the wiped rectangle as the
// triangles the painter gets.
#include <array>
#include <cstdio>
#include <sstream>

#include "drawtest.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiprogressrect.h"

namespace {

// Drives a progress widget with a hand-moved clock and compares what comes out: the Lua event log,
// the getters, and the triangles that reach the painter. ProgressRectTest hangs one widget under
// root and exposes it to Lua as w, whose handlers append to the calls table; a test advances the
// clock and reads that table back. ProgressWipeTest adds a fixed rectangle, padding and colour, so
// corners can be written down as numbers. The base SetUp has to run first in both fixtures,
// because root and the widget come from it.
struct Triangle
{
    std::array<Point, 3> corners;
    uint32_t color;
    // Corner order counts: the same triangle listed from another corner compares unequal.
    bool operator==(const Triangle&) const = default;
};

// Has to stay in Triangle's namespace, where gtest finds it by argument-dependent lookup when it
// prints a failed comparison.
std::ostream& operator<<(std::ostream& os, const Triangle& t)
{
    os << "{";
    for (const Point& p : t.corners)
        os << "(" << p.x << "," << p.y << ")";
    // std::hex sticks to the stream, so std::dec restores decimal for the corners of the next
    // triangle.
    return os << " #" << std::hex << t.color << std::dec << "}";
}

class ProgressRectTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        g_lua.registerClass<UIProgressRect, UIWidget>("UIProgressRect");
        widget = std::make_shared<UIProgressRect>();
        root->addChild(widget);
        expose("w", widget);
        // An update is logged as percent, remaining ms and elapsed ms: 100 ms into a 1000 ms run
        // gives "10 900 100".
        run("function w.onProgressUpdate(self, p, r, e) table.insert(calls, p .. ' ' .. r .. ' ' .. e) end "
            "function w.onProgressFinish(self) table.insert(calls, 'finish') end");
    }
    void TearDown() override
    {
        widget.reset();
        DrawTest::TearDown();
    }
    // The order matters: g_clock picks up the moved time before poll() runs what is due. Polled
    // first, a tick would still be judged by the old time.
    void advance(int64_t ms)
    {
        m_clock.advanceMillis(ms);
        g_clock.update();
        poll();
    }
    // The triangles of one recorded frame of the widget, as the painter got them.
    std::vector<Triangle> triangles()
    {
        record(widget);
        std::vector<Triangle> out;
        for (const PainterCall& call : painter.calls) {
            // Six values make one triangle, an x and a y for each of three corners; an incomplete
            // tail is skipped.
            for (size_t i = 0; i + 6 <= call.vertexData.size(); i += 6) {
                Triangle t{};
                for (int c = 0; c < 3; ++c)
                    t.corners[c] = Point(int(call.vertexData[i + 2 * c]), int(call.vertexData[i + 2 * c + 1]));
                t.color = call.color;
                out.push_back(t);
            }
        }
        return out;
    }
    void applyStyle(const std::string& text)
    {
        std::istringstream in(text);
        widget->setStyleFromNode(QVMLDocument::parse(in, "/styles/progress.qvml"));
    }

    std::shared_ptr<UIProgressRect> widget;
};

TEST_F(ProgressRectTest, TimerRaisesAnUpdateEveryTenthOfTheDurationThenFinishes)
{
    const char* texts[] = {"1.0s", "0.90s", "0.80s", "0.70s", "0.60s", "0.50s",
                           "0.40s", "0.30s", "0.20s", "0.10s", ""};
    widget->setDuration(1000);
    widget->start();
    std::string expected;
    // Step 0 is the update start() raises itself, so the clock stays put. Step 3 reads "30 700
    // 300" with the text "0.70s".
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        if (step > 0)
            advance(100);
        expected += (step ? "\n" : "") + std::to_string(step * 10) + " " + std::to_string(1000 - step * 100) + " " +
                    std::to_string(step * 100);
        if (step == 10)
            expected += "\nfinish";
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(widget->getText(), texts[step]);
        EXPECT_EQ(widget->getTimeElapsed(), uint32_t(step * 100));
    }
    EXPECT_FALSE(widget->isRunning());
    EXPECT_EQ(widget->getPercent(), 100.0f);
    advance(1000);
    // Eleven updates, from 0 to 100 percent, plus one finish.
    EXPECT_EQ(callCount(), 12); // nothing after the finish
}

TEST_F(ProgressRectTest, StartWithoutDurationFinishesAtOnce)
{
    widget->setText("old");
    widget->start();
    EXPECT_EQ(calls(), "100 0 0\nfinish");
    EXPECT_FALSE(widget->isRunning());
    EXPECT_EQ(widget->getPercent(), 100.0f);
    EXPECT_EQ(widget->getText(), "");
}

TEST_F(ProgressRectTest, StopFreezesTheElapsedTimeAndStartBeginsAgain)
{
    widget->setDuration(1000);
    widget->start();
    advance(100);
    advance(100);
    advance(50); // between two ticks: the running value follows the clock
    EXPECT_EQ(widget->getTimeElapsed(), 250u);
    widget->stop();
    EXPECT_EQ(widget->getTimeElapsed(), 200u); // the value of the last tick
    // Counted after stop(), so the comparison covers just the 500 ms that follow.
    const int events = callCount();
    advance(500);
    EXPECT_EQ(widget->getTimeElapsed(), 200u);
    EXPECT_EQ(callCount(), events);
    EXPECT_EQ(widget->getPercent(), 20.0f);

    clearCalls();
    widget->start();
    EXPECT_EQ(widget->getTimeElapsed(), 0u);
    EXPECT_EQ(calls(), "0 1000 0");
}

TEST_F(ProgressRectTest, DurationSetToZeroWhileRunningFinishes)
{
    widget->setDuration(1000);
    widget->start();
    advance(100);
    clearCalls();
    // The closing update reports 0 elapsed, although 200 ms have passed since start().
    widget->setDuration(0);
    advance(100);
    EXPECT_EQ(calls(), "100 0 0\nfinish");
    EXPECT_EQ(widget->getPercent(), 100.0f);
    EXPECT_FALSE(widget->isRunning());
}

TEST_F(ProgressRectTest, DestroyStopsThePendingTick)
{
    std::weak_ptr<UIProgressRect> weak = widget;
    widget->setDuration(60000);
    widget->start();
    advance(100);
    widget->destroy();
    widget.reset();
    // Lua's global is an owner too; unless it is dropped and collected, the weak pointer could not
    // expire.
    run("w = nil collectgarbage()");
    const int events = callCount();
    advance(100);
    advance(100);
    EXPECT_EQ(callCount(), events);
    EXPECT_TRUE(weak.expired()); // the cancelled tick let it go
}

TEST_F(ProgressRectTest, PercentIsClampedAndRepaintsOnlyOnChange)
{
    struct Case { float set, stored; bool repaints; };
    // The cases depend on their order, since each starts from the value the one before stored: -3
    // repaints because it moves 100 to 0, and the 0 after it changes nothing.
    const Case cases[] = {{150, 100, true}, {100, 100, false}, {-3, 0, true}, {0, 0, false}, {42.5f, 42.5f, true}};
    // Clears a repaint left over from the setup, which the first case would otherwise report as
    // its own.
    takeRepaint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        widget->setPercent(c.set);
        EXPECT_EQ(widget->getPercent(), c.stored);
        EXPECT_EQ(takeRepaint(), c.repaints);
    }
}

TEST_F(ProgressRectTest, TimeTextsMatchPrintf)
{
    struct Case { uint32_t ms; const char* format; const char* seconds; };
    // The decimals follow the milliseconds and not the rounded text: 9960 is below ten seconds,
    // keeps one decimal and reads "10.0s"; likewise 999 reads "1.00s".
    const Case cases[] = {{12345, "%.0fs", "12.345"}, {9960, "%.1fs", "9.960"}, {3456, "%.1fs", "3.456"},
                          {1000, "%.1fs", "1.000"},  {999, "%.2fs", "0.999"},  {456, "%.2fs", "0.456"}};
    dvtest::RunOptions c;
    // Another locale could make printf write a decimal comma.
    c.env["LC_ALL"] = "C";
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.ms);
        const dvtest::CommandResult ref = dvtest::runProgram({"printf", tc.format, tc.seconds}, c);
        ASSERT_TRUE(ref.ok()) << ref.err;
        widget->setDuration(tc.ms);
        widget->start();
        EXPECT_EQ(widget->getText(), ref.out);
        widget->stop();
    }
}

TEST_F(ProgressRectTest, StyleKeysApplyInDocumentOrder)
{
    applyStyle("percent: 30\nduration: 2500\nshow-time: false\npercent: 120\n");
    EXPECT_EQ(widget->getPercent(), 100.0f);
    EXPECT_EQ(widget->getDuration(), 2500u);
    widget->start();
    EXPECT_EQ(widget->getText(), ""); // the time text is off
    // The text appears at once, without waiting for a tick.
    widget->showTime(true);
    EXPECT_EQ(widget->getText(), "2.5s");
}

// Padding rectangle (12, 22)-(48, 48): centre (30, 35), half width 18.
class ProgressWipeTest : public ProgressRectTest
{
protected:
    void SetUp() override
    {
        ProgressRectTest::SetUp();
        widget->setRect(Rect(10, 20, 41, 31));
        widget->setPadding(2);
        widget->setBackgroundColor(Color(255, 0, 0, 255));
    }
    Triangle tri(Point b, Point c) const { return {{Point(30, 35), b, c}, Color(255, 0, 0, 255).rgba()}; }
};

TEST_F(ProgressWipeTest, QuarterDrawsTheFourLaterTriangles)
{
    // The wipe runs clockwise from the top centre, so at 25 the triangle up to the top-right
    // corner is gone and the right-hand one is cut short at y = 34.
    widget->setPercent(25);
    const std::vector<Triangle> expected = {
        tri(Point(49, 49), Point(49, 34)), // 12 points past 12.5: 22 + trunc(12 * 26 / 25)
        tri(Point(12, 49), Point(49, 49)),
        tri(Point(12, 22), Point(12, 49)),
        tri(Point(30, 22), Point(12, 22)),
    };
    EXPECT_EQ(triangles(), expected);
}

TEST_F(ProgressWipeTest, ZeroCoversTheRectangleAndHundredDrawsNothing)
{
    widget->setPercent(0);
    // Four corners and the split of the top edge at its centre make five triangles.
    const std::vector<Triangle> all = triangles();
    ASSERT_EQ(all.size(), 5u);
    double area = 0;
    for (const Triangle& t : all) {
        const Point &a = t.corners[0], &b = t.corners[1], &c = t.corners[2];
        area += std::abs(double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y))) / 2;
    }
    EXPECT_EQ(area, 37.0 * 27.0); // (R + 1 - L) x (B + 1 - T)

    widget->setPercent(100);
    EXPECT_TRUE(triangles().empty());
    // At 100 nothing is drawn anyway, so a partial value is needed to show that
    // showProgress(false) is what empties the frame.
    widget->setPercent(60);
    widget->showProgress(false);
    EXPECT_TRUE(triangles().empty());
}

} // namespace
