#include "graphics/coordsbuffer.h"

#include <algorithm>

void CoordsBuffer::addTriangle(const Point& a, const Point& b, const Point& c)
{
    const int values[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
    m_vertices.append(values, 6);
}

void CoordsBuffer::addBoundingRect(const Rect& dest, int width)
{
    const int l = dest.left(), t = dest.top(), r = dest.right(), b = dest.bottom();
    const int w = width;
    Rect side;
    side.setCoords(l, t, r - w, t + w - 1); // top
    m_vertices.addRect(side);
    side.setCoords(r - w + 1, t, r, b - w); // right
    m_vertices.addRect(side);
    side.setCoords(l + w, b - w + 1, r, b); // bottom
    m_vertices.addRect(side);
    side.setCoords(l, t + w, l + w - 1, b); // left
    m_vertices.addRect(side);
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int W = dest.right() - dest.left(), H = dest.bottom() - dest.top();
    const int sw = src.width(), sh = src.height();
    for (int y = 0; y < H + 1; y += sh) {
        for (int x = 0; x < W + 1; x += sw) {
            Rect tileSrc = src;
            int right = x + sw - 1, bottom = y + sh - 1;
            if (right > W) {
                tileSrc.setRight(tileSrc.right() - (right - W));
                right = W;
            }
            if (bottom > H) {
                tileSrc.setBottom(tileSrc.bottom() - (bottom - H));
                bottom = H;
            }
            Rect tile;
            tile.setCoords(dest.left() + x, dest.top() + y, dest.left() + right, dest.top() + bottom);
            m_vertices.addRect(tile);
            m_textureCoords.addRect(tileSrc);
        }
    }
}

void CoordsBuffer::add(const DrawMethod& method)
{
    switch (method.type) {
    case DrawMethodType::RECT:
        m_vertices.addRect(method.dest);
        if (method.src.isValid())
            m_textureCoords.addRect(method.src);
        break;
    case DrawMethodType::TRIANGLE:
        addTriangle(method.a, method.b, method.c);
        break;
    case DrawMethodType::BOUNDING_RECT:
        addBoundingRect(method.dest, method.intValue);
        break;
    }
}

void CoordsBuffer::append(const CoordsBuffer& other)
{
    m_vertices.append(other.m_vertices);
    m_textureCoords.append(other.m_textureCoords);
    m_drawSum += other.m_drawSum;
}
