#pragma once
// g_paperdolls: the paperdoll templates by id. getById hands out the
// template itself and resolves its creature type on the way. Logic thread
// only; no lock.
#include <cstdint>

#include <absl/container/flat_hash_map.h>

#include "world/attached/paperdoll.h"

class PaperdollManager
{
public:
    // None, with an error, when the id is taken.
    PaperdollPtr registerPaperdoll(uint16_t id, uint16_t thingId);
    // None, with an error, for an unknown id or a thing id beyond the
    // creature types; a thing id of 0 never resolves a type.
    PaperdollPtr getById(uint16_t id);
    void remove(uint16_t id) { m_paperdolls.erase(id); }
    void clear() { m_paperdolls.clear(); }

private:
    absl::flat_hash_map<uint16_t, PaperdollPtr> m_paperdolls;
};

extern PaperdollManager g_paperdolls;
