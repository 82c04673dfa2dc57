#pragma once
// The in-game store as the server describes it: the category tree, the
// offers of a page with their purchasable variants, and the home page's
// offers and banners. The forms depend on the client version at the push
// (1310 moved most of an offer's keys into its sub-offers).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct StoreCategory
{
    std::string name;
    std::vector<StoreCategory> subCategories;
    uint8_t state = 0;
    std::vector<std::string> icons;
    std::string parent; // empty for a top-level category
};

struct StoreSubOffer
{
    uint32_t id = 0;
    uint16_t count = 0;
    uint32_t price = 0;
    uint8_t coinType = 0;
    bool disabled = false;
    uint16_t disabledReason = 0;
    uint16_t reasonIdDisable = 0;
    uint8_t state = 0;
    uint32_t validUntil = 0;
    uint32_t basePrice = 0;
    std::string name;
    std::string description;
    std::vector<std::string> icons;
    std::string parent;
};

struct StoreOffer
{
    std::string name;
    std::vector<StoreSubOffer> subOffers;
    uint32_t id = 0;
    std::string description;
    uint32_t price = 0;
    uint8_t state = 0;
    uint32_t basePrice = 0;
    bool disabled = false;
    std::string reasonIdDisable;
    uint8_t type = 0;
    std::string icon;
    uint16_t mountId = 0;
    uint16_t itemId = 0;
    uint16_t outfitId = 0;
    uint8_t outfitHead = 0, outfitBody = 0, outfitLegs = 0, outfitFeet = 0;
    uint8_t sex = 0;
    uint16_t maleOutfitId = 0;
    uint16_t femaleOutfitId = 0;
    uint8_t tryOnType = 0;
    uint16_t collection = 0;
    uint16_t popularityScore = 0;
    uint32_t stateNewUntil = 0;
    bool configurable = false;
    uint16_t productsCapacity = 0;
};

struct StoreHomeOffer
{
    std::string name;
    uint8_t unknownByte = 0;
    uint32_t id = 0;
    uint16_t unknownU16 = 0;
    uint32_t price = 0;
    uint8_t coinType = 0;
    uint16_t disabledReasonIndex = 0;
    uint8_t unknownByte2 = 0;
    uint8_t type = 0;
    std::string icon;
    uint16_t mountClientId = 0;
    uint16_t itemType = 0;
    uint16_t sexId = 0;
    uint8_t lookHead = 0, lookBody = 0, lookLegs = 0, lookFeet = 0;
    uint8_t tryOnType = 0;
    uint16_t collection = 0;
    uint16_t popularityScore = 0;
    uint32_t stateNewUntil = 0;
    uint8_t userConfiguration = 0;
    uint16_t productsCapacity = 0;
};

struct StoreBanner
{
    std::string image;
    uint8_t bannerType = 0;
    uint32_t offerId = 0;
    uint8_t unknownByte1 = 0;
    uint8_t unknownByte2 = 0;
};

// One store page. "Home" (exactly) is the home page: its offers are the
// home offers and it has banners; "Search" says whether results were cut.
struct StoreProducts
{
    std::string categoryName;
    uint32_t redirectId = 0;
    std::vector<std::string> disableReasons;
    std::vector<StoreHomeOffer> homeOffers;
    std::vector<StoreOffer> offers;
    std::vector<StoreBanner> banners;
    uint8_t bannerDelay = 0;
    bool tooManyResults = false;
    std::vector<std::string> menuFilter;
};

template<>
struct LuaRecord<StoreCategory>
{
    static std::span<const LuaField<StoreCategory>> fields();
};
template<>
struct LuaRecord<StoreSubOffer>
{
    static std::span<const LuaField<StoreSubOffer>> fields();
};
template<>
struct LuaRecord<StoreOffer>
{
    static std::span<const LuaField<StoreOffer>> fields();
};
template<>
struct LuaRecord<StoreHomeOffer>
{
    static std::span<const LuaField<StoreHomeOffer>> fields();
};
template<>
struct LuaRecord<StoreBanner>
{
    static std::span<const LuaField<StoreBanner>> fields();
};
template<>
struct LuaRecord<StoreProducts>
{
    static std::span<const LuaField<StoreProducts>> fields();
};
