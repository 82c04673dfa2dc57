/*
 * Does the engine's arithmetic on positions, extents and axis-aligned rectangles, as plain values
 * with no shared state. A rectangle stores only its four edges and derives width and height from
 * them, so resizing rewrites the right and bottom edges while moving shifts both edges of an axis.
 * Construction, resizing and moving go through the stdext span helpers, which keep the
 * inclusive-edge rule in one place. The stream operators exchange width and height instead of far
 * edges, and the integer rectangle reader checks the edges before it stores them.
 */
#pragma once
// Point, size and rectangle templates shared by the whole engine. A rectangle
// keeps its corners inclusively (right = left + width - 1), so the default one
// (0, 0, -1, -1) is empty.
#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <type_traits>

// Declared ahead because TPoint::toSize names it in its return type.
template<typename T> class TSize;

// A position or an offset. It starts at (0, 0), unlike TSize, whose default is the unset value
// (-1, -1).
template<typename T>
class TPoint
{
public:
    T x{}, y{};

    constexpr TPoint() = default;
    constexpr TPoint(T x_, T y_) : x(x_), y(y_) {}
    template<typename U>
    constexpr explicit TPoint(const TPoint<U>& other) : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)) {}

    constexpr bool isNull() const { return x == 0 && y == 0; }
    constexpr TSize<T> toSize() const;
    constexpr TPoint translated(T dx, T dy) const { return {x + dx, y + dy}; }
    // The sum of the distances along both axes: (-3, 4) gives 7, where length() gives 5.
    constexpr T manhattanLength() const { return (x < 0 ? -x : x) + (y < 0 ? -y : y); }
    float length() const { return std::sqrt(static_cast<float>(x * x + y * y)); }
    float distanceFrom(const TPoint& other) const { return (*this - other).length(); }
    // A factor of exactly 1 returns the point untouched, because a trip through float can change a
    // large integer: 16777217 would come back as 16777216. Otherwise integer results are truncated
    // towards zero, so -3 scaled by 0.5 is -1.
    constexpr TPoint scale(float factor) const
    {
        if (factor == 1.0f)
            return *this;
        return {static_cast<T>(x * factor), static_cast<T>(y * factor)};
    }

    constexpr TPoint operator-() const { return {-x, -y}; }
    constexpr TPoint operator+(const TPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr TPoint operator-(const TPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr TPoint operator*(const TPoint& o) const { return {x * o.x, y * o.y}; }
    // Divides axis by axis in T: with integers (7, 9) / (2, 2) is (3, 4), and neither divisor may
    // be zero.
    constexpr TPoint operator/(const TPoint& o) const { return {x / o.x, y / o.y}; }
    constexpr TPoint operator+(T v) const { return {x + v, y + v}; }
    constexpr TPoint operator-(T v) const { return {x - v, y - v}; }
    constexpr TPoint operator*(float v) const { return {static_cast<T>(x * v), static_cast<T>(y * v)}; }
    constexpr TPoint operator/(float v) const { return {static_cast<T>(x / v), static_cast<T>(y / v)}; }
    constexpr TPoint& operator+=(const TPoint& o) { x += o.x; y += o.y; return *this; }
    constexpr TPoint& operator-=(const TPoint& o) { x -= o.x; y -= o.y; return *this; }
    constexpr TPoint& operator*=(float v) { x = static_cast<T>(x * v); y = static_cast<T>(y * v); return *this; }
    constexpr TPoint& operator/=(float v) { x = static_cast<T>(x / v); y = static_cast<T>(y / v); return *this; }

    // Compares the coordinates exactly, with no tolerance for floats; != follows from it.
    constexpr bool operator==(const TPoint&) const = default;
};

// A width and a height, stored as given: negative values are kept, and the tests below tell unset,
// zero and usable sizes apart.
template<typename T>
class TSize
{
public:
    constexpr TSize() : m_width(-1), m_height(-1) {}
    constexpr explicit TSize(T widthAndHeight) : m_width(widthAndHeight), m_height(widthAndHeight) {}
    constexpr TSize(T width, T height) : m_width(width), m_height(height) {}
    template<typename U>
    constexpr explicit TSize(const TSize<U>& other)
        : m_width(static_cast<T>(other.width())), m_height(static_cast<T>(other.height())) {}

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(T w) { m_width = w; }
    constexpr void setHeight(T h) { m_height = h; }
    constexpr void resize(T w, T h) { m_width = w; m_height = h; }

    // These four tests answer different questions. The default (-1, -1) is unset and empty, but
    // neither null nor valid; (0, 0) is null, empty and valid; (0, 5) is empty and valid, but not
    // null.
    constexpr bool isNull() const { return m_width == 0 && m_height == 0; }
    constexpr bool isEmpty() const { return m_width < 1 || m_height < 1; }
    constexpr bool isValid() const { return m_width >= 0 && m_height >= 0; }
    constexpr bool isUnset() const { return m_width == -1 && m_height == -1; }
    constexpr T area() const { return m_width * m_height; }
    // Both sides become float before the division, so 4 by 3 gives about 1.33 and not 1. The
    // height must not be zero for a usable result.
    constexpr float ratio() const { return static_cast<float>(m_width) / static_cast<float>(m_height); }
    constexpr TPoint<T> toPoint() const { return {m_width, m_height}; }

    // Works on each axis alone, so the result can equal neither operand: (10, 2) and (4, 8) expand
    // to (10, 8) and are bounded to (4, 2).
    constexpr TSize expandedTo(const TSize& o) const { return {std::max(m_width, o.m_width), std::max(m_height, o.m_height)}; }
    constexpr TSize boundedTo(const TSize& o) const { return {std::min(m_width, o.m_width), std::min(m_height, o.m_height)}; }
    constexpr TSize scale(float factor) const
    {
        if (factor == 1.0f)
            return *this;
        // Each side is truncated on its own, so the proportions can shift: 5 by 3 at 0.5 becomes 2
        // by 1.
        return {static_cast<T>(m_width * factor), static_cast<T>(m_height * factor)};
    }

    constexpr TSize operator-() const { return {-m_width, -m_height}; }
    constexpr TSize operator+(const TSize& o) const { return {m_width + o.m_width, m_height + o.m_height}; }
    constexpr TSize operator-(const TSize& o) const { return {m_width - o.m_width, m_height - o.m_height}; }
    constexpr TSize operator*(const TSize& o) const { return {m_width * o.m_width, m_height * o.m_height}; }
    constexpr TSize operator/(const TSize& o) const { return {m_width / o.m_width, m_height / o.m_height}; }
    constexpr TSize operator+(T v) const { return {m_width + v, m_height + v}; }
    constexpr TSize operator-(T v) const { return {m_width - v, m_height - v}; }
    constexpr TSize operator*(float v) const { return {static_cast<T>(m_width * v), static_cast<T>(m_height * v)}; }
    constexpr TSize operator/(float v) const { return {static_cast<T>(m_width / v), static_cast<T>(m_height / v)}; }
    constexpr TSize& operator+=(const TSize& o) { m_width += o.m_width; m_height += o.m_height; return *this; }
    constexpr TSize& operator-=(const TSize& o) { m_width -= o.m_width; m_height -= o.m_height; return *this; }
    constexpr TSize& operator*=(float v) { *this = *this * v; return *this; }
    constexpr TSize& operator/=(float v) { *this = *this / v; return *this; }

    constexpr bool operator==(const TSize&) const = default;

private:
    T m_width, m_height;
};

// Defined outside TPoint because building a TSize needs the complete class, which exists only from
// here on.
template<typename T>
constexpr TSize<T> TPoint<T>::toSize() const { return {x, y}; }

namespace stdext {
// The far edge of a span and a span's length, with integer edges wrapping as
// their stored width does: start + length - 1 in plain int overflows for
// extreme values that scripts and texts can give.
template<typename T>
constexpr T span_end(T start, T length)
{
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. Start
        // 10 with length 5 ends at 14; length 0 ends at start - 1, which is how an empty span is
        // stored.
        return static_cast<T>(static_cast<U>(start) + static_cast<U>(length) - U(1));
    } else {
        // Floats keep the same minus-one rule, so a RectF at 0 with width 10 has its right edge at
        // 9.
        return start + length - 1;
    }
}
template<typename T>
constexpr T span_length(T start, T end)
{
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        // The inverse of span_end: 10 to 14 gives 5, and an end just before the start gives 0.
        return static_cast<T>(static_cast<U>(end) - static_cast<U>(start) + U(1));
    } else {
        return end - start + 1;
    }
}
// edge + (to - from): an edge moved with its span, wrapping the same way.
template<typename T>
constexpr T span_shift(T edge, T to, T from)
{
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        return static_cast<T>(static_cast<U>(edge) + (static_cast<U>(to) - static_cast<U>(from)));
    } else {
        return edge + (to - from);
    }
}
} // namespace stdext

// Four inclusive edges that nothing sorts: a negative width or crossed corners are stored as they
// come and show up as isEmpty(). Code that needs a real area must test for that first.
template<typename T>
class TRect
{
public:
    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height)
        : x1(x), y1(y), x2(stdext::span_end(x, width)), y2(stdext::span_end(y, height)) {}
    // The second point is the last one inside, not one past it: (0, 0) and (9, 9) make a rectangle
    // 10 wide.
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : x1(topLeft.x), y1(topLeft.y), x2(bottomRight.x), y2(bottomRight.y) {}
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width(), size.height()) {}
    constexpr TRect(T x, T y, const TSize<T>& size) : TRect(x, y, size.width(), size.height()) {}
    // Converts edges, not sizes, so the width can change between types: float edges 0.5 and 2 have
    // width 2.5, but become integer edges 0 and 2 with width 3.
    template<typename U>
    constexpr explicit TRect(const TRect<U>& o)
        : x1(static_cast<T>(o.left())), y1(static_cast<T>(o.top())),
          x2(static_cast<T>(o.right())), y2(static_cast<T>(o.bottom())) {}

    // Null means width and height are both zero, at whatever position. A 0 by 5 rectangle is empty
    // but not null. Here a zero size is not valid, unlike in TSize::isValid.
    constexpr bool isNull() const { return x2 == x1 - 1 && y2 == y1 - 1; }
    constexpr bool isEmpty() const { return x1 > x2 || y1 > y2; }
    constexpr bool isValid() const { return x1 <= x2 && y1 <= y2; }

    constexpr T left() const { return x1; }
    constexpr T top() const { return y1; }
    constexpr T right() const { return x2; }
    constexpr T bottom() const { return y2; }
    constexpr T x() const { return x1; }
    constexpr T y() const { return y1; }
    // Integer halves are truncated, so an even width yields the left one of the two middle
    // columns: edges 0 and 9 give 4.
    constexpr T horizontalCenter() const { return x1 + (x2 - x1) / 2; }
    constexpr T verticalCenter() const { return y1 + (y2 - y1) / 2; }
    constexpr T width() const { return stdext::span_length(x1, x2); }
    constexpr T height() const { return stdext::span_length(y1, y2); }
    constexpr TPoint<T> topLeft() const { return {x1, y1}; }
    constexpr TPoint<T> bottomRight() const { return {x2, y2}; }
    constexpr TPoint<T> topRight() const { return {x2, y1}; }
    constexpr TPoint<T> bottomLeft() const { return {x1, y2}; }
    constexpr TPoint<T> center() const { return {horizontalCenter(), verticalCenter()}; }
    constexpr TSize<T> size() const { return {width(), height()}; }

    // Edge setters move one edge and leave the others where they are.
    constexpr void setLeft(T v) { x1 = v; }
    constexpr void setTop(T v) { y1 = v; }
    constexpr void setRight(T v) { x2 = v; }
    constexpr void setBottom(T v) { y2 = v; }
    // Same as setLeft and setTop, so these resize: edges 0 and 9 after setX(5) have width 5. Use
    // moveLeft or moveTop to keep the size.
    constexpr void setX(T v) { x1 = v; }
    constexpr void setY(T v) { y1 = v; }
    constexpr void setTopLeft(const TPoint<T>& p) { x1 = p.x; y1 = p.y; }
    constexpr void setBottomRight(const TPoint<T>& p) { x2 = p.x; y2 = p.y; }
    constexpr void setTopRight(const TPoint<T>& p) { x2 = p.x; y1 = p.y; }
    constexpr void setBottomLeft(const TPoint<T>& p) { x1 = p.x; y2 = p.y; }
    // Anchored at the current left edge, so set that edge first; a later setLeft would change the
    // width again.
    constexpr void setWidth(T w) { x2 = stdext::span_end(x1, w); }
    constexpr void setHeight(T h) { y2 = stdext::span_end(y1, h); }
    constexpr void setSize(const TSize<T>& s) { setWidth(s.width()); setHeight(s.height()); }
    constexpr void resize(T w, T h) { setWidth(w); setHeight(h); }
    constexpr void resize(const TSize<T>& s) { setSize(s); }
    constexpr void setRect(T x, T y, T w, T h) { x1 = x; y1 = y; x2 = stdext::span_end(x, w); y2 = stdext::span_end(y, h); }
    constexpr void setCoords(T left, T top, T right, T bottom) { x1 = left; y1 = top; x2 = right; y2 = bottom; }

    constexpr void translate(T dx, T dy)
    {
        // With `from` zero, span_shift reduces to edge + dx and keeps the wrapping of the other
        // moves.
        x1 = stdext::span_shift(x1, dx, T(0));
        y1 = stdext::span_shift(y1, dy, T(0));
        x2 = stdext::span_shift(x2, dx, T(0));
        y2 = stdext::span_shift(y2, dy, T(0));
    }
    constexpr void translate(const TPoint<T>& p) { translate(p.x, p.y); }
    constexpr TRect translated(T dx, T dy) const { TRect r = *this; r.translate(dx, dy); return r; }
    constexpr TRect translated(const TPoint<T>& p) const { return translated(p.x, p.y); }

    // Moving keeps the size.
    constexpr void moveTo(T x, T y) { moveLeft(x); moveTop(y); }
    constexpr void moveTo(const TPoint<T>& p) { moveTo(p.x, p.y); }
    // The opposite edge has to go first, as its shift is measured from the old value of this one.
    // Edges 10 and 14 moved to left 3 give 14 + (3 - 10) = 7; with x1 stored first the shift would
    // be zero and the rectangle would be resized.
    constexpr void moveLeft(T v) { x2 = stdext::span_shift(x2, v, x1); x1 = v; }
    constexpr void moveTop(T v) { y2 = stdext::span_shift(y2, v, y1); y1 = v; }
    constexpr void moveRight(T v) { x1 = stdext::span_shift(x1, v, x2); x2 = v; }
    constexpr void moveBottom(T v) { y1 = stdext::span_shift(y1, v, y2); y2 = v; }
    constexpr void moveTopLeft(const TPoint<T>& p) { moveLeft(p.x); moveTop(p.y); }
    constexpr void moveBottomRight(const TPoint<T>& p) { moveRight(p.x); moveBottom(p.y); }
    constexpr void moveTopRight(const TPoint<T>& p) { moveRight(p.x); moveTop(p.y); }
    constexpr void moveBottomLeft(const TPoint<T>& p) { moveLeft(p.x); moveBottom(p.y); }
    // Subtracts the same truncated half that horizontalCenter() adds, so the centre reads back as
    // v: edges 10 and 19 centred on 20 become 16 and 25, and 16 + 4 is 20.
    constexpr void moveHorizontalCenter(T v) { moveLeft(v - (x2 - x1) / 2); }
    constexpr void moveVerticalCenter(T v) { moveTop(v - (y2 - y1) / 2); }
    constexpr void moveCenter(const TPoint<T>& p) { moveHorizontalCenter(p.x); moveVerticalCenter(p.y); }

    constexpr TRect expanded(T border) const { return expanded(border, border, border, border); }
    // The order is top, right, bottom, left, while setCoords takes left first. Positive values
    // push edges outwards, so a border of 1 adds 2 to each dimension. Negative ones shrink and may
    // cross the edges: 0 and 9 with -6 give 6 and 3, an empty rectangle.
    constexpr TRect expanded(T top, T right, T bottom, T left) const
    {
        TRect r;
        r.setCoords(x1 - left, y1 - top, x2 + right, y2 + bottom);
        return r;
    }
    constexpr void expand(T border) { *this = expanded(border); }
    constexpr void expand(T top, T right, T bottom, T left) { *this = expanded(top, right, bottom, left); }

    // A point is inside when it lies within the inclusive corners.
    constexpr bool contains(const TPoint<T>& p, bool insideOnly = false) const
    {
        // Strict comparison leaves out the border itself: edges 0 and 9 accept only 1 to 8 for
        // integers.
        if (insideOnly)
            return p.x > x1 && p.x < x2 && p.y > y1 && p.y < y2;
        return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
    }
    constexpr bool contains(const TRect& r, bool insideOnly = false) const
    {
        // Two opposite corners are enough, since the sides are parallel to the axes.
        return contains(r.topLeft(), insideOnly) && contains(r.bottomRight(), insideOnly);
    }

    // Rectangles that touch at an edge or a corner intersect; empty ones are
    // compared like any other.
    constexpr bool intersects(const TRect& r) const
    {
        // Negates the four ways to be apart. Edges being inclusive, 0 to 9 and 9 to 12 share
        // column 9 and intersect, while 0 to 9 and 10 to 19 are neighbours and do not.
        return !(r.x2 < x1 || x2 < r.x1 || r.y2 < y1 || y2 < r.y1);
    }
    constexpr TRect intersection(const TRect& r) const
    {
        // An empty operand is returned as it is, position included, and this rectangle takes
        // precedence when both are empty.
        if (isEmpty())
            return *this;
        if (r.isEmpty())
            return r;
        TRect out;
        // Rectangles that lie apart yield crossed edges: 0 to 4 and 8 to 9 give left 8 and right
        // 4. Test the result with isEmpty(), since its width is -3 and not 0.
        out.setCoords(std::max(x1, r.x1), std::max(y1, r.y1), std::min(x2, r.x2), std::min(y2, r.y2));
        return out;
    }
    constexpr TRect united(const TRect& r) const
    {
        // Skipping empty operands lets a default rectangle start an accumulation; its (0, 0)
        // corner would otherwise drag the union to the origin.
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        TRect out;
        // The bounding box of both, including the gap between them: 0 to 4 and 8 to 9 give 0 to 9.
        out.setCoords(std::min(x1, r.x1), std::min(y1, r.y1), std::max(x2, r.x2), std::max(y2, r.y2));
        return out;
    }

    // Moves the rectangle, without resizing it, inside `r`: right, bottom,
    // left then top, so the top-left edges win when it is larger than `r`.
    constexpr void bind(const TRect& r)
    {
        if (isEmpty() || r.isEmpty())
            return;
        // Each test reads the edges left by the moves before it, so the order decides the outcome.
        // Edges 5 and 16 bound to 0 and 9 first become -2 and 9, then 0 and 11, with the excess on
        // the right.
        if (right() > r.right())
            moveRight(r.right());
        if (bottom() > r.bottom())
            moveBottom(r.bottom());
        if (left() < r.left())
            moveLeft(r.left());
        if (top() < r.top())
            moveTop(r.top());
    }

    constexpr TRect scale(float factor) const
    {
        if (factor == 1.0f)
            return *this;
        // Scales position and size, not the far edges, so equal sizes stay equal wherever they
        // lie. Left 3 with width 5 at 0.5 gives left 1 and width 2, where scaling edges 3 and 7
        // would give 1 and 3, width 3.
        return {static_cast<T>(x1 * factor), static_cast<T>(y1 * factor),
                static_cast<T>(width() * factor), static_cast<T>(height() * factor)};
    }

    constexpr TRect operator|(const TRect& r) const { return united(r); }
    constexpr TRect operator&(const TRect& r) const { return intersection(r); }
    constexpr TRect& operator|=(const TRect& r) { return *this = united(r); }
    constexpr TRect& operator&=(const TRect& r) { return *this = intersection(r); }
    // Compares edges, so two empty rectangles at different positions differ.
    constexpr bool operator==(const TRect&) const = default;

private:
    // The far edges start at -1 because that is what span_end(0, 0) gives, so TRect() equals
    // TRect(0, 0, 0, 0).
    T x1{0}, y1{0}, x2{-1}, y2{-1};
};

using Point = TPoint<int>;
using PointF = TPoint<float>;
using Size = TSize<int>;
using SizeF = TSize<float>;
using Rect = TRect<int>;
using RectF = TRect<float>;

// Text forms: "x y", "width height" and "x y width height", read by the
// standard numeric extraction (leading white space skipped).
template<typename T>
std::ostream& operator<<(std::ostream& out, const TPoint<T>& p)
{
    return out << p.x << ' ' << p.y;
}
template<typename T>
std::istream& operator>>(std::istream& in, TPoint<T>& p)
{
    return in >> p.x >> p.y;
}
template<typename T>
std::ostream& operator<<(std::ostream& out, const TSize<T>& s)
{
    return out << s.width() << ' ' << s.height();
}
template<typename T>
std::istream& operator>>(std::istream& in, TSize<T>& s)
{
    T w{}, h{};
    // Stored only once both numbers are read, so a failed read leaves the old size in place.
    if (in >> w >> h)
        s.resize(w, h);
    return in;
}
template<typename T>
std::ostream& operator<<(std::ostream& out, const TRect<T>& r)
{
    // Edges 10 and 14 on both axes are written as "10 10 5 5", the form the reader below takes.
    return out << r.left() << ' ' << r.top() << ' ' << r.width() << ' ' << r.height();
}
template<typename T>
std::istream& operator>>(std::istream& in, TRect<T>& r)
{
    T x{}, y{}, w{}, h{};
    if (!(in >> x >> y >> w >> h))
        return in;
    if constexpr (std::is_integral_v<T>) {
        // Outside text: an edge beyond the integer range is a bad text, not an overflow.
        T w1{}, h1{}, right{}, bottom{};
        // Takes 1 off the length before adding the start, so that only a far edge really out of
        // range fails: x = 1 with the largest int as width ends exactly at that largest int,
        // although x + w would overflow. The builtins return true on overflow.
        if (__builtin_sub_overflow(w, T(1), &w1) || __builtin_sub_overflow(h, T(1), &h1) ||
            __builtin_add_overflow(x, w1, &right) || __builtin_add_overflow(y, h1, &bottom)) {
            // Reported like an unreadable number, with the rectangle unchanged although the text
            // has been consumed.
            in.setstate(std::ios::failbit);
            return in;
        }
        r.setCoords(x, y, right, bottom);
    } else {
        // Floats have no wrapping to guard against, so the usual setter derives the edges.
        r.setRect(x, y, w, h);
    }
    return in;
}
