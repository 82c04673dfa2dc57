// bench_png FILE N: decodes FILE N times, every frame of an animation, as
// `bench/apng.py decode FILE N` does with Pillow; both are timed as whole
// processes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "graphics/png.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE N\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::string data(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), std::streamsize(data.size()));
    unsigned long sum = 0;
    for (int i = std::atoi(argv[2]); i > 0; --i) {
        DecodedPNG png;
        if (decodePNG(reinterpret_cast<const uint8_t*>(data.data()), data.size(), png) != 0)
            return 1;
        sum += png.pixels[size_t(png.frameCount) * png.width * png.height * 4 - 1];
        png.release();
    }
    std::printf("%lu\n", sum);
    return 0;
}
