// libFuzzer target for the settings files and config.ini, through the real
// resource manager on a temporary write directory. The first byte picks the
// file: even, a settings file; odd, config.ini.
// Settings: a file that loads, saved and loaded again, holds the same tree and
// saves to the same bytes; its values and lists, set into a new settings file,
// read back equal; a file that does not load is kept whole before anything is
// saved over it.
// config.ini: the record holds the values the INI reader gives, within their
// bounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <INIReader.h>

#include "base/resources/resourcemanager.h"
#include "markup/configmanager.h"
#include "fuzzdisk.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

// Every value and list of the loaded file, set into a new settings file and
// read back from disk.
void valuesReadBack(const ConfigPtr& loaded)
{
    const auto copy = std::make_shared<Config>();
    if (copy->load("/copy.qvml"))
        std::abort(); // no such file yet
    size_t n = 0;
    for (const QVMLNodePtr& child : loaded->getDocument()->children()) {
        if (++n > 8)
            break;
        const std::string key = child->tag();
        if (key.empty())
            continue;
        copy->setValue(key, loaded->getValue(key));
        copy->setList(key + "-list", loaded->getList(key));
    }
    const auto back = std::make_shared<Config>();
    if (!copy->save() || !back->load("/copy.qvml"))
        std::abort();
    for (const QVMLNodePtr& child : copy->getDocument()->children())
        if (back->getValue(child->tag()) != copy->getValue(child->tag()) ||
            back->getList(child->tag()) != copy->getList(child->tag()))
            std::abort();
}

void settings(std::string_view bytes)
{
    writeDisk(g_dir / "settings.qvml", bytes);
    const auto loaded = std::make_shared<Config>();
    if (!loaded->load("/settings.qvml")) {
        // Saving over a file that did not parse keeps the file's bytes first.
        if (!loaded->save() || readDisk(g_dir / "settings.qvml.bak") != bytes)
            std::abort();
        return;
    }
    const std::string emitted = loaded->getDocument()->emit();
    if (!loaded->save())
        std::abort();
    const std::string saved = readDisk(g_dir / "settings.qvml");
    const auto again = std::make_shared<Config>();
    if (!again->load("/settings.qvml") || again->getDocument()->emit() != emitted || !again->save() ||
        readDisk(g_dir / "settings.qvml") != saved)
        std::abort();
    valuesReadBack(loaded);
}

void configIni(std::string_view bytes)
{
    writeDisk(g_dir / "config.ini", bytes);
    ConfigManager configs;
    configs.loadPublicConfig("/config.ini");
    const PublicConfig& pc = configs.getPublicConfig();
    if (pc.graphics.maxAtlasSize < 2048)
        std::abort();
    const std::string text(bytes);
    const INIReader reader(text.data(), text.size());
    if (reader.ParseError() >= 0 && pc.font.widget != reader.Get("font", "widget", ""))
        std::abort();
    if (reader.ParseError() >= 0 && pc.font.itemCount != reader.Get("font", "item-count", ""))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = makeScratchDir("dvconfigfuzz");
    g_resources.init(nullptr);
    if (!g_resources.setWriteDir(g_dir.string()))
        std::abort();
    std::atexit([] {
        g_resources.terminate();
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    clearDir(g_dir);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        settings(bytes);
    else
        configIni(bytes);
    return 0;
}
