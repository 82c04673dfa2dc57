// ThingType::unserializeAppearance: one appearance of the protobuf catalogue.
#include <algorithm>
#include <cmath>

#include "assets/assetsgame.h"
#include "assets/proto/appearances.pb.h"
#include "assets/spriteappearances.h"
#include "assets/thingtype.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"

namespace pb = pallirex::protobuf::appearances;

namespace {

// Bounds the joined sprite list of all groups as they are read, and again the list that
// combinePatternGroups lays out.
constexpr uint64_t MAX_SPRITES = 4096;

// Flags that set their attribute when present with the value true.
struct BoolFlag
{
    // Both accessors must return true for the entry to count. The meaning of bit depends on the
    // table: BOOL_FLAGS holds attribute codes that setAttribute translates, BIT_FLAGS holds raw
    // positions that setBit shifts by, so an entry cannot move between the tables unchanged.
    bool (pb::AppearanceFlags::*has)() const;
    bool (pb::AppearanceFlags::*value)() const;
    int bit;
};


const BoolFlag BOOL_FLAGS[] = {
    {&pb::AppearanceFlags::has_clip, &pb::AppearanceFlags::clip, ThingAttrGroundBorder},
    {&pb::AppearanceFlags::has_container, &pb::AppearanceFlags::container, ThingAttrContainer},
    {&pb::AppearanceFlags::has_cumulative, &pb::AppearanceFlags::cumulative, ThingAttrStackable},
    {&pb::AppearanceFlags::has_usable, &pb::AppearanceFlags::usable, ThingAttrUsable},
    {&pb::AppearanceFlags::has_forceuse, &pb::AppearanceFlags::forceuse, ThingAttrForceUse},
    {&pb::AppearanceFlags::has_multiuse, &pb::AppearanceFlags::multiuse, ThingAttrMultiUse},
    {&pb::AppearanceFlags::has_liquidpool, &pb::AppearanceFlags::liquidpool, ThingAttrSplash},
    {&pb::AppearanceFlags::has_unpass, &pb::AppearanceFlags::unpass, ThingAttrNotWalkable},
    {&pb::AppearanceFlags::has_unmove, &pb::AppearanceFlags::unmove, ThingAttrNotMoveable},
    {&pb::AppearanceFlags::has_unsight, &pb::AppearanceFlags::unsight, ThingAttrBlockProjectile},
    {&pb::AppearanceFlags::has_avoid, &pb::AppearanceFlags::avoid, ThingAttrNotPathable},
    {&pb::AppearanceFlags::has_take, &pb::AppearanceFlags::take, ThingAttrPickupable},
    {&pb::AppearanceFlags::has_liquidcontainer, &pb::AppearanceFlags::liquidcontainer, ThingAttrFluidContainer},
    {&pb::AppearanceFlags::has_hang, &pb::AppearanceFlags::hang, ThingAttrHangable},
    {&pb::AppearanceFlags::has_rotate, &pb::AppearanceFlags::rotate, ThingAttrRotateable},
    {&pb::AppearanceFlags::has_dont_hide, &pb::AppearanceFlags::dont_hide, ThingAttrDontHide},
    {&pb::AppearanceFlags::has_translucent, &pb::AppearanceFlags::translucent, ThingAttrTranslucent},
    {&pb::AppearanceFlags::has_lying_object, &pb::AppearanceFlags::lying_object, ThingAttrLyingCorpse},
    {&pb::AppearanceFlags::has_animate_always, &pb::AppearanceFlags::animate_always, ThingAttrAnimateAlways},
    {&pb::AppearanceFlags::has_fullbank, &pb::AppearanceFlags::fullbank, ThingAttrFullGround},
    {&pb::AppearanceFlags::has_ignore_look, &pb::AppearanceFlags::ignore_look, ThingAttrLook},
    {&pb::AppearanceFlags::has_wrap, &pb::AppearanceFlags::wrap, ThingAttrWrapable},
    {&pb::AppearanceFlags::has_unwrap, &pb::AppearanceFlags::unwrap, ThingAttrUnwrapable},
    {&pb::AppearanceFlags::has_topeffect, &pb::AppearanceFlags::topeffect, ThingAttrTopEffect},
    {&pb::AppearanceFlags::has_show_off_socket, &pb::AppearanceFlags::show_off_socket, ThingAttrPodium},
    {&pb::AppearanceFlags::has_wearout, &pb::AppearanceFlags::wearout, ThingAttrWearOut},
    {&pb::AppearanceFlags::has_clockexpire, &pb::AppearanceFlags::clockexpire, ThingAttrClockExpire},
    {&pb::AppearanceFlags::has_expire, &pb::AppearanceFlags::expire, ThingAttrExpire},
    {&pb::AppearanceFlags::has_expirestop, &pb::AppearanceFlags::expirestop, ThingAttrExpireStop},
    {&pb::AppearanceFlags::has_deco_kit, &pb::AppearanceFlags::deco_kit, ThingAttrDecoKit},
};

// Bits outside the attribute codes.
const BoolFlag BIT_FLAGS[] = {
    {&pb::AppearanceFlags::has_ammo, &pb::AppearanceFlags::ammo, ThingFlagAmmo},
    {&pb::AppearanceFlags::has_dual_wielding, &pb::AppearanceFlags::dual_wielding, ThingFlagDualWield},
};

// WEAPON_TYPE onto the ITEM_CATEGORY the market files it under.
uint32_t weaponCategory(int weaponType)
{
    // Types that are not listed give 0, and since the caller stores the result whenever the field
    // is present, such a type also replaces an earlier category with 0.
    switch (weaponType) {
        case pb::WEAPON_TYPE_SWORD: return 20;
        case pb::WEAPON_TYPE_AXE: return 17;
        case pb::WEAPON_TYPE_CLUB: return 18;
        case pb::WEAPON_TYPE_FIST: return 27;
        case pb::WEAPON_TYPE_BOW:
        case pb::WEAPON_TYPE_CROSSBOW:
        case pb::WEAPON_TYPE_THROW: return 19;
        case pb::WEAPON_TYPE_WAND_ROD: return 21;
        default: return 0;
    }
}

} // namespace

// Goes through the two tables first, then through the fields that carry values, where presence
// sets the attribute and the value is narrowed to its member. Payloads that few types have go to
// extra(), called only behind a presence check so that a type without them allocates nothing.
// m_name must be set before the call, because readMarket may copy it.
void ThingType::unserializeAppearanceFlags(const pb::AppearanceFlags& flags)
{
    for (const BoolFlag& f : BOOL_FLAGS)
        if ((flags.*f.has)() && (flags.*f.value)())
            setAttribute(uint8_t(f.bit));
    for (const BoolFlag& f : BIT_FLAGS)
        if ((flags.*f.has)() && (flags.*f.value)())
            setBit(f.bit);

    if (flags.has_bank()) {
        setAttribute(ThingAttrGround);
        m_groundSpeed = uint16_t(flags.bank().waypoints());
    }
    // Their value is not looked at: presence alone places the item.
    if (flags.has_bottom())
        setAttribute(ThingAttrOnBottom);
    if (flags.has_top())
        setAttribute(ThingAttrOnTop);
    if (flags.has_write()) {
        setAttribute(ThingAttrWritable);
        extra().maxTextLength = uint16_t(flags.write().max_text_length());
    }
    if (flags.has_write_once()) {
        setAttribute(ThingAttrWritableOnce);
        // Shares maxTextLength with the writable flag above; when an appearance carries both, this
        // later write wins.
        extra().maxTextLength = uint16_t(flags.write_once().max_text_length_once());
    }
    if (flags.has_hook()) {
        const pb::AppearanceFlagHook& hook = flags.hook();
        // The attribute follows the value, not the field it came in: an east field holding
        // HOOK_TYPE_SOUTH sets the south hook. Checking has keeps the default value of an absent
        // field from counting as a hook. Both attributes can end up set.
        for (const auto& [has, value] : {std::pair{hook.has_south(), hook.south()}, {hook.has_east(), hook.east()}}) {
            if (has && value == pb::HOOK_TYPE_SOUTH)
                setAttribute(ThingAttrHookSouth);
            else if (has && value == pb::HOOK_TYPE_EAST)
                setAttribute(ThingAttrHookEast);
        }
    }
    if (flags.has_light()) {
        setAttribute(ThingAttrLight);
        m_light.intensity = uint8_t(flags.light().brightness());
        m_light.color = uint8_t(flags.light().color());
    }
    if (flags.has_shift()) {
        setAttribute(ThingAttrDisplacement);
        m_displacement = Point(int(flags.shift().x()), int(flags.shift().y()));
    }
    if (flags.has_height()) {
        setAttribute(ThingAttrElevation);
        m_elevation = uint8_t(flags.height().elevation());
    }
    if (flags.has_automap()) {
        setAttribute(ThingAttrMinimapColor);
        m_minimapColor = uint8_t(flags.automap().color());
    }
    if (flags.has_lenshelp()) {
        setAttribute(ThingAttrLensHelp);
        m_lensHelp = uint8_t(flags.lenshelp().id());
    }
    if (flags.has_clothes()) {
        setAttribute(ThingAttrCloth);
        m_clothSlot = uint8_t(flags.clothes().slot());
    }
    // No flag bit is set here, so a reader cannot tell an absent action from one equal to the
    // default.
    if (flags.has_default_action())
        extra().defaultAction = uint8_t(flags.default_action().action());
    if (flags.has_market())
        readMarket(flags.market());
    if (flags.npcsaledata_size() > 0) {
        // Entries are appended, so applying flags twice to one type lists its offers twice. The
        // values are positional and their order must match NPCData; getMeanPrice works from this
        // list.
        for (const pb::AppearanceFlagNPC& npc : flags.npcsaledata())
            extra().npcSaleData.push_back({npc.name(), npc.location(), npc.sale_price(), npc.buy_price(),
                                     npc.currency_object_type_id(), npc.currency_quest_flag_display_name()});
        setBit(ThingFlagNpcSaleData);
    }
    if (flags.has_cyclopediaitem())
        extra().cyclopediaType = flags.cyclopediaitem().cyclopedia_type();
    if (flags.has_upgradeclassification())
        extra().classification = uint16_t(flags.upgradeclassification().upgrade_classification());
    // With the feature off, neither the id nor the bit is stored, and the type looks as if the
    // catalogue had no proficiency for it.
    if (flags.has_proficiency() && assets::feature(assets::FeatureProficiency)) {
        extra().proficiencyId = flags.proficiency().proficiency_id();
        setBit(ThingFlagProficiency);
    }
    if (flags.has_skillwheel_gem()) {
        extra().skillWheelGemQualityId = flags.skillwheel_gem().gem_quality_id();
        extra().skillWheelGemVocationId = flags.skillwheel_gem().vocation_id();
        setBit(ThingFlagSkillWheelGem);
    }
    if (flags.has_imbueable()) {
        extra().imbueSlots = flags.imbueable().slot_count();
        setBit(ThingFlagImbueable);
    }
    // An empty list never enters the loop, so it does not create the extra record.
    for (const int vocation : flags.restrict_to_vocation())
        extra().restrictVocation.push_back(uint32_t(vocation));
    if (flags.has_minimum_level())
        extra().minimumLevel = flags.minimum_level();
    // What is kept is the market category, not the WEAPON_TYPE value: a bow and a crossbow both
    // read back as 19.
    if (flags.has_weapon_type())
        extra().weaponType = weaponCategory(flags.weapon_type());
}

void ThingType::readMarket(const pb::AppearanceFlagMarket& market)
{
    setAttribute(ThingAttrMarket);
    MarketData& data = extra().marketData;
    data.category = uint8_t(market.category());
    data.tradeAs = uint16_t(market.trade_as_object_id());
    data.showAs = uint16_t(market.show_as_object_id());
    data.requiredLevel = uint16_t(market.minimum_level());
    // Without the feature the market name is the appearance's own name, whatever the market entry
    // says. With it, a name already present is kept and the catalogue only fills an empty one.
    if (!assets::feature(assets::FeatureLoadSprInsteadOfSheets))
        data.name = m_name;
    else if (data.name.empty() && !market.name().empty())
        data.name = market.name();
    for (const int profession : market.restrict_to_profession())
        if (profession >= 1 && profession <= 16)
            data.restrictVocation |= uint16_t(1u << (profession - 1));
}

// Identity and flags come first, then each frame group appends its sprites to one shared list, and
// only then are differing group shapes brought to a common one. Members are written along the way,
// so after an exception the type is no longer null and holds whatever was read up to that point.
void ThingType::unserializeAppearance(uint16_t clientId, ThingCategory category, const pb::Appearance& appearance)
{
    m_null = false;
    m_id = clientId;
    m_category = category;
    m_name = appearance.name();
    // Most appearances have none, and then no extra data is made for it.
    if (m_extra || !appearance.description().empty())
        extra().description = appearance.description();

    unserializeAppearanceFlags(appearance.flags());
    // In this mode the catalogue contributes only names, flags and payloads; size, patterns,
    // phases and sprite ids stay as they were.
    if (assets::feature(assets::FeatureLoadSprInsteadOfSheets))
        return;

    m_animationPhases = 0;
    // A wide sum beside the 8-bit member, for the size calculation in combinePatternGroups.
    uint64_t phases = 0;
    // Shared by all groups of the appearance, so that several short lists cause one warning.
    bool padded = false;
    std::vector<PatternGroup> groups;
    groups.reserve(appearance.frame_group_size());
    for (const pb::FrameGroup& group : appearance.frame_group()) {
        groups.push_back(readAppearanceGroup(group, padded));
        phases += groups.back().phases;
    }
    combinePatternGroups(groups, phases);
    // One texture slot for each phase, counted over all groups, so it has to wait until the last
    // group has been added.
    m_textureData.resize(m_animationPhases);
}

// Writes the group's shape straight into the members, so after several groups they describe the
// last one. That is enough when all groups agree; otherwise combinePatternGroups replaces the
// pattern and layer counts. The returned shape remembers where the group's sprites begin, which
// the members cannot tell.
ThingType::PatternGroup ThingType::readAppearanceGroup(const pb::FrameGroup& group, bool& padded)
{
    const pb::SpriteInfo& info = group.sprite_info();
    const pb::SpriteAnimation& animation = info.animation();
    m_numPatternX = uint8_t(info.pattern_width());
    m_numPatternY = uint8_t(info.pattern_height());
    m_numPatternZ = uint8_t(info.pattern_depth());
    m_layers = uint8_t(info.layers());
    // Replaces the undecided -1 with a definite answer; with several groups the last one decides.
    m_opaque = info.is_opaque() ? 1 : 0;
    // A group without animation lists no phases but still has one picture, so it counts as 1; a 0
    // here would make its sprite count 0.
    const uint32_t phases = animation.sprite_phase_size() < 2 ? 1 : uint32_t(animation.sprite_phase_size());
    m_animationPhases = uint8_t(m_animationPhases + phases);

    // The size comes from the sheet's grid; the sheet itself stays unloaded.
    bool isLoading = false;
    const int firstSprite = info.sprite_id_size() > 0 ? int(info.sprite_id(0)) : 0;
    const uint8_t spriteSize = assets::game().getSpriteSize();
    // Without a sheet, or with a sprite size of 0, m_size keeps its previous value; the second
    // check also keeps the division below from dividing by zero.
    if (const SpriteSheetPtr sheet = g_spriteAppearances.getSheetBySpriteId(firstSprite, isLoading, false);
        sheet && spriteSize > 0) {
        const Size px = sheet->getSpriteSize();
        // Pixels become tiles with fractions cut off: a 64 x 32 sprite at size 32 is 2 x 1 tiles,
        // while 96 pixels at size 64 give 1.
        m_size = Size(int(px.width() / float(spriteSize)), int(px.height() / float(spriteSize)));
    }

    if (phases > 1) {
        auto animator = std::make_unique<Animator>();
        animator->unserializeAppearance(animation);
        // Only the moving outfit group feeds m_animator; any other animated group becomes the idle
        // animator. getIdleAnimationPhases relies on this split when it subtracts the moving
        // phases from the total.
        if (group.fixed_frame_group() == pb::FIXED_FRAME_GROUP_OUTFIT_MOVING)
            m_animator = std::move(animator);
        else
            m_idleAnimator = std::move(animator);
    }

    // In 64 bits: four bytes and a phase count can pass 2^32 and wrap under the cap.
    const uint64_t count = uint64_t(m_layers) * m_numPatternX * m_numPatternY * m_numPatternZ * phases;
    // Checked before anything is appended or padded, so corrupt pattern counts cannot make the
    // list grow to a huge size.
    if (m_spritesIndex.size() + count > MAX_SPRITES)
        throw stdext::exception("a thing type has more than 4096 sprites");
    // Has to be taken before the append, while the list's size is still the index of this group's
    // first sprite.
    const PatternGroup shape{m_spritesIndex.size(), m_numPatternX, m_numPatternY, m_numPatternZ, m_layers, phases};
    // Ids beyond the count are dropped. With 2 x patterns, 3 phases and 1 for the rest, count is
    // 6: eight listed ids are cut to 6, four are followed by two zeros. Either way the group takes
    // exactly count entries, which the start of the next group depends on.
    const uint64_t listed = std::min<uint64_t>(count, uint64_t(info.sprite_id_size()));
    m_spritesIndex.append(info.sprite_id().data(), size_t(listed));
    if (listed < count) {
        // A short list would otherwise be read past its end when drawing.
        if (!padded)
            g_logger.warning("Appearance {} ({}) lists {} sprite ids for {} sprites; padding with 0", m_id,
                             thingCategoryName(m_category), info.sprite_id_size(), count);
        padded = true;
        m_spritesIndex.resize(m_spritesIndex.size() + (count - listed), 0);
    }
    return shape;
}

// getSpriteIndex uses one set of pattern and layer counts for every phase, so groups of different
// shapes cannot simply stand one after another. This widens each group to the largest count in
// every dimension and rebuilds the list in the same index order.
void ThingType::combinePatternGroups(const std::vector<PatternGroup>& groups, uint64_t phases)
{
    if (groups.size() < 2)
        return;
    // Each dimension starts at 1, so the common shape never has a zero count, even if every group
    // does.
    PatternGroup top;
    for (const PatternGroup& g : groups) {
        top.px = std::max(top.px, g.px);
        top.py = std::max(top.py, g.py);
        top.pz = std::max(top.pz, g.pz);
        top.layers = std::max(top.layers, g.layers);
    }
    // Compared with the maximum, which is at least 1, so a group with a zero count never passes as
    // equal and gets its placeholder sprites below.
    const bool same = std::all_of(groups.begin(), groups.end(), [&](const PatternGroup& g) {
        return g.px == top.px && g.py == top.py && g.pz == top.pz && g.layers == top.layers;
    });
    if (same)
        return;
    // Widened groups can pass the cap that each kept on its own.
    const uint64_t total = phases * top.layers * top.pz * top.py * top.px;
    // Four x patterns over 8 phases take 32 sprites and a single pattern with 2 layers takes 2, 34
    // in all. Widened to 4 patterns and 2 layers over 9 phases they take 72. The check precedes
    // the reserve, so an oversized total is never allocated.
    if (total > MAX_SPRITES)
        throw stdext::exception("a thing type has more than 4096 sprites");

    // A group repeats its last pattern or layer where it has fewer than the others.
    std::vector<uint32_t> combined;
    combined.reserve(total);
    for (const PatternGroup& g : groups) {
        // Such a group owns no sprites, and clamping to its count minus one would give index -1;
        // it gets id 0 for every place instead.
        const bool empty = !g.px || !g.py || !g.pz || !g.layers;
        // The nesting must mirror getSpriteIndex, with phase outermost and layer innermost,
        // because the ids are pushed in the order they will be looked up.
        for (uint32_t p = 0; p < g.phases; ++p)
            for (int z = 0; z < top.pz; ++z)
                for (int y = 0; y < top.py; ++y)
                    for (int x = 0; x < top.px; ++x)
                        for (int l = 0; l < top.layers; ++l) {
                            if (empty) {
                                combined.push_back(0);
                                continue;
                            }
                            // The group's own counts are the strides here, not the widened ones,
                            // since the old list is still packed by them. For a group starting at
                            // 32 with one pattern and 2 layers, x 3 and layer 1 clamp x to 0 and
                            // read entry 33. The phase needs no clamp, as it runs over the group's
                            // own phases.
                            const size_t at = g.first
                                              + ((((std::min<int>(z, g.pz - 1) + p * g.pz) * g.py
                                                   + std::min<int>(y, g.py - 1)) * g.px
                                                  + std::min<int>(x, g.px - 1)) * g.layers
                                                 + std::min<int>(l, g.layers - 1));
                            combined.push_back(m_spritesIndex[at]);
                        }
    }
    // The old list is read until the loops end, so it can only be replaced now. The counts below
    // must change with it: getSpriteIndex would pick wrong sprites from the new list with the old
    // counts. The phase total stays the same, because widening adds no phases.
    m_spritesIndex = combined;
    m_numPatternX = top.px;
    m_numPatternY = top.py;
    m_numPatternZ = top.pz;
    m_layers = top.layers;
}
