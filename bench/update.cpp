// bench_update lzma FILE.xz OUTDIR   writes OUTDIR/out, like `xz -dc FILE > OUTDIR/out`
// bench_update zip FILE.zip OUTDIR   unpacks into OUTDIR, like `bsdtar -xf FILE -C OUTDIR`
// Timed as whole processes against those two commands.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/resources/resourcemanager.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s lzma|zip FILE OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    // Read once into its final place: the download is held as it would be.
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    auto data = std::make_shared<std::string>(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(data->data(), std::streamsize(data->size()));
    const std::shared_ptr<const std::string> download = data;

    g_resources.init(argv[0]);
    if (!g_resources.setWriteDir(argv[3])) {
        std::fprintf(stderr, "cannot use %s\n", argv[3]);
        return 1;
    }
    g_resources.setDownloadLookup([&](const std::string&) { return download; });
    const bool ok = mode == "lzma" ? g_resources.writeDownloadedFile("in", "out", true)
                                   : g_resources.extractDownloadedArchive("in", "", "", false);
    g_resources.setDownloadLookup({});
    g_resources.terminate();
    return ok ? 0 : 1;
}
