#pragma once
// The geometry of one GL draw: vertices and texture coordinates (in texels),
// two floats a point. Rectangles become two triangles each.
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
    }
    int getVertexCount() const { return int(m_vertices.size() / 2); }
    const CoordsArray& getVertices() const { return m_vertices; }
    const CoordsArray& getTextureCoords() const { return m_textureCoords; }
    const float* getVertexArray() const { return m_vertices.data(); }
    const float* getTextureCoordArray() const { return m_textureCoords.data(); }

private:
    CoordsArray m_vertices;
    CoordsArray m_textureCoords;
};

using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;
