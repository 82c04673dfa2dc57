#pragma once
// The shared description of one appearance (item, creature outfit, effect or
// missile): geometry, the sprite ids of its frames, the attribute word with
// the payloads of the attributes that carry values. Filled once by a loader
// and read-only afterwards (except setPathable); a default-constructed type
// is the null type and answers every query with these construction values.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/animator.h"
#include "assets/drawtracecontext.h"
#include "assets/phasetextures.h"
#include "assets/thingtypedata.h"
#include "base/core/luaobject.h"
#include "base/stdext/color.h"

class FileStream;
class FileStreamCursor;
class Image;
class LightView;
class QVMLNode;
namespace pallirex::protobuf::appearances {
class Appearance;
class AppearanceFlags;
class AppearanceFlagMarket;
class FrameGroup;
}
using QVMLNodePtr = std::shared_ptr<QVMLNode>;

class ThingType : public LuaObject
{
public:
    // Provided, not defaulted: make_shared value-initialises, which would
    // zero the whole type before the member initialisers write it again.
    ThingType() {}

    // One legacy record at the stream's position; throws stdext::exception on
    // malformed data and keeps what it reached.
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream);
    // The same with the format read once for the whole file.
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream, const DatFormat& format);
    // One catalogue appearance; throws stdext::exception past 4096 sprites and
    // keeps what it reached.
    void unserializeAppearance(uint16_t clientId, ThingCategory category,
                               const pallirex::protobuf::appearances::Appearance& appearance);
    // Adds the catalogue's flags and payloads; never clears a bit.
    void unserializeAppearanceFlags(const pallirex::protobuf::appearances::AppearanceFlags& flags);
    // "opacity", "image" and "full-ground" children override the loaded values.
    void unserializeQvml(const QVMLNodePtr& node);

    bool hasAttribute(uint8_t attr) const { return hasBit(thingAttrBit(attr)); }
    // Index into getSprites() of one sprite (w, h -1: of one whole frame).
    int getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int animationPhase) const;
    int getAnimationPhases() const;
    int getIdleAnimationPhases() const;
    bool isTall(bool useRealSize = false) const;
    int64_t getMeanPrice() const;
    void setPathable(bool pathable);

    // The grid in tiles that holds count frames of w x h tiles: the smallest
    // power-of-two arrangement up to the sprite size in tiles, else up to the
    // largest texture; an invalid size when none holds them.
    static Size getBestTextureDimension(int w, int h, int count);
    int getTextureIndex(int layer, int xPattern, int yPattern, int zPattern) const
    {
        return ((layer * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
    }
    // Builds one phase's texture on the calling thread, unless it has one.
    void loadTexture(int animationPhase);
    // The phase's texture and frame positions, built now or queued on the
    // thread pool; never null (an empty record while there is none).
    TextureDataPtr getTexture(int animationPhase);
    // One frame with its top-left tile at dest into the current draw pool;
    // without drawThings only its light.
    void draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
              const Color& color = Color::white, bool drawThings = true, LightView* lightView = nullptr);
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0);
    int getExactHeight();
    // Drops the textures of every phase when phase 0 has one and none was
    // asked for in more than maxIdleMs; the frame positions stay.
    bool releaseIdleTextures(int64_t maxIdleMs);
    // Milliseconds of g_clock of the last texture request.
    int64_t getLastTimeUsage() const { return m_lastTimeUsage.load(std::memory_order_relaxed); }

    bool isNull() const { return m_null; }
    uint16_t getId() const { return m_id; }
    uint8_t getCategory() const { return m_category; }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    int getRealSize() const { return m_realSize; }
    int getLayers() const { return m_layers; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    int getTotalAnimationPhases() const { return m_animationPhases; }
    // The running state of the animators changes as things ask for phases.
    Animator* getAnimator() const { return m_animator.get(); }
    Animator* getIdleAnimator() const { return m_idleAnimator.get(); }
    // The background build of a phase texture runs.
    bool isTextureLoading() const { return m_loadState.load(std::memory_order_relaxed) != 0; }
    int getOpaque() const { return m_opaque.load(std::memory_order_relaxed); }
    uint16_t getGroundSpeed() const { return m_groundSpeed; }
    uint16_t getMaxTextLength() const { return extraOrNone().maxTextLength; }
    const Light& getLight() const { return m_light; }
    int getMinimapColor() const { return m_minimapColor; }
    int getLensHelp() const { return m_lensHelp; }
    int getElevation() const { return m_elevation; }
    int getClothSlot() const { return m_clothSlot; }
    int getDefaultAction() const { return extraOrNone().defaultAction; }
    uint16_t getClassification() const { return extraOrNone().classification; }
    const MarketData& getMarketData() const { return extraOrNone().marketData; }
    const std::vector<NPCData>& getNpcSaleData() const { return extraOrNone().npcSaleData; }
    const SpriteIds& getSprites() const { return m_spritesIndex; }
    const PhaseTextures& getTextureData() const { return m_textureData; }
    uint64_t getFlags() const { return m_flags; }
    float getOpacity() const { return m_opacity; }
    const std::string& getCustomImage() const { return extraOrNone().customImage; }
    std::string getName() const { return m_name; }
    std::string getDescription() const { return extraOrNone().description; }
    uint32_t getSkillWheelGemQualityId() const { return extraOrNone().skillWheelGemQualityId; }
    uint32_t getSkillWheelGemVocationId() const { return extraOrNone().skillWheelGemVocationId; }
    uint32_t getCyclopediaType() const { return extraOrNone().cyclopediaType; }
    uint32_t getProficiencyId() const { return extraOrNone().proficiencyId; }
    uint32_t getWeaponType() const { return extraOrNone().weaponType; }
    uint32_t getMinimumLevel() const { return extraOrNone().minimumLevel; }
    uint32_t getImbueSlots() const { return extraOrNone().imbueSlots; }
    const std::vector<uint32_t>& getRestrictVocation() const { return extraOrNone().restrictVocation; }

    bool isGround() const { return hasAttribute(ThingAttrGround); }
    bool isGroundBorder() const { return hasAttribute(ThingAttrGroundBorder); }
    bool isOnBottom() const { return hasAttribute(ThingAttrOnBottom); }
    bool isOnTop() const { return hasAttribute(ThingAttrOnTop); }
    bool isContainer() const { return hasAttribute(ThingAttrContainer); }
    bool isStackable() const { return hasAttribute(ThingAttrStackable); }
    bool isForceUse() const { return hasAttribute(ThingAttrForceUse); }
    bool isMultiUse() const { return hasAttribute(ThingAttrMultiUse); }
    bool isWritable() const { return hasAttribute(ThingAttrWritable); }
    bool isChargeable() const { return hasAttribute(ThingAttrChargeable); }
    bool isWritableOnce() const { return hasAttribute(ThingAttrWritableOnce); }
    bool isFluidContainer() const { return hasAttribute(ThingAttrFluidContainer); }
    bool isSplash() const { return hasAttribute(ThingAttrSplash); }
    bool isNotWalkable() const { return hasAttribute(ThingAttrNotWalkable); }
    bool isNotMoveable() const { return hasAttribute(ThingAttrNotMoveable); }
    bool blockProjectile() const { return hasAttribute(ThingAttrBlockProjectile); }
    bool isNotPathable() const { return hasAttribute(ThingAttrNotPathable); }
    bool isPickupable() const { return hasAttribute(ThingAttrPickupable); }
    bool isHangable() const { return hasAttribute(ThingAttrHangable); }
    bool isHookSouth() const { return hasAttribute(ThingAttrHookSouth); }
    bool isHookEast() const { return hasAttribute(ThingAttrHookEast); }
    bool isRotateable() const { return hasAttribute(ThingAttrRotateable); }
    bool hasLight() const { return hasAttribute(ThingAttrLight); }
    bool isDontHide() const { return hasAttribute(ThingAttrDontHide); }
    bool isTranslucent() const { return hasAttribute(ThingAttrTranslucent); }
    bool hasDisplacement() const { return hasAttribute(ThingAttrDisplacement); }
    bool hasElevation() const { return hasAttribute(ThingAttrElevation); }
    bool hasFloorChange() const { return hasAttribute(ThingAttrFloorChange); }
    bool isLyingCorpse() const { return hasAttribute(ThingAttrLyingCorpse); }
    bool isAnimateAlways() const { return hasAttribute(ThingAttrAnimateAlways); }
    bool hasMiniMapColor() const { return hasAttribute(ThingAttrMinimapColor); }
    bool hasLensHelp() const { return hasAttribute(ThingAttrLensHelp); }
    bool isFullGround() const { return hasAttribute(ThingAttrFullGround); }
    bool isIgnoreLook() const { return hasAttribute(ThingAttrLook); }
    bool isCloth() const { return hasAttribute(ThingAttrCloth); }
    bool isMarketable() const { return hasAttribute(ThingAttrMarket); }
    bool isUsable() const { return hasAttribute(ThingAttrUsable); }
    bool isWrapable() const { return hasAttribute(ThingAttrWrapable); }
    bool isUnwrapable() const { return hasAttribute(ThingAttrUnwrapable); }
    bool isTopEffect() const { return hasAttribute(ThingAttrTopEffect); }
    bool hasWearOut() const { return hasAttribute(ThingAttrWearOut); }
    bool hasClockExpire() const { return hasAttribute(ThingAttrClockExpire); }
    bool hasExpire() const { return hasAttribute(ThingAttrExpire); }
    bool hasExpireStop() const { return hasAttribute(ThingAttrExpireStop); }
    bool isPodium() const { return hasAttribute(ThingAttrPodium); }
    bool isAmmo() const { return hasBit(ThingFlagAmmo); }
    bool isDualWield() const { return hasBit(ThingFlagDualWield); }
    bool hasSkillWheelGem() const { return hasBit(ThingFlagSkillWheelGem); }

private:
    struct GroupShape
    {
        Size size;
        uint64_t sprites = 0;
    };

    bool hasBit(int bit) const { return bit >= 0 && (m_flags >> bit & 1); }
    void setAttribute(uint8_t attr, bool on = true);
    // The bytes used by a record of the common shape read whole; 0 for any
    // other, which readRecord then reads field by field.
    size_t readCommonRecord(const uint8_t* bytes, size_t size, ThingCategory category, const DatFormat& format);
    // Out of line, so the common record's path keeps its values in registers.
    [[gnu::noinline]] void readRecord(ThingCategory category, FileStream& stream, const DatFormat& format);
    void readAttributes(FileStreamCursor& in, const DatFormat& format);
    void readAttributePayload(uint8_t attr, FileStreamCursor& in, const DatFormat& format);
    GroupShape readFrameGroup(bool hasGroupType, FileStreamCursor& in, const DatFormat& format);
    void combineFrameGroups(std::span<const GroupShape> groups);
    struct PatternGroup
    {
        size_t first = 0;
        uint8_t px = 1, py = 1, pz = 1, layers = 1;
        uint32_t phases = 1;
    };
    PatternGroup readAppearanceGroup(const pallirex::protobuf::appearances::FrameGroup& group, bool& padded);
    void combinePatternGroups(const std::vector<PatternGroup>& groups, uint64_t phases);
    void readMarket(const pallirex::protobuf::appearances::AppearanceFlagMarket& market);
    void setBit(int bit) { m_flags |= uint64_t(1) << bit; }
    // The rarely set data, made on first write; readers of a type without it
    // see the defaults.
    ThingTypeExtra& extra();
    const ThingTypeExtra& extraOrNone() const { return m_extra ? *m_extra : s_noExtra; }
    static const ThingTypeExtra s_noExtra;

    struct PhaseLayout;
    struct DrawOutcome;
    struct FrameDraw;
    PhaseLayout phaseLayout(int animationPhase) const;
    std::shared_ptr<TextureData> buildPhase(int animationPhase);
    bool placeSprites(Image& image, const PhaseLayout& layout, int layer, int x, int y, int z, const Point& cell);
    bool placeWholeFrame(Image& image, const PhaseLayout& layout, int layer, int x, int y, int z, const Point& cell);
    void queueBuild();
    // The appearances whose draws keep their whole outcome for the diagnostics.
    bool isWatched() const { return m_category == ThingCategoryItem && (m_id == WatchedItemAppearance || m_id == WatchedGroundAppearance); }
    // The full draw paths, kept out of the common one so that it holds
    // nothing alive for them.
    [[gnu::noinline, gnu::cold]] void drawWithOutcome(const Point& dest, int layer, int x, int y, int z,
                                                      int animationPhase, const Color& color, bool drawThings,
                                                      LightView* lightView);
    [[gnu::noinline, gnu::cold]] void drawUnbuilt(const Point& dest, int index, int animationPhase,
                                                  const Color& color, LightView* lightView);
    // The common draw; false when it left the draw to a full path.
    template<bool Lit>
    bool drawBuilt(const Point& dest, int index, int phase, const Color& color, LightView* lightView);
    // The common draw with a light view: out of the public draw, so that
    // only its own few arguments are kept for a fallback.
    [[gnu::noinline]] void drawLit(const Point& dest, int index, int phase, const Color& color, LightView* lightView);
    [[gnu::noinline]] void drawScaled(const Point& dest, int index, int phase, const Color& color,
                                      LightView* lightView);
    DrawOutcome drawFrame(const Point& dest, int index, int phase, const Color& color, bool drawThings,
                          LightView* lightView);
    void submitFrame(const TextureData& data, const FrameDraw& frame, DrawOutcome& out);
    void traceDraw(const DrawOutcome& outcome, const Point& dest, int layer, int x, int y, int z, int phase,
                   const Color& color) const;

    // What the draw reads first, then the members a release has to visit,
    // then plain values. Carved on a line with its counts before it, a type
    // is four lines, and freeing it leaves the last one untouched.
    uint8_t m_category = ThingInvalidCategory;
    bool m_null = true;
    std::atomic<int8_t> m_opaque{-1}; // -1 until a build or the catalogue decides
    uint8_t m_animationPhases = 0;
    uint8_t m_realSize = 0;
    uint8_t m_numPatternX = 0, m_numPatternY = 0, m_numPatternZ = 0;
    uint8_t m_layers = 0;
    std::atomic<uint8_t> m_exactHeight{0};
    std::atomic<uint8_t> m_loadState{0}; // 1 while one thread builds
    std::atomic<bool> m_customImageFailed{false}; // logged once, not read again
    uint16_t m_id = 0;
    Light m_light;
    float m_opacity = 1.0f;
    PhaseTextures m_textureData;
    // Null for most types: a load makes tens of thousands of them.
    std::unique_ptr<ThingTypeExtra> m_extra;
    SpriteIds m_spritesIndex;
    AnimatorPtr m_animator;
    AnimatorPtr m_idleAnimator;
    std::string m_name;
    std::atomic<int64_t> m_lastTimeUsage{0};
    Size m_size;
    Point m_displacement;
    uint64_t m_flags = 0;
    uint16_t m_groundSpeed = 0;
    uint8_t m_minimapColor = 0;
    uint8_t m_clothSlot = 0;
    uint8_t m_lensHelp = 0;
    uint8_t m_elevation = 0;
};

using ThingTypePtr = std::shared_ptr<ThingType>;
