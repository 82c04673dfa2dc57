#pragma once
// g_gameConfig: the game layer's constants that do not come from the server:
// sprite size, aware viewport, floor and tile limits, walking and drawing
// options, animation speeds, text durations and the five game-view fonts.
// Compiled-in defaults; loadSetup overrides them from "/data/setup" once at
// start-up, before the modules run. Logic thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/stdext/geometry.h"

class BitmapFont;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;

// The five fonts, in the order loadFonts resolves them.
enum class GameFont : uint8_t { CreatureText, AnimatedText, StaticText, Widget, ItemCount };
inline constexpr size_t GAME_FONT_COUNT = 5;

class GameConfig
{
public:
    // Reads "/data/setup" over the current values; a value that fails stops the
    // reading with one error (what was read before it stays). Then the
    // non-empty [font] names of config.ini replace the setup's.
    void loadSetup();
    // Imports the TrueType fonts that the names describe ("file|size|stroke|colour"),
    // then keeps the font of each name (the default font for an unknown one);
    // the widget font becomes the font manager's widget font.
    void loadFonts();
    // Releases the five loaded fonts.
    void terminate();

    uint8_t getSpriteSize() const { return m_spriteSize; }
    void setSpriteSize(uint8_t v) { m_spriteSize = v; }
    // Game accepts protocol and client versions 0 and 740 up to this one.
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    void setLastSupportedVersion(uint16_t v) { m_lastSupportedVersion = v; }
    bool isDrawingTyping() const { return m_drawTyping; }
    void setDrawTyping(bool v) { m_drawTyping = v; }
    const std::string& getTypingIcon() const { return m_typingIcon; }
    void setTypingIcon(std::string v) { m_typingIcon = std::move(v); }

    const Size& getMapViewPort() const { return m_mapViewPort; }
    void setMapViewPort(const Size& v) { m_mapViewPort = v; }
    uint8_t getMapMaxZ() const { return m_mapMaxZ; }
    void setMapMaxZ(uint8_t v) { m_mapMaxZ = v; }
    uint8_t getMapSeaFloor() const { return m_mapSeaFloor; }
    void setMapSeaFloor(uint8_t v) { m_mapSeaFloor = v; }
    uint8_t getMapUndergroundFloor() const { return m_mapUndergroundFloor; }
    void setMapUndergroundFloor(uint8_t v) { m_mapUndergroundFloor = v; }
    uint8_t getMapAwareUndergroundFloorRange() const { return m_mapAwareUndergroundFloorRange; }
    void setMapAwareUndergroundFloorRange(uint8_t v) { m_mapAwareUndergroundFloorRange = v; }
    bool isExtendedViewUI() const { return m_extendedViewUI; }
    void setExtendedViewUI(bool v) { m_extendedViewUI = v; }

    uint8_t getTileMaxElevation() const { return m_tileMaxElevation; }
    void setTileMaxElevation(uint8_t v) { m_tileMaxElevation = v; }
    uint8_t getTileMaxThings() const { return m_tileMaxThings; }
    void setTileMaxThings(uint8_t v) { m_tileMaxThings = v; }
    uint8_t getMapTransparentFloorViewRange() const { return m_tileTransparentFloorViewRange; }
    void setMapTransparentFloorViewRange(uint8_t v) { m_tileTransparentFloorViewRange = v; }

    bool isDrawingInformationByWidget() const { return m_drawInformationByWidget; }
    void setDrawingInformationByWidget(bool v) { m_drawInformationByWidget = v; }
    bool isForcingNewWalkingFormula() const { return m_forceNewWalkingFormula; }
    void setForcingNewWalkingFormula(bool v) { m_forceNewWalkingFormula = v; }
    bool isAdjustCreatureInformationBasedCropSize() const { return m_adjustCreatureInformationBasedCropSize; }
    void setAdjustCreatureInformationBasedCropSize(bool v) { m_adjustCreatureInformationBasedCropSize = v; }
    bool isUseCropSizeForUIDraw() const { return m_useCropSizeForUIDraw; }
    void setUseCropSizeForUIDraw(bool v) { m_useCropSizeForUIDraw = v; }
    uint16_t getShieldBlinkTicks() const { return m_shieldBlinkTicks; }
    void setShieldBlinkTicks(uint16_t v) { m_shieldBlinkTicks = v; }
    uint16_t getVolatileSquareDuration() const { return m_volatileSquareDuration; }
    void setVolatileSquareDuration(uint16_t v) { m_volatileSquareDuration = v; }
    double getCreatureDiagonalWalkSpeed() const { return m_creatureDiagonalWalkSpeed; }
    void setCreatureDiagonalWalkSpeed(double v) { m_creatureDiagonalWalkSpeed = v; }
    double getPlayerDiagonalWalkSpeed() const { return m_playerDiagonalWalkSpeed; }
    void setPlayerDiagonalWalkSpeed(double v) { m_playerDiagonalWalkSpeed = v; }

    uint16_t getInvisibleTicksPerFrame() const { return m_invisibleTicksPerFrame; }
    void setInvisibleTicksPerFrame(uint16_t v) { m_invisibleTicksPerFrame = v; }
    uint16_t getItemTicksPerFrame() const { return m_itemTicksPerFrame; }
    void setItemTicksPerFrame(uint16_t v) { m_itemTicksPerFrame = v; }
    uint16_t getEffectTicksPerFrame() const { return m_effectTicksPerFrame; }
    void setEffectTicksPerFrame(uint16_t v) { m_effectTicksPerFrame = v; }
    uint16_t getMissileTicksPerFrame() const { return m_missileTicksPerFrame; }
    void setMissileTicksPerFrame(uint16_t v) { m_missileTicksPerFrame = v; }
    uint16_t getAnimatedTextDuration() const { return m_animatedTextDuration; }
    void setAnimatedTextDuration(uint16_t v) { m_animatedTextDuration = v; }
    uint16_t getStaticDurationPerCharacter() const { return m_staticDurationPerCharacter; }
    void setStaticDurationPerCharacter(uint16_t v) { m_staticDurationPerCharacter = v; }
    uint16_t getMinStaticTextDuration() const { return m_minStaticTextDuration; }
    void setMinStaticTextDuration(uint16_t v) { m_minStaticTextDuration = v; }

    // The configured name (or descriptor) of a font.
    const std::string& getFontName(GameFont f) const { return m_fontNames[size_t(f)]; }
    void setFontName(GameFont f, std::string name) { m_fontNames[size_t(f)] = std::move(name); }
    // The loaded font; the font manager's default until loadFonts kept one.
    BitmapFontPtr getFont(GameFont f) const;
    BitmapFontPtr getCreatureTextFont() const { return getFont(GameFont::CreatureText); }
    BitmapFontPtr getAnimatedTextFont() const { return getFont(GameFont::AnimatedText); }
    BitmapFontPtr getStaticTextFont() const { return getFont(GameFont::StaticText); }
    BitmapFontPtr getWidgetTextFont() const { return getFont(GameFont::Widget); }
    BitmapFontPtr getItemCountFont() const { return getFont(GameFont::ItemCount); }
    // The names of those fonts (empty when there is no font at all).
    std::string getCreatureNameFontName() const { return loadedFontName(GameFont::CreatureText); }
    std::string getAnimatedTextFontName() const { return loadedFontName(GameFont::AnimatedText); }
    std::string getStaticTextFontName() const { return loadedFontName(GameFont::StaticText); }
    std::string getWidgetTextFontName() const { return loadedFontName(GameFont::Widget); }

private:
    std::string loadedFontName(GameFont f) const;

    uint8_t m_spriteSize = 32;
    uint16_t m_lastSupportedVersion = 740;
    bool m_drawTyping = false;
    std::string m_typingIcon = "/images/game/console/typing";
    Size m_mapViewPort{8, 6};
    uint8_t m_mapMaxZ = 15;
    uint8_t m_mapSeaFloor = 7;
    uint8_t m_mapUndergroundFloor = 2;
    uint8_t m_mapAwareUndergroundFloorRange = 2;
    bool m_extendedViewUI = false;
    uint8_t m_tileMaxElevation = 24;
    uint8_t m_tileMaxThings = 10;
    uint8_t m_tileTransparentFloorViewRange = 2;
    bool m_drawInformationByWidget = false;
    bool m_forceNewWalkingFormula = true;
    bool m_adjustCreatureInformationBasedCropSize = false;
    bool m_useCropSizeForUIDraw = true;
    uint16_t m_shieldBlinkTicks = 500;
    uint16_t m_volatileSquareDuration = 1000;
    double m_creatureDiagonalWalkSpeed = 3.0;
    double m_playerDiagonalWalkSpeed = 3.0;
    uint16_t m_invisibleTicksPerFrame = 500;
    uint16_t m_itemTicksPerFrame = 500;
    uint16_t m_effectTicksPerFrame = 75;
    uint16_t m_missileTicksPerFrame = 75;
    uint16_t m_animatedTextDuration = 1000;
    uint16_t m_staticDurationPerCharacter = 60;
    uint16_t m_minStaticTextDuration = 3000;
    std::array<std::string, GAME_FONT_COUNT> m_fontNames{"verdana-11px-rounded", "verdana-11px-rounded",
                                                         "verdana-11px-rounded", "verdana-11px-antialised",
                                                         "verdana-8px-rounded"};
    std::array<BitmapFontPtr, GAME_FONT_COUNT> m_fonts;
};

extern GameConfig g_gameConfig;
