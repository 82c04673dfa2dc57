/*
 * Keeps one array, g_codes, indexed by client mode and holding the server's code.
 * buildMessageModes clears it and refills it from a fixed list or, from version 900 on, by
 * arithmetic. Translating out is an index, translating back is a search, so both directions follow
 * from the same data.
 */
#include "game/protocol/messagemodes.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint8_t NONE = 255;

// The server code of each client mode; NONE where the version has none.
std::array<uint8_t, Plx::MessageModeCount> g_codes = [] {
    std::array<uint8_t, Plx::MessageModeCount> codes;
    codes.fill(NONE);
    return codes;
}();

using Pairs = std::initializer_list<std::pair<uint8_t, uint8_t>>; // mode, code

// The older servers number their modes with no rule to them.
constexpr Pairs MODES_740 = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 4},   {7, 5},
                             {8, 12},  {12, 9},  {13, 10}, {14, 11}, {15, 11}, {16, 20}, {17, 18},
                             {18, 19}, {19, 23}, {20, 22}, {28, 21}, {43, 17}, {44, 16}, {45, 25},
                             {46, 24}, {47, 6},  {48, 7},  {49, 8}};
constexpr Pairs MODES_840 = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 6},   {5, 6},   {6, 8},   {7, 7},
                             {8, 15},  {11, 4},  {12, 12}, {13, 13}, {14, 14}, {15, 14}, {16, 23}, {17, 21},
                             {18, 22}, {19, 26}, {20, 25}, {28, 24}, {43, 20}, {44, 19}, {45, 18}, {46, 27},
                             {47, 9},  {48, 10}, {49, 11}, {51, 5}};
constexpr Pairs MODES_861 = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 6},   {5, 6},   {6, 8},
                             {7, 7},   {8, 12},  {10, 5},  {11, 4},  {12, 9},  {13, 10}, {14, 11},
                             {15, 11}, {16, 17}, {17, 15}, {18, 16}, {19, 20}, {20, 19}, {28, 18},
                             {43, 14}, {44, 13}, {45, 22}, {46, 21}};

// Writes the listed modes and leaves the rest alone; a listed mode must be below MessageModeCount,
// as the index is not checked.
void set(Pairs pairs)
{
    for (const auto& [mode, code] : pairs)
        g_codes[mode] = code;
}

// From 900 on the modes 0 to 42 keep their order; later versions insert codes.
void setModern(int version)
{
    // Examples: at 1036 mode 10 stays 10 and 11 becomes 12; at 1041 mode 10 becomes 11, 38 becomes
    // 49, and 41 and 42 have no code; at 1055 mode 18 becomes 19 and 19 becomes 21.
    for (int mode = 0; mode <= 42; ++mode) {
        int code = mode;
        if (version >= 1055)
            code = mode <= 9 ? mode : mode <= 18 ? mode + 1 : mode + 2;
        else if (version >= 1041)
            code = mode <= 9 ? mode : mode == 38 ? 49 : mode <= 40 ? mode + 1 : NONE;
        else if (version >= 1036)
            code = mode <= 10 ? mode : mode + 1;
        g_codes[mode] = uint8_t(code);
    }
    // Mode 51 takes code 10, which the shift above left free; from 1055 on mode 50 likewise takes
    // the free code 20.
    if (version >= 1041)
        g_codes[51] = 10;
    if (version >= 1055) {
        g_codes[50] = 20;
        for (int mode = 52; mode <= 56; ++mode)
            g_codes[mode] = uint8_t(mode - 4);
    }
}

} // namespace

void buildMessageModes(int version)
{
    // The fillers write just the modes they know, so codes of the previous version would survive
    // without this.
    g_codes.fill(NONE);
    if (version < 740)
        return;
    if (version < 840)
        set(MODES_740);
    else if (version < 861)
        set(MODES_840);
    else if (version < 900)
        set(MODES_861);
    else
        setModern(version);
}

uint8_t translateMessageModeToServer(uint8_t mode)
{
    return mode < g_codes.size() ? g_codes[mode] : NONE;
}

Plx::MessageMode translateMessageModeFromServer(uint8_t code)
{
    // Without this test 255 would match the first mode that has no code.
    if (code == NONE)
        return Plx::MessageInvalid;
    for (std::size_t mode = 0; mode < g_codes.size(); ++mode)
        if (g_codes[mode] == code)
            return Plx::MessageMode(mode);
    return Plx::MessageInvalid;
}
