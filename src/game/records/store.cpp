/*
 * Decides which keys each store record shows to Lua. The fields() tables pair a key with a member
 * or a push function, and many entries add a condition, one of the small functions above the
 * tables, which looks at the record, at the client version, or at both. Pages nest offers and
 * offers nest sub-offers, so one push of a page runs through several of these tables. Because the
 * version is read at the push, the same record can take a different form under another client
 * version.
 */
#include "game/records/store.h"

#include "game/records/recordform.h"

using luarecord::field;
using recordform::unread;

namespace {

bool hasParent(const StoreCategory& c) { return !c.parent.empty(); }

// A sub-category's own sub-categories are not shown: only the top level
// nests.
void pushSubCategories(const StoreCategory& c)
{
    // The test is on the parent text, not on the depth. A top-level category pushes its children
    // through the same table; a child that names its parent then gets an empty table here, which
    // ends the nesting while the key stays a table scripts can loop over.
    if (hasParent(c))
        luaconv::createTable(0, 0);
    else
        push_luavalue(c.subCategories);
}

bool subOfferDisabled(const StoreSubOffer& s) { return s.disabled; }
bool subOfferTimed(const StoreSubOffer& s) { return s.state == 2; }
// The record plays no part, so the answer is the same for all sub-offers of a push: true at 1309,
// false at 1310.
bool subOfferOld(const StoreSubOffer&) { return recordform::before1310(); }

bool offerNew(const StoreOffer&) { return !recordform::before1310(); }
bool offerOld(const StoreOffer&) { return recordform::before1310(); }
// From 1310 on this is false even for a disabled offer; the reason is then found in the
// sub-offers, under their own condition.
bool offerOldDisabled(const StoreOffer& o) { return recordform::before1310() && o.disabled; }
// The type number is a template argument, so each instance is a plain function taking just the
// offer, the same shape as the other conditions.
template<int Type>
bool offerOfType(const StoreOffer& o)
{
    return o.type == Type;
}
// Type 2 has one outfit id and type 4 a male and a female one; both share the same four colour
// keys.
bool offerWithColours(const StoreOffer& o) { return o.type == 2 || o.type == 4; }

// Home offers have their own type numbers: 2 is the outfit with a sex here, while a StoreOffer
// keeps its sex under type 4.
template<int Type>
bool homeOfferOfType(const StoreHomeOffer& o)
{
    return o.type == Type;
}

// Builds the nested "outfit" table from four separate members, as the record has no single member
// to map.
void pushHomeOutfit(const StoreHomeOffer& o)
{
    luaconv::checkStack(3);
    luaconv::createTable(0, 4);
    const std::pair<const char*, uint8_t> colours[] = {
        {"lookHead", o.lookHead}, {"lookBody", o.lookBody}, {"lookLegs", o.lookLegs}, {"lookFeet", o.lookFeet}};
    for (const auto& [key, value] : colours) {
        push_luavalue(value);
        // With the value on top the table sits at -2; setting the field takes the value off, so
        // the table is on top again for the next colour and is what remains at the end.
        luaconv::setField(-2, key);
    }
}

// Byte for byte: "home" or "Home " are ordinary pages. The older layout has
// no home page: its "Home" carries product offers like any other page.
bool isHome(const StoreProducts& p)
{
    return gameInfo().getClientVersion() >= 1291 && p.categoryName == "Home";
}
// Exact match as well, but without a version condition.
bool isSearch(const StoreProducts& p) { return p.categoryName == "Search"; }

void pushPageOffers(const StoreProducts& p)
{
    // Both lists reach Lua under the one key "offers". A "Home" page at 1291 pushes homeOffers, at
    // 1290 it pushes offers, and scripts must expect entries of a different form in each case.
    if (isHome(p))
        push_luavalue(p.homeOffers);
    else
        push_luavalue(p.offers);
}

} // namespace

std::span<const LuaField<StoreCategory>> LuaRecord<StoreCategory>::fields()
{
    using C = StoreCategory;
    // "subCategories" is written by a function and its read does nothing, so a category read back
    // from Lua keeps whatever list it already had.
    static const LuaField<C> table[] = {
        field<&C::name>("name"),
        field<&C::parent>("parent", hasParent),
        field<&C::state>("state"),
        field<&C::icons>("icons"),
        {"subCategories", pushSubCategories, unread<C>},
    };
    return table;
}

std::span<const LuaField<StoreSubOffer>> LuaRecord<StoreSubOffer>::fields()
{
    using S = StoreSubOffer;
    // At 1310 an enabled sub-offer in state 2 shows id, count, price, coinType, disabled, state,
    // validUntil and basePrice; the reasons and the four older keys are left out.
    static const LuaField<S> table[] = {
        field<&S::id>("id"),
        field<&S::count>("count"),
        field<&S::price>("price"),
        field<&S::coinType>("coinType"),
        field<&S::disabled>("disabled"),
        field<&S::disabledReason>("disabledReason", subOfferDisabled),
        field<&S::reasonIdDisable>("reasonIdDisable", subOfferDisabled),
        field<&S::state>("state"),
        field<&S::validUntil>("validUntil", subOfferTimed),
        field<&S::basePrice>("basePrice", subOfferTimed),
        field<&S::name>("name", subOfferOld),
        field<&S::description>("description", subOfferOld),
        field<&S::icons>("icons", subOfferOld),
        field<&S::parent>("parent", subOfferOld),
    };
    return table;
}

std::span<const LuaField<StoreOffer>> LuaRecord<StoreOffer>::fields()
{
    using O = StoreOffer;
    // Version and type conditions work independently. At 1310 a type 4 offer has name, subOffers,
    // configurable, type, sex, both outfit ids, the four colours and the five unconditional keys
    // at the end. At 1309 configurable gives way to description, id, price, state, basePrice and
    // disabled, plus reasonIdDisable when disabled is set.
    static const LuaField<O> table[] = {
        field<&O::name>("name"),
        field<&O::subOffers>("subOffers"),
        field<&O::configurable>("configurable", offerNew),
        field<&O::description>("description", offerOld),
        field<&O::id>("id", offerOld),
        field<&O::price>("price", offerOld),
        field<&O::state>("state", offerOld),
        field<&O::basePrice>("basePrice", offerOld),
        field<&O::disabled>("disabled", offerOld),
        field<&O::reasonIdDisable>("reasonIdDisable", offerOldDisabled),
        field<&O::type>("type"),
        field<&O::icon>("icon", offerOfType<0>),
        field<&O::mountId>("mountId", offerOfType<1>),
        field<&O::outfitId>("outfitId", offerOfType<2>),
        field<&O::itemId>("itemId", offerOfType<3>),
        field<&O::sex>("sex", offerOfType<4>),
        field<&O::maleOutfitId>("maleOutfitId", offerOfType<4>),
        field<&O::femaleOutfitId>("femaleOutfitId", offerOfType<4>),
        field<&O::outfitHead>("outfitHead", offerWithColours),
        field<&O::outfitBody>("outfitBody", offerWithColours),
        field<&O::outfitLegs>("outfitLegs", offerWithColours),
        field<&O::outfitFeet>("outfitFeet", offerWithColours),
        field<&O::tryOnType>("tryOnType"),
        field<&O::collection>("collection"),
        field<&O::popularityScore>("popularityScore"),
        field<&O::stateNewUntil>("stateNewUntil"),
        field<&O::productsCapacity>("productsCapacity"),
    };
    return table;
}

std::span<const LuaField<StoreHomeOffer>> LuaRecord<StoreHomeOffer>::fields()
{
    using H = StoreHomeOffer;
    // For type 2 the look bytes appear only inside "outfit", never as keys of the offer itself.
    static const LuaField<H> table[] = {
        field<&H::name>("name"),
        field<&H::unknownByte>("unknownByte"),
        field<&H::id>("id"),
        field<&H::unknownU16>("unknownU16"),
        field<&H::price>("price"),
        field<&H::coinType>("coinType"),
        field<&H::disabledReasonIndex>("disabledReasonIndex"),
        field<&H::unknownByte2>("unknownByte2"),
        field<&H::type>("type"),
        field<&H::icon>("icon", homeOfferOfType<0>),
        field<&H::mountClientId>("mountClientId", homeOfferOfType<1>),
        field<&H::sexId>("sexId", homeOfferOfType<2>),
        {"outfit", pushHomeOutfit, unread<H>, homeOfferOfType<2>},
        field<&H::itemType>("itemType", homeOfferOfType<3>),
        field<&H::tryOnType>("tryOnType"),
        field<&H::collection>("collection"),
        field<&H::popularityScore>("popularityScore"),
        field<&H::stateNewUntil>("stateNewUntil"),
        field<&H::userConfiguration>("userConfiguration"),
        field<&H::productsCapacity>("productsCapacity"),
    };
    return table;
}

std::span<const LuaField<StoreBanner>> LuaRecord<StoreBanner>::fields()
{
    using B = StoreBanner;
    static const LuaField<B> table[] = {
        field<&B::image>("image"),
        field<&B::bannerType>("bannerType"),
        field<&B::offerId>("offerId"),
        field<&B::unknownByte1>("unknownByte1"),
        field<&B::unknownByte2>("unknownByte2"),
    };
    return table;
}

std::span<const LuaField<StoreProducts>> LuaRecord<StoreProducts>::fields()
{
    using P = StoreProducts;
    // The banner keys use the same isHome test that picks the offer list, so banners and home
    // offers appear together or not at all.
    static const LuaField<P> table[] = {
        field<&P::categoryName>("categoryName"),
        field<&P::redirectId>("redirectId"),
        field<&P::menuFilter>("menuFilter"),
        field<&P::disableReasons>("disableReasons"),
        {"offers", pushPageOffers, unread<P>},
        field<&P::banners>("banners", isHome),
        field<&P::bannerDelay>("bannerDelay", isHome),
        field<&P::tooManyResults>("tooManyResults", isSearch),
    };
    return table;
}
