#pragma once
// One entry of the VIP list, as the server describes it.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "lua/luavaluecasts.h"

struct Vip
{
    std::string name;
    uint32_t status = 0;
    std::string description;
    int iconId = 0;
    bool notifyLogin = false;
    std::vector<uint8_t> groups;
};

// Lua sees an entry as the array {name, status, description, icon id,
// notify at login, group ids}.
template<>
struct Conv<Vip>
{
    static int push(const Vip& vip)
    {
        return Conv<std::tuple<std::string, uint32_t, std::string, int, bool, std::vector<uint8_t>>>::push(
            {vip.name, vip.status, vip.description, vip.iconId, vip.notifyLogin, vip.groups});
    }
};
