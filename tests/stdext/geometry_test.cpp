/*
 * Rectangles, sizes and points are checked first on small numbers worked by hand, then at the
 * limits of 32-bit integers. Edges are inclusive, so right = left + width - 1, and an empty
 * rectangle has its right edge one before its left. Most expected values follow from that rule.
 * Moving a rectangle keeps its size, while setting the top edge alone changes the height.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/stdext/geometry.h"

namespace {

TEST(StdextGeometry, RectFromPositionAndSize)
{
    const Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.left(), 10);
    EXPECT_EQ(r.top(), 20);
    // 10 + 30 - 1 = 39, and likewise 20 + 40 - 1 = 59 for the bottom.
    EXPECT_EQ(r.right(), 39);
    EXPECT_EQ(r.bottom(), 59);
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(r.height(), 40);
    const Rect def;
    EXPECT_EQ(def.left(), 0);
    EXPECT_EQ(def.right(), -1);
    EXPECT_EQ(def.bottom(), -1);
    EXPECT_TRUE(def.isEmpty());
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(Size(7), Size(7, 7));
    EXPECT_EQ(Size(0).width(), 0);
}

// Extreme edges wrap as 32-bit values instead of overflowing (the sanitizer
// build stops on signed overflow), and width/height read back what was set.
TEST(StdextGeometry, ExtremeEdgesWrapLikeTheStoredWidth)
{
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    const struct { int x, w; } cases[] = {{max, 2}, {max - 1, 5}, {min, -1}, {0, min}, {-5, max}, {min, max}};
    for (const auto& c : cases) {
        Rect r(c.x, 0, c.w, 1);
        EXPECT_EQ(r.width(), c.w) << c.x << " " << c.w;
        // The expected edge is computed in uint32_t, where wrapping is defined: for {max, 2}, max
        // + 2 - 1 becomes min.
        EXPECT_EQ(int64_t(r.right()), int64_t(int32_t(uint32_t(c.x) + uint32_t(c.w) - 1u)));
        Rect s;
        // The left edge comes first because the width is then measured from it. The top stays at
        // the default 0, which matches r.
        s.setLeft(c.x);
        s.setWidth(c.w);
        s.setHeight(1);
        EXPECT_EQ(s, r);
        s.setRect(c.x, c.x, c.w, c.w);
        EXPECT_EQ(s.height(), c.w);
    }
    // min + 0 - 1 wraps to max, and reading the width back wraps again to 0.
    const Rect far(min, min, 0, 0);
    EXPECT_EQ(far.right(), max);
    EXPECT_EQ(far.width(), 0);
}

// Moving a rectangle keeps its stored width and height even where an edge
// passes the 32-bit range (layouts move boxes as wide as a text allows).
TEST(StdextGeometry, ExtremeMovesKeepTheSize)
{
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    const struct { int x, w, to; } cases[] = {
        {0, max, 10}, {min, max, max}, {max, 2, min}, {-5, max, max - 3}, {10, 5, -20}};
    for (const auto& c : cases) {
        // Takes the exact 64-bit sum and keeps its low 32 bits as a signed value: 10 + max - 1 =
        // 2147483656 becomes -2147483640.
        const auto wrapped = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
        // Both axes get the same numbers, so one case covers width and height.
        Rect r(c.x, c.x, c.w, c.w);
        r.moveTo(c.to, c.to);
        EXPECT_EQ(r.left(), c.to);
        EXPECT_EQ(r.width(), c.w) << c.x << " " << c.w << " " << c.to;
        EXPECT_EQ(r.height(), c.w);
        EXPECT_EQ(r.right(), wrapped(int64_t(c.to) + c.w - 1));
        // The right edge lands on c.x and the left follows: for {10, 5, -20} the box then spans 6
        // to 10.
        r.moveRight(c.x);
        EXPECT_EQ(r.right(), c.x);
        EXPECT_EQ(r.width(), c.w);
        r.moveBottom(c.to);
        EXPECT_EQ(r.height(), c.w);
        Rect t(c.x, 0, c.w, 1);
        t.translate(c.to, 0);
        EXPECT_EQ(t.left(), wrapped(int64_t(c.x) + c.to));
        EXPECT_EQ(t.width(), c.w);
    }
}

TEST(StdextGeometry, Intersects)
{
    // Two rectangles meet when their inclusive ranges share a column and a row: 0..9 and 9..13
    // share column 9, 0..9 and 10..14 share none. The default rectangle has left 0 and right -1,
    // so it meets -5..5 but not 0..5.
    const struct { Rect a, b; bool expected; } cases[] = {
        {Rect(0, 0, 10, 10), Rect(9, 0, 5, 5), true},    // one shared edge column
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), false},
        {Rect(0, 0, 10, 10), Rect(9, 9, 5, 5), true},    // one shared corner
        {Rect(0, 0, 10, 10), Rect(0, 10, 5, 5), false},
        {Rect(0, 0, 10, 10), Rect(-5, -5, 5, 5), false},
        {Rect(0, 0, 10, 10), Rect(2, 2, 2, 2), true},    // inside
        // The empty default rectangle is compared like any other.
        {Rect(), Rect(Point(-5, -5), Point(5, 5)), true},
        {Rect(), Rect(Point(0, 0), Point(5, 5)), false},
        {Rect(-10, -10, 5, 5), Rect(-6, -6, 1, 1), true}, // signed comparisons
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.expected) << c.a << " / " << c.b;
        // The answer must not depend on which rectangle is asked.
        EXPECT_EQ(c.b.intersects(c.a), c.expected) << c.b << " / " << c.a;
    }
}

TEST(StdextGeometry, SettersMoveOneField)
{
    Point p(3, 4);
    p.y = 9;
    EXPECT_EQ(p, Point(3, 9));
    Rect r(10, 20, 30, 40);
    r.setTop(25);
    EXPECT_EQ(r.left(), 10);
    EXPECT_EQ(r.top(), 25);
    EXPECT_EQ(r.right(), 39);
    EXPECT_EQ(r.bottom(), 59);
    r.moveTo(0, 0);
    // With the top at 25 and the bottom still at 59 the height is 59 - 25 + 1 = 35, which the move
    // keeps.
    EXPECT_EQ(r, Rect(0, 0, 30, 35));
    r.moveCenter(Point(100, 100));
    // One side is even and the other odd, so the rounding has to agree between moveCenter and
    // center().
    EXPECT_EQ(r.center(), Point(100, 100));
    EXPECT_EQ(r.size(), Size(30, 35));
}

TEST(StdextGeometry, Bind)
{
    const Rect bounds(0, 0, 100, 100);
    // Binding shifts a box without resizing it: 90..109 passes the last column 99 by 10, so it
    // moves to 80..99.
    const struct { Rect in, out; } cases[] = {
        {Rect(90, 95, 20, 20), Rect(80, 80, 20, 20)},       // past the right and bottom
        {Rect(-5, -7, 20, 20), Rect(0, 0, 20, 20)},         // past the left and top
        {Rect(10, 10, 20, 20), Rect(10, 10, 20, 20)},       // already inside
        {Rect(50, 50, 200, 150), Rect(0, 0, 200, 150)},     // larger: the top-left edges win
    };
    for (const auto& c : cases) {
        Rect r = c.in;
        r.bind(bounds);
        EXPECT_EQ(r, c.out) << c.in;
    }
    // Nothing moves when either the rectangle or the bounds are empty.
    Rect empty;
    empty.bind(bounds);
    EXPECT_EQ(empty, Rect());
    Rect r(500, 500, 5, 5);
    r.bind(Rect());
    EXPECT_EQ(r, Rect(500, 500, 5, 5));
}

TEST(StdextGeometry, UnionIntersectionContains)
{
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10);
    // Columns 0..9 and 5..14 share 5..9, which is 5 wide, and together span 0..14, which is 15
    // wide.
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_EQ(a.united(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.united(Rect()), a);
    EXPECT_TRUE(a.contains(Point(0, 0)));
    EXPECT_TRUE(a.contains(Point(9, 9)));
    EXPECT_FALSE(a.contains(Point(10, 9)));
    // The second argument leaves out the border itself, and x = 0 lies on the left edge.
    EXPECT_FALSE(a.contains(Point(0, 5), true));
    // Each edge moves out by 2, so each side grows by 4.
    EXPECT_EQ(a.expanded(2), Rect(-2, -2, 14, 14));
    EXPECT_EQ(Point(3, -4).manhattanLength(), 7);
    EXPECT_FLOAT_EQ(Point(3, 4).length(), 5.0f);
}

} // namespace
