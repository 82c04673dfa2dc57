#include "assets/thingtypedata.h"

std::string_view thingCategoryName(uint8_t category)
{
    switch (category) {
        case ThingCategoryItem: return "item";
        case ThingCategoryCreature: return "creature";
        case ThingCategoryEffect: return "effect";
        case ThingCategoryMissile: return "missile";
        default: return "unknown";
    }
}

int thingAttrBit(uint8_t attr)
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

int64_t meanBuyPrice(const std::vector<NPCData>& entries)
{
    if (entries.empty())
        return 0;
    int64_t sum = 0;
    for (const NPCData& npc : entries)
        sum += npc.buyPrice;
    return sum / int64_t(entries.size());
}
