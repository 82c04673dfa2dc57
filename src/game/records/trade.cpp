/*
 * Supplies the Lua keys for NPC sale entries, market data and the NPC chat window. The first two
 * types are defined in the asset layer and only get their key tables here; the chat window nests
 * its buttons, so NpcChatButton's table also shapes each entry of "buttons".
 */
#include "game/records/trade.h"

using luarecord::field;

std::span<const LuaField<NPCData>> LuaRecord<NPCData>::fields()
{
    // These keys serve both directions: renaming one changes what scripts see and also what the
    // cast looks for in a table they hand back.
    static const LuaField<NPCData> table[] = {
        field<&NPCData::name>("name"),
        field<&NPCData::location>("location"),
        field<&NPCData::salePrice>("salePrice"),
        field<&NPCData::buyPrice>("buyPrice"),
        field<&NPCData::currencyObjectTypeId>("currencyObjectTypeId"),
        field<&NPCData::currencyQuestFlagDisplayName>("currencyQuestFlagDisplayName"),
    };
    return table;
}

std::span<const LuaField<MarketData>> LuaRecord<MarketData>::fields()
{
    static const LuaField<MarketData> table[] = {
        field<&MarketData::category>("category"),
        field<&MarketData::name>("name"),
        field<&MarketData::requiredLevel>("requiredLevel"),
        field<&MarketData::restrictVocation>("restrictVocation"),
        field<&MarketData::showAs>("showAs"),
        field<&MarketData::tradeAs>("tradeAs"),
    };
    return table;
}

std::span<const LuaField<NpcChatButton>> LuaRecord<NpcChatButton>::fields()
{
    static const LuaField<NpcChatButton> table[] = {
        field<&NpcChatButton::id>("id"),
        field<&NpcChatButton::text>("text"),
    };
    return table;
}

std::span<const LuaField<NpcChatWindowData>> LuaRecord<NpcChatWindowData>::fields()
{
    // "npcIds" is a list, so a script has to expect several ids for one window.
    static const LuaField<NpcChatWindowData> table[] = {
        field<&NpcChatWindowData::npcIds>("npcIds"),
        field<&NpcChatWindowData::buttons>("buttons"),
    };
    return table;
}
