/*
 * Shows one sprite as a texture inside the widget's padding rectangle. Setting an id asks the
 * source for the image straight away; if it is still loading, the id stays pending and each
 * foreground draw asks again until there is an answer. The source is shared by all sprite widgets
 * and can be swapped.
 */
#include "ui/uisprite.h"

#include "assets/spritemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "markup/qvml.h"

namespace {

constexpr float MIN_VISIBLE_ALPHA = 0.003f;

const UISprite::Source SPRITE_MANAGER{
    [] { return g_sprites.isLoaded(); },
    [](uint32_t id, bool& isLoading) { return g_sprites.getSpriteImage(id, isLoading); },
};
const UISprite::Source* s_source = &SPRITE_MANAGER;

} // namespace

// Null brings back the sprite manager. Only the pointer is kept, so a source must outlive its use
// here.
void UISprite::setSource(const Source* source) { s_source = source ? source : &SPRITE_MANAGER; }

UISprite::~UISprite() = default;

void UISprite::setSpriteId(int id)
{
    // Until the source is loaded the call changes nothing: the earlier sprite stays and the new id
    // is not remembered.
    if (!s_source->isLoaded())
        return;
    m_spriteId = uint16_t(id);
    m_spriteTexture.reset();
    m_pendingId = uint32_t(id);
    // Id 0 just clears the sprite.
    if (m_pendingId != 0)
        fetchSprite();
}

void UISprite::fetchSprite()
{
    bool isLoading = false;
    const ImagePtr image = s_source->getSpriteImage(m_pendingId, isLoading);
    // Still loading: keep the id so the next draw asks again.
    if (isLoading && !image)
        return;
    // Cleared before the null test, so an id that has no image is asked for once and not again on
    // every draw.
    m_pendingId = 0;
    if (!image)
        return;
    m_spriteTexture = std::make_shared<Texture>(image, false, false);
    m_spriteTexture->enableAtlasCache();
}

void UISprite::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "sprite-id")
            setSpriteId(node->value<int>());
        else if (node->tag() == "sprite-visible")
            setSpriteVisible(node->value<bool>());
        else if (node->tag() == "sprite-color")
            setSpriteColor(node->value<Color>());
    }
}

void UISprite::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > MIN_VISIBLE_ALPHA)
        drawBackground(rect);
    drawImage(rect);
    // Before the sprite is drawn, so an image that has just arrived shows in this same pass.
    if (m_pendingId != 0)
        fetchSprite();
    if (m_spriteVisible && m_spriteTexture)
        g_drawPool.addTexturedRect(getPaddingRect(), m_spriteTexture, Rect(Point(0, 0), m_spriteTexture->getSize()),
                                   m_spriteColor);
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
