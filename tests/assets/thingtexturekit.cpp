/*
 * Loads generated sprite and thing-type files into the global managers for a test, and renders
 * reference pictures with ImageMagick. A World sets the game info and starts the managers; its
 * sprites() and things() then mount a generated folder and load from it, and its destructor takes
 * the global state down again. Generated folders are shared between worlds through a cache keyed
 * by kind and description, while composite() runs the external program anew on each call.
 */
#include "thingtexturekit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "assets/assetsgame.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "lua/luainterface.h"

namespace thingkit {

namespace {
// The space added at the end flushes the last word, and a run of spaces gives no empty words.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}
// Generated files live for the whole program, one folder per description,
// so each test loads them without running the generator again.
std::string generated(const std::string& kind, const std::string& desc)
{
    static dvtest::TempDir root{"thing-fixtures"};
    static std::map<std::string, std::string> folders;
    const std::string key = kind + desc;
    if (const auto it = folders.find(key); it != folders.end())
        return it->second;
    // Folders are numbered by the size of the cache, so the first description gets 0 and the next
    // 1. The entry is added after the generator has run.
    const std::string folder = (root / std::to_string(folders.size())).string();
    std::filesystem::create_directories(folder);
    if (kind == "vxb")
        assetkit::makeAssets({"vxb", folder + "/sprites.vxb", "-"},
                             R"({"pngs": ")" + folder + R"(/png", "entries": )" + desc + "}");
    else
        assetkit::makeAssets({"things", folder + "/things.dat", "-"}, desc);
    return folders[key] = folder;
}
} // namespace

World::World()
{
    // Version and sprite size are in place before the managers start and before a loader reads a
    // file.
    standInGameInfo().reset();
    standInGameInfo().setClientVersion(1098);
    standInGameInfo().setProtocolVersion(1098);
    standInGameInfo().setSpriteSize(64);
    g_lua.init(); // the loaders tell the scripts
    g_things.init();
}

World::~World()
{
    // Queued events run first, while the managers they may refer to still exist.
    g_dispatcher.poll();
    g_things.terminate();
    g_sprites.terminate();
    g_lua.terminate();
    standInGameInfo().reset();
}

void World::sprites(const std::string& entries)
{
    // Kept for png(), which names the pictures written beside the sprite file.
    m_spriteDir = generated("vxb", entries);
    resources.mount(m_spriteDir);
    ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
}

void World::things(int items, int creatures, int effects, int missiles, const std::string& records)
{
    const std::string desc = R"({"version": 1098, "header": [4660, )" + std::to_string(items) + ", "
                             + std::to_string(creatures) + ", " + std::to_string(effects) + ", "
                             + std::to_string(missiles) + R"(], "records": )" + records + "}";
    resources.mount(generated("things", desc));
    ASSERT_TRUE(g_things.loadDat("/things"));
}

std::string composite(const Size& canvas, const std::vector<Placement>& placements)
{
    std::vector<std::string> argv{"convert", "-size", std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()),
                                  "xc:none"};
    for (const Placement& p : placements) {
        // The parentheses confine the operations to this picture; without them they would also
        // change the canvas composed so far.
        argv.insert(argv.end(), {"(", p.file});
        for (const std::string& word : words(p.operations))
            argv.push_back(word);
        argv.insert(argv.end(), {")", "-geometry", "+" + std::to_string(p.x) + "+" + std::to_string(p.y), "-composite"});
    }
    argv.insert(argv.end(), {"-depth", "8", "rgba:-"});
    const dvtest::CommandResult done = dvtest::runProgram(argv);
    EXPECT_TRUE(done.ok()) << done.err;
    return done.out;
}

namespace {
// Reaches the protected image through a member pointer formed in a derived class.
struct ImageAccess : Texture
{
    // The expression has the type of a Texture member pointer, so it can be applied to textures
    // that are not ImageAccess objects.
    static constexpr std::shared_ptr<Image> Texture::*image = &ImageAccess::m_image;
};
} // namespace

std::shared_ptr<Image> pendingImage(const Texture& texture) { return texture.*ImageAccess::image; }
void dropPendingImage(Texture& texture) { (texture.*ImageAccess::image).reset(); }

std::string bytesOf(const Image& image) { return std::string(image.getPixels().begin(), image.getPixels().end()); }

} // namespace thingkit
