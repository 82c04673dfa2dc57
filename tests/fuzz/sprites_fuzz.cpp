// libFuzzer target: legacy sprite files and VXB files through g_sprites.
// Every legacy sprite equals the image of a reference decoder of the file
// written here (header, offset table, colour key, runs of clear and coloured
// pixels, the transparency mark); every VXB sprite reads the same twice.
// Input: a flags byte (1 VXB, 2 alpha channel, 4 32-bit sprite count, 8
// sprites of 64 pixels), then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/assetsgame.h"
#include "assets/spritemanager.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "graphics/image.h"
#include "lua/luainterface.h"

namespace {

// Aborts with the line of the broken property.
#define check(ok) ((ok) ? void() : (std::fprintf(stderr, "property broken at line %d\n", __LINE__), std::abort()))

struct Picture
{
    std::vector<uint8_t> rgba;
    bool marked = false;
};

uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// nullopt: no image (no entry, or the record does not fit in the file).
std::optional<Picture> referenceSprite(const std::vector<uint8_t>& file, uint32_t id, bool alpha, bool u32, uint32_t side)
{
    const uint32_t countBytes = u32 ? 4 : 2;
    const uint64_t count = le(file.data() + 4, int(countBytes));
    if (id == 0 || id > count)
        return std::nullopt;
    const uint64_t entry = 4 + countBytes + uint64_t(id - 1) * 4;
    if (entry + 4 > file.size())
        return std::nullopt;
    const uint64_t offset = le(file.data() + entry, 4);
    if (offset == 0 || offset + 5 > file.size())
        return std::nullopt;
    const uint32_t size = le(file.data() + offset + 3, 2);
    if (offset + 5 + size > file.size())
        return std::nullopt;
    const uint8_t* data = file.data() + offset + 5;
    const uint32_t total = side * side;
    const uint32_t width = alpha ? 4 : 3;
    Picture picture;
    picture.rgba.assign(total * 4, 0);
    uint32_t pos = 0, read = 0, clearTotal = 0;
    bool partial = false;
    while (read + 4 <= size && pos < total) {
        const uint32_t clear = le(data + read, 2), coloured = le(data + read + 2, 2);
        read += 4;
        clearTotal += clear;
        if (pos + clear > total)
            break;
        pos += clear;
        const uint32_t n = std::min<uint32_t>(coloured, 4096);
        if (read + n * width > size)
            break;
        for (uint32_t i = 0; i < n && pos + i < total; ++i) {
            const uint8_t* p = data + read + i * width;
            const uint8_t a = alpha ? p[3] : 255;
            partial |= a != 255;
            uint8_t* q = &picture.rgba[(pos + i) * 4];
            q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = a;
        }
        pos = std::min(total, pos + n);
        read += n * width;
    }
    clearTotal += total - pos;
    picture.marked = partial || clearTotal > 4;
    return picture;
}

std::filesystem::path folder()
{
    static const std::filesystem::path path = [] {
        char name[] = "/tmp/sprites_fuzz.XXXXXX";
        check(mkdtemp(name) != nullptr);
        g_resources.init(nullptr);
        check(g_resources.addSearchPath(name));
        g_lua.init();
        return std::filesystem::path(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::filesystem::path dir = folder();
    const bool vxb = data[0] & 1, alpha = data[0] & 2, u32 = data[0] & 4;
    const uint8_t side = data[0] & 8 ? 64 : 32;
    standInGameInfo().reset();
    standInGameInfo().setFeature(assets::FeatureSpritesAlphaChannel, alpha);
    standInGameInfo().setFeature(assets::FeatureSpritesU32, u32);
    standInGameInfo().setSpriteSize(side);
    const std::vector<uint8_t> file(data + 1, data + size);
    std::filesystem::remove(dir / "s.spr");
    std::filesystem::remove(dir / "s.vxb");
    std::ofstream(dir / (vxb ? "s.vxb" : "s.spr"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const bool loaded = g_sprites.loadSpr("/s");
    // A legacy header is a signature and a count; a VXB file's is read whole.
    check(vxb || loaded == (file.size() >= (u32 ? 8u : 6u)));
    if (!loaded)
        return 0;
    const uint32_t last = std::min<uint32_t>(g_sprites.getSpritesCount() + 1, 48);
    for (uint32_t id = 0; id <= last; ++id) {
        bool loading = false;
        const ImagePtr image = g_sprites.getSpriteImage(id, loading);
        check(!loading);
        if (vxb) {
            const ImagePtr again = g_sprites.getSpriteImage(id, loading);
            check(!image == !again);
            check(!image || image->getPixels() == again->getPixels());
            continue;
        }
        const std::optional<Picture> want = referenceSprite(file, id, alpha, u32, side);
        check(bool(image) == want.has_value());
        if (!image)
            continue;
        check(image->getSize() == Size(side, side));
        check(std::equal(image->getPixels().begin(), image->getPixels().end(), want->rgba.begin(), want->rgba.end()));
        check(image->hasTransparentPixel() == want->marked);
    }
    g_sprites.unload();
    return 0;
}
