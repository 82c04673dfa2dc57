// The client's entry point. It grows with the application layer; until then it
// only reports that the engine is not assembled yet.
#include <cstdio>

int main(int, char**)
{
    std::fputs("Dornavel: the application layer is not built yet.\n", stderr);
    return 0;
}
