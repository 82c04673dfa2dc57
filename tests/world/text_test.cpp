// Texts over the map, in a synthetic bitmap font: a speaker's messages with
// their durations, headers and colours, the queue's limit and the expiry
// that hands the change to the text dispatcher (also across threads);
// animated numbers rising, fading and merging; the map's text lists.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../graphics/fontfixture.h"
#include "graphics/fontmanager.h"
#include "graphics/textwrapoptions.h"
#include "python.h"
#include "thingkit.h"
#include "world/things/animatedtext.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/statictext.h"
#include "support/heapinuse.h"
#include "support/paths.h"

namespace {

class TextTest : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        g_lua.registerClass<StaticText>("StaticText");
        g_lua.registerClass<AnimatedText>("AnimatedText");
        for (const char* name : {"textfont", "otherfont"}) {
            const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                          " synthetic " + dvtest::quote(dir.string()) + " " + name);
            ASSERT_TRUE(made.ok()) << made.err;
        }
        ASSERT_TRUE(g_fonts.importFont("/textfont.qvfont"));
        ASSERT_TRUE(g_fonts.importFont("/otherfont.qvfont"));
        font = g_fonts.getFont("textfont");
        ASSERT_EQ(g_gameConfig.getStaticTextFont(), font) << "the default font until the game's are loaded";
    }
    void TearDown() override
    {
        g_map.cleanTexts();
        pollAll();
        g_gameConfig = GameConfig();
        g_fonts.clearFonts();
        World::TearDown();
    }
    // The logic thread's dispatcher, then the text dispatcher's passes.
    static void pollAll()
    {
        g_dispatcher.poll();
        for (int i = 0; i < 3; ++i)
            g_mapTextDispatcher.poll();
    }
    static StaticTextPtr said(const std::string& name, Plx::MessageMode mode, const std::string& text)
    {
        auto t = StaticText::create();
        EXPECT_TRUE(t->addMessage(name, mode, text));
        return t;
    }
    // The vertices of a text laid out by its font in a rectangle.
    static std::vector<float> laidOut(const CachedText& text, const Rect& rect)
    {
        std::vector<Point> positions;
        Size box;
        text.getFont()->computeGlyphPositions(text.getText(), text.getAlign(), positions, &box);
        CoordsBuffer coords;
        text.getFont()->fillTextCoords(coords, text.getText(), box, text.getAlign(), rect, positions);
        return {coords.getVertexArray(), coords.getVertexArray() + coords.getVertices().size()};
    }
    static std::vector<float> drawn(const fonttest::RecordingTarget& target)
    {
        if (target.buffers.empty())
            return {};
        const CoordsBuffer& coords = *target.buffers.back().first;
        return {coords.getVertexArray(), coords.getVertexArray() + coords.getVertices().size()};
    }

    BitmapFontPtr font;
};

} // namespace

TEST_F(TextTest, MessageDurationsGrowWithTheirLength)
{
    struct Case
    {
        size_t length;
        uint8_t mode;
        bool optimize;
        int64_t duration;
    };
    const Case cases[] = {
        {10, 1, false, 3000}, {60, 3, false, 7200}, {10, 1, true, 1500}, {60, 3, true, 3600}, {60, 1, false, 3600},
        {51, 1, false, 3060}, {50, 1, false, 3000}, {1, 35, false, 6000}, {70, 43, false, 8400}, {0, 2, false, 3000},
    };
    for (const Case& c : cases) {
        standInWorldHost().optimize = c.optimize;
        at(10000);
        const StaticTextPtr text = said("Ann", Plx::MessageMode(c.mode), std::string(c.length, 'a'));
        g_map.addStaticText(text, Position(100, 100, 7));
        pollAll();
        ASSERT_EQ(g_map.getStaticText(Position(100, 100, 7)), text);
        at(10000 + c.duration - 1);
        pollAll();
        EXPECT_EQ(text->getMessageCount(), 1u) << c.length << " in mode " << int(c.mode);
        at(10000 + c.duration);
        pollAll();
        EXPECT_EQ(text->getMessageCount(), 0u) << c.length << " in mode " << int(c.mode) << " lasts " << c.duration;
        EXPECT_FALSE(g_map.getStaticText(Position(100, 100, 7))) << "the last message takes it off the map";
        EXPECT_TRUE(text->getText().empty()) << "an ended speech lets go of its text";
        EXPECT_EQ(text.use_count(), 1) << "nothing else holds an ended speech";
    }
}

TEST_F(TextTest, HeadersAndColoursByMode)
{
    struct Case
    {
        uint8_t mode;
        std::string header;
        Color color;
    };
    const Color yellow(239, 239, 0), orange(254, 101, 0), cyan(95, 247, 247);
    const Case cases[] = {
        {1, "Ann says:\n", yellow},  {2, "Ann whispers:\n", yellow}, {3, "Ann yells:\n", yellow},
        {9, "", orange},             {34, "", orange},               {35, "", orange},
        {43, "", orange},            {44, "", orange},               {10, "Ann says:\n", cyan},
        {51, "Ann says:\n", cyan},   {36, "", Color::white},         {0, "", Color::white},
    };
    for (const Case& c : cases) {
        const StaticTextPtr text = said("Ann", Plx::MessageMode(c.mode), "hi");
        ASSERT_TRUE(text->addMessage("Ann", Plx::MessageMode(c.mode), "there"));
        EXPECT_EQ(text->getText(), c.header + "hi\nthere") << int(c.mode);
        EXPECT_EQ(text->getColor(), c.color) << int(c.mode);
    }
    takeWarnings(); // only what follows counts
    said("Ann", Plx::MessageMode(36), "x");
    const std::vector<std::string> warnings = takeWarnings();
    EXPECT_EQ(warnings, std::vector<std::string>{"Unknown speak type: 36"});
}

TEST_F(TextTest, AnotherSpeakerOrModeIsRefused)
{
    const StaticTextPtr text = said("Ann", Plx::MessageSay, "one");
    EXPECT_FALSE(text->addMessage("Bob", Plx::MessageSay, "two"));
    EXPECT_FALSE(text->addMessage("Ann", Plx::MessageYell, "two"));
    EXPECT_FALSE(text->addMessage("ann", Plx::MessageSay, "two"));
    EXPECT_EQ(text->getMessageCount(), 1u);
    EXPECT_EQ(text->getText(), "Ann says:\none");
    EXPECT_TRUE(text->addMessage("Ann", Plx::MessageSay, "two"));
    EXPECT_EQ(text->getText(), "Ann says:\none\ntwo");

    // On the map: the same speaker joins the text at the square, another gets its own.
    const Position at(50, 60, 7);
    g_map.addStaticText(text, at);
    g_map.addStaticText(said("Ann", Plx::MessageSay, "three"), at);
    g_map.addStaticText(said("Bob", Plx::MessageSay, "four"), at);
    g_map.addStaticText(said("Ann", Plx::MessageSay, "five"), Position(50, 61, 7));
    EXPECT_TRUE(g_map.getStaticTexts().empty()) << "only on the text dispatcher";
    pollAll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 3u);
    EXPECT_EQ(g_map.getStaticTexts()[0], text);
    EXPECT_EQ(text->getText(), "Ann says:\none\ntwo\nthree");
    EXPECT_EQ(g_map.getStaticTexts()[1]->getText(), "Bob says:\nfour");
    EXPECT_EQ(g_map.getStaticTexts()[2]->getPosition(), Position(50, 61, 7));
    // A text that arrives with two messages offers the older one.
    const StaticTextPtr both = said("Ann", Plx::MessageSay, "older");
    ASSERT_TRUE(both->addMessage("Ann", Plx::MessageSay, "newer"));
    g_map.addStaticText(both, at);
    pollAll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 3u);
    EXPECT_EQ(text->getText(), "Ann says:\none\ntwo\nthree\nolder");

    standInWorldHost().drawTexts = false;
    g_map.addStaticText(said("Cid", Plx::MessageSay, "six"), at);
    pollAll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 3u) << "no texts while they are not drawn";
}

TEST_F(TextTest, TheTwelfthMessageDropsTheOldestAndItsTimer)
{
    const StaticTextPtr text = StaticText::create();
    for (int i = 1; i <= 11; ++i) {
        at(i * 100);
        ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "m" + std::to_string(i)));
    }
    EXPECT_EQ(text->getMessageCount(), 11u);
    at(1200);
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "m12"));
    EXPECT_EQ(text->getMessageCount(), 11u);
    EXPECT_EQ(text->getText().rfind("Ann says:\nm2\nm3\n", 0), 0u) << text->getText();
    // On the map, which ends the messages: m1's end (3100) must not take
    // m2, which ends at 3200, and each goes at its own end.
    g_map.addStaticText(text, Position(100, 100, 7));
    pollAll();
    at(3100);
    pollAll();
    EXPECT_EQ(text->getMessageCount(), 11u);
    at(3200);
    pollAll();
    EXPECT_EQ(text->getMessageCount(), 10u);
    EXPECT_EQ(text->getText().rfind("Ann says:\nm3\n", 0), 0u) << text->getText();
    for (int i = 4; i <= 11; ++i) {
        at(3000 + i * 100);
        pollAll();
        EXPECT_EQ(text->getMessageCount(), size_t(12 - i)) << "at " << 3000 + i * 100;
    }
    EXPECT_EQ(text->getMessageCount(), 1u) << "m12 ends at 4200";
    at(4199);
    pollAll();
    EXPECT_EQ(text->getMessageCount(), 1u);
    at(4200);
    pollAll();
    EXPECT_EQ(text->getMessageCount(), 0u);
}

TEST_F(TextTest, LongSpeechWrapsAt275Pixels)
{
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word" + std::to_string(i) + " ";
    const StaticTextPtr text = said("Ann", Plx::MessageSay, words);
    const std::string expected = font->wrapText("Ann says:\n" + words, 275, TextWrapOptions());
    EXPECT_EQ(text->getText(), expected);
    EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 1);
    EXPECT_LE(text->getCachedText().getTextSize().width(), 275);
}

TEST_F(TextTest, SpeechIsDrawnOverItsSquareAndKeptInsideTheViewAtScaleOne)
{
    const StaticTextPtr text = said("Ann", Plx::MessageSay, "hello there");
    const Size size = text->getCachedText().getTextSize();
    const int w = size.width(), h = size.height();
    ASSERT_GT(w, 0);
    struct Case
    {
        float scale;
        Point dest;
        Rect parent;
        Point topLeft;
    };
    const Rect view(0, 0, 400, 300);
    const Case cases[] = {
        {1.0f, {200, 150}, view, {200 - w / 2 + 20, 150 + 5 - h}},
        {1.0f, {395, 150}, view, {399 - w + 1, 150 + 5 - h}},           // moved left from the right edge
        {1.0f, {200, 2}, view, {200 - w / 2 + 20, 0}},                  // moved down from the top
        {1.0f, {-50, 150}, view, {0, 150 + 5 - h}},                     // moved right
        {1.0f, {395, 2}, Rect(0, 0, -1, -1), {395 - w / 2 + 20, 7 - h}}, // an empty view moves nothing
        {2.0f, {395, 2}, view, {395 - w / 2 + 10, 2 + 2 - h}},           // other scales are not bound
        {0.5f, {200, 150}, view, {200 - w / 2 + 40, 150 + 10 - h}},
    };
    for (const Case& c : cases) {
        standInWorldHost().staticTextScale = c.scale;
        fonttest::RecordingTarget target;
        text->drawText(c.dest, c.parent);
        ASSERT_EQ(target.buffers.size(), 1u);
        EXPECT_EQ(target.buffers[0].second, text->getColor().rgba());
        EXPECT_EQ(drawn(target), laidOut(text->getCachedText(), Rect(c.topLeft, size)))
            << c.scale << " at " << c.dest.x << "," << c.dest.y;
    }
}

TEST_F(TextTest, TheColourByteConstructor)
{
    struct Case
    {
        int index;
        Color color;
    };
    for (const Case& c : {Case{180, Color(255, 0, 0)}, {215, Color(255, 255, 255)}, {1, Color(0, 0, 51)},
                          {42, Color(51, 51, 0)}, {0, Color(0, 0, 0)}}) {
        const auto text = std::make_shared<AnimatedText>("15", c.index);
        EXPECT_EQ(text->getText(), "15");
        EXPECT_EQ(text->getColor(), c.color) << c.index;
        EXPECT_EQ(text->getCachedText().getFont(), g_gameConfig.getAnimatedTextFont());
        EXPECT_EQ(text->getCachedText().getAlign(), 1);
    }
}

TEST_F(TextTest, AnimatedTextsRiseDriftAndFade)
{
    struct Case
    {
        int64_t t;
        float scale;
        bool drift;
        Point offset;
        int dx, dy; // from (24 / s - w / 2 + dest.x, 8 / s + dest.y)
        float alpha;
    };
    const Case cases[] = {
        {0, 1.0f, false, {}, 0, 0, 1.0f},           {500, 1.0f, false, {}, 0, -24, 1.0f},
        {1000, 1.0f, false, {}, 0, -48, 0.0f},      {900, 1.0f, false, {}, 0, -44, 0.6f},
        {833, 1.0f, false, {}, 0, -40, 1.0f},       {500, 1.0f, true, {}, -4, -24, 1.0f},
        {1000, 1.0f, true, {}, -12, -48, 0.0f},     {250, 1.0f, false, {3, -12}, 3, -24, 1.0f},
    };
    const Point dest(300, 200);
    const Rect visible(0, 0, 800, 600);
    for (const Case& c : cases) {
        standInGameInfo().setFeature(34, c.drift);
        standInWorldHost().animatedTextScale = c.scale;
        at(0);
        const auto text = std::make_shared<AnimatedText>("123", 180);
        text->setOffset(c.offset);
        text->onAppear();
        at(c.t);
        fonttest::RecordingTarget target;
        text->drawText(dest, visible);
        ASSERT_EQ(target.buffers.size(), 1u) << c.t;
        const Size size = text->getCachedText().getTextSize();
        const Point at(int(24 - size.width() * 0.5f + dest.x) + c.dx, 208 + c.dy);
        EXPECT_EQ(drawn(target), laidOut(text->getCachedText(), Rect(at, size))) << c.t << " drift " << c.drift;
        EXPECT_NEAR(Color(target.buffers[0].second).aF(), c.alpha, 1.0 / 255) << c.t;
    }
}

TEST_F(TextTest, AnimatedTextsOutsideTheViewOrScaledDown)
{
    standInGameInfo().setFeature(34, false);
    at(0);
    const auto text = std::make_shared<AnimatedText>("7", 180);
    text->onAppear();
    const Size size = text->getCachedText().getTextSize();
    const int x = int(24 - size.width() * 0.5f + 100);
    struct Case
    {
        Rect visible;
        bool drawn;
    };
    for (const Case& c : {Case{Rect(x, 108, size), true}, {Rect(x + 1, 108, size), false}, {Rect(x, 109, size), false},
                          {Rect(x, 108, size.width() - 1, size.height()), false}}) {
        fonttest::RecordingTarget target;
        text->drawText(Point(100, 100), c.visible);
        EXPECT_EQ(target.buffers.size(), c.drawn ? 1u : 0u) << c.visible.left() << "," << c.visible.top();
    }
    // At scale 2 the place is tested first, then pulled towards the origin.
    standInWorldHost().animatedTextScale = 2.0f;
    fonttest::RecordingTarget target;
    text->drawText(Point(100, 100), Rect(0, 0, 800, 600));
    const int sx = int(12 - size.width() * 0.5f + 100), sy = int(4.0f + 100);
    const Point scaled(int(sx - sx * 0.5f), int(sy - sy * 0.5f));
    EXPECT_EQ(drawn(target), laidOut(text->getCachedText(), Rect(scaled, size)));
}

TEST_F(TextTest, NumbersMergeEarlyInTheLifeOfTheFirst)
{
    struct Case
    {
        std::string first, second;
        int64_t after;
        bool merged;
        std::string result;
    };
    const Case cases[] = {
        {"20", "15", 0, true, "35"},
        {"20", "15", 400, true, "35"},
        {"20", "15", 401, false, "20"},
        {"20", "miss", 0, false, "20"},
        {"miss", "20", 0, false, "miss"},
        {"-5", "3", 0, true, "-2"},
        {"", "7", 0, true, "7"},
        {"5-", "1", 0, false, "5-"},
        {"--5", "1", 0, false, "--5"},
        {"-", "1", 0, false, "-"},
        {"+5", "1", 0, false, "+5"},
        {"20", "123456789012345678901234567890", 0, false, "20"},
        {"9223372036854775807", "1", 0, false, "9223372036854775807"},
        {"9223372036854775806", "1", 0, true, "9223372036854775807"},
        {"-9223372036854775808", "-1", 0, false, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        at(0);
        const auto first = std::make_shared<AnimatedText>(c.first, 180);
        first->onAppear();
        at(c.after);
        const auto second = std::make_shared<AnimatedText>(c.second, 180);
        EXPECT_EQ(first->merge(second), c.merged) << c.first << " + " << c.second << " at " << c.after;
        EXPECT_EQ(first->getText(), c.result);
    }
    const auto first = std::make_shared<AnimatedText>("20", 180);
    EXPECT_FALSE(first->merge(std::make_shared<AnimatedText>("15", 181))) << "another colour";
    const auto other = std::make_shared<AnimatedText>("15", 180);
    other->setFont(g_fonts.getFont("otherfont"));
    EXPECT_FALSE(first->merge(other)) << "another font";
    EXPECT_EQ(first->getText(), "20");
}

TEST_F(TextTest, TheMapMergesStacksAndRemovesAnimatedTexts)
{
    const Position square(10, 20, 7);
    at(0);
    const auto damage = std::make_shared<AnimatedText>("20", 180);
    g_map.addAnimatedText(damage, square);
    pollAll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(damage->getPosition(), square);
    at(100);
    std::weak_ptr<AnimatedText> mergedLeft;
    {
        const auto merged = std::make_shared<AnimatedText>("15", 180);
        mergedLeft = merged;
        g_map.addAnimatedText(merged, square);
    }
    const auto heal = std::make_shared<AnimatedText>("5", 30);
    g_map.addAnimatedText(heal, square);
    pollAll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u) << "the 15 went into the 20";
    EXPECT_TRUE(mergedLeft.expired()) << "only the text shown was started: nothing waits to remove the 15";
    EXPECT_EQ(damage->getText(), "35");
    EXPECT_EQ(heal->getOffset(), Point(0, 7)) << "int(12 - 100 * 48 / 1000) above the first";
    at(999);
    pollAll();
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 2u);
    at(1000);
    pollAll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u) << "the first goes after its 1000 ms";
    EXPECT_EQ(g_map.getAnimatedTexts()[0], heal);
    at(1100);
    pollAll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());

    standInWorldHost().optimize = true;
    at(2000);
    g_map.addAnimatedText(std::make_shared<AnimatedText>("1", 180), square);
    pollAll();
    at(2500);
    pollAll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty()) << "half the time when optimising";
    EXPECT_FALSE(g_map.removeAnimatedText(heal));
}

// Cleaning (the game's end) drops the texts still on their way to the list
// and the pending ends of the listed ones, with the text dispatcher not run
// (offline, the map is not drawn): nothing of them is held, and none of them
// shows up in the next game.
TEST_F(TextTest, CleaningDropsTheTextsOnTheirWayAndThePendingEnds)
{
    at(0);
    std::vector<std::weak_ptr<AnimatedText>> texts;
    for (int i = 0; i < 4; ++i) {
        const auto text = std::make_shared<AnimatedText>("miss", 180);
        texts.push_back(text);
        g_map.addAnimatedText(text, Position(10 + i, 20, 7));
        if (i == 1)
            pollAll(); // the first two listed, their ends pending
    }
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u);
    g_map.cleanTexts();
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(texts[i].expired()) << "text " << i << " is still held";
    at(100);
    pollAll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty()) << "a text of the last game was placed";
}

TEST_F(TextTest, CleaningDropsTheSpeechOnItsWay)
{
    at(0);
    g_map.addStaticText(said("Ann", Plx::MessageMode::MessageSay, "placed"), Position(10, 20, 7));
    pollAll();
    g_map.addStaticText(said("Bob", Plx::MessageMode::MessageSay, "on its way"), Position(11, 20, 7));
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    g_map.cleanTexts();
    pollAll();
    EXPECT_TRUE(g_map.getStaticTexts().empty()) << "a speech of the last game was placed";
    g_map.addStaticText(said("Cid", Plx::MessageMode::MessageSay, "new game"), Position(12, 20, 7));
    pollAll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(g_map.getStaticTexts().front()->getName(), "Cid");
}

// A text that does not merge goes over the last one at its square, by the
// rise that one made in single precision; Python's float32 is the reference.
TEST_F(TextTest, AnUnmergedTextStacksOverTheLastOneAtItsSquare)
{
    struct Row
    {
        int64_t e;
        uint16_t d;
        int py;
    };
    const Row rows[] = {{0, 1000, 0},   {0, 1000, -20},   {100, 1000, 0},   {249, 1000, 5},  {250, 1000, 0},
                        {250, 1000, 30}, {600, 1000, -7}, {250, 1001, 0},   {1, 3, 0},       {3333, 65535, -40},
                        {16383, 65535, 0}, {16384, 65535, 2}, {7, 29, 11}, {777, 4000, 3},
                        {21, 1000, 0},  {63, 1000, -2}, {42, 2000, 1},    {1, 5, 0}};
    std::string script = "import struct\n"
                         "f = lambda x: struct.unpack('f', struct.pack('f', x))[0]\n"
                         "for e, d, py in [";
    for (const Row& row : rows)
        script += "(" + std::to_string(row.e) + "," + std::to_string(row.d) + "," + std::to_string(row.py) + "),";
    script += "]:\n"
              "    y = py + int(f(12.0 - f(f(f(e) * 48.0) / f(d)))) if d * 0.25 > e else py\n"
              "    print(min(y, 12))\n";
    const std::vector<std::string> expected = pythonLines(script);
    ASSERT_EQ(expected.size(), std::size(rows));

    const Position square(10, 20, 7), other(11, 20, 7);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "e " << row.e << " D " << row.d << " py " << row.py);
        g_gameConfig.setAnimatedTextDuration(row.d);
        at(0);
        // Two at the square: the last one listed there is the one stacked on.
        const auto older = std::make_shared<AnimatedText>("miss", 180);
        const auto previous = std::make_shared<AnimatedText>("miss", 180);
        const auto elsewhere = std::make_shared<AnimatedText>("miss", 180);
        g_map.addAnimatedText(older, square);
        g_map.addAnimatedText(previous, square);
        g_map.addAnimatedText(elsewhere, other);
        g_mapTextDispatcher.poll();
        ASSERT_EQ(g_map.getAnimatedTexts().size(), 3u);
        older->setOffset(Point(-50, -50));
        previous->setOffset(Point(9, row.py));
        elsewhere->setOffset(Point(70, 70));
        at(row.e);
        const auto text = std::make_shared<AnimatedText>("block", 180);
        text->setOffset(Point(-3, -3));
        g_map.addAnimatedText(text, square);
        g_mapTextDispatcher.poll();
        ASSERT_EQ(g_map.getAnimatedTexts().size(), 4u);
        EXPECT_EQ(g_map.getAnimatedTexts().back(), text);
        EXPECT_EQ(text->getPosition(), square);
        EXPECT_EQ(text->getOffset(), Point(9, std::stoi(expected[i])));
        EXPECT_EQ(text->getTimer().elapsed(), 0) << "started as it appeared";
        g_map.cleanTexts();
    }

    // Alone at its square, a text keeps its own offset.
    const auto alone = std::make_shared<AnimatedText>("miss", 180);
    alone->setOffset(Point(4, -9));
    g_map.addAnimatedText(alone, square);
    g_mapTextDispatcher.poll();
    EXPECT_EQ(alone->getOffset(), Point(4, -9));

    standInWorldHost().drawTexts = false;
    g_map.addAnimatedText(std::make_shared<AnimatedText>("miss", 180), square);
    for (int i = 0; i < 3; ++i)
        g_mapTextDispatcher.poll();
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u) << "no texts while they are not drawn";
}

// The foreground pass polls the text dispatcher and draws the texts on a
// pool worker while the logic thread runs the expiry timers.
TEST_F(TextTest, SpeechExpiresOnTheTextThreadWhileTheLogicThreadRuns)
{
    at(0);
    const StaticTextPtr text = said("Ann", Plx::MessageSay, "hello");
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, std::string(60, 'b')));
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, std::string(70, 'c'))); // ends at 4200
    g_map.addStaticText(text, Position(100, 100, 7));

    std::atomic<bool> stop{false}, shown{false}, gone{false};
    std::atomic<int> draws{0};
    std::thread worker([&] {
        fonttest::RecordingTarget target;
        while (!stop.load()) {
            g_mapTextDispatcher.poll();
            for (const StaticTextPtr& listed : g_map.getStaticTexts()) {
                // What the pass and the map's merging read of it.
                if (listed->getMessageCount() > 0 && listed->getLastMessage().empty())
                    break;
                listed->drawText(Point(100, 100), Rect(0, 0, 400, 300));
                draws.fetch_add(1);
                shown.store(true);
            }
            if (shown.load() && g_map.getStaticTexts().empty())
                gone.store(true);
            target.buffers.clear();
            std::this_thread::yield();
        }
    });
    for (int64_t ms = 0; ms <= 20000 && !gone.load(); ms += 10) {
        while (!shown.load())
            std::this_thread::yield();
        at(ms);
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Some time for the last hand-over once the clock ran out.
    for (int i = 0; i < 1000 && !gone.load(); ++i) {
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    worker.join();
    EXPECT_TRUE(gone.load()) << "the last expiry took the text off the map";
    EXPECT_GT(draws.load(), 0);
    EXPECT_EQ(text->getMessageCount(), 0u);
}

// The map joins a speaker's next message to the text at the square; the
// text that brought it is never shown, while Lua may hold it until its
// collector runs: it lets go of what it held at once, and nothing else
// holds it.
TEST_F(TextTest, ASpeechJoinedToTheOneAtItsSquareLetsGoOfItsText)
{
    at(0);
    const Position square(30, 40, 7);
    const std::string line(6'000, 'y');
    const StaticTextPtr shown = said("Ann", Plx::MessageSay, line);
    g_map.addStaticText(shown, square);
    pollAll();
    const StaticTextPtr joined = said("Ann", Plx::MessageSay, line);
    const int64_t end = int64_t(g_gameConfig.getStaticDurationPerCharacter()) * int64_t(line.size());
    g_map.addStaticText(joined, square);
    pollAll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(shown->getMessageCount(), 2u);
    EXPECT_EQ(joined->getMessageCount(), 0u);
    EXPECT_TRUE(joined->getText().empty()) << joined->getText().size() << " bytes";
    EXPECT_EQ(joined.use_count(), 1) << "nothing else holds the speech that brought it";

    // The joined message goes at its time with the shown text.
    at(end - 1);
    pollAll();
    EXPECT_EQ(shown->getMessageCount(), 2u);
    at(end);
    pollAll();
    pollAll(); // the second message's expiry, due at once
    EXPECT_EQ(shown->getMessageCount(), 0u);
    EXPECT_EQ(joined->getMessageCount(), 0u);
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

namespace {
// The map's speeches by their speakers' names, in list order.
std::vector<std::string> speakers()
{
    std::vector<std::string> names;
    for (const StaticTextPtr& text : g_map.getStaticTexts())
        names.push_back(text->getName());
    return names;
}

size_t listedBytes()
{
    size_t bytes = 0;
    for (const StaticTextPtr& text : g_map.getStaticTexts())
        bytes += text->getByteCount();
    return bytes;
}
} // namespace

// However many speakers, squares and long messages a server sends, the map
// keeps a bounded number of speeches and bytes: the newest, the older ones
// letting go of their texts. One speaker's eleven longest messages are kept
// whole, as are the speeches of a person's pace.
TEST_F(TextTest, TheMapKeepsItsSpeechesWithinBoundsTheOldestGoingFirst)
{
    struct Case
    {
        const char* what;
        int says;
        size_t length;
        bool newSpeaker; // else one speaker, "Ann"
        bool newSquare;  // else one square
        size_t kept;     // speeches; 0: as many of the newest as the bytes allow
    };
    const Case cases[] = {
        {"new speakers at one square", 300, 10, true, false, Map::MaxStaticTexts},
        {"one speaker at a new square each", 300, 10, false, true, Map::MaxStaticTexts},
        {"new speakers at new squares", 300, 10, true, true, Map::MaxStaticTexts},
        {"long says of new speakers", 60, 60'000, true, false, 0},
        {"long says of one speaker at a new square each", 60, 60'000, false, true, 0},
        {"one speaker's eleven longest at one square", 11, 65'535, false, false, 1},
        {"a person's pace", 40, 30, true, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(0);
        std::vector<StaticTextPtr> sent;
        for (int i = 0; i < c.says; ++i) {
            const std::string name = c.newSpeaker ? "S" + std::to_string(i) : "Ann";
            const Position square = c.newSquare ? Position(100 + i % 60, 100 + i / 60, 7) : Position(100, 100, 7);
            sent.push_back(said(name, Plx::MessageSay, std::string(c.length, 'a' + char(i % 26))));
            g_map.addStaticText(sent.back(), square);
            pollAll();
        }
        const std::vector<StaticTextPtr>& listed = g_map.getStaticTexts();
        ASSERT_FALSE(listed.empty());
        EXPECT_LE(listed.size(), Map::MaxStaticTexts);
        EXPECT_LE(listedBytes(), Map::MaxStaticTextBytes);
        if (c.kept > 0) {
            EXPECT_EQ(listed.size(), c.kept);
        } else {
            // Within the bytes, and the last one dropped would not fit: as it was.
            const size_t last = sent.size() - listed.size() - 1;
            const size_t next = said("S" + std::to_string(last), Plx::MessageSay,
                                     std::string(c.length, 'a' + char(last % 26)))->getByteCount();
            EXPECT_GT(listedBytes() + next, Map::MaxStaticTextBytes) << listed.size() << " kept";
        }
        // The newest, in the order they came; the last took the last say.
        EXPECT_EQ(listed.back()->getLastMessage(), std::string(c.length, 'a' + char((c.says - 1) % 26)));
        if (c.newSpeaker || c.newSquare) {
            for (size_t i = 0; i < listed.size(); ++i)
                EXPECT_EQ(listed[i], sent[sent.size() - listed.size() + i]) << i;
            // The dropped ones hold nothing more while their expiries wait.
            const StaticTextPtr& dropped = sent.front();
            if (listed.size() < sent.size()) {
                EXPECT_EQ(dropped->getMessageCount(), 0u);
                EXPECT_EQ(dropped->getByteCount(), 0u);
                EXPECT_TRUE(dropped->getName().empty());
            }
        } else {
            EXPECT_EQ(listed.front()->getMessageCount(), std::min<size_t>(c.says, StaticText::MAX_MESSAGES));
        }
        g_map.cleanTexts();
        pollAll();
    }
}

// The speech that took a message least recently goes first, not the one
// that came first: a speaker who goes on talking keeps their speech.
TEST_F(TextTest, TheSpeechThatSpokeLeastRecentlyGoesFirst)
{
    at(0);
    const Position square(100, 100, 7);
    g_map.addStaticText(said("Ann", Plx::MessageSay, "first"), square);
    for (size_t i = 1; i < Map::MaxStaticTexts; ++i)
        g_map.addStaticText(said("S" + std::to_string(i), Plx::MessageSay, "hi"), square);
    pollAll();
    ASSERT_EQ(g_map.getStaticTexts().size(), Map::MaxStaticTexts);
    g_map.addStaticText(said("Ann", Plx::MessageSay, "again"), square);
    g_map.addStaticText(said("Bob", Plx::MessageSay, "new"), square);
    pollAll();
    const std::vector<std::string> names = speakers();
    ASSERT_EQ(names.size(), Map::MaxStaticTexts);
    EXPECT_EQ(names.front(), "Ann") << "she spoke again";
    EXPECT_EQ(g_map.getStaticTexts().front()->getText(), "Ann says:\nfirst\nagain");
    EXPECT_EQ(std::count(names.begin(), names.end(), "S1"), 0) << "the least recent went";
    EXPECT_EQ(names[1], "S2");
    EXPECT_EQ(names.back(), "Bob");
}

// With a centre, a speech at a square out of the aware area (the floors
// under the ground from above it among them) is never placed; before there
// is a centre any square is.
TEST_F(TextTest, SpeechOutOfTheAwareAreaIsNotPlaced)
{
    struct Case
    {
        Position centre;
        Position square;
        bool placed;
    };
    const Position centre(100, 100, 7);
    const Case cases[] = {
        {centre, {100, 100, 7}, true},  {centre, {92, 94, 7}, true},    {centre, {109, 107, 7}, true},
        {centre, {110, 100, 7}, false}, {centre, {100, 93, 7}, false},  {centre, {130, 100, 7}, false},
        {centre, {100, 100, 5}, true},  {centre, {112, 100, 5}, false}, {centre, {100, 100, 8}, false},
        {centre, {100, 100, 15}, false}, {{100, 100, 9}, {100, 100, 11}, true}, {{100, 100, 9}, {100, 100, 12}, false},
        {Position(), {130, 100, 7}, true}, {Position(), {100, 100, 15}, true},
    };
    g_map.setAwareRange({8, 6, 9, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centre.toString() << ", square " << c.square.toString());
        g_map.setCentralPosition(c.centre);
        pollAll();
        const StaticTextPtr speech = said("Ann", Plx::MessageSay, "hi");
        g_map.addStaticText(speech, c.square);
        pollAll();
        EXPECT_EQ(g_map.getStaticTexts().size(), c.placed ? 1u : 0u);
        // One not placed lets go of its text at once, not when its message ends.
        EXPECT_EQ(speech->getByteCount() > 0, c.placed);
        g_map.cleanTexts();
    }
    g_map.setCentralPosition(Position());
    pollAll();
}

// Animated texts are bounded as a whole too, the first started going
// first and letting go of its text; numbers still merge into the newest.
TEST_F(TextTest, TheMapKeepsItsAnimatedTextsWithinBounds)
{
    struct Case
    {
        const char* what;
        int texts;
        size_t length;
        size_t kept;
    };
    const Case cases[] = {
        {"many misses", 700, 4, Map::MaxAnimatedTexts},
        {"long texts", 40, 60'000, Map::MaxAnimatedTextBytes / 60'000},
        {"a fight's misses", 100, 4, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(0);
        std::vector<AnimatedTextPtr> sent;
        for (int i = 0; i < c.texts; ++i) {
            sent.push_back(std::make_shared<AnimatedText>(std::string(c.length, 'a' + char(i % 26)), 180));
            g_map.addAnimatedText(sent.back(), Position(100 + i % 60, 100 + i / 60, 7));
            g_mapTextDispatcher.poll();
        }
        const std::vector<AnimatedTextPtr>& listed = g_map.getAnimatedTexts();
        ASSERT_EQ(listed.size(), c.kept);
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i], sent[sent.size() - listed.size() + i]) << i;
        if (c.kept < sent.size())
            EXPECT_TRUE(sent.front()->getText().empty()) << "the dropped one holds its text until its end";
        g_map.cleanTexts();
    }

    // A full list: a number merges into the one at its square as before.
    at(0);
    for (size_t i = 0; i < Map::MaxAnimatedTexts; ++i)
        g_map.addAnimatedText(std::make_shared<AnimatedText>("miss", 180), Position(100, 100, 7));
    g_mapTextDispatcher.poll();
    const auto damage = std::make_shared<AnimatedText>("20", 180);
    g_map.addAnimatedText(damage, Position(101, 100, 7));
    g_map.addAnimatedText(std::make_shared<AnimatedText>("15", 180), Position(101, 100, 7));
    g_mapTextDispatcher.poll();
    EXPECT_EQ(g_map.getAnimatedTexts().size(), Map::MaxAnimatedTexts);
    EXPECT_EQ(g_map.getAnimatedTexts().back(), damage);
    EXPECT_EQ(damage->getText(), "35");
}

// While the text dispatcher does not run (no map is drawn), what waits for
// it is bounded as the lists are: past the bound, the speech the list would
// drop first (of alike ones the oldest) and the animated texts that come
// are dropped at once, holding nothing.
TEST_F(TextTest, TextsOnTheirWayAreBounded)
{
    at(0);
    std::vector<StaticTextPtr> speeches;
    std::vector<std::weak_ptr<AnimatedText>> numbers;
    for (int i = 0; i < 300; ++i) {
        speeches.push_back(said("S" + std::to_string(i), Plx::MessageSay, "hi"));
        g_map.addStaticText(speeches.back(), Position(100, 100, 7));
    }
    for (int i = 0; i < 700; ++i) {
        const auto number = std::make_shared<AnimatedText>("miss", 180);
        numbers.push_back(number);
        g_map.addAnimatedText(number, Position(100, 100, 7));
    }
    const size_t early = speeches.size() - Map::MaxStaticTexts;
    for (size_t i = 0; i < speeches.size(); ++i)
        EXPECT_EQ(speeches[i]->getByteCount() == 0, i < early) << "speech " << i;
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i].expired(), i >= Map::MaxAnimatedTexts) << "number " << i;
    pollAll();
    const std::vector<std::string> names = speakers();
    ASSERT_EQ(names.size(), Map::MaxStaticTexts);
    EXPECT_EQ(names.front(), "S" + std::to_string(early));
    EXPECT_EQ(names.back(), "S" + std::to_string(speeches.size() - 1));
    for (size_t i = 0; i < early; ++i)
        EXPECT_EQ(speeches[i].use_count(), 1) << "nothing else holds dropped speech " << i;
    EXPECT_EQ(g_map.getAnimatedTexts().size(), Map::MaxAnimatedTexts);

    // Long speeches: their bytes.
    g_map.cleanTexts();
    pollAll();
    for (int i = 0; i < 60; ++i)
        g_map.addStaticText(said("S" + std::to_string(i), Plx::MessageSay, std::string(60'000, 'a')), Position(100, 100, 7));
    pollAll();
    EXPECT_LT(g_map.getStaticTexts().size(), 60u);
    EXPECT_LE(listedBytes(), Map::MaxStaticTextBytes);
    // Once it ran, the next ones come in again.
    g_map.addStaticText(said("Last", Plx::MessageSay, "hi"), Position(100, 100, 7));
    pollAll();
    EXPECT_EQ(speakers().back(), "Last");
}

// A long message expires at its time; a speech the map dropped, or the
// game's end cleaned, is let go at once, not at the end of its hour.
TEST_F(TextTest, ALongMessageExpiresAtItsTimeAndADroppedSpeechIsLetGo)
{
    at(0);
    const std::string line(60'000, 'l');
    const int64_t end = int64_t(g_gameConfig.getStaticDurationPerCharacter()) * int64_t(line.size());
    StaticTextPtr kept = said("Ann", Plx::MessageSay, line);
    g_map.addStaticText(kept, Position(100, 100, 7));
    std::weak_ptr<StaticText> dropped;
    {
        const StaticTextPtr speech = said("Bob", Plx::MessageSay, line);
        dropped = speech;
        g_map.addStaticText(speech, Position(101, 100, 7));
    }
    pollAll();
    ASSERT_EQ(speakers(), (std::vector<std::string>{"Ann", "Bob"}));
    // Ann speaks again at her square, then new speakers fill the list: Bob's goes.
    ASSERT_TRUE(kept->addMessage("Ann", Plx::MessageSay, "short"));
    g_map.addStaticText(said("Ann", Plx::MessageSay, "again"), Position(100, 100, 7));
    pollAll();
    for (int i = 0; i + 1 < int(Map::MaxStaticTexts); ++i)
        g_map.addStaticText(said("S" + std::to_string(i), Plx::MessageSay, "hi"), Position(102 + i % 16, 100 + i / 16, 7));
    pollAll();
    ASSERT_EQ(g_map.getStaticTexts().size(), Map::MaxStaticTexts);
    const std::vector<std::string> names = speakers();
    ASSERT_EQ(names.front(), "Ann");
    ASSERT_EQ(std::count(names.begin(), names.end(), "Bob"), 0) << "the least recent";
    EXPECT_TRUE(dropped.expired()) << "something still holds the dropped speech";

    // The game's end: the listed speeches go at once with their texts.
    std::weak_ptr<StaticText> ended = kept;
    g_map.cleanTexts();
    EXPECT_EQ(kept->getMessageCount(), 0u);
    EXPECT_EQ(kept->getByteCount(), 0u);
    kept.reset();
    EXPECT_TRUE(ended.expired()) << "something still holds a speech of the last game";

    // A long message goes at its time, not early or late.
    const int64_t start = 120'000;
    at(start);
    const StaticTextPtr speech = said("Cid", Plx::MessageSay, line);
    ASSERT_TRUE(speech->addMessage("Cid", Plx::MessageSay, "short")); // behind the long one
    g_map.addStaticText(speech, Position(100, 100, 7));
    pollAll();
    for (int64_t t = start; t < start + end; t += 20'000) {
        at(t);
        pollAll();
        ASSERT_EQ(speech->getMessageCount(), 2u) << "at " << t;
    }
    at(start + end - 1);
    pollAll();
    EXPECT_EQ(speech->getMessageCount(), 2u);
    at(start + end);
    pollAll();
    EXPECT_EQ(speech->getMessageCount(), 0u) << "the short one, due at once after it";
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

// A say at a square as the last message there ends: the ending speech
// takes nothing more and leaves, the say is placed on its own and shown
// for its whole time.
TEST_F(TextTest, ASayAtTheSquareAsTheLastMessageEndsIsShown)
{
    const Position square(100, 100, 7);
    const int64_t life = g_gameConfig.getMinStaticTextDuration();
    for (const char* speaker : {"Bob", "Ann"}) {
        SCOPED_TRACE(speaker);
        at(0);
        const StaticTextPtr ann = said("Ann", Plx::MessageSay, "hello");
        g_map.addStaticText(ann, square);
        pollAll();
        ASSERT_EQ(g_map.getStaticText(square), ann);
        // Its end on the logic thread; its hand-over waits for the text
        // dispatcher, and the next say arrives before that runs.
        at(life);
        g_dispatcher.poll();
        const StaticTextPtr next = said(speaker, Plx::MessageSay, "again");
        g_map.addStaticText(next, square);
        for (int i = 0; i < 3; ++i)
            g_mapTextDispatcher.poll();
        ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
        EXPECT_EQ(g_map.getStaticText(square), next);
        EXPECT_EQ(next->getText(), std::string(speaker) + " says:\nagain");
        EXPECT_EQ(ann->getMessageCount(), 0u);
        EXPECT_EQ(ann.use_count(), 1) << "nothing else holds the ended speech";
        // Still there until its own end, then gone.
        at(2 * life - 1);
        pollAll();
        EXPECT_EQ(g_map.getStaticText(square), next);
        at(2 * life);
        pollAll();
        EXPECT_TRUE(g_map.getStaticTexts().empty());
        g_map.cleanTexts();
    }
}

// The game's end forgets the map's centre: the next game's says before its
// first description are placed wherever they are, as the first game's were.
TEST_F(TextTest, TheNextGamesFirstSaysAreJudgedAsTheFirstGamesWere)
{
    struct Case
    {
        Position square;
        bool placed; // once the new centre is set
    };
    g_map.setAwareRange({8, 6, 9, 7});
    const Position first(100, 100, 7), second(115, 100, 7);
    const Case cases[] = {
        {{96, 100, 7}, false}, // west of the first game's centre, out of the second's area
        {{119, 100, 7}, true}, // east of the second's, out of the first's
        {{130, 110, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.square.toString());
        at(0);
        g_map.setCentralPosition(first);
        pollAll();
        g_map.cleanDynamicThings();
        pollAll();
        EXPECT_FALSE(g_map.getCentralPosition().isValid());
        const StaticTextPtr early = said("Ann", Plx::MessageSay, "before");
        g_map.addStaticText(early, c.square);
        pollAll();
        EXPECT_EQ(g_map.getStaticText(c.square), early) << "before the first description";
        g_map.cleanTexts();
        g_map.setCentralPosition(second);
        pollAll();
        g_map.addStaticText(said("Ann", Plx::MessageSay, "after"), c.square);
        pollAll();
        EXPECT_EQ(g_map.getStaticTexts().size(), c.placed ? 1u : 0u) << "after it";
        g_map.cleanTexts();
    }
    g_map.setCentralPosition(Position());
    pollAll();
}

// A number merged into the one listed at its square can grow longer: the
// bound on the bytes holds after a merge too.
TEST_F(TextTest, AMergeIntoAListedNumberKeepsTheBound)
{
    at(0);
    const auto long_ = std::make_shared<AnimatedText>(std::string(Map::MaxAnimatedTextBytes - 1, 'a'), 180);
    const auto number = std::make_shared<AnimatedText>("1", 180);
    g_map.addAnimatedText(long_, Position(100, 100, 7));
    g_map.addAnimatedText(number, Position(101, 100, 7));
    g_mapTextDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u) << "at the bound, within it";
    g_map.addAnimatedText(std::make_shared<AnimatedText>("-9223372036854775807", 180), Position(101, 100, 7));
    g_mapTextDispatcher.poll();
    EXPECT_EQ(number->getText(), "-9223372036854775806");
    size_t bytes = 0;
    for (const AnimatedTextPtr& text : g_map.getAnimatedTexts())
        bytes += text->getCachedText().getText().size();
    EXPECT_LE(bytes, Map::MaxAnimatedTextBytes);
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(g_map.getAnimatedTexts().front(), number) << "the one started first went";
    EXPECT_TRUE(long_->getText().empty());
}

namespace {
// A view placed as the map view places itself: its camera, its range and
// the first floor it draws.
class SightView : public MapViewBase
{
public:
    SightView(const Position& camera, const AwareRange& range, uint8_t firstFloor)
    {
        m_placement.camera = camera;
        m_placement.awareRange = range;
        m_cachedFirstVisibleFloor = firstFloor;
    }
};
} // namespace

// When the bounds must drop speeches, a burst the player cannot read, or
// reads least, goes before the player's own say over its head and the say
// next to it, whoever the burst names and whether it waits with them or
// came before; the bounds in number and bytes still hold. A say over an
// aware square past the shown ones is drawn at the view's edge: it is read.
TEST_F(TextTest, ABurstGoesBeforeThePlayersOwnSayAndTheOneNextToIt)
{
    const Position centre(100, 100, 7), nextDoor(101, 100, 7), edge(109, 100, 7);
    struct Case
    {
        const char* what;
        int says;
        size_t length;
        Plx::MessageMode mode;
        // The square of the nth say.
        Position (*square)(int n);
        uint8_t firstFloor; // the view's first drawn floor; 255: no view
        const char* speaker = nullptr; // the burst's; none: a new one each say
        Position neighbour = Position(101, 100, 7);
        bool oneFrame = false; // the player's say and the next come after the burst, nothing placed between
    };
    const auto underTheRoof = [](int n) { return Position(100, 100, uint8_t(n % 7)); };
    const Case cases[] = {
        {"one-character says 3 to 7 rows below", 300, 1, Plx::MessageSay,
         [](int n) { return Position(93 + n % 15, 103 + n / 15 % 5, 7); }, 255},
        {"says at the player's square on floors 0 to 6", 300, 1, Plx::MessageSay, underTheRoof, 255},
        {"the same under a roof", 300, 1, Plx::MessageSay, underTheRoof, 7},
        {"yells over the view", 300, 20, Plx::MessageYell,
         [](int n) { return Position(93 + n % 15, 95 + n / 15 % 11, 7); }, 0},
        {"long says in the aware area's last column", 20, 60'000, Plx::MessageSay,
         [](int n) { return Position(109, 94 + n % 14, 7); }, 255},
        {"says under the player's name on the floors a roof hides", 300, 1, Plx::MessageSay,
         [](int n) { return Position(98 + n % 9, 101 + n / 9 % 5, uint8_t(1 + n / 45 % 6)); }, 7, "Aria"},
        {"under a roof, the say next to the player over the aware area's edge", 300, 1, Plx::MessageSay,
         underTheRoof, 7, nullptr, edge},
        {"under a roof, then the player's say and the next, in one frame", 300, 1, Plx::MessageSay, underTheRoof, 7,
         nullptr, nextDoor, true},
        {"over the aware area's edge, then the player's say and the next, in one frame", 300, 1, Plx::MessageSay,
         [](int n) { return Position(109, 94 + n % 14, 7); }, 0, nullptr, nextDoor, true},
    };
    g_lua.registerClass<Creature, Thing>("Creature");
    g_lua.registerClass<Player, Creature>("Player");
    g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
    const auto player = std::make_shared<LocalPlayer>();
    player->setName("Aria");
    standInWorldHost().localPlayer = player;
    g_map.setAwareRange({8, 6, 9, 7});
    g_map.setCentralPosition(centre);
    pollAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(0);
        MapViewBasePtr view;
        if (c.firstFloor != 255) {
            view = std::make_shared<SightView>(centre, AwareRange{8, 6, 9, 7}, c.firstFloor);
            g_map.addMapView(view);
        }
        const StaticTextPtr own = said("Aria", Plx::MessageSay, std::string(200, 'p'));
        const StaticTextPtr next = said("Bob", Plx::MessageSay, "next to you");
        const auto sayOwnAndNext = [&] {
            g_map.addStaticText(own, centre);
            g_map.addStaticText(next, c.neighbour);
        };
        if (!c.oneFrame) {
            sayOwnAndNext();
            pollAll();
        }
        std::vector<StaticTextPtr> burst;
        for (int n = 0; n < c.says; ++n) {
            const std::string speaker = c.speaker ? c.speaker : "S" + std::to_string(n);
            burst.push_back(said(speaker, c.mode, std::string(c.length, 'a' + char(n % 26))));
            g_map.addStaticText(burst.back(), c.square(n));
            if (!c.oneFrame)
                g_mapTextDispatcher.poll();
        }
        if (c.oneFrame)
            sayOwnAndNext();
        pollAll();
        const std::vector<StaticTextPtr>& listed = g_map.getStaticTexts();
        EXPECT_LE(listed.size(), Map::MaxStaticTexts);
        EXPECT_LE(listedBytes(), Map::MaxStaticTextBytes);
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), own) != listed.end()) << "the player's own say";
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), next) != listed.end()) << "the say next to the player";
        EXPECT_EQ(own->getLastMessage(), std::string(200, 'p'));
        EXPECT_EQ(next->getLastMessage(), "next to you");
        // The bounds are used, not left: as many as they allow.
        if (c.length == 1)
            EXPECT_EQ(listed.size(), Map::MaxStaticTexts);
        size_t droppedHolding = 0, dropped = 0;
        for (const StaticTextPtr& text : burst)
            if (std::find(listed.begin(), listed.end(), text) == listed.end()) {
                ++dropped;
                droppedHolding += text->getByteCount();
            }
        EXPECT_GT(dropped, 0u);
        EXPECT_EQ(droppedHolding, 0u) << "the dropped ones let go of their texts";
        if (view)
            g_map.removeMapView(view);
        g_map.cleanTexts();
        pollAll();
    }
    standInWorldHost().localPlayer = nullptr;
    g_map.setCentralPosition(Position());
    pollAll();
}

// A flood of long says at the bound, drawn as the view draws them each
// frame: the heap holds what the listed speeches hold, whatever the rate of
// those the bounds drop, and comes back when they end.
TEST_F(TextTest, AFloodOfLongSaysHoldsOnlyWhatTheListedSpeechesHold)
{
    constexpr int Frames = 60, SaysPerFrame = 300;
    const std::string line(1'000, 'w'); // 60 s
    // A small view: the glyphs a speech fills for it are few, and what the
    // speeches hold beside them shows.
    const Rect view(0, 0, 48, 24);
    at(0);
    pollAll();
    fonttest::RecordingTarget target;
    target.shown = view;
    const int64_t start = dvtest::heapInUse();
    int64_t listedHold = 0, peak = 0;
    int speaker = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        at(frame * 16);
        for (int i = 0; i < SaysPerFrame; ++i, ++speaker)
            g_map.addStaticText(said("S" + std::to_string(speaker), Plx::MessageSay, line),
                                Position(92 + speaker % 17, 94 + speaker / 17 % 13, 7));
        pollAll();
        // What the frame before drew goes as this one draws.
        target.buffers.clear();
        for (const StaticTextPtr& text : g_map.getStaticTexts())
            text->drawText(Point(24, 12), view);
        const int64_t held = dvtest::heapInUse() - start;
        if (frame == 0)
            listedHold = held;
        peak = std::max(peak, held);
    }
    ASSERT_EQ(g_map.getStaticTexts().size(), Map::MaxStaticTexts);
    ASSERT_GT(listedHold, int64_t(Map::MaxStaticTexts) * int64_t(line.size())) << "the listed ones hold their says";
    // At most a list on its way on top of the listed ones.
    EXPECT_LT(peak, 2 * listedHold) << "the first frame's " << Map::MaxStaticTexts << " speeches held " << listedHold
                                    << " bytes, the flood's " << Frames * SaysPerFrame << " says up to " << peak;

    at(Frames * 16 + 60'000);
    pollAll();
    target.buffers.clear();
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    const int64_t after = dvtest::heapInUse() - start;
    EXPECT_LT(after, listedHold / 8) << "held once they ended: " << after << " bytes";
}
