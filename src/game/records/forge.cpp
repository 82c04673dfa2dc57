/*
 * Maps the forge records to Lua keys, from single item and price rows up to the open window and
 * the configuration. Larger records name their lists, while the row types bring their own tables.
 * Most entries are plain member and key pairs; two in the ForgeConfig table also pass a predicate
 * that decides from the record itself whether the key is present.
 */
#include "game/records/forge.h"

using luarecord::field;

std::span<const LuaField<ForgeItem>> LuaRecord<ForgeItem>::fields()
{
    using I = ForgeItem;
    static const LuaField<I> table[] = {
        field<&I::id>("id"),
        field<&I::tier>("tier"),
        field<&I::count>("count"),
    };
    return table;
}

std::span<const LuaField<ForgeTierPrice>> LuaRecord<ForgeTierPrice>::fields()
{
    using P = ForgeTierPrice;
    static const LuaField<P> table[] = {
        field<&P::tier>("tier"),
        field<&P::price>("price"),
    };
    return table;
}

std::span<const LuaField<ForgeFusionGrade>> LuaRecord<ForgeFusionGrade>::fields()
{
    using G = ForgeFusionGrade;
    static const LuaField<G> table[] = {
        field<&G::tier>("tier"),
        field<&G::exaltedCores>("exaltedCores"),
    };
    return table;
}

std::span<const LuaField<ForgeClassPrices>> LuaRecord<ForgeClassPrices>::fields()
{
    using P = ForgeClassPrices;
    // tiers is a list of tier and price rows, not a table indexed by tier. To find a price, a
    // script matches classId first and then the tier key inside that class.
    static const LuaField<P> table[] = {
        field<&P::classId>("classId"),
        field<&P::tiers>("tiers"),
    };
    return table;
}

std::span<const LuaField<ForgeTransfer>> LuaRecord<ForgeTransfer>::fields()
{
    using T = ForgeTransfer;
    static const LuaField<T> table[] = {
        field<&T::donors>("donors"),
        field<&T::receivers>("receivers"),
    };
    return table;
}

std::span<const LuaField<ForgeOpenData>> LuaRecord<ForgeOpenData>::fields()
{
    using D = ForgeOpenData;
    // convergenceFusion is a list of lists, unlike fusionItems. Two groups of 3 and 1 items give
    // two outer entries, so a script needs a second loop to reach the 4 items.
    static const LuaField<D> table[] = {
        field<&D::fusionItems>("fusionItems"),
        field<&D::convergenceFusion>("convergenceFusion"),
        field<&D::transfers>("transfers"),
        field<&D::convergenceTransfers>("convergenceTransfers"),
        field<&D::dustLevel>("dustLevel"),
    };
    return table;
}

std::span<const LuaField<ForgeResult>> LuaRecord<ForgeResult>::fields()
{
    using R = ForgeResult;
    // convergence and success are bool members, unlike the 0 or 1 number flags of the cyclopedia
    // records, so scripts can test them directly.
    static const LuaField<R> table[] = {
        field<&R::actionType>("actionType"),
        field<&R::convergence>("convergence"),
        field<&R::success>("success"),
        field<&R::leftItemId>("leftItemId"),
        field<&R::leftTier>("leftTier"),
        field<&R::rightItemId>("rightItemId"),
        field<&R::rightTier>("rightTier"),
        field<&R::bonus>("bonus"),
        field<&R::coreCount>("coreCount"),
    };
    return table;
}

std::span<const LuaField<ForgeHistoryEntry>> LuaRecord<ForgeHistoryEntry>::fields()
{
    using H = ForgeHistoryEntry;
    static const LuaField<H> table[] = {
        field<&H::createdAt>("createdAt"),
        field<&H::actionType>("actionType"),
        field<&H::description>("description"),
        field<&H::bonus>("bonus"),
    };
    return table;
}

namespace {
// Serves as the condition for two rows of the table below. It sees the whole record, so
// hasConvergence must be set before the record is pushed.
bool convergence(const ForgeConfig& config)
{
    return config.hasConvergence;
}
} // namespace

std::span<const LuaField<ForgeConfig>> LuaRecord<ForgeConfig>::fields()
{
    using C = ForgeConfig;
    // With hasConvergence false, a convergenceDustFusion of 130 never reaches Lua: the key is
    // absent and reads as nil, not 0. hasConvergence itself has no condition, so scripts can check
    // it before doing arithmetic with the two dust costs. The convergence price lists are
    // unconditional too.
    static const LuaField<C> table[] = {
        field<&C::classPrices>("classPrices"),
        field<&C::fusionGrades>("fusionGrades"),
        field<&C::convergenceFusionPrices>("convergenceFusionPrices"),
        field<&C::convergenceTransferPrices>("convergenceTransferPrices"),
        field<&C::dustPercent>("dustPercent"),
        field<&C::dustToSliver>("dustToSliver"),
        field<&C::sliverToCore>("sliverToCore"),
        field<&C::dustPercentUpgrade>("dustPercentUpgrade"),
        field<&C::maxDustLevel>("maxDustLevel"),
        field<&C::maxDustCap>("maxDustCap"),
        field<&C::normalDustFusion>("normalDustFusion"),
        field<&C::convergenceDustFusion>("convergenceDustFusion", convergence),
        field<&C::normalDustTransfer>("normalDustTransfer"),
        field<&C::convergenceDustTransfer>("convergenceDustTransfer", convergence),
        field<&C::fusionChanceBase>("fusionChanceBase"),
        field<&C::fusionChanceImproved>("fusionChanceImproved"),
        field<&C::fusionReduceTierLoss>("fusionReduceTierLoss"),
        field<&C::hasConvergence>("hasConvergence"),
    };
    return table;
}
