#pragma once
// g_configs: the settings file, the other loaded settings files, and the
// graphics and font options read from config.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "markup/config.h"

struct PublicConfig
{
    struct Graphics
    {
        uint16_t maxAtlasSize = 8192;
        int16_t mapAtlasSize = 0;        // 0: the graphics default
        int16_t foregroundAtlasSize = 2048;
    } graphics;
    struct Font
    {
        std::string widget;
        std::string staticText;
        std::string animatedText;
        std::string creatureText;
        std::string itemCount;
    } font;
};

class ConfigManager
{
public:
    void init();
    // Saves and drops the settings, drops every other configuration unsaved.
    void terminate();

    ConfigPtr getSettings() { return m_settings; }
    ConfigPtr loadSettings(const std::string& file);
    void saveSettings();

    ConfigPtr get(const std::string& file);
    ConfigPtr load(const std::string& file);
    // As load; a missing or unreadable file is started over with an empty document.
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);

    void loadPublicConfig(const std::string& path);
    const PublicConfig& getPublicConfig() const { return m_publicConfig; }

private:
    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;
    PublicConfig m_publicConfig;
};

extern ConfigManager g_configs;
