// The updater's entry point; the update engine lands behind it.
#include <cstdio>

int main(int, char**)
{
    std::fputs("DornavelLauncher: the update engine is not built yet.\n", stderr);
    return 0;
}
