#pragma once
// What the asset layer reads of the game and the application: versions,
// feature bits and the sprite size through the game-info provider, and the
// application's asynchronous-texture flag through a probe it installs. The
// only header of src/assets that names the provider's home.
#include <cstdint>

#include "base/core/gameinfo.h"

namespace assets {

// Feature bits the asset readers consult.
enum GameFeatureBit : uint8_t {
    FeatureSpritesU32 = 18,
    FeatureSpritesAlphaChannel = 56,
    FeatureIdleAnimations = 59,
    FeatureFrameGroups = 71,
    FeatureLoadSprInsteadOfSheets = 100,
    FeatureNegativeOffset = 116,
    FeatureProficiency = 135,
};

inline GameInfo& game() { return gameInfo(); }
inline bool feature(uint8_t bit) { return gameInfo().getFeature(bit); }

// Whether textures are built on the thread pool; false until the application
// installs its probe (null restores that).
using AsyncTextureProbe = bool (*)();
void setAsyncTextureProbe(AsyncTextureProbe probe);
bool isLoadingAsyncTexture();

} // namespace assets
