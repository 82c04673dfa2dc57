#pragma once
// The player's own creature, as little of it as the protocol and the game
// need until the world's creatures exist: its id, its name and the stop of
// its walk. The world's LocalPlayer takes this place with the same calls.
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/luaobject.h"

class LocalPlayer : public LuaObject
{
public:
    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    void stopWalking() { m_walking = false; }
    bool isWalking() const { return m_walking; }
    void setWalking(bool walking) { m_walking = walking; }

private:
    uint32_t m_id = 0;
    std::string m_name;
    bool m_walking = false;
};

using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
