#include "assets/thingtypemanager.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/assetsgame.h"
#include "assets/proto/appearances.pb.h"
#include "assets/proto/staticdata.pb.h"
#include "assets/spriteappearances.h"
#include "base/log/filestream.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/cast.h"
#include "base/stdext/exception.h"
#include "lua/luacallfield.h"
#include "markup/qvml.h"

ThingTypeManager g_things;

namespace pb = pallirex::protobuf::appearances;

namespace {

// A catalog number that must fit the sheet's 32-bit fields.
int32_t catalogInt(const nlohmann::json& entry, const char* key)
{
    const nlohmann::json& v = entry.at(key);
    if (!v.is_number_integer())
        throw stdext::exception("catalog key '{}' is not an integer", key);
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                                             : v.get<int64_t>() >= std::numeric_limits<int32_t>::min()
                                                   && v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!fits)
        throw stdext::exception("catalog key '{}' is out of range", key);
    return int32_t(v.get<int64_t>());
}

// The "file" of the last catalog entry of that type; empty when none.
std::string lastFileOf(const nlohmann::json& catalog, std::string_view type)
{
    std::string file;
    for (const nlohmann::json& entry : catalog)
        if (entry.at("type").get<std::string>() == type)
            file = entry.at("file").get<std::string>();
    return file;
}

// On an arena: tens of thousands of small messages in a few blocks, freed at once.
template<typename Message>
Message& parseWhole(google::protobuf::Arena& arena, const std::string& path, const char* failure)
{
    const std::string bytes = g_resources.readFileContents(path);
    auto* message = google::protobuf::Arena::CreateMessage<Message>(&arena);
    if (!message->ParseFromString(bytes))
        throw stdext::exception(failure);
    return *message;
}

#if defined(__SANITIZE_ADDRESS__)
#define DV_TYPE_BLOCKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DV_TYPE_BLOCKS_OFF 1
#endif
#endif

// The thing types of one load, carved with their control blocks from shared
// blocks: one heap allocation per PerBlock types instead of one each. A block
// goes back to the heap when the last type carved from it does, on whatever
// thread that happens. Under AddressSanitizer each type is a heap block of its
// own, so a use after release is still caught.
class TypeCarver
{
    struct Block
    {
        std::atomic<size_t> live;
        size_t capacity;
    };

public:
    TypeCarver() = default;
    TypeCarver(const TypeCarver&) = delete;
    TypeCarver& operator=(const TypeCarver&) = delete;
    ~TypeCarver() { close(); }

    ThingTypePtr make()
    {
#ifdef DV_TYPE_BLOCKS_OFF
        return std::make_shared<ThingType>();
#else
        return std::allocate_shared<ThingType>(Allocator<ThingType>{this});
#endif
    }

    // While one is open, the pieces its thread releases are counted here and
    // paid to their block in one atomic step when the next piece comes from
    // another block, or when it closes: a reload releases the previous
    // types in the order they were carved. It also keeps one block that
    // its releases emptied, for the next block a carver of this thread
    // needs: a reload then takes no heap block after its first.
    class ReleaseBatch
    {
    public:
        ReleaseBatch() : m_outer(t_batch) { t_batch = this; }
        ~ReleaseBatch()
        {
            flush();
            t_batch = m_outer;
            if (m_spare)
                freeBlock(m_spare);
        }
        ReleaseBatch(const ReleaseBatch&) = delete;
        ReleaseBatch& operator=(const ReleaseBatch&) = delete;

        void add(Block* block) noexcept
        {
            if (block != m_block) {
                flush();
                m_block = block;
            }
            ++m_count;
        }

    private:
        friend class TypeCarver;

        void flush() noexcept
        {
            if (m_block)
                drop(m_block, m_count);
            m_block = nullptr;
            m_count = 0;
        }

        ReleaseBatch* m_outer;
        Block* m_block = nullptr;
        size_t m_count = 0;
        Block* m_spare = nullptr;
    };

private:
    // Each carved piece starts with the block it came from. Pieces start on
    // a cache line, after the block's count: a type of whole lines then spans
    // no more lines than it must.
    static constexpr size_t Header = sizeof(Block*);
    static constexpr size_t Line = 64;
    static constexpr size_t PerBlock = 64;

    void* carve(size_t bytes)
    {
        const size_t piece = Header + (bytes + Header - 1) / Header * Header;
        if (!m_block || m_carved == PerBlock || m_used + piece > m_capacity) {
            close();
            // Room for PerBlock pieces of this size; the first size asked sets
            // it. Aligned by hand, not by an aligned allocation: blocks of one
            // size then take the memory of the blocks just freed, still in cache.
            m_capacity = 2 * Line + PerBlock * piece;
            void* memory = takeSpare(m_capacity);
            if (!memory)
                memory = ::operator new(m_capacity);
            m_block = ::new (memory) Block{{PerBlock + 1}, m_capacity};
            const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
            m_used = (at + sizeof(Block) + Line - 1) / Line * Line - at;
            m_carved = 0;
        }
        unsigned char* at = reinterpret_cast<unsigned char*>(m_block) + m_used;
        *reinterpret_cast<Block**>(at) = m_block;
        m_used += piece;
        ++m_carved;
        return at + Header;
    }
    static void release(void* p) noexcept
    {
        Block* block = *reinterpret_cast<Block**>(static_cast<unsigned char*>(p) - Header);
        if (ReleaseBatch* batch = t_batch)
            batch->add(block);
        else
            drop(block, 1);
    }
    // The block starts counted as full plus the carver's own hold, so pieces
    // released while it is still being carved never bring it to zero; closing
    // it gives back the pieces not carved and the hold in one step.
    void close() noexcept
    {
        if (m_block)
            drop(std::exchange(m_block, nullptr), PerBlock - m_carved + 1);
    }
    static void drop(Block* block, size_t count) noexcept
    {
        if (block->live.fetch_sub(count, std::memory_order_acq_rel) != count)
            return;
        if (ReleaseBatch* batch = t_batch; batch && !batch->m_spare)
            batch->m_spare = block;
        else
            freeBlock(block);
    }
    static void freeBlock(Block* block) noexcept
    {
        block->~Block();
        ::operator delete(block);
    }
    // The emptied block this thread's batch keeps, when it holds capacity
    // bytes; its memory, or null.
    static void* takeSpare(size_t capacity) noexcept
    {
        ReleaseBatch* batch = t_batch;
        if (!batch || !batch->m_spare || batch->m_spare->capacity != capacity)
            return nullptr;
        Block* block = std::exchange(batch->m_spare, nullptr);
        block->~Block();
        return block;
    }

    // Kept in each control block; only its deallocate runs after the load,
    // and that one finds the block through the piece's header.
    template<typename T>
    struct Allocator
    {
        using value_type = T;
        TypeCarver* carver;
        template<typename U>
        Allocator(const Allocator<U>& other) noexcept : carver(other.carver) {}
        explicit Allocator(TypeCarver* c) noexcept : carver(c) {}
        T* allocate(size_t n)
        {
            static_assert(alignof(T) <= Header && alignof(Block) <= Header);
            if (n != 1 || !carver)
                throw std::bad_alloc();
            return static_cast<T*>(carver->carve(sizeof(T)));
        }
        void deallocate(T* p, size_t) noexcept { release(p); }
        template<typename U>
        bool operator==(const Allocator<U>&) const noexcept { return true; }
    };

    static thread_local ReleaseBatch* t_batch;

    Block* m_block = nullptr;
    size_t m_used = 0;
    size_t m_capacity = 0;
    size_t m_carved = 0;
};

thread_local TypeCarver::ReleaseBatch* TypeCarver::t_batch = nullptr;

// A reload releases the previous load's types, which have long left the
// cache; each release starts with an atomic step on the type's counts, which
// waits for the line. Asked for this many records ahead, the lines are there.
constexpr size_t ReleaseAhead = 8;

void prefetchForRelease(const ThingType* type)
{
    if (!type)
        return;
    // The counts sit just before the type; a release reads its first three
    // lines (see the order of the type's members).
    const uintptr_t first = (reinterpret_cast<uintptr_t>(type) - 32) & ~uintptr_t(63);
    for (uintptr_t line = first; line < first + 3 * 64; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

} // namespace

ThingTypeManager::ThingTypeManager() = default;
ThingTypeManager::~ThingTypeManager() = default;

void ThingTypeManager::init()
{
    ++m_loadCount;
    m_nullThingType = std::make_shared<ThingType>();
    for (auto& list : m_thingTypes)
        list.assign(1, m_nullThingType);
}

void ThingTypeManager::terminate()
{
    ++m_loadCount;
    for (auto& list : m_thingTypes)
        list.clear();
    m_nullThingType.reset();
    PhaseTextures::reclaimRetired(); // the replaced records go with the types
    m_proficienciesFile.clear();
    m_proficiencyThings.clear();
    m_proficiencyThingsDirty = true;
    m_catalogPath.clear();
    m_catalog.reset();
}

bool ThingTypeManager::loadDat(std::string file)
{
    ++m_loadCount;
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    try {
        file = g_resources.guessFilePath(file, "dat");
        readDat(file);
        m_datLoaded = true;
        // Headless tools load without Lua.
        if (g_lua.getLuaState())
            g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
}

void ThingTypeManager::readDat(const std::string& file)
{
    // Read whole once, then decoded from memory.
    FileStream stream(file, g_resources.readFileContents(file));
    m_datSignature = stream.getU32();
    m_contentRevision = uint16_t(m_datSignature);

    // Each list is sized count + 1 as soon as its count is read, the ids
    // without a record holding the null type. The records are appended
    // rather than written over null copies (two atomic counts per record
    // less); a failure pads every list begun to its full size.
    // The previous load's types are let go one by one as their ids are read
    // again, so each new type and its sprite list take memory just freed
    // and still in cache; the rest goes when the load ends either way.
    std::array<uint16_t, ThingInvalidCategory> counts{};
    const TypeCarver::ReleaseBatch releasing;
    std::array<std::vector<ThingTypePtr>, ThingInvalidCategory> previous;
    size_t begun = 0;
    TypeCarver carver;
    const DatFormat format = DatFormat::current();
    try {
        for (size_t category = 0; category < counts.size(); ++category) {
            counts[category] = stream.getU16();
            const uint16_t firstId = category == ThingCategoryItem ? 100 : 1;
            auto& list = m_thingTypes[category];
            previous[category].swap(list);
            list.reserve(size_t(counts[category]) + 1);
            list.resize(std::min<size_t>(firstId, size_t(counts[category]) + 1), m_nullThingType);
            begun = category + 1;
        }
        for (uint8_t category = 0; category < ThingInvalidCategory; ++category) {
            const uint16_t firstId = category == ThingCategoryItem ? 100 : 1;
            auto& list = m_thingTypes[category];
            auto& old = previous[category];
            // Read once: only the entries change during the loop.
            ThingTypePtr* const oldTypes = old.data();
            const size_t oldCount = old.size();
            for (uint32_t id = firstId; id <= counts[category]; ++id) {
                ThingTypePtr type = carver.make();
                type->unserialize(uint16_t(id), ThingCategory(category), stream, format);
                list.push_back(std::move(type));
                if (id + ReleaseAhead < oldCount)
                    prefetchForRelease(oldTypes[id + ReleaseAhead].get());
                if (id < oldCount)
                    oldTypes[id].reset();
            }
            old.clear();
        }
    } catch (...) {
        for (size_t category = 0; category < begun; ++category)
            m_thingTypes[category].resize(size_t(counts[category]) + 1, m_nullThingType);
        throw;
    }
}

bool ThingTypeManager::loadQvml(std::string file)
{
    ++m_loadCount;
    try {
        file = g_resources.guessFilePath(file, "qvml");
        readQvml(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat qvml '{}': {}'", file, e.what());
        return false;
    }
}

void ThingTypeManager::readQvml(const std::string& file)
{
    const QVMLDocumentPtr doc = QVMLDocument::parse(file);
    static constexpr std::pair<std::string_view, uint8_t> CATEGORIES[] = {
        {"items", ThingCategoryItem}, {"creatures", ThingCategoryCreature},
        {"effects", ThingCategoryEffect}, {"missiles", ThingCategoryMissile}};
    for (const QVMLNodePtr& node : doc->children()) {
        const auto found = std::find_if(std::begin(CATEGORIES), std::end(CATEGORIES),
                                        [&](const auto& c) { return c.first == node->tag(); });
        if (found == std::end(CATEGORIES))
            throw QVMLException(*node, "not a valid thing category");
        for (const QVMLNodePtr& child : node->children()) {
            const auto id = stdext::unsafe_cast<uint16_t>(child->tag());
            const ThingTypePtr& type = getThingType(id, found->second);
            if (!type)
                throw QVMLException(*child, "thing not found");
            type->unserializeQvml(child);
        }
    }
}

const nlohmann::json& ThingTypeManager::getCatalog(const std::string& file)
{
    const std::string path = g_resources.resolvePath(g_resources.guessFilePath(file + "catalog-content", "json"));
    if (!m_catalog || path != m_catalogPath) {
        auto parsed = std::make_unique<nlohmann::json>(nlohmann::json::parse(g_resources.readFileContents(path)));
        ++m_catalogReads;
        if (!parsed->is_array())
            throw stdext::exception("catalog is not a list");
        m_catalog = std::move(parsed);
        m_catalogPath = path;
    }
    return *m_catalog;
}

bool ThingTypeManager::loadAppearances(const std::string& file)
{
    ++m_loadCount;
    try {
        const std::string hashFile = g_resources.resolvePath(g_resources.guessFilePath(file + "assets", "json.sha256"));
        try {
            m_appearancesHash = g_resources.readFileContents(hashFile);
        } catch (const std::exception& e) {
            m_appearancesHash = "appearancesHash";
            g_logger.warning("Cannot load asset hash identifier from assets.json.sha256: {}", e.what());
        }
        if (assets::feature(assets::FeatureLoadSprInsteadOfSheets))
            readAppearanceFlagsOnly(file);
        else
            readAppearances(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (Appearances): {}", file, e.what());
        return false;
    }
}

void ThingTypeManager::readAppearanceFlagsOnly(const std::string& file)
{
    google::protobuf::Arena arena;
    const auto& appearances = parseWhole<pb::Appearances>(
        arena, g_resources.resolvePath(g_resources.guessFilePath(file, "dat")), "Couldn't parse appearances.dat.");
    for (const pb::Appearance& entry : appearances.object()) {
        if (entry.id() > std::numeric_limits<uint16_t>::max())
            throw stdext::exception("appearance id {} is out of range", entry.id());
        if (ThingType* type = getRawThingType(uint16_t(entry.id()), ThingCategoryItem))
            type->unserializeAppearanceFlags(entry.flags());
    }
}

void ThingTypeManager::readAppearances(const std::string& file)
{
    const nlohmann::json& catalog = getCatalog(file);
    g_spriteAppearances.unload();
    std::string appearancesFile;
    int64_t maxSpriteId = 0;
    for (const nlohmann::json& entry : catalog) {
        const std::string type = entry.at("type").get<std::string>();
        if (type == "appearances") {
            appearancesFile = entry.at("file").get<std::string>();
        } else if (type == "sprite") {
            const int32_t lastId = catalogInt(entry, "lastspriteid");
            const std::string sheetFile = entry.at("file").get<std::string>();
            const int32_t spriteType = catalogInt(entry, "spritetype");
            const int32_t firstId = catalogInt(entry, "firstspriteid");
            const Size cell = SpriteSheet::spriteSizeOf(spriteType);
            const int64_t capacity = int64_t(SpriteSheet::SIZE / cell.width()) * (SpriteSheet::SIZE / cell.height());
            const int64_t capacityEnd = int64_t(firstId) + capacity - 1;
            int32_t last = lastId;
            if (capacityEnd < lastId) {
                g_logger.debug("Sprite sheet '{}' lastspriteid {} exceeds capacity {}, clamping to {}", sheetFile,
                               lastId, capacityEnd, capacityEnd);
                last = int32_t(capacityEnd);
            }
            g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(firstId, last, spriteType, sheetFile));
            maxSpriteId = std::max<int64_t>(maxSpriteId, last);
        }
    }
    // The count is max + 1 and must stay an int.
    if (maxSpriteId >= std::numeric_limits<int>::max())
        throw stdext::exception("sprite id {} is out of range", maxSpriteId);
    g_spriteAppearances.setSpritesCount(int(maxSpriteId + 1));
    g_spriteAppearances.setPath(file);

    google::protobuf::Arena arena;
    const auto& appearances = parseWhole<pb::Appearances>(
        arena, g_resources.resolvePath(fmt::format("{}{}", file, appearancesFile)), "Couldn't parse appearances lib.");
    const google::protobuf::RepeatedPtrField<pb::Appearance>* lists[] = {
        &appearances.object(), &appearances.outfit(), &appearances.effect(), &appearances.missile()};
    TypeCarver carver;
    const TypeCarver::ReleaseBatch releasing;
    for (uint8_t category = 0; category < ThingInvalidCategory; ++category) {
        uint32_t maxId = 0;
        for (const pb::Appearance& entry : *lists[category])
            maxId = std::max(maxId, entry.id());
        // A list is never sized from an id the client cannot address.
        if (maxId > std::numeric_limits<uint16_t>::max())
            throw stdext::exception("appearance id {} in category {} is out of range", maxId,
                                    thingCategoryName(category));
        auto& list = m_thingTypes[category];
        list.assign(size_t(maxId) + 1, m_nullThingType);
        for (const pb::Appearance& entry : *lists[category]) {
            ThingTypePtr type = carver.make();
            type->unserializeAppearance(uint16_t(entry.id()), ThingCategory(category), entry);
            list[entry.id()] = std::move(type);
        }
    }
    m_datLoaded = true;
    m_proficiencyThingsDirty = true;
}

bool ThingTypeManager::loadStaticData(const std::string& file)
{
    try {
        readStaticData(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (StaticData): {}", file, e.what());
        return false;
    }
}

void ThingTypeManager::readStaticData(const std::string& file)
{
    namespace sd = pallirex::protobuf::staticdata;
    const std::string name = lastFileOf(getCatalog(file), "staticdata");
    google::protobuf::Arena arena;
    const auto& data = parseWhole<sd::Staticdata>(arena, g_resources.resolvePath(fmt::format("{}{}", file, name)),
                                                  "Couldn't parse staticdata lib.");

    m_raceData.clear();
    m_raceData.reserve(size_t(data.monsters_size()) + data.bosses_size());
    const auto add = [this](const sd::Creature& creature, bool boss) {
        RaceType race;
        race.raceId = creature.raceid();
        race.category = creature.category();
        race.name = creature.name();
        race.hasCategory = creature.has_category();
        race.boss = boss;
        const sd::Outfit& look = creature.outfit();
        if (look.lookitem() != 0) {
            race.outfit.setAuxId(uint16_t(look.lookitem()));
        } else {
            race.outfit.setId(uint16_t(look.looktype()));
            race.outfit.setAddons(uint8_t(look.lookaddons()));
            if (look.has_colors()) {
                race.outfit.setHead(uint8_t(look.colors().head()));
                race.outfit.setBody(uint8_t(look.colors().body()));
                race.outfit.setLegs(uint8_t(look.colors().legs()));
                race.outfit.setFeet(uint8_t(look.colors().feet()));
            }
        }
        m_raceData.push_back(std::move(race));
    };
    for (const sd::Creature& creature : data.monsters())
        add(creature, false);
    for (const sd::Creature& creature : data.bosses())
        add(creature, true);
}

bool ThingTypeManager::resolveProficienciesFile(const std::string& file)
{
    m_proficienciesFile.clear();
    if (!assets::feature(assets::FeatureProficiency))
        return false;
    try {
        const std::string name = lastFileOf(getCatalog(file), "proficiencies");
        if (name.empty())
            return false;
        const std::string path = fmt::format("{}{}", file, name);
        if (g_resources.fileExists(path))
            m_proficienciesFile = path;
    } catch (const std::exception&) {
        // Without the file the modules go on without proficiencies.
    }
    return !m_proficienciesFile.empty();
}

std::string ThingTypeManager::getProficienciesFile() const
{
    if (!assets::feature(assets::FeatureProficiency) || m_proficienciesFile.empty()
        || !g_resources.fileExists(m_proficienciesFile))
        return {};
    return m_proficienciesFile;
}

const ThingTypePtr& ThingTypeManager::getThingType(uint16_t id, uint8_t category) const
{
    if (category >= ThingInvalidCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, category);
        return m_nullThingType;
    }
    return m_thingTypes[category][id];
}

ThingType* ThingTypeManager::getRawThingType(uint16_t id, uint8_t category) const
{
    if (category >= ThingInvalidCategory || id >= m_thingTypes[category].size()) {
        g_logger.error("Invalid thing type client id {} in category {}", id, category);
        return nullptr;
    }
    return m_thingTypes[category][id].get();
}

const std::vector<ThingTypePtr>& ThingTypeManager::getThingTypes(uint8_t category) const
{
    if (category >= ThingInvalidCategory)
        throw stdext::exception("invalid thing type category {}", category);
    return m_thingTypes[category];
}

std::vector<ThingTypePtr> ThingTypeManager::findThingTypeByAttr(uint8_t attr, uint8_t category) const
{
    std::vector<ThingTypePtr> found;
    if (category >= ThingInvalidCategory || thingAttrBit(attr) < 0)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category])
        if (type && type->hasAttribute(attr))
            found.push_back(type);
    return found;
}

const std::vector<ThingTypePtr>& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyThingsDirty) {
        m_proficiencyThings.clear();
        for (const ThingTypePtr& type : m_thingTypes[ThingCategoryItem])
            if (type && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        m_proficiencyThingsDirty = false;
    }
    return m_proficiencyThings;
}

std::string ThingTypeManager::getCyclopediaItemName(uint16_t id) const
{
    const ThingTypePtr& type = getThingType(id, ThingCategoryItem);
    if (!type || type->isNull())
        return {};
    const std::string& market = type->getMarketData().name;
    return market.empty() ? type->getName() : market;
}

const RaceType& ThingTypeManager::getRaceData(uint32_t raceId) const
{
    static const RaceType none;
    for (const RaceType& race : m_raceData)
        if (race.raceId == raceId)
            return race;
    return none;
}

std::vector<RaceType> ThingTypeManager::getRacesByName(const std::string& text) const
{
    std::vector<RaceType> found;
    for (const RaceType& race : m_raceData)
        if (race.name.find(text) != std::string::npos)
            found.push_back(race);
    return found;
}
