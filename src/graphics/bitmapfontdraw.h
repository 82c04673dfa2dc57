#pragma once
// Where text goes when it is drawn: the draw pool that records on this thread.
// The draw pools install themselves per thread; a test installs a recorder.
#include <memory>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class Texture;
class CoordsBuffer;
struct AtlasRegion;

class TextDrawTarget
{
public:
    virtual ~TextDrawTarget() = default;
    virtual void addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src,
                                 const Color& color) = 0;
    virtual void addTexturedCoordsBuffer(const std::shared_ptr<Texture>& texture,
                                         const std::shared_ptr<CoordsBuffer>& buffer, const Color& color) = 0;

    // The part of the drawing coordinates that can show; invalid when any part
    // may (a glyph wholly outside it is never seen, and a long text kept for
    // it would cost its whole length).
    virtual Rect getShownArea() const { return {}; }

    // The texture's drawable place in this target's atlas, or null.
    const AtlasRegion* getAtlasRegion(const Texture& texture) const
    {
        return m_atlasKind < 0 ? nullptr : atlasRegionOf(texture);
    }
    // Which of the textures' atlas places this target draws from; -1: none.
    void setAtlasKind(int kind) { m_atlasKind = kind; }
    int getAtlasKind() const { return m_atlasKind; }

    // The calling thread's target (null: nothing records, text draws nothing).
    static TextDrawTarget* current();
    static void setCurrent(TextDrawTarget* target);

private:
    const AtlasRegion* atlasRegionOf(const Texture& texture) const;
    int m_atlasKind = -1;
};
