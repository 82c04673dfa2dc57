#pragma once
// A map square. So far only what attachments need of it: its position, and
// its own Lua object for the events of what hangs on it.
#include <vector>

#include "base/core/position.h"
#include "world/attachableobject.h"
#include "world/declarations.h"

class Tile : public AttachableObject
{
public:
    explicit Tile(const Position& position) : m_position(position) {}

    // Throws std::bad_weak_ptr once no shared pointer holds the tile.
    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isTile() override { return true; }

    const Position& getPosition() const { return m_position; }
    // The stack, bottom first.
    const std::vector<ThingPtr>& getThings() const { return m_things; }

private:
    Position m_position;
    std::vector<ThingPtr> m_things;
};
