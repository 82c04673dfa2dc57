// What the game's fuzz targets share: a work folder of the run with the
// asset types of assets.json, a Lua g_game whose every field is an empty
// function (so each event's arguments are pushed), a manual clock, and the
// settling of a game between inputs.
#pragma once
#include <cstdint>
#include <filesystem>

#include "base/core/clock.h"
#include "game/protocol/protocolgame.h"

namespace gamefuzz {

// The versions the game reads; the first input bytes pick one of them.
constexpr uint16_t FirstVersion = 740;
constexpr uint16_t LastVersion = 1600;
// Feature f is bit f % 8 of byte f / 8.
constexpr size_t FeatureBytes = 18;

class FuzzProtocol : public ProtocolGame
{
public:
    void usePlayer(const LocalPlayerPtr& player) { setLocalPlayer(player); }
};

// Once per process, from LLVMFuzzerInitialize: the run's folder (removed at
// exit) becomes the working directory and the search and write path.
void init(const char* name, char*** argv);
const std::filesystem::path& folder();
ManualClock& clock();

// A u16 version (little-endian); a value outside the supported range is
// folded into it, one inside is kept so a seed runs at its own version.
uint16_t versionOf(const uint8_t* p);
// The client and protocol versions, then the feature bits: 4 + FeatureBytes bytes.
void applyHeader(const uint8_t* header);

// Attached effects and paperdolls with the ids 1 to 8, so the messages that
// attach them find them.
void registerAttachments();

// Due timers run, then the game ends and the map is emptied for the next input.
void settle();

} // namespace gamefuzz
