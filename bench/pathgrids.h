#pragma once
// The floors the path benchmark times and the path tests check: a square of
// side distance + 1 searched corner to corner, in four kinds, and the
// textbook A* over it (a binary heap, flat arrays reused through a per-search
// stamp, the map search's step costs and straight-line estimate).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pathgrids {

enum Kind : int { Open, Walls, Maze, Unreachable };
inline const char* kindName(int kind)
{
    static const char* const names[] = {"open", "walls", "maze", "unreachable"};
    return names[kind];
}
inline constexpr int Kinds = 4;
inline constexpr int Distances[] = {50, 200, 500};

struct Grid
{
    int side = 0;
    std::vector<uint16_t> speed; // the ground's, 100 to 250
    std::vector<uint8_t> blocked;

    int at(int x, int y) const { return y * side + x; }
    int start() const { return 0; }
    int goal() const { return side * side - 1; }
};

// Seeded, so every build times and checks the same floors.
inline Grid make(int kind, int distance)
{
    Grid grid;
    grid.side = distance + 1;
    const int n = grid.side * grid.side;
    grid.speed.assign(size_t(n), 100);
    grid.blocked.assign(size_t(n), 0);
    std::mt19937 rng(uint32_t(1000 * kind + distance));
    if (kind == Walls) {
        // A quarter walled, ground speeds 100 to 250.
        std::uniform_int_distribution<int> speed(100, 250), roll(0, 99);
        for (int i = 0; i < n; ++i) {
            grid.speed[size_t(i)] = uint16_t(speed(rng));
            grid.blocked[size_t(i)] = roll(rng) < 25 && i != grid.start() && i != grid.goal();
        }
    } else if (kind == Maze) {
        // Rooms on even squares, carved by a depth-first walk: one way
        // between any two rooms, though diagonal steps cut some corners.
        grid.blocked.assign(size_t(n), 1);
        const int rooms = grid.side / 2 + 1;
        std::vector<uint8_t> seen(size_t(rooms * rooms));
        std::vector<int> stack = {0};
        seen[0] = 1;
        grid.blocked[0] = 0;
        static constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!stack.empty()) {
            const int room = stack.back(), rx = room % rooms, ry = room / rooms;
            int open[4], count = 0;
            for (int d = 0; d < 4; ++d) {
                const int nx = rx + steps[d][0], ny = ry + steps[d][1];
                if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms && 2 * nx < grid.side && 2 * ny < grid.side &&
                    !seen[size_t(ny * rooms + nx)])
                    open[count++] = d;
            }
            if (!count) {
                stack.pop_back();
                continue;
            }
            const int d = open[std::uniform_int_distribution<int>(0, count - 1)(rng)];
            const int nx = rx + steps[d][0], ny = ry + steps[d][1];
            seen[size_t(ny * rooms + nx)] = 1;
            grid.blocked[size_t(grid.at(2 * rx + steps[d][0], 2 * ry + steps[d][1]))] = 0;
            grid.blocked[size_t(grid.at(2 * nx, 2 * ny))] = 0;
            stack.push_back(ny * rooms + nx);
        }
    } else if (kind == Unreachable) {
        // The goal walled in: the search floods the whole floor.
        const int g = grid.side - 1;
        for (const int i : {grid.at(g - 1, g), grid.at(g, g - 1), grid.at(g - 1, g - 1)})
            grid.blocked[size_t(i)] = 1;
    }
    return grid;
}

// One square's step cost and the estimate, as the map's search computes them.
inline float stepCost(int speed, bool diagonal) { return float(speed * (diagonal ? 3 : 1)) / 100.0f; }
inline double straightDistance(int ax, int ay, int bx, int by)
{
    const double dx = double(ax) - bx, dy = double(ay) - by;
    return std::sqrt(dy * dy + dx * dx);
}

// The textbook search, kept between calls: its arrays are valid where their
// stamp is the current search's.
class Textbook
{
public:
    // What the search knows of a square.
    struct Square
    {
        bool blocked;
        int speed;
    };

    // The cheapest path's cost from the grid's start to its goal, -1 when
    // there is none.
    float search(const Grid& grid)
    {
        return search(grid, [&](int i) { return Square{grid.blocked[size_t(i)] != 0, grid.speed[size_t(i)]}; });
    }
    // The same with each square asked of read(index) as it is reached.
    template <typename Read>
    float search(const Grid& grid, Read&& read)
    {
        const int side = grid.side, n = side * side, goal = grid.goal(), gx = goal % side, gy = goal / side;
        if (m_stamp.size() != size_t(n)) {
            m_stamp.assign(size_t(n), 0);
            m_closed.assign(size_t(n), 0);
            m_cost.assign(size_t(n), 0);
            m_current = 0;
        }
        ++m_current;
        m_open.clear();
        const auto reach = [&](int i, float cost) {
            if (m_stamp[size_t(i)] == m_current && m_cost[size_t(i)] <= cost)
                return;
            m_stamp[size_t(i)] = m_current;
            m_cost[size_t(i)] = cost;
            m_open.emplace_back(float(straightDistance(i % side, i / side, gx, gy) + cost), i);
            std::push_heap(m_open.begin(), m_open.end(), std::greater<>());
        };
        reach(grid.start(), 0);
        while (!m_open.empty()) {
            std::pop_heap(m_open.begin(), m_open.end(), std::greater<>());
            const int at = m_open.back().second;
            m_open.pop_back();
            if (at == goal)
                return m_cost[size_t(at)];
            if (m_closed[size_t(at)] == m_current)
                continue;
            m_closed[size_t(at)] = m_current;
            const int x = at % side, y = at / side;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int nx = x + dx, ny = y + dy, next = ny * side + nx;
                    if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= side || ny >= side)
                        continue;
                    const Square square = read(next);
                    if (!square.blocked)
                        reach(next, m_cost[size_t(at)] + stepCost(square.speed, dx && dy));
                }
        }
        return -1;
    }

private:
    std::vector<uint32_t> m_stamp, m_closed;
    std::vector<float> m_cost;
    uint32_t m_current = 0;
    std::vector<std::pair<float, int>> m_open; // a min-heap of (estimate, square)
};

} // namespace pathgrids
