#pragma once
// One offer of a market browse message, as the parser keeps it for the
// browse event. Members the message leaves out stay 0 or empty.
#include <cstdint>
#include <string>

struct MarketOffer
{
    uint32_t timestamp = 0;
    uint16_t counter = 0;
    uint8_t listNumber = 0; // 0: the message's first list, 1: its second
    uint16_t itemId = 0;
    uint16_t amount = 0;
    uint64_t price = 0;
    std::string playerName;
    uint8_t state = 0;
    uint16_t browseValue = 0;
    uint8_t tier = 0;
};
