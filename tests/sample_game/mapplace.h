#pragma once
// Where the sample's map lies in its window, as the sample logs it once laid
// out, and the window point of a square around the camera.
#include <algorithm>
#include <cstdio>
#include <string>

#include "sampleclient.h"

namespace dvtest {

// Where a client's map lies in its window: "map at X Y W H seeing C R".
struct MapPlace
{
    int x = 0, y = 0, w = 0, h = 0, columns = 0, rows = 0;
    // The window point at the middle of the square dx, dy from the camera's,
    // the squares drawn as large as fit, the picture centred.
    int tile() const { return std::min(w / columns, h / rows); }
    int px(int dx) const { return x + (w - columns * tile()) / 2 + (columns / 2 + dx) * tile() + tile() / 2; }
    int py(int dy) const { return y + (h - rows * tile()) / 2 + (rows / 2 + dy) * tile() + tile() / 2; }
};

inline MapPlace mapPlace(SampleClient& client)
{
    MapPlace m;
    if (!client.waitLog("map at "))
        return m;
    const std::string out = client.out();
    std::sscanf(out.c_str() + out.find("[sample] map at "), "[sample] map at %d %d %d %d seeing %d %d", &m.x, &m.y, &m.w,
                &m.h, &m.columns, &m.rows);
    return m;
}

} // namespace dvtest
