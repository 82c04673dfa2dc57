#pragma once
// The player's own creature, as little of it as the protocol needs until the
// world's creatures exist: its id and name. The world's LocalPlayer takes this
// place with the same calls.
#include <cstdint>
#include <memory>
#include <string>

class LocalPlayer
{
public:
    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

private:
    uint32_t m_id = 0;
    std::string m_name;
};

using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
