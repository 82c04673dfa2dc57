/*
 * Moves, checks and compares map squares, and derives the angle and compass direction between two
 * of them. Floor checks ask gameInfo() for the highest floor on each call, so their answer follows
 * the installed source. The moves that can fail test the result first and write only when it is
 * allowed.
 */
#include "base/core/position.h"

#include <cmath>
#include <cstdlib>

#include "base/core/gameinfo.h"

namespace {
// Takes an int so that floor 0 minus 1 arrives as -1 and is refused, instead of wrapping to 255.
bool isFloor(int z) { return z >= 0 && z <= gameInfo().getMaxZ(); }
bool isCoordinate(int64_t v) { return v >= 0 && v <= 0xFFFF; }
}

// The result is not range-checked: going west from x 0 gives x -1, which isValid() rejects.
Position Position::translatedToDirection(Plx::Direction direction) const
{
    switch (direction) {
    case Plx::North: return translated(0, -1);
    case Plx::East: return translated(1, 0);
    case Plx::South: return translated(0, 1);
    case Plx::West: return translated(-1, 0);
    case Plx::NorthEast: return translated(1, -1);
    case Plx::SouthEast: return translated(1, 1);
    case Plx::SouthWest: return translated(-1, 1);
    case Plx::NorthWest: return translated(-1, -1);
    default: return *this;
    }
}

bool Position::isValid() const
{
    // Stops at 0xFFFE, so slot positions with x 0xFFFF are not valid map squares, although
    // perspective() accepts that coordinate.
    return x >= 0 && x <= 0xFFFE && y >= 0 && y <= 0xFFFE && z <= gameInfo().getMaxZ();
}

bool Position::floorUp()
{
    if (!isFloor(z - 1))
        return false;
    --z;
    return true;
}

bool Position::floorDown()
{
    if (!isFloor(z + 1))
        return false;
    ++z;
    return true;
}

bool Position::perspective(int n)
{
    // Widened to 64 bits so the sum cannot overflow. With n = 1, (100, 100, 7) becomes (101, 101,
    // 6).
    const int64_t nx = int64_t(x) + n, ny = int64_t(y) + n;
    const int nz = z - n;
    if (!isCoordinate(nx) || !isCoordinate(ny) || !isFloor(nz))
        return false;
    x = int32_t(nx);
    y = int32_t(ny);
    z = uint8_t(nz);
    return true;
}

bool Position::isInRange(const Position& other, uint16_t xRange, uint16_t yRange) const
{
    return other.z == z && std::llabs(int64_t(x) - other.x) <= xRange && std::llabs(int64_t(y) - other.y) <= yRange;
}

bool Position::isInRange(const Position& other, uint16_t left, uint16_t right, uint16_t top, uint16_t bottom) const
{
    // Both ends count: x 100 with left 8 and right 9 accepts 92 to 109.
    return other.z == z && int64_t(x) - left <= other.x && other.x <= int64_t(x) + right &&
           int64_t(y) - top <= other.y && other.y <= int64_t(y) + bottom;
}

std::string Position::toString() const
{
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
}

double getAngleFromPos(const Position& from, const Position& to)
{
    if (from.x == to.x && from.y == to.y)
        return -1;
    // The y difference is reversed because y grows downwards; a target one square north gives
    // atan2(1, 0), a quarter turn.
    const double angle = std::atan2(double(from.y) - to.y, double(to.x) - from.x);
    // 2 pi as a float, as the angle has always been corrected.
    return angle < 0 ? angle + double(float(2 * M_PI)) : angle;
}

Plx::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    static const float degreesPerRadian = 180.0f / std::acos(-1.0f);
    const double angle = getAngleFromPos(from, to) * degreesPerRadian;
    // East straddles angle zero, hence the two-part test; it also catches the -1 for equal
    // squares, about -57 degrees here. The later tests rely on ascending order: 2 east and 1 north
    // is about 26.6 degrees, so NorthEast.
    if (angle >= 337.5 || angle < 22.5)
        return Plx::East;
    if (angle < 67.5)
        return Plx::NorthEast;
    if (angle < 112.5)
        return Plx::North;
    if (angle < 157.5)
        return Plx::NorthWest;
    if (angle < 202.5)
        return Plx::West;
    if (angle < 247.5)
        return Plx::SouthWest;
    if (angle < 292.5)
        return Plx::South;
    return Plx::SouthEast;
}
