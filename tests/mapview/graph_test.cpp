// The graph widget: values kept and skipped, the warnings, the label format
// and the points of an update against tests/mapview/graph_model.py, the
// hover boxes and their overlap rule, the update requests, and what a
// drawing records into the interface pool (lines carrying copies, labels
// rotated and drawn nine times). Font: the synthetic bitmap font of
// tools/make-bitmap-font.py, every glyph 6 wide and 14 high.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "../support/headlesswindow.h"
#include "../ui/drawtest.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/fontmanager.h"
#include "mapview/uigraph.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

// The lines the pool replayed, in replay order.
struct Line
{
    std::vector<Point> points;
    int width;
    uint32_t color;
    bool operator==(const Line&) const = default;
};
// A plain global, because recordLine has no object to write into. SetUp empties it, so the lines
// of one test don't reach the next.
std::vector<Line> g_graphLines;

// `vertices` holds x and y in turn and `count` is the number of points, so 2 * count floats are
// read. With a count of 0 the loop doesn't run and a line without points is stored, which is how a
// graph without values shows up.
void recordLine(const float* vertices, int count, int width, const Color& color)
{
    Line line{{}, width, color.rgba()};
    // Floor and not a bare cast: a cast rounds towards zero and would turn -0.5 into 0, while
    // floor gives -1, so points left of or above the origin land on the same pixel grid as the
    // others.
    for (int i = 0; i < count; ++i)
        line.points.emplace_back(int(std::floor(vertices[2 * i])), int(std::floor(vertices[2 * i + 1])));
    g_graphLines.push_back(std::move(line));
}

// Joins the points as "x,y x,y", the spelling the model answers with, so that they can be compared
// as strings. An empty list gives an empty string.
std::string text(const std::vector<Point>& points)
{
    std::string out;
    for (const Point& p : points)
        out += (out.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    return out;
}

class Graphs : public DrawTest
{
protected:
    // The font is made once for the whole suite, since it takes a Python process. The directory is
    // created before the assertion can return early, so TearDownTestSuite has something to delete
    // either way.
    static void SetUpTestSuite()
    {
        s_dir = new dvtest::TempDir("graphfonts");
        const dvtest::CommandResult made =
            dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                        " synthetic " + dvtest::quote(s_dir->path()) + " grid --uniform 6 --height 14 --spacing 0 0");
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { delete s_dir; }

    // The order matters: the search path has to be known before the font is imported, and the font
    // has to be the default before the widget is built and measured. The closing poll() comes
    // after the geometry is set, and tests start with that first update request pending.
    void SetUp() override
    {
        DrawTest::SetUp();
        g_lua.registerClass<UIGraph, UIWidget>("UIGraph");
        g_resources.init("test_mapview");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->path().string()));
        g_fonts.init();
        ASSERT_TRUE(g_fonts.importFont("/grid.qvfont"));
        g_fonts.setDefaultWidgetFont(g_fonts.getFont("grid"));
        // Keeps warnings and worse. The view is copied into a string, as `logged` is read after
        // the call is over. The callback holds `this`, so TearDown must take it off before the
        // fixture goes.
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view line, int64_t) {
            if (level >= Fw::LogWarning)
                logged.emplace_back(line);
        });
        UIGraph::setLineDrawer(recordLine);
        g_graphLines.clear();
        graph = std::make_shared<UIGraph>();
        graph->setId("graph");
        graph->setWindow(&window);
        root->addChild(graph);
        graph->setRect(Rect(0, 0, 200, 100));
        poll();
    }
    // Undoes SetUp from the widget outwards: the graph goes while fonts and resources are still
    // up, and the line drawer and the log callback are reset because they would otherwise outlive
    // the test.
    void TearDown() override
    {
        graph->destroy();
        graph.reset();
        UIGraph::setLineDrawer(nullptr);
        g_logger.setOnLog(nullptr);
        g_fonts.terminate();
        g_resources.terminate();
        DrawTest::TearDown();
    }
    // The model's answer lines for a script of commands.
    static std::vector<std::string> model(const std::string& script)
    {
        dvtest::RunOptions options;
        options.input = script;
        const dvtest::CommandResult done =
            dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tests/mapview/graph_model.py"}, options);
        EXPECT_TRUE(done.ok()) << done.err;
        return dvtest::lines(done.out);
    }
    // One drawing of the graph, hovered at the mouse x when `hoverX` is not negative.
    void drawAt(int hoverX = -1)
    {
        graph->setState(Fw::HoverState, hoverX >= 0);
        window.setMouse(Point(hoverX, 10));
        recordObjects(graph);
    }
    // Returns the index that createGraph gave, which counts from 1. An empty list makes a graph
    // without values, and the values go in without the flag that skips small ones.
    size_t addGraph(std::initializer_list<int32_t> values)
    {
        const size_t index = graph->createGraph();
        for (int32_t v : values)
            graph->addValue(index, v);
        return index;
    }
    // Turns an index counted from 1 into a position. Index 0 wraps round to the largest size_t, so
    // at() throws instead of reading outside. The result is a reference: a test that keeps it sees
    // the fields change with the next drawing.
    const UIGraph::Graph& at(size_t index) { return graph->getGraphs().at(index - 1); }
    static Size textSize(const std::string& text) { return g_fonts.getFont("grid")->calculateTextRectSize(text); }

    static dvtest::TempDir* s_dir;
    dvtest::HeadlessWindow window;
    std::shared_ptr<UIGraph> graph;
    std::vector<std::string> logged;
};
dvtest::TempDir* Graphs::s_dir = nullptr;

// Lets a braced list stand inside EXPECT_EQ: without the parentheses of a call, the preprocessor
// would split the list at its commas.
std::deque<int32_t> deque(std::initializer_list<int32_t> values) { return values; }

} // namespace

TEST_F(Graphs, ANewGraphWidgetHoldsItsDefaults)
{
    auto fresh = std::make_shared<UIGraph>();
    EXPECT_EQ(fresh->getCapacity(), 100);
    EXPECT_EQ(fresh->getGraphsCount(), 0u);
    EXPECT_TRUE(fresh->getTitle().empty());
    EXPECT_TRUE(fresh->isShowingLabels());
    EXPECT_TRUE(fresh->isShowingInfo());
    EXPECT_FALSE(fresh->needsUpdate());
    // createGraph counts from 1 while getGraphs() counts from 0, so graph 1 is element 0.
    EXPECT_EQ(fresh->createGraph(), 1u);
    const UIGraph::Graph& g = fresh->getGraphs()[0];
    EXPECT_EQ(g.infoPrefix, "Value: ");
    EXPECT_EQ(g.textBackground, Color(0, 0, 0, 100));
    EXPECT_EQ(g.lineWidth, 1);
    EXPECT_EQ(g.hoveredIndex, -1);
    // Both corners belong to a rectangle, so (0,0) to (9,9) is 10 by 10, and the two markers are 5
    // by 5 and 7 by 7.
    EXPECT_EQ(g.swatch, Rect(Point(0, 0), Point(9, 9)));
    EXPECT_EQ(g.innerMarker, Rect(Point(0, 0), Point(4, 4)));
    EXPECT_EQ(g.outerMarker, Rect(Point(0, 0), Point(6, 6)));
    EXPECT_TRUE(g.placedBox.isEmpty());
}

TEST_F(Graphs, CapacityKeepsTheNewestValues)
{
    addGraph({});
    graph->setCapacity(3);
    // The fourth value pushes out the 1 at the front.
    for (int32_t v : {1, 2, 3, 4})
        graph->addValue(1, v);
    EXPECT_EQ(at(1).values, deque({2, 3, 4}));

    // A smaller capacity takes effect at the next value.
    graph->setCapacity(1);
    EXPECT_EQ(at(1).values.size(), 3u);
    // Adding 5 makes four values for a capacity of 1, so trimming has to go on until the size
    // fits; dropping one value per call would leave three.
    graph->addValue(1, 5);
    EXPECT_EQ(at(1).values, deque({5}));

    // Below 0 counts as 0: every value goes, and trimming ends at an empty graph.
    graph->setCapacity(-4);
    graph->addValue(1, 6);
    EXPECT_TRUE(at(1).values.empty());
}

TEST_F(Graphs, ARunOfSmallValuesKeepsEveryEleventh)
{
    // The 1 is stored without the flag, so the graph already ends in a small value and the 0 that
    // follows is skipped rather than stored.
    addGraph({1});
    // All of them 2 or less; the stored one shows which of them it was.
    for (int32_t v = 0; v > -12; --v)
        graph->addValue(1, v, true);
    EXPECT_EQ(at(1).values, deque({1, -10}));

    // A large value breaks the run and is stored; so is the small one after it.
    addGraph({});
    // The 0 is stored because the graph is empty. 50 is large, 1 is stored because it follows a
    // large value, and 2 is skipped because it follows the stored 1.
    graph->addValue(2, 0, true);
    graph->addValue(2, 50, true);
    graph->addValue(2, 1, true);
    graph->addValue(2, 2, true);
    EXPECT_EQ(at(2).values, deque({0, 50, 1}));
    // Without the flag nothing is skipped.
    graph->addValue(2, 0);
    EXPECT_EQ(at(2).values, deque({0, 50, 1, 0}));
}

TEST_F(Graphs, OutOfRangeIndexesWarnAndChangeNothing)
{
    // With one graph the sole valid index is 1, so 0 and 2 test the two edges next to it.
    addGraph({7});
    graph->addValue(0, 3);
    graph->addValue(2, 3);
    graph->setLineWidth(2, 4);
    graph->setLineColor(0, Color::red);
    graph->setInfoText(5, "x");
    graph->setInfoLineColor(2, Color::red);
    graph->setTextBackground(2, Color::red);
    graph->setGraphVisible(9, false);
    poll();
    // The usage text belongs to addValue; the setters give the short sentence. The lua sample
    // inside is part of the compared message, so its spaces and line breaks count.
    const std::string usage = " out of bounds. Use:\n"
                              "    if graph:getGraphsCount() == 0 then\n"
                              "        graph:createGraph()\n"
                              "        graph:setLineWidth(1, 1)\n"
                              "        graph:setLineColor(1, \"#FF0000\")\n"
                              "    end\n"
                              "    graph:addValue(1, value)";
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "[UIGraph::addValue (graph)] Graph of index 0" + usage,
                          "[UIGraph::addValue (graph)] Graph of index 2" + usage,
                          "[UIGraph::setLineWidth (graph)] Graph of index 2 out of bounds.",
                          "[UIGraph::setLineColor (graph)] Graph of index 0 out of bounds.",
                          "[UIGraph::setInfoText (graph)] Graph of index 5 out of bounds.",
                          "[UIGraph::setInfoLineColor (graph)] Graph of index 2 out of bounds.",
                          "[UIGraph::setTextBackground (graph)] Graph of index 2 out of bounds.",
                          "[UIGraph::setGraphVisible (graph)] Graph of index 9 out of bounds.",
                      }));
    // The rejected calls must not fall through to a neighbour: had index 2 or 0 been bent to the
    // existing graph, its width, colour, prefix or visibility would differ here.
    const UIGraph::Graph& g = at(1);
    EXPECT_EQ(g.values, deque({7}));
    EXPECT_EQ(g.lineWidth, 1);
    EXPECT_EQ(g.lineColor, Color::white);
    EXPECT_EQ(g.infoPrefix, "Value: ");
    EXPECT_TRUE(g.visible);
}

TEST_F(Graphs, LabelsFollowPythonsFormatting)
{
    // The values sit at the steps of the format: either side of 1000 and of a million, halves that
    // need rounding, and both signs. INT32_MIN has no positive counterpart in int32_t, so a
    // formatter that negates in 32 bits would overflow.
    const std::vector<int32_t> values = {0,       7,       -999,     999,       1000,      1500,      -2000,
                                         1050,    999999,  -999950,  1000000,   2500000,   123400000, 150000000,
                                         99950000, 1250000, 2147483647, -2147483647, INT32_MIN};
    std::string script = "format";
    std::string ours;
    for (int32_t v : values) {
        script += " " + std::to_string(v);
        ours += (ours.empty() ? "" : " ") + UIGraph::formatNumber(v);
    }
    const auto expected = model(script + "\n");
    // The model answers one format line with one line. This has to hold before element 0 is read.
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(ours, expected[0]);
    // The rows the widget's users read, spelled out.
    EXPECT_EQ(UIGraph::formatNumber(999), "999");
    EXPECT_EQ(UIGraph::formatNumber(1000), "1K");
    EXPECT_EQ(UIGraph::formatNumber(1500), "1.5K");
    EXPECT_EQ(UIGraph::formatNumber(-2000), "-2K");
    EXPECT_EQ(UIGraph::formatNumber(1000000), "1KK");
    EXPECT_EQ(UIGraph::formatNumber(2500000), "2.5KK");
    // The decimal is gone here: 2500000 gives 2.5KK, but 123.4 million gives 123KK.
    EXPECT_EQ(UIGraph::formatNumber(123400000), "123KK");
    EXPECT_EQ(UIGraph::formatNumber(150000000), "150KK");
}

// Feeds the same input to the widget and to the model. The script is one "graph" line with the
// padding rectangle, one "values" line per graph and "update"; the answer is one line of points
// per graph, "-" for one without values, and then the three labels.
TEST_F(Graphs, UpdatedPointsAndLabelsMatchTheTranscription)
{
    struct Case
    {
        Rect rect;
        int padding;
        std::vector<std::vector<int32_t>> graphs;
    };
    // The second case spreads seven points over 151 - 2 * 5 = 141 pixels, six steps of 23.5, so
    // rounding is compared too. In the third, the range from INT32_MIN to INT32_MAX is 4294967295,
    // more than an int32_t can hold.
    const std::vector<Case> cases = {
        {Rect(0, 0, 200, 100), 0, {{3, 9, 1, 7}}},
        // A left edge off the screen, odd sizes, an empty graph between two.
        {Rect(-37, 11, 151, 63), 5, {{-5, 40, 12}, {}, {100, 100, 100, 100, 100, 100, 100}}},
        // Values over the whole int32 range, one value, an empty first graph.
        {Rect(3, 4, 97, 41), 1, {{}, {INT32_MIN, INT32_MAX, 0, -1, 1}, {42}}},
        {Rect(0, 0, 1, 1), 0, {{5, 6}, {INT32_MAX, INT32_MAX - 1}}},
    };
    for (const Case& c : cases) {
        graph->clear();
        graph->setRect(c.rect);
        graph->setPadding(c.padding);
        // Read after the rectangle and the padding are set, since it follows from both; the model
        // gets the corners and works out nothing about padding itself.
        const Rect padding = graph->getPaddingRect();
        std::string script = "graph " + std::to_string(padding.left()) + " " + std::to_string(padding.top()) + " " +
                             std::to_string(padding.right()) + " " + std::to_string(padding.bottom()) + "\n";
        for (const auto& values : c.graphs) {
            const size_t index = graph->createGraph();
            script += "values";
            for (int32_t v : values) {
                graph->addValue(index, v);
                script += " " + std::to_string(v);
            }
            script += "\n";
        }
        drawAt();
        std::vector<std::string> ours;
        for (const UIGraph::Graph& g : graph->getGraphs())
            ours.push_back(g.values.empty() ? "-" : text(g.points));
        ours.push_back("labels " + graph->getMinLabel() + " " + graph->getMaxLabel() + " " +
                       graph->getAverageLabel());
        EXPECT_EQ(ours, model(script + "update\n")) << script;
        EXPECT_FALSE(graph->needsUpdate());
    }

    // With no graph at all.
    graph->clear();
    drawAt();
    // Without values the range falls back to 0 to 1, with 0.5 between them, so the labels are
    // never blank.
    EXPECT_EQ(graph->getMinLabel() + " " + graph->getMaxLabel() + " " + graph->getAverageLabel(), "0 1 0.5");
}

// The rectangle covers rows 20 to 69, and the points lie at 20 + 50 = 70. Three values make two
// steps of 100 / 2 = 50, so x runs 10, 60, 110, and the last one is likewise one past the last
// column, 109.
TEST_F(Graphs, EqualValuesLieOneRowBelowThePaddingRectangle)
{
    graph->setRect(Rect(10, 20, 100, 50));
    addGraph({8, 8, 8});
    drawAt();
    EXPECT_EQ(at(1).points, (std::vector<Point>{{10, 70}, {60, 70}, {110, 70}}));
}

TEST_F(Graphs, UpdatesWaitForARequestAndAPaddingArea)
{
    // The fixture's geometry asked for one update; a new graph asks for none.
    EXPECT_TRUE(graph->needsUpdate());
    drawAt();
    EXPECT_EQ(graph->getMinLabel() + " " + graph->getMaxLabel() + " " + graph->getAverageLabel(), "0 1 0.5");
    graph->createGraph();
    EXPECT_FALSE(graph->needsUpdate());
    drawAt();
    EXPECT_EQ(graph->getAverageLabel(), "0.5");
    graph->addValue(1, 4);
    EXPECT_TRUE(graph->needsUpdate());
    drawAt();
    EXPECT_EQ(graph->getAverageLabel(), "4");
    // Makes a request pending again, so that the hide below has something to drop.
    graph->addValue(1, 4);

    // Hiding drops the pending update; showing asks for one.
    graph->hide();
    EXPECT_FALSE(graph->needsUpdate());
    graph->show();
    EXPECT_TRUE(graph->needsUpdate());

    // An empty padding area leaves the request pending, hovered or not.
    graph->setPadding(60);
    graph->addValue(1, 9);
    drawAt(30);
    EXPECT_TRUE(graph->needsUpdate());
    EXPECT_EQ(at(1).points.size(), 1u) << "the points of the value before";
    EXPECT_EQ(at(1).hoveredIndex, -1);
    graph->setPadding(0);
    drawAt();
    EXPECT_FALSE(graph->needsUpdate());
    // Both 4s and the 9 appear at once: values are kept while the update waits, and the first
    // drawing with room catches up.
    EXPECT_EQ(at(1).points.size(), 3u);

    // Geometry and layout changes ask again.
    graph->setRect(Rect(0, 0, 150, 80));
    poll();
    EXPECT_TRUE(graph->needsUpdate());
    drawAt();
    graph->onLayoutUpdate();
    EXPECT_TRUE(graph->needsUpdate());
}

TEST_F(Graphs, StyleKeysFollowTheBaseKeys)
{
    std::istringstream in("Graph < UIWidget\n  id: styled\n  capacity: 2\n  title: Ping\n  show-labels: false\n"
                          "  show-info: false\n");
    // The parsed document is a container; the style itself is its first child. The id is a key of
    // the base widget, so reading it back shows that UIGraph passes the keys on as well as taking
    // its own.
    const auto doc = QVMLDocument::parse(in, "graph.qvui");
    graph->applyStyle(doc->children().front());
    EXPECT_EQ(graph->getId(), "styled");
    EXPECT_EQ(graph->getCapacity(), 2);
    EXPECT_EQ(graph->getTitle(), "Ping");
    EXPECT_FALSE(graph->isShowingLabels());
    EXPECT_FALSE(graph->isShowingInfo());
    EXPECT_TRUE(graph->needsUpdate());
}

// Three values over 200 pixels lie 100 apart, and the range 0 to 100 over 100 rows puts 50 at y
// 50. The cursor snaps to the nearest value and not to the mouse, and the markers and the box are
// placed from that point.
TEST_F(Graphs, HoverPlacesTheCursorMarkersAndBox)
{
    addGraph({0, 50, 100});
    drawAt(100);
    const UIGraph::Graph& g = at(1);
    // Step 100: x 100 is the middle value, 50, at y 50.
    EXPECT_EQ(g.hoveredIndex, 1);
    EXPECT_EQ(g.cursorTop, Point(100, 0));
    EXPECT_EQ(g.cursorBottom, Point(100, 99));
    // Two spaces: the default prefix ends in one and another joins it to the number.
    EXPECT_EQ(g.infoText, "Value:  50");
    EXPECT_EQ(g.innerMarker, Rect(Point(97, 47), Point(101, 51)));
    EXPECT_EQ(g.outerMarker, Rect(Point(96, 46), Point(102, 52)));
    // The box w + 24 by h + 8 left of the cursor in the right half, centred on y.
    const Size t = textSize("Value:  50");
    // The rows expected below are written out as numbers and hold for a text height of 14 only.
    ASSERT_EQ(t.height(), 14);
    // The right edge is 10 left of the cursor. The width w + 24 is 20 before the text, where the
    // swatch goes, and 4 after it; the height is 14 + 8 = 22, from 50 - 11 = 39 to 60.
    EXPECT_EQ(g.box, Rect(Point(90 - t.width() - 23, 39), Point(90, 60)));
    EXPECT_EQ(g.textRect, Rect(Point(86 - t.width() + 1, 43), Point(86, 56)));
    EXPECT_EQ(g.swatch, Rect(Point(g.box.left() + 6, 45), Point(g.box.left() + 15, 54)));

    // In the left half the box lies right of the cursor; rounding to the nearest value.
    drawAt(45);
    EXPECT_EQ(g.hoveredIndex, 0);
    EXPECT_EQ(g.infoText, "Value:  0");
    EXPECT_EQ(g.box.left(), 10);
    EXPECT_EQ(g.box.width(), textSize("Value:  0").width() + 24);
    drawAt(150);
    EXPECT_EQ(g.hoveredIndex, 2);
    drawAt(149);
    EXPECT_EQ(g.hoveredIndex, 1);
    drawAt(5000);
    EXPECT_EQ(g.hoveredIndex, 2);
    EXPECT_EQ(g.cursorTop, Point(200, 0));
}

// Two graphs with equal values want the same box, so the second has to give way. Its text and
// swatch must move with it, or they would be drawn over the first box.
TEST_F(Graphs, OverlappingBoxesMoveAboveOrBelowAtTheTopEdge)
{
    addGraph({0, 50, 100});
    addGraph({0, 50, 100});
    drawAt(100);
    // One left edge serves both halves of the test: "Value:  95" has as many characters as "Value:
    // 50", and the glyphs are equally wide.
    const int left = 90 - textSize("Value:  50").width() - 23;
    EXPECT_EQ(at(1).box, Rect(Point(left, 39), Point(90, 60)));
    EXPECT_EQ(at(2).placedBox, at(1).box);
    // The first box starts at row 39, so the second ends at 39 - 2 = 37 and, 22 high, starts at
    // 16.
    EXPECT_EQ(at(2).box, Rect(Point(left, 16), Point(90, 37))) << "2 px above the first";
    EXPECT_EQ(at(2).textRect.top(), 20);
    EXPECT_EQ(at(2).textRect.right(), 86);
    EXPECT_EQ(at(2).swatch, Rect(Point(left + 6, 22), Point(left + 15, 31)));

    // Near the top there is no room above: below the first one instead.
    graph->clear();
    addGraph({0, 95, 100});
    addGraph({0, 95, 100});
    drawAt(100);
    // 95 lies at y 5, so the box runs from 5 - 11 = -6 to 15: the first box isn't pushed back
    // inside. Two above it would end at -8, off the top, so the second starts at 15 + 2 = 17.
    EXPECT_EQ(at(1).box, Rect(Point(left, -6), Point(90, 15)));
    EXPECT_EQ(at(2).box, Rect(Point(left, 17), Point(90, 38)));

    // A hidden graph is neither hovered nor drawn.
    graph->setGraphVisible(1, false);
    graph->addValue(1, 3);
    drawAt(100);
    EXPECT_EQ(at(1).hoveredIndex, 1) << "kept from before";
}

// The lines are recorded in preDraw and reach recordLine in draw. Between the two the graphs are
// changed and cleared, so a recording that pointed at the widget's points, width or colour would
// show the new values or read freed memory.
TEST_F(Graphs, RecordedLinesKeepTheirPoints)
{
    graph->setShowLabels(false);
    graph->setShowInfo(false);
    addGraph({0, 100});
    addGraph({100, 0});
    graph->setLineWidth(2, 3);
    graph->setLineColor(2, Color::red);
    addGraph({5, 6});
    graph->setGraphVisible(3, false);

    painter.calls.clear();
    uiPool().repaint();
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI,
                       [&] { graph->draw(graph->getRect(), DrawPoolType::FOREGROUND_UI); });
    // Changed after the recording, before the replay: the graphs it drew are gone.
    graph->setLineColor(1, Color::blue);
    graph->setLineWidth(2, 7);
    graph->clear();
    // A replay that looked at the widget again would find this graph and record a line of three
    // points.
    addGraph({9, 1, 9});
    g_drawPool.draw();
    // Two entries, as the hidden third graph records none. The first line rises from (0,100) to
    // (200,0), the second falls, and both keep the width and colour they had when recorded.
    EXPECT_EQ(g_graphLines, (std::vector<Line>{
                           {{{0, 100}, {200, 0}}, 1, Color::white.rgba()},
                           {{{0, 0}, {200, 100}}, 3, Color::red.rgba()},
                       }));
}

// The cursor line goes through the same line drawer as the curves and after them, so it lies on
// top. It has width 1 and the information line colour, not the colour of its graph.
TEST_F(Graphs, TheCursorLineIsRecordedWithTheLines)
{
    graph->setShowLabels(false);
    addGraph({0, 50, 100});
    graph->setInfoLineColor(1, Color::green);
    graph->createGraph(); // no values: no cursor, no marks
    painter.calls.clear();
    uiPool().repaint();
    graph->setState(Fw::HoverState, true);
    window.setMouse(Point(100, 10));
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI,
                       [&] { graph->draw(graph->getRect(), DrawPoolType::FOREGROUND_UI); });
    g_drawPool.draw();
    // Two curves and one cursor line. The graph without values still records a curve of no points,
    // but no cursor, or there would be a fourth.
    ASSERT_EQ(g_graphLines.size(), 3u);
    EXPECT_EQ(g_graphLines[0].points.size(), 3u);
    EXPECT_TRUE(g_graphLines[1].points.empty()) << "the empty graph's line";
    EXPECT_EQ(g_graphLines[2], (Line{{{100, 0}, {100, 99}}, 1, Color::green.rgba()}));
}

// The maximum stands at the top, the minimum at the bottom and the average halfway between, each
// turned a quarter about a pivot 10 left of the rectangle. Eight dark copies, shifted by one
// pixel, make an outline for the light one.
TEST_F(Graphs, LabelsAreDrawnNineTimesRotatedAboutTheLeftEdge)
{
    graph->setRect(Rect(40, 10, 120, 81));
    graph->setShowInfo(false);
    addGraph({1000, 3000});
    // Only the labels are text here; count each label's glyph rectangles.
    const std::vector<Drawn> drawn = recordObjects(graph);
    // The last row belongs to the rectangle: 10 + 81 - 1 = 90. The middle label's pivot is 10 + 80
    // / 2 = 50.
    const int L = 40, T = 10, B = 90;
    struct Label
    {
        std::string text;
        int pivotY;
    };
    const Label labels[] = {{"3K", T}, {"1K", B}, {"2K", T + (B - T) / 2}};
    const float c = std::cos(-1.57079633f), s = std::sin(-1.57079633f);
    // Runs through all the glyphs across labels and passes, 3 * 9 * 2 = 54 in the end. Inside this
    // test the name hides the fixture's at().
    size_t at = 0;
    const Color dark1(0, 0, 0, 200), dark2(0, 0, 0, 150), light(192, 192, 192, 255);
    // In drawing order: the corners, the sides, then the light copy. The light one has to be last,
    // or the dark ones would cover it.
    const struct
    {
        int dx, dy;
        uint32_t color;
    } passes[] = {{-1, -1, dark1.rgba()}, {1, -1, dark1.rgba()}, {-1, 1, dark1.rgba()}, {1, 1, dark1.rgba()},
                  {0, -1, dark2.rgba()},  {0, 1, dark2.rgba()},  {-1, 0, dark2.rgba()}, {1, 0, dark2.rgba()},
                  {0, 0, light.rgba()}};
    for (const Label& label : labels) {
        const float px = float(L - 10), py = float(label.pivotY);
        for (const auto& pass : passes) {
            // Two glyphs 12 x 14 centred in the 100 x 16 rectangle around the pivot.
            for (int glyph = 0; glyph < 2; ++glyph, ++at) {
                ASSERT_LT(at, drawn.size());
                const Drawn& d = drawn[at];
                EXPECT_EQ(d.color, pass.color) << label.text;
                // The positions are those before the rotation. With the pivot at x 30 the
                // rectangle starts at -20, and (100 - 12) / 2 = 44 puts the first glyph at 24 and
                // the second at 30; vertically (16 - 14) / 2 = 1.
                EXPECT_EQ(d.dest.topLeft(),
                          Point(int(px) - 50 + 44 + 6 * glyph + pass.dx, int(py) - 8 + 1 + pass.dy))
                    << label.text << " pass " << pass.dx << "," << pass.dy;
                // Rotated about the pivot: the pivot stays where it is.
                const Matrix3& m = d.transform;
                EXPECT_NEAR(m[0], c, 1e-5f);
                EXPECT_NEAR(m[1], s, 1e-5f);
                EXPECT_NEAR(m[3], -s, 1e-5f);
                // The point is multiplied as a row, so the shift sits in m[6] and m[7]. The
                // tolerance is wider than for the single elements because their small errors are
                // multiplied by the coordinates.
                const float tx = px * m[0] + py * m[3] + m[6];
                const float ty = px * m[1] + py * m[4] + m[7];
                EXPECT_NEAR(tx, px, 1e-3f);
                EXPECT_NEAR(ty, py, 1e-3f);
            }
        }
    }
    EXPECT_EQ(at, drawn.size()) << "nothing else drawn";
    // Each label popped what it pushed: the next drawing starts unrotated.
    EXPECT_EQ(uiPool().getCurrentState().transform, Matrix3());
}

TEST_F(Graphs, AHoveredDrawingRecordsMarksBoxesTextAndTitle)
{
    graph->setShowLabels(false);
    graph->setTitle("Ping");
    addGraph({0, 50, 100});
    graph->setLineColor(1, Color::red);
    graph->setTextBackground(1, Color(10, 20, 30, 40));
    graph->setState(Fw::HoverState, true);
    window.setMouse(Point(100, 10));
    const std::vector<Drawn> drawn = recordObjects(graph);
    const UIGraph::Graph& g = at(1);

    // Glyphs carry a texture and plain rectangles don't, which is enough to tell them apart. The
    // order within both lists is kept, since it decides what covers what.
    std::vector<std::pair<Rect, uint32_t>> fills;
    std::vector<Drawn> glyphs;
    for (const Drawn& d : drawn)
        if (d.tex)
            glyphs.push_back(d);
        else
            fills.emplace_back(d.dest, d.color);
    // The larger white marker comes first, so that the smaller one in the line colour leaves a
    // white rim; likewise the box comes before the swatch on it. The curve and the cursor line add
    // no rectangles here.
    EXPECT_EQ(fills, (std::vector<std::pair<Rect, uint32_t>>{
                         {Rect(Point(96, 46), Point(102, 52)), Color::white.rgba()},
                         {Rect(Point(97, 47), Point(101, 51)), Color::red.rgba()},
                         {g.box, Color(10, 20, 30, 40).rgba()},
                         {g.swatch, Color::red.rgba()},
                     }));
    const uint32_t grey = Color(192, 192, 192, 255).rgba();
    // The information text from the left of its rectangle, then the title
    // centred at the top of the padding rectangle.
    ASSERT_GE(glyphs.size(), 4u + 4u);
    const Drawn& firstInfo = glyphs.front();
    EXPECT_EQ(firstInfo.dest.left(), g.textRect.left());
    EXPECT_EQ(firstInfo.dest.top(), g.textRect.top());
    // The title is drawn last, so its four letters end the list. They are 24 wide together, which
    // puts the first at (200 - 24) / 2 = 88.
    const std::vector<Drawn> title(glyphs.end() - 4, glyphs.end());
    const int titleWidth = textSize("Ping").width();
    EXPECT_EQ(title.front().dest.left(), (200 - titleWidth) / 2);
    for (const Drawn& d : glyphs)
        EXPECT_EQ(d.color, grey);
    for (const Drawn& d : title)
        EXPECT_EQ(d.dest.top(), 0);
}
