#pragma once
// The geometry of one GL draw: vertices and texture coordinates (in texels),
// two floats a point. Rectangles become two triangles each.
#include <cstdint>
#include <memory>

#include "graphics/coordsarray.h"
#include "graphics/drawmethod.h"

class CoordsBuffer
{
public:
    void addRect(const Rect& dest) { m_vertices.addRect(dest); }
    void addRect(const Rect& dest, const Rect& src)
    {
        m_vertices.addRect(dest);
        m_textureCoords.addRect(src);
    }
    void addTriangle(const Point& a, const Point& b, const Point& c);
    // A frame `width` pixels thick inside `dest`, each corner covered once.
    void addBoundingRect(const Rect& dest, int width);
    // Tiles `src` over `dest` row by row; the last column and row are cut to fit.
    void addRepeatedRects(const Rect& dest, const Rect& src);
    void add(const DrawMethod& method);
    void append(const CoordsBuffer& other);
    // Texture coordinates written out (frame buffers' flipped quads).
    void appendTextureCoords(const float* values, std::size_t count) { m_textureCoords.append(values, count); }

    void clear()
    {
        m_vertices.clear();
        m_textureCoords.clear();
        m_drawSum = 0;
    }
    // A frame-buffer pool's running sum of the draws that went in: with the
    // state hash and the vertex count it is the draw call's frame hash.
    void addDrawHash(uint64_t h) { m_drawSum += h; }
    uint64_t getDrawSum() const { return m_drawSum; }
    int getVertexCount() const { return int(m_vertices.size() / 2); }
    // The floats it holds room for, used or not.
    size_t getCapacity() const { return m_vertices.capacity() + m_textureCoords.capacity(); }
    const CoordsArray& getVertices() const { return m_vertices; }
    const CoordsArray& getTextureCoords() const { return m_textureCoords; }
    const float* getVertexArray() const { return m_vertices.data(); }
    const float* getTextureCoordArray() const { return m_textureCoords.data(); }

private:
    CoordsArray m_vertices;
    CoordsArray m_textureCoords;
    uint64_t m_drawSum = 0;
};

using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;
