/*
 * Builds lookup tables of sounds, effects, ambience and music from a JSON index and the protobuf
 * banks it names. The index loader walks the entries and passes bank files to the bank loader,
 * which converts messages into plain catalogue records and stores them by id. Both loaders turn
 * exceptions into a false result, and what was stored before a failure stays. File names can be
 * looked up once the banks are loaded.
 */
#include "sound/soundcatalog.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "assets/proto/sounds.pb.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"

namespace pb = pallirex::protobuf::sounds;

namespace {

// try_emplace leaves an existing entry alone, so the first record with an id wins, even over one
// from a later bank. The id is copied out first, so the key does not depend on the record being
// moved from.
template<typename Map, typename Record>
void insertFirst(Map& map, Record&& record)
{
    const uint32_t id = record.id;
    map.try_emplace(id, std::forward<Record>(record));
}

// An unset pitch or volume range reads as the protobuf defaults. The simple and random parts are
// tested for presence, so an absent one leaves the record's own initial value.
CatalogSoundEffect soundEffectOf(const pb::NumericSoundEffect& m)
{
    CatalogSoundEffect e;
    e.id = m.id();
    e.type = uint32_t(m.numeric_sound_type());
    e.pitchMin = m.random_pitch().min_value();
    e.pitchMax = m.random_pitch().max_value();
    e.volumeMin = m.random_volume().min_value();
    e.volumeMax = m.random_volume().max_value();
    if (m.has_simple_sound_effect())
        e.soundId = m.simple_sound_effect().sound_id();
    if (m.has_random_sound_effect())
        e.randomSoundIds.assign(m.random_sound_effect().random_sound_id().begin(),
                                m.random_sound_effect().random_sound_id().end());
    return e;
}

CatalogAmbienceStream ambienceStreamOf(const pb::AmbienceStream& m)
{
    CatalogAmbienceStream a{m.id(), m.looping_sound_id(), {}};
    for (const auto& d : m.delayed_effects())
        a.delayedEffects.emplace_back(d.numeric_sound_effect_id(), d.delay_seconds());
    return a;
}

CatalogAmbienceObjectStream ambienceObjectStreamOf(const pb::AmbienceObjectStream& m)
{
    CatalogAmbienceObjectStream a;
    a.id = m.id();
    a.countedAppearanceTypes.assign(m.counted_appearance_types().begin(), m.counted_appearance_types().end());
    for (const auto& s : m.sound_effects())
        a.soundEffects.emplace_back(s.looping_sound_id(), s.count());
    return a;
}

} // namespace

bool SoundCatalog::loadClientFiles(const std::string& directory)
{
    try {
        // directory is joined to the name as it stands, so it must end with its separator.
        const std::string path = g_resources.resolvePath(g_resources.guessFilePath(directory + "catalog-sound", "json"));
        const nlohmann::json index = nlohmann::json::parse(g_resources.readFileContents(path));
        for (const auto& entry : index) {
            if (!entry.is_object())
                throw stdext::exception("catalogue entry is not an object: {}", entry.dump());
            // An entry without "type", or a bank without "file", is skipped.
            const auto type = entry.find("type");
            if (type == entry.end() || *type != "sounds")
                continue;
            const auto file = entry.find("file");
            if (file == entry.end())
                continue;
            // The result is not used: a failed bank logs its own error and the loop goes on. True
            // from this method therefore means the index was read, not that every bank loaded. A
            // "file" that is not a string throws and ends the whole walk.
            loadSoundBank(directory, file->get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        // Below version 1300, or with no version callback set, the failure is silent and only the
        // result tells.
        if (m_clientVersion && m_clientVersion() >= 1300)
            g_logger.error("Failed to load '{}' (Sounds): {}", directory, e.what());
        return false;
    }
}

bool SoundCatalog::loadSoundBank(const std::string& directory, const std::string& file)
{
    try {
        const std::string path = g_resources.resolvePath(fmt::format("{}{}", directory, file));
        std::stringstream stream;
        g_resources.readFileStream(path, stream);

        pb::Sounds sounds;
        // The whole bank is parsed before any table is touched, so a malformed one adds nothing.
        if (!sounds.ParseFromIstream(&stream))
            throw stdext::exception("Couldn't parse appearances lib.");

        for (const auto& sound : sounds.sound())
            m_soundFiles[sound.id()] = sound.filename();
        for (const auto& effect : sounds.numeric_sound_effect())
            insertFirst(m_soundEffects, soundEffectOf(effect));
        for (const auto& stream : sounds.ambience_stream())
            insertFirst(m_ambienceStreams, ambienceStreamOf(stream));
        for (const auto& stream : sounds.ambience_object_stream())
            insertFirst(m_ambienceObjectStreams, ambienceObjectStreamOf(stream));
        for (const auto& music : sounds.music_template())
            insertFirst(m_musicTemplates, CatalogMusicTemplate{music.id(), music.sound_id(), uint32_t(music.music_type())});
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load soundbank '{}': {}", file, e.what());
        return false;
    }
}

std::string SoundCatalog::getAudioFileNameById(int32_t id) const
{
    // Ids are stored unsigned, so -1 is looked up as 4294967295; an unknown id yields an empty
    // string.
    const auto it = m_soundFiles.find(uint32_t(id));
    return it == m_soundFiles.end() ? std::string() : it->second;
}
