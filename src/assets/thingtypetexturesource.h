#pragma once
// g_things as the periodic collector sees it: the types by category, each
// releasing its idle textures. Install with
// ResourceCollector::setThingSource(&thingTypeTextureSource()).
#include "graphics/resourcecollector.h"

class ThingTypeTextureSource : public ThingTextureSource
{
public:
    std::size_t thingCount(uint8_t category) override;
    void releaseIdleTextures(uint8_t category, std::size_t index, int64_t maxIdleMs) override;
};

ThingTypeTextureSource& thingTypeTextureSource();
