// The textbook A* over every floor of the path benchmark, a line a floor:
// "<kind> <distance> <cost>" (-1 when the goal cannot be reached). The path
// tests compare the map's search against these costs.
#include <cstdio>

#include "pathgrids.h"

int main()
{
    pathgrids::Textbook textbook;
    for (int kind = 0; kind < pathgrids::Kinds; ++kind)
        for (const int distance : pathgrids::Distances)
            std::printf("%d %d %.9g\n", kind, distance, double(textbook.search(pathgrids::make(kind, distance))));
    return 0;
}
