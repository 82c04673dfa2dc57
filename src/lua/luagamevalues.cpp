/*
 * Lists, for each game value type, the Lua keys and the members or accessors behind them. Record
 * code gets a table through fields() and walks it, so adding a key means adding a row.
 */
#include "lua/luagamevalues.h"

using luarecord::accessor;
using luarecord::feature;
using luarecord::field;

std::span<const LuaField<Position>> LuaRecord<Position>::fields()
{
    // Static because the returned span only points at the rows: a plain local array would be gone
    // by the time the caller reads them.
    static const LuaField<Position> table[] = {
        field<&Position::x>("x"),
        field<&Position::y>("y"),
        field<&Position::z>("z"),
    };
    return table;
}

std::span<const LuaField<Light>> LuaRecord<Light>::fields()
{
    static const LuaField<Light> table[] = {
        field<&Light::color>("color"),
        field<&Light::intensity>("intensity"),
    };
    return table;
}

namespace {
constexpr uint8_t FeatureMounts = 12;
constexpr uint8_t FeatureOutfitAddons = 44;
constexpr uint8_t FeatureWingsAurasEffectsShader = 118;
constexpr uint8_t FeatureFamiliars = 123;

// Shared by the three mount rows, so they switch on and off together.
constexpr auto mounts = feature<FeatureMounts, Outfit>;
constexpr auto extras = feature<FeatureWingsAurasEffectsShader, Outfit>;

// "mount" is read first, so a missing "mounted" follows the mount just read.
void readMounted(int index, Outfit& outfit)
{
    // With mount 5, nil gives mounted and an explicit false gives not mounted; with mount 0, nil
    // gives not mounted.
    outfit.setMounted(luaconv::isNil(index) ? outfit.getMount() != 0 : luaconv::getBoolean(index));
}

void readRandomizeMount(int index, Outfit& outfit)
{
    // Nil must not reach getBoolean here, or a missing key could overwrite the flag.
    if (!luaconv::isNil(index))
        outfit.setRandomizeMount(luaconv::getBoolean(index));
}
} // namespace

std::span<const LuaField<Outfit>> LuaRecord<Outfit>::fields()
{
    using O = Outfit;
    // Row order matters: "mount" has to stay above "mounted", whose reader looks at the mount
    // already stored in the outfit.
    static const LuaField<Outfit> table[] = {
        accessor<&O::getId, &O::setId>("type"),
        accessor<&O::getAuxId, &O::setAuxId>("auxType"),
        accessor<&O::getAddons, &O::setAddons>("addons", feature<FeatureOutfitAddons, O>),
        accessor<&O::getHead, &O::setHead>("head"),
        accessor<&O::getBody, &O::setBody>("body"),
        accessor<&O::getLegs, &O::setLegs>("legs"),
        accessor<&O::getFeet, &O::setFeet>("feet"),
        accessor<&O::getMount, &O::setMount>("mount", mounts),
        {"mounted", [](const O& o) { luaconv::pushBoolean(o.isMounted()); }, readMounted, mounts},
        {"randomizeMount", [](const O& o) { luaconv::pushBoolean(o.isRandomizeMount()); }, readRandomizeMount, mounts},
        accessor<&O::getFamiliar, &O::setFamiliar>("familiar", feature<FeatureFamiliars, O>),
        accessor<&O::getWings, &O::setWings>("wings", extras),
        accessor<&O::getEffects, &O::setEffects>("effects", extras),
        accessor<&O::getAuras, &O::setAuras>("auras", extras),
        accessor<&O::getShader, &O::setShader>("shaders", extras),
    };
    return table;
}
