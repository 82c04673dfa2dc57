/*
 * Gives a collector access to the types in g_things by category and index, treating an invalid
 * category as empty.
 */
#include "assets/thingtypetexturesource.h"

#include "assets/thingtypemanager.h"

std::size_t ThingTypeTextureSource::thingCount(uint8_t category)
{
    return category < ThingInvalidCategory ? g_things.getThingTypes(category).size() : 0;
}

void ThingTypeTextureSource::releaseIdleTextures(uint8_t category, std::size_t index, int64_t maxIdleMs)
{
    if (category >= ThingInvalidCategory)
        return;
    const std::vector<ThingTypePtr>& types = g_things.getThingTypes(category);
    // Checked on each call, so an index from an outdated count or a null entry is skipped.
    if (index < types.size() && types[index])
        types[index]->releaseIdleTextures(maxIdleMs);
}

ThingTypeTextureSource& thingTypeTextureSource()
{
    static ThingTypeTextureSource source;
    return source;
}
