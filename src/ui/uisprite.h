#pragma once
// One sprite of the game's sprite data, by id, stretched over the padding
// rectangle in `spriteColor`, between the image and the border. The sprite
// manager may answer "still loading" while another thread reads the file:
// the image is then fetched again at the next draw.
#include <cstdint>
#include <memory>

#include "base/stdext/color.h"
#include "ui/uiwidget.h"

class Image;

class UISprite : public UIWidget
{
public:
    // Where the images come from: g_sprites unless a test installs its own.
    struct Source
    {
        bool (*isLoaded)();
        std::shared_ptr<Image> (*getSpriteImage)(uint32_t id, bool& isLoading);
    };
    // Null restores g_sprites.
    static void setSource(const Source* source);

    ~UISprite() override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // Nothing at all before sprite data is loaded; keeps the low 16 bits of
    // the id but fetches the image of the full id.
    void setSpriteId(int id);
    int getSpriteId() const { return m_spriteId; }
    void clearSprite() { setSpriteId(0); }
    bool hasSprite() const { return m_spriteTexture != nullptr; }
    void setSpriteColor(const Color& color) { m_spriteColor = color; }
    const Color& getSpriteColor() const { return m_spriteColor; }
    void setSpriteVisible(bool visible) { m_spriteVisible = visible; }
    bool isSpriteVisible() const { return m_spriteVisible; }

private:
    void fetchSprite();

    TexturePtr m_spriteTexture;
    uint16_t m_spriteId = 0;
    Color m_spriteColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_spriteVisible = true;
    uint32_t m_pendingId = 0; // the full id whose image was still loading; 0 for none
};
