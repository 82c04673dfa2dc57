#pragma once
// The game's sound catalogue: a JSON index ("catalog-sound") naming protobuf
// sound banks, read into five tables keyed by id. Sound file names are
// overwritten by later banks; for the other tables the first record wins.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct CatalogSoundEffect
{
    uint32_t id = 0;
    uint32_t type = 0;
    float pitchMin = 0, pitchMax = 0;
    float volumeMin = 0, volumeMax = 0;
    uint32_t soundId = 0;                 // 0 without a simple effect
    std::vector<uint32_t> randomSoundIds; // empty without a random effect
};

struct CatalogAmbienceStream
{
    uint32_t id = 0;
    uint32_t loopingSoundId = 0;
    std::vector<std::pair<uint32_t, uint32_t>> delayedEffects; // effect id, delay in seconds
};

struct CatalogAmbienceObjectStream
{
    uint32_t id = 0;
    std::vector<uint32_t> countedAppearanceTypes;
    std::vector<std::pair<uint32_t, uint32_t>> soundEffects; // looping sound id, count
};

struct CatalogMusicTemplate
{
    uint32_t id = 0;
    uint32_t soundId = 0;
    uint32_t musicType = 0;
};

class SoundCatalog
{
public:
    // The client version decides whether a failed index is logged (1300 on).
    using ClientVersion = int (*)();
    void setClientVersion(ClientVersion version) { m_clientVersion = version; }

    // `directory` is a prefix joined by plain concatenation.
    bool loadClientFiles(const std::string& directory);
    bool loadSoundBank(const std::string& directory, const std::string& file);
    // The stored name, empty for an unknown id.
    std::string getAudioFileNameById(int32_t id) const;

    const std::map<uint32_t, std::string>& soundFiles() const { return m_soundFiles; }
    const std::map<uint32_t, CatalogSoundEffect>& soundEffects() const { return m_soundEffects; }
    const std::map<uint32_t, CatalogAmbienceStream>& ambienceStreams() const { return m_ambienceStreams; }
    const std::map<uint32_t, CatalogAmbienceObjectStream>& ambienceObjectStreams() const { return m_ambienceObjectStreams; }
    const std::map<uint32_t, CatalogMusicTemplate>& musicTemplates() const { return m_musicTemplates; }

private:
    std::map<uint32_t, std::string> m_soundFiles;
    std::map<uint32_t, CatalogSoundEffect> m_soundEffects;
    std::map<uint32_t, CatalogAmbienceStream> m_ambienceStreams;
    std::map<uint32_t, CatalogAmbienceObjectStream> m_ambienceObjectStreams;
    std::map<uint32_t, CatalogMusicTemplate> m_musicTemplates;
    ClientVersion m_clientVersion = nullptr;
};
