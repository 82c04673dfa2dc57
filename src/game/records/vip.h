#pragma once
// One entry of the VIP list, as the server describes it.
#include <cstdint>
#include <string>
#include <vector>

struct Vip
{
    std::string name;
    uint32_t status = 0;
    std::string description;
    int iconId = 0;
    bool notifyLogin = false;
    std::vector<uint8_t> groups;
};
