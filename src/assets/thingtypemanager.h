#pragma once
// g_things: every thing type of the client in four lists (item, creature,
// effect, missile) indexed by client id, filled from the legacy thing-type
// file or from the appearances catalogue of an assets folder; the race
// records of the static data and the proficiencies file of the same folder.
// Logic thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/racetype.h"
#include "assets/thingtype.h"

class ThingTypeManager
{
public:
    ThingTypeManager();
    ~ThingTypeManager();

    void init();
    void terminate();

    // Each logs one error line and answers false on failure.
    bool loadDat(std::string file);
    bool loadQvml(std::string file);
    bool loadAppearances(const std::string& file);
    bool loadStaticData(const std::string& file);
    // Whether the catalog names a proficiencies file that exists.
    bool resolveProficienciesFile(const std::string& file);
    // The parsed catalog-content.json of the folder, read once per folder.
    const nlohmann::json& getCatalog(const std::string& file);

    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }
    const ThingTypePtr& getThingType(uint16_t id, uint8_t category) const;
    ThingType* getRawThingType(uint16_t id, uint8_t category) const;
    // Throws stdext::exception for a category of 4 or more.
    const std::vector<ThingTypePtr>& getThingTypes(uint8_t category) const;
    std::vector<ThingTypePtr> findThingTypeByAttr(uint8_t attr, uint8_t category) const;
    const std::vector<ThingTypePtr>& getProficiencyThings();
    std::string getCyclopediaItemName(uint16_t id) const;
    std::string getProficienciesFile() const;
    const RaceType& getRaceData(uint32_t raceId) const;
    std::vector<RaceType> getRacesByName(const std::string& text) const;
    const std::vector<RaceType>& getRaces() const { return m_raceData; }

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }
    const std::string& getAppearancesHash() const { return m_appearancesHash; }
    // Changes with every load and unload of the types, even one that fails
    // midway or only adds flags in place: caches built from the types compare
    // it to know they are stale.
    uint32_t getLoadCount() const { return m_loadCount; }
    // Times the catalog was read from disk (for tests of the cache).
    int getCatalogReads() const { return m_catalogReads; }

private:
    void readDat(const std::string& file);
    void readQvml(const std::string& file);
    void readAppearances(const std::string& file);
    void readAppearanceFlagsOnly(const std::string& file);
    void readStaticData(const std::string& file);

    std::array<std::vector<ThingTypePtr>, ThingInvalidCategory> m_thingTypes;
    std::vector<RaceType> m_raceData;
    ThingTypePtr m_nullThingType;
    bool m_datLoaded = false;
    uint32_t m_datSignature = 0;
    uint16_t m_contentRevision = 0;
    std::string m_appearancesHash;
    std::string m_proficienciesFile;
    std::string m_catalogPath;
    std::unique_ptr<nlohmann::json> m_catalog;
    std::vector<ThingTypePtr> m_proficiencyThings;
    bool m_proficiencyThingsDirty = true;
    int m_catalogReads = 0;
    uint32_t m_loadCount = 0;
};

extern ThingTypeManager g_things;
