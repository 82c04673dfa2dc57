#pragma once
// A square of the world map: x and y, and the floor z (0 the highest floor).
// The invalid position is (65535, 65535, 255); inventory and container slots
// use x 0xFFFF. Floors above the game's highest (GameInfo::getMaxZ) are not
// valid.
#include <cstdint>
#include <string>

namespace Plx {
enum Direction : uint8_t
{
    North = 0,
    East,
    South,
    West,
    NorthEast,
    SouthEast,
    SouthWest,
    NorthWest,
    InvalidDirection
};
}

class Position
{
public:
    int32_t x = 65535;
    int32_t y = 65535;
    uint8_t z = 255;

    Position() = default;
    Position(int32_t px, int32_t py, uint8_t pz) : x(px), y(py), z(pz) {}

    static bool isDiagonal(Plx::Direction direction) { return direction >= Plx::NorthEast && direction <= Plx::NorthWest; }

    // One square in the direction; any other value gives a copy.
    Position translatedToDirection(Plx::Direction direction) const;
    // z wraps as a byte.
    Position translated(int dx, int dy, short dz = 0) const { return {x + dx, y + dy, uint8_t(z + dz)}; }

    // x and y in 0..0xFFFE, z not above the highest floor.
    bool isValid() const;
    // One floor up or down when it stays within 0..max-z; false changes nothing.
    bool floorUp();
    bool floorDown();
    // x and y move by n and z by -n (down: the other way), only when x and y
    // stay in 0..0xFFFF and z in 0..max-z.
    bool perspectiveUp(int8_t n = 1) { return perspective(n); }
    bool perspectiveDown(int8_t n = 1) { return perspective(-n); }

    // Same floor and within the ranges around this position.
    bool isInRange(const Position& other, uint16_t xRange, uint16_t yRange) const;
    bool isInRange(const Position& other, uint16_t left, uint16_t right, uint16_t top, uint16_t bottom) const;

    // "x,y,z", the form every log message uses.
    std::string toString() const;

    bool operator==(const Position& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Position& other) const { return !(*this == other); }

private:
    bool perspective(int n);
};

// Counter-clockwise from east on the screen (y grows downwards), 0 to 2 pi;
// -1 when x and y are equal (z is not compared).
double getAngleFromPos(const Position& from, const Position& to);
// The eight 45-degree sectors of that angle; equal x and y give east.
Plx::Direction getDirectionFromPos(const Position& from, const Position& to);
