#pragma once
// The records a thing type is made of: its category, the attribute codes of
// the legacy record, market and NPC trade data, light and per-phase texture
// placement.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The flag bit of an attribute code; -1 for codes without one.
int thingAttrBit(uint8_t attr);

// What shapes a legacy record: the client version and the features that
// add or widen fields. Read from the game settings once a file.
struct DatFormat
{
    uint16_t clientVersion = 0;
    bool frameGroups = false;
    bool idleAnimations = false;
    bool spritesU32 = false;
    bool negativeOffset = false;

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

struct Light
{
    uint8_t intensity = 0;
    uint8_t color = 215;
};

// Where one frame of a phase sits in the phase's texture.
struct FramePos
{
    Rect rects;       // bounding box of the non-transparent pixels
    Rect originRects; // the frame's whole cell
    Point offsets;    // rects' top-left relative to the cell
};

struct TextureData
{
    TexturePtr source;
    std::vector<FramePos> pos;
    // A frame's cell relative to the draw point at scale 1: the type's
    // bottom-right tile sits at the point, moved back by its displacement.
    Point anchor;
};
