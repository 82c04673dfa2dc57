#pragma once
// The records a thing type is made of: its category, the attribute codes of
// the legacy record, market and NPC trade data, light and per-phase texture
// placement.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/light.h"
#include "base/stdext/geometry.h"

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

enum ThingCategory : uint8_t {
    ThingCategoryItem = 0,
    ThingCategoryCreature,
    ThingCategoryEffect,
    ThingCategoryMissile,
    ThingInvalidCategory,
};

// "item", "creature", "effect", "missile"; "unknown" for any other value.
std::string_view thingCategoryName(uint8_t category);

// Attribute codes of the legacy record, after the client-version translation.
enum ThingAttr : uint8_t {
    ThingAttrGround = 0, ThingAttrGroundBorder, ThingAttrOnBottom, ThingAttrOnTop, ThingAttrContainer,
    ThingAttrStackable, ThingAttrForceUse, ThingAttrMultiUse, ThingAttrWritable, ThingAttrWritableOnce,
    ThingAttrFluidContainer, ThingAttrSplash, ThingAttrNotWalkable, ThingAttrNotMoveable,
    ThingAttrBlockProjectile, ThingAttrNotPathable, ThingAttrPickupable, ThingAttrHangable,
    ThingAttrHookSouth, ThingAttrHookEast, ThingAttrRotateable, ThingAttrLight, ThingAttrDontHide,
    ThingAttrTranslucent, ThingAttrDisplacement, ThingAttrElevation, ThingAttrLyingCorpse,
    ThingAttrAnimateAlways, ThingAttrMinimapColor, ThingAttrLensHelp, ThingAttrFullGround,
    ThingAttrLook, ThingAttrCloth, ThingAttrMarket, ThingAttrUsable, ThingAttrWrapable,
    ThingAttrUnwrapable, ThingAttrTopEffect,
    ThingAttrWearOut = 39, ThingAttrClockExpire, ThingAttrExpire, ThingAttrExpireStop, ThingAttrPodium,
    ThingAttrDecoKit,
    ThingAttrDefaultAction = 251, ThingAttrFloorChange = 252, ThingAttrNoMoveAnimation = 253,
    ThingAttrChargeable = 254, ThingLastAttr = 255,
};

// The flag bit of an attribute code; -1 for codes without one. Inline:
// every attribute query and every attribute read asks it.
constexpr int thingAttrBit(uint8_t attr)
{
    // Codes 9 to 36 sit one bit up (bit 9 is chargeable's); 37 to 44 and the
    // high codes were added later and took free bits.
    if (attr <= ThingAttrWritable)
        return attr;
    if (attr <= ThingAttrUnwrapable)
        return attr + 1;
    switch (attr) {
        case ThingAttrTopEffect: return 43;
        case ThingAttrWearOut: return 38;
        case ThingAttrClockExpire: return 39;
        case ThingAttrExpire: return 40;
        case ThingAttrExpireStop: return 41;
        case ThingAttrPodium: return 42;
        case ThingAttrDecoKit: return 45;
        case ThingAttrDefaultAction: return 44;
        case ThingAttrFloorChange: return 48;
        case ThingAttrChargeable: return 9;
        default: return -1;
    }
}

// What shapes a legacy record: the client version and the features that
// add or widen fields. Read from the game settings once a file.
struct DatFormat
{
    uint16_t clientVersion = 0;
    bool frameGroups = false;
    bool idleAnimations = false;
    bool spritesU32 = false;
    bool negativeOffset = false;
    // The attribute code translation of clientVersion, looked up once a file
    // by current(); null: looked up per record.
    const uint8_t* attributeCodes = nullptr;

    static DatFormat current();
};

// Bits set only from the appearances catalogue.
enum ThingFlagBit : uint8_t {
    ThingFlagNpcSaleData = 46, ThingFlagAmmo = 47, ThingFlagDualWield = 49, ThingFlagSkillWheelGem = 50,
    ThingFlagProficiency = 51, ThingFlagImbueable = 52,
};

struct MarketData
{
    std::string name;
    uint8_t category = 0;
    uint16_t requiredLevel = 0;
    uint16_t restrictVocation = 0; // bit mask
    uint16_t showAs = 0;
    uint16_t tradeAs = 0;
};

struct NPCData
{
    std::string name;
    std::string location;
    uint32_t salePrice = 0;
    uint32_t buyPrice = 0;
    uint32_t currencyObjectTypeId = 0;
    std::string currencyQuestFlagDisplayName;
};

// The mean buy price over the entries (summed in 64 bits), 0 for none.
int64_t meanBuyPrice(const std::vector<NPCData>& entries);

// The data of a thing type that few types carry: trade and catalogue
// details, the description, the text length of writable things, the default
// action and an image that markup put in place of the sprites.
struct ThingTypeExtra
{
    MarketData marketData;
    std::string customImage;
    std::vector<NPCData> npcSaleData;
    std::vector<uint32_t> restrictVocation;
    std::string description;
    uint32_t cyclopediaType = 0;
    uint32_t proficiencyId = 0;
    uint32_t weaponType = 0;
    uint32_t minimumLevel = 0;
    uint32_t imbueSlots = 0;
    uint32_t skillWheelGemQualityId = 0;
    uint32_t skillWheelGemVocationId = 0;
    uint16_t classification = 0;
    uint16_t maxTextLength = 0;
    uint8_t defaultAction = 0;
};

// The sprite ids of a thing type's frames, in the order getSpriteIndex
// counts them. Up to InlineCount ids are kept in the object itself: most
// types have one to four, and a load makes tens of thousands of types.
class SpriteIds
{
public:
    using value_type = uint32_t;
    using iterator = uint32_t*;
    using const_iterator = const uint32_t*;
    static constexpr size_t InlineCount = 4;

    // The ids past size() are never read: nothing to zero.
    SpriteIds() {}
    SpriteIds(const SpriteIds&) = delete;
    SpriteIds& operator=(const SpriteIds&) = delete;
    ~SpriteIds()
    {
        if (onHeap())
            delete[] m_heap;
    }
    SpriteIds& operator=(const std::vector<uint32_t>& ids);

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    uint32_t* data() { return onHeap() ? m_heap : m_inline; }
    const uint32_t* data() const { return onHeap() ? m_heap : m_inline; }
    uint32_t& operator[](size_t i) { return data()[i]; }
    uint32_t operator[](size_t i) const { return data()[i]; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }

    // Keeps the first min(size, count) ids; added ones are fill.
    void resize(size_t count, uint32_t fill = 0)
    {
        if (count <= InlineCount && !onHeap()) {
            for (size_t i = m_size; i < count; ++i)
                m_inline[i] = fill;
            m_size = uint32_t(count);
            return;
        }
        reallocate(count, fill);
    }
    void append(const uint32_t* ids, size_t count);
    // Grows by count ids and answers where they start; the caller writes
    // every one of them.
    uint32_t* extend(size_t count)
    {
        const size_t first = m_size;
        if (first + count <= InlineCount) {
            m_size = uint32_t(first + count);
            return m_inline + first;
        }
        reallocate(first + count, 0);
        return data() + first;
    }

    friend bool operator==(const SpriteIds& a, const SpriteIds& b) { return a.equals(b.data(), b.size()); }
    friend bool operator==(const SpriteIds& a, const std::vector<uint32_t>& b) { return a.equals(b.data(), b.size()); }

private:
    bool onHeap() const { return m_size > InlineCount; }
    bool equals(const uint32_t* ids, size_t count) const;
    void reallocate(size_t count, uint32_t fill);

    uint32_t m_size = 0;
    union {
        uint32_t m_inline[InlineCount];
        uint32_t* m_heap; // exactly m_size ids
    };
};

// Where one frame of a phase sits in the phase's texture.
struct FramePos
{
    Rect rects;       // bounding box of the non-transparent pixels
    Rect originRects; // the frame's whole cell
    Point offsets;    // rects' top-left relative to the cell
};

// A frame as a draw at scale 1 places it: its box on the screen relative to
// the draw point, and its box in the texture.
struct FrameQuad
{
    Rect screen;
    Rect src;
};

struct TextureData
{
    TexturePtr source;
    std::vector<FramePos> pos;
    // A frame's cell relative to the draw point at scale 1: the type's
    // bottom-right tile sits at the point, moved back by its displacement.
    Point anchor;
    // For the common draw, made from the others by prepareDraws once the
    // record has its texture: bit i is set when frame i (i < 64) has a box
    // to draw, which quads[i] places. A frame without its bit, and every
    // frame of a record never prepared, takes the full draw, which reads pos.
    uint64_t drawnFrames = 0;
    std::vector<FrameQuad> quads;

    void prepareDraws();
};
