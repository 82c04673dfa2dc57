// Item, Effect and Missile, on Thing. A few of Item's names answer any thing:
// they bind Thing's operations into Item's table, so only items reach them
// by name while a creature passed with a dot still gets its type's answer.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/records/trade.h"
#include "lua/luagamevalues.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/things/missile.h"

namespace {

// A Thing operation entered in another class's table; the object check
// stays Thing's.
template<auto M>
void thingMember(std::string_view className, std::string_view name)
{
    using S = luabinder::Signature<decltype(M)>;
    g_lua.bindGlobalTableFunction(className, name, luabinder::bind_mem_fun<M, Thing>());
    bindings::record(className, name, bindings::Kind::Member, bindings::arityOf<decltype(M)>(),
                     bindings::luaKind<typename S::Result>());
}

// Scripts pass the id as a signed number; a negative one is no item.
ItemPtr createItem(int32_t id) { return Item::create(static_cast<uint32_t>(id)); }

} // namespace

namespace bindings {

void registerItems()
{
    {
        using I = Item;
        constexpr std::string_view T = "Item";
        g_lua.registerClass<Item, Thing>(T);
        staticFunction<Item, &createItem>(T, "create");
        member<I, &I::clone>(T, "clone");
        member<I, &I::setCount>(T, "setCount");
        member<I, &I::setTooltip>(T, "setTooltip");
        member<I, &I::setTier>(T, "setTier");
        member<I, &I::getCount>(T, "getCount");
        member<I, &I::getSubType>(T, "getSubType");
        member<I, &I::getCountOrSubType>(T, "getCountOrSubType");
        thingMember<&Thing::getId>(T, "getId");
        member<I, &I::getTooltip>(T, "getTooltip");
        member<I, &I::getDurationTime>(T, "getDurationTime");
        member<I, &I::getTier>(T, "getTier");
        member<I, &I::getCharges>(T, "getCharges");
        thingMember<&Thing::isStackable>(T, "isStackable");
        thingMember<&Thing::isMarketable>(T, "isMarketable");
        thingMember<&Thing::isFluidContainer>(T, "isFluidContainer");
        thingMember<&Thing::getMarketData>(T, "getMarketData");
        thingMember<&Thing::getNpcSaleData>(T, "getNpcSaleData");
        thingMember<&Thing::getMeanPrice>(T, "getMeanPrice");
        member<I, &I::getClothSlot>(T, "getClothSlot");
        member<I, &I::hasWearOut>(T, "hasWearOut");
        member<I, &I::hasClockExpire>(T, "hasClockExpire");
        member<I, &I::hasExpire>(T, "hasExpire");
        member<I, &I::hasExpireStop>(T, "hasExpireStop");
        member<I, &I::getCyclopediaType>(T, "getCyclopediaType");
        member<I, &I::getProficiencyId>(T, "getProficiencyId");
        member<I, &I::getWeaponType>(T, "getWeaponType");
        member<I, &I::getMinimumLevel>(T, "getMinimumLevel");
        member<I, &I::getImbueSlots>(T, "getImbueSlots");
        member<I, &I::getRestrictVocation>(T, "getRestrictVocation");
        thingMember<&Thing::isDualWield>(T, "isDualWield");
    }
    {
        constexpr std::string_view T = "Effect";
        g_lua.registerClass<Effect, Thing>(T);
        creator<Effect>(T);
        member<Effect, &Effect::setId>(T, "setId");
        member<Effect, &Effect::setPermanent>(T, "setPermanent");
        member<Effect, &Effect::isPermanent>(T, "isPermanent");
    }
    {
        constexpr std::string_view T = "Missile";
        g_lua.registerClass<Missile, Thing>(T);
        creator<Missile>(T);
        // The id arrives in 16 bits, so 65537 is missile 1.
        memberLambda(T, "setId", [](const std::shared_ptr<Missile>& missile, uint16_t id) {
            if (!missile)
                return skipped();
            missile->setId(id);
        });
        member<Missile, &Missile::setPath>(T, "setPath");
    }
}

} // namespace bindings
