#pragma once
// The game values that the guarded calls push: positions and outfits, in their
// least form until the game's own types land (the game then owns them and
// fills in the rest of their fields and keys).
#include <cstdint>
#include <string>

#include "lua/luavaluecasts.h"

struct Position
{
    int32_t x = 65535;
    int32_t y = 65535;
    uint8_t z = 255;

    Position() = default;
    Position(int32_t px, int32_t py, uint8_t pz) : x(px), y(py), z(pz) {}
    bool isValid() const { return !(x == 65535 && y == 65535 && z == 255); }
    bool operator==(const Position&) const = default;
};

struct Outfit
{
    uint8_t category = 0;
    bool mounted = false;
    bool randomizeMount = false;
    uint16_t lookType = 0;
    uint16_t auxType = 0;
    uint16_t mount = 0;
    uint16_t familiar = 0;
    uint16_t wings = 0;
    uint16_t aura = 0;
    uint16_t effect = 0;
    std::string shader;
    uint8_t head = 0, body = 0, legs = 0, feet = 0;
    uint8_t addons = 0;
};

// The invalid position (65535, 65535, 255) is nil; any other {x, y, z}.
template<>
struct Conv<Position>
{
    static int push(const Position& position);
    static bool get(int index, Position& out);
};

// The keys that do not depend on game features: "type", "auxType", "head",
// "body", "legs", "feet". The feature-dependent keys come with the game.
template<>
struct Conv<Outfit>
{
    static int push(const Outfit& outfit);
    static bool get(int index, Outfit& out);
};
