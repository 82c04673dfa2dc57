#include "graphics/cachedtext.h"

#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/coordsbuffer.h"
#include "graphics/texture.h"
#include "graphics/textwrapoptions.h"

CachedText::CachedText() : m_coordsBuffer(std::make_shared<CoordsBuffer>()) {}

namespace {
// The layouts of texts past their kept length, one at a time. What one
// text shows bounds it; past a few pages of glyphs it is not kept either.
constexpr size_t ScratchKeptFloats = 1 << 16;
thread_local std::shared_ptr<CoordsBuffer> t_scratch;
} // namespace

void CachedText::draw(const Rect& rect, const Color& color)
{
    // Nothing records on this thread: there is nowhere to draw.
    TextDrawTarget* target = TextDrawTarget::current();
    if (!m_font || !target)
        return;
    // The font texture may enter, leave or move in the pool's atlas.
    const TexturePtr& texture = m_font->getTexture();
    if (const AtlasRegion* region = texture ? target->getAtlasRegion(*texture) : nullptr; region != m_atlasRegion) {
        m_atlasRegion = region;
        m_filled = false;
    }
    // Only what can show is filled: a long speech costs the screen, not its length.
    const Rect shown = target->getShownArea();
    if (m_text.size() > m_keptLength) {
        if (!t_scratch)
            t_scratch = std::make_shared<CoordsBuffer>();
        m_font->fillTextCoords(*t_scratch, m_text, m_textSize, m_align, rect, shown);
        target->addTexturedCoordsBuffer(texture, t_scratch, color);
        if (t_scratch->getCapacity() > ScratchKeptFloats || t_scratch.use_count() > 1)
            t_scratch.reset();
        else
            t_scratch->clear();
        return;
    }
    if (!m_filled || rect.topLeft() != m_textCachedScreenCoords.topLeft() ||
        rect.bottomRight() != m_textCachedScreenCoords.bottomRight() || shown != m_shownArea) {
        m_textCachedScreenCoords = rect;
        m_shownArea = shown;
        m_font->fillTextCoords(*m_coordsBuffer, m_text, m_textSize, m_align, rect, shown);
        m_filled = true;
    }
    target->addTexturedCoordsBuffer(texture, m_coordsBuffer, color);
}

// Only the size is kept: the glyphs are placed as the buffer is filled, so a
// long text's layout costs what is drawn of it, not one position a byte.
void CachedText::update()
{
    if (m_font)
        m_textSize = m_font->calculateTextRectSize(m_text);
    m_filled = false;
}

void CachedText::wrapText()
{
    if (!m_font)
        return;
    m_text = m_font->wrapText(m_text, 275, TextWrapOptions());
    update();
}

void CachedText::setFont(const std::shared_ptr<BitmapFont>& font)
{
    if (m_font == font)
        return;
    m_font = font;
    update();
}

void CachedText::setText(const std::string& text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void CachedText::clear()
{
    std::string().swap(m_text);
    releaseBuffer();
    update();
}

void CachedText::releaseBuffer()
{
    m_coordsBuffer = std::make_shared<CoordsBuffer>();
    m_filled = false;
}

void CachedText::setKeptLength(size_t bytes)
{
    m_keptLength = bytes;
    if (m_text.size() > bytes)
        releaseBuffer();
}

void CachedText::setAlign(int align)
{
    if (m_align == align)
        return;
    m_align = align;
    update();
}
