/*
 * Checks the points a coordinate buffer produces for each shape added to it, then the matrix keys
 * and the FNV-1a hash. Every case fills a fresh buffer through its own function, and the vertices
 * and texture coordinates that come out are compared float by float with lists written out from
 * inclusive corners. Three points make a triangle, so a rectangle is six points, or twelve floats,
 * in the vertex array; an untextured one leaves the texture array empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "graphics/matrix3.h"

namespace {

// Takes the four edges, right and bottom included, not a width and height: rect(0, 0, 9, 9) covers
// 10x10 pixels and rect(4, 0, 3, 9) is zero wide.
Rect rect(int l, int t, int r, int b)
{
    Rect out;
    out.setCoords(l, t, r, b);
    return out;
}

// The six points addRect gives, written out: (l,t) (r+1,t) (l,b+1) (l,b+1) (r+1,t) (r+1,b+1).
std::vector<float> quad(int l, int t, int r, int b)
{
    // The far edges move out by one because r and b are the last pixels covered. Tiles {0,0,3,3}
    // and {4,0,7,3} then share the edge x = 4 without a gap.
    const float L = float(l), T = float(t), R = float(r + 1), B = float(b + 1);
    return {L, T, R, T, L, B, L, B, R, T, R, B};
}

std::vector<float> quads(const std::vector<std::vector<int>>& rects)
{
    std::vector<float> out;
    for (const auto& r : rects) {
        const auto q = quad(r[0], r[1], r[2], r[3]);
        out.insert(out.end(), q.begin(), q.end());
    }
    return out;
}

std::vector<float> values(const CoordsArray& a) { return {a.data(), a.data() + a.size()}; }

struct Case
{
    std::string name;
    std::function<void(CoordsBuffer&)> fill;
    std::vector<float> vertices;
    std::vector<float> textureCoords;
};

TEST(CoordsBuffer, Cases)
{
    const std::vector<Case> cases = {
        {"rect 0,0,9,9", [](CoordsBuffer& b) { b.addRect(rect(0, 0, 9, 9)); },
         {0, 0, 10, 0, 0, 10, 0, 10, 10, 0, 10, 10}, {}},
        {"rect with source", [](CoordsBuffer& b) { b.addRect(rect(5, 6, 7, 8), rect(0, 0, 2, 2)); },
         quad(5, 6, 7, 8), quad(0, 0, 2, 2)},
        {"zero-width rect has no area", [](CoordsBuffer& b) { b.addRect(rect(4, 0, 3, 9)); },
         {4, 0, 4, 0, 4, 10, 4, 10, 4, 0, 4, 10}, {}},
        {"triangle", [](CoordsBuffer& b) { b.addTriangle({1, 2}, {3, 4}, {-5, 6}); }, {1, 2, 3, 4, -5, 6}, {}},
        {"bounding rect width 1", [](CoordsBuffer& b) { b.addBoundingRect(rect(0, 0, 9, 9), 1); },
         quads({{0, 0, 8, 0}, {9, 0, 9, 8}, {1, 9, 9, 9}, {0, 1, 0, 9}}), {}},
        {"bounding rect width 2 at an offset", [](CoordsBuffer& b) { b.addBoundingRect(rect(10, 20, 19, 29), 2); },
         quads({{10, 20, 17, 21}, {18, 20, 19, 27}, {12, 28, 19, 29}, {10, 22, 11, 29}}), {}},
        // 10x10 over 4x4: 3x3 tiles, the last column and row 2 pixels wide from the source's left and top.
        {"repeated 10x10 over 4x4", [](CoordsBuffer& b) { b.addRepeatedRects(rect(0, 0, 9, 9), rect(4, 4, 7, 7)); },
         quads({{0, 0, 3, 3}, {4, 0, 7, 3}, {8, 0, 9, 3},
                {0, 4, 3, 7}, {4, 4, 7, 7}, {8, 4, 9, 7},
                {0, 8, 3, 9}, {4, 8, 7, 9}, {8, 8, 9, 9}}),
         quads({{4, 4, 7, 7}, {4, 4, 7, 7}, {4, 4, 5, 7},
                {4, 4, 7, 7}, {4, 4, 7, 7}, {4, 4, 5, 7},
                {4, 4, 7, 5}, {4, 4, 7, 5}, {4, 4, 5, 5}})},
        {"repeated 8x8 over 4x4", [](CoordsBuffer& b) { b.addRepeatedRects(rect(2, 3, 9, 10), rect(0, 0, 3, 3)); },
         quads({{2, 3, 5, 6}, {6, 3, 9, 6}, {2, 7, 5, 10}, {6, 7, 9, 10}}),
         quads({{0, 0, 3, 3}, {0, 0, 3, 3}, {0, 0, 3, 3}, {0, 0, 3, 3}})},
        {"repeated with an invalid source adds nothing",
         [](CoordsBuffer& b) { b.addRepeatedRects(rect(0, 0, 9, 9), rect(0, 0, -1, -1)); }, {}, {}},
        {"draw method rect with invalid source is untextured",
         [](CoordsBuffer& b) {
             DrawMethod m;
             m.dest = rect(0, 0, 1, 1);
             b.add(m);
         },
         quad(0, 0, 1, 1), {}},
        {"draw method bounding rect",
         [](CoordsBuffer& b) {
             DrawMethod m;
             m.type = DrawMethodType::BOUNDING_RECT;
             m.dest = rect(0, 0, 9, 9);
             // For a bounding rectangle intValue carries the line width, so the result equals the
             // addBoundingRect case of width 1.
             m.intValue = 1;
             b.add(m);
         },
         quads({{0, 0, 8, 0}, {9, 0, 9, 8}, {1, 9, 9, 9}, {0, 1, 0, 9}}), {}},
        {"append of an empty buffer changes nothing",
         [](CoordsBuffer& b) {
             b.addRect(rect(0, 0, 1, 1), rect(0, 0, 1, 1));
             b.append(CoordsBuffer());
         },
         quad(0, 0, 1, 1), quad(0, 0, 1, 1)},
        {"append of itself doubles it",
         [](CoordsBuffer& b) {
             b.addRect(rect(0, 0, 1, 1), rect(2, 2, 3, 3));
             // The buffer read from is the one being extended, so append must stop at the size it
             // had at the start: six points become twelve.
             b.append(b);
         },
         quads({{0, 0, 1, 1}, {0, 0, 1, 1}}), quads({{2, 2, 3, 3}, {2, 2, 3, 3}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordsBuffer buffer;
        c.fill(buffer);
        EXPECT_EQ(values(buffer.getVertices()), c.vertices);
        EXPECT_EQ(values(buffer.getTextureCoords()), c.textureCoords);
        EXPECT_EQ(buffer.getVertexCount(), int(c.vertices.size() / 2));
    }
}

TEST(CoordsBuffer, ClearKeepsCapacity)
{
    CoordsBuffer buffer;
    for (int i = 0; i < 100; ++i)
        buffer.addRect(rect(0, 0, i, i), rect(0, 0, i, i));
    // A hundred rectangles store 1200 floats, so the capacity read here is at least that, and
    // clear() must keep it for the next fill.
    const size_t capacity = buffer.getVertices().capacity();
    buffer.clear();
    EXPECT_EQ(buffer.getVertexCount(), 0);
    EXPECT_EQ(buffer.getVertices().capacity(), capacity);
    EXPECT_GE(CoordsArray().capacity(), 64u);
}

TEST(Matrix3, KeyFollowsValuesAndFoldsNegativeZero)
{
    const Matrix3 identity;
    EXPECT_EQ(identity, Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // Negative zero equals zero as a float but has other bits, so a key taken from the raw bits
    // would part two equal matrices.
    EXPECT_EQ(identity, Matrix3(1, -0.0f, 0, 0, 1, -0.0f, 0, 0, 1));
    Matrix3 m;
    m.setValue(4, 2.0f);
    EXPECT_NE(m, identity);
    // Putting the old value back must bring the old key back: the key depends on the nine values
    // and not on how often they were set.
    m.setValue(4, 1.0f);
    EXPECT_EQ(m.key(), identity.key());
    // Transposed values key differently: the order of the values counts.
    EXPECT_NE(Matrix3(1, 2, 0, 0, 1, 0, 0, 0, 1), Matrix3(1, 0, 0, 2, 1, 0, 0, 0, 1));
}

} // namespace

#include "graphics/fnv1a.h"

namespace {

// Published FNV-1a 64-bit vectors.
TEST(Fnv1a, KnownVectors)
{
    EXPECT_EQ(stdext::fnv1a("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(stdext::fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
    // The second argument counts the characters without the terminating zero, six here.
    EXPECT_EQ(stdext::fnv1a("foobar", 6), 0x85944171f73967e8ull);
}

} // namespace
