/*
 * Owns the settings configuration and a list of other configurations shared by file name, and
 * copies graphics and font options out of an INI file into plain fields. init must run before
 * loadSettings can succeed, since it makes the settings object. That object stays out of the list,
 * so get and load do not look at it.
 */
#include "markup/configmanager.h"

#include <INIReader.h>

#include <algorithm>
#include <limits>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"

ConfigManager g_configs;

namespace {

// Out-of-range numbers clamp to the field instead of wrapping into nonsense sizes.
template<typename T>
T clampTo(long value)
{
    // For uint16_t, 70000 becomes 65535 and -5 becomes 0; for int16_t, 40000 becomes 32767.
    return static_cast<T>(std::clamp<long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace

void ConfigManager::init()
{
    m_settings = std::make_shared<Config>();
    loadPublicConfig("config.ini");
}

void ConfigManager::terminate()
{
    if (m_settings) {
        m_settings->save();
        m_settings->unload();
        m_settings.reset();
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    if (!m_settings)
        return nullptr;
    return m_settings->load(file) ? m_settings : nullptr;
}

void ConfigManager::saveSettings()
{
    if (m_settings)
        m_settings->save();
}

ConfigPtr ConfigManager::get(const std::string& file)
{
    for (const ConfigPtr& config : m_configs)
        if (config->getFileName() == file)
            return config;
    return nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    // A file already in the list is returned as it stands in memory, without reading it again, so
    // its users share one object.
    if (ConfigPtr config = get(file))
        return config;
    ConfigPtr config = std::make_shared<Config>();
    if (!config->load(file))
        return nullptr;
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr config = load(file))
        return config;
    ConfigPtr config = std::make_shared<Config>();
    // The load above has just failed for this file; this one gives the new object its file name,
    // which get later matches on.
    config->load(file);
    config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    config->unload();
    // config is a copy of the pointer, not a reference into the vector, so it stays valid while
    // erase shifts the elements.
    std::erase(m_configs, config);
    return true;
}

void ConfigManager::loadPublicConfig(const std::string& path)
{
    try {
        const std::string data = g_resources.readFileContents(path);
        const INIReader reader(data.data(), data.size());
        if (reader.ParseError() < 0) {
            g_logger.error("Failed to read config qvml '{}''", path);
            return;
        }
        // Each lookup below passes the current field as its fallback, so a key absent from the
        // file keeps its value.
        auto& graphics = m_publicConfig.graphics;
        graphics.maxAtlasSize = clampTo<uint16_t>(reader.GetInteger("graphics", "maxAtlasSize", graphics.maxAtlasSize));
        // A file value of 1024, or a negative one clamped to 0, ends up as 2048.
        if (graphics.maxAtlasSize <= 2048)
            graphics.maxAtlasSize = 2048;
        graphics.mapAtlasSize = clampTo<int16_t>(reader.GetInteger("graphics", "mapAtlasSize", graphics.mapAtlasSize));
        graphics.foregroundAtlasSize =
            clampTo<int16_t>(reader.GetInteger("graphics", "foregroundAtlasSize", graphics.foregroundAtlasSize));

        auto& font = m_publicConfig.font;
        font.widget = reader.Get("font", "widget", font.widget);
        font.staticText = reader.Get("font", "static-text", font.staticText);
        font.animatedText = reader.Get("font", "animated-text", font.animatedText);
        font.creatureText = reader.Get("font", "creature-text", font.creatureText);
        font.itemCount = reader.Get("font", "item-count", font.itemCount);
    } catch (const std::exception& e) {
        g_logger.error("Failed to parse public config '{}': {}", path, e.what());
    }
}
