/*
 * Registers paperdoll templates by id and looks up each one's creature type when it is first
 * fetched, not when it is registered. Since the template itself is returned, a change made through
 * one holder is seen by all the others.
 */
#include "world/attached/paperdollmanager.h"

#include <fmt/printf.h>

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"

PaperdollManager g_paperdolls;

PaperdollPtr PaperdollManager::registerPaperdoll(uint16_t id, uint16_t thingId)
{
    // Inserts an empty pointer that is filled below, so one lookup both tests the id and reserves
    // it.
    const auto [it, added] = m_paperdolls.try_emplace(id);
    if (!added) {
        g_logger.error(fmt::sprintf("PaperdollManager::register(%d, %d): has already been registered.", id, thingId));
        return nullptr;
    }
    it->second = std::make_shared<Paperdoll>(id, thingId);
    return it->second;
}

PaperdollPtr PaperdollManager::getById(uint16_t id)
{
    const auto it = m_paperdolls.find(id);
    if (it == m_paperdolls.end()) {
        g_logger.error(fmt::sprintf("PaperdollManager::getById(%d): not found.", id));
        return nullptr;
    }
    const PaperdollPtr& paperdoll = it->second;
    const uint16_t thingId = paperdoll->getThingId();
    if (thingId != 0 && !paperdoll->getThingType()) {
        if (thingId >= g_things.getThingTypes(ThingCategoryCreature).size()) {
            g_logger.error(fmt::sprintf("PaperdollManager::getById(%d): invalid thing with id %d.", id, thingId));
            // The template stays registered without a type, so a later call tries the lookup
            // again.
            return nullptr;
        }
        paperdoll->setThingType(g_things.getRawThingType(thingId, ThingCategoryCreature));
    }
    return paperdoll;
}
