// libFuzzer target: legacy thing-type records read three ways agree. A
// stream in memory reads records of the common shape whole and the others
// field by field; a stream reading its file always reads field by field. For
// every record both streams give the same fields and end position, or both
// fail having read the same fields. Input: a version index and category
// byte, a feature byte, then the records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <physfs.h>

#include "assets/assetsgame.h"
#include "assets/thingtype.h"
#include "base/core/gameinfo.h"
#include "base/log/filestream.h"
#include "base/stdext/exception.h"
#include "samethingtype.h"

namespace {

constexpr uint16_t kVersions[] = {710, 740, 755, 772, 780, 860, 1010, 1050, 1057, 1098, 1100, 1281};
constexpr uint8_t kFeatures[] = {assets::FeatureSpritesU32, assets::FeatureIdleAnimations, assets::FeatureFrameGroups,
                                 assets::FeatureNegativeOffset};

// The error text, or nullopt when the record read.
std::optional<std::string> read(ThingType& type, uint16_t id, ThingCategory category, FileStream& stream)
{
    try {
        type.unserialize(id, category, stream);
    } catch (const stdext::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::string folder()
{
    static const std::string path = [] {
        char name[] = "/tmp/dat_fuzz.XXXXXX";
        check(mkdtemp(name) != nullptr);
        check(PHYSFS_init(nullptr) && PHYSFS_mount(name, "/", 1));
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string dir = folder();
    StandInGameInfo& game = standInGameInfo();
    game.reset();
    game.setClientVersion(kVersions[(data[0] & 15) % std::size(kVersions)]);
    for (size_t i = 0; i < std::size(kFeatures); ++i)
        game.setFeature(kFeatures[i], data[1] >> i & 1);
    const auto category = ThingCategory((data[0] >> 4) & 3);

    {
        std::ofstream out(dir + "/things.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), std::streamsize(size - 2));
    }
    PHYSFS_File* handle = PHYSFS_openRead("/things.dat");
    check(handle != nullptr);
    FileStream file("things.dat", handle, false);
    FileStream memory("things.dat", std::span<const uint8_t>(data + 2, size - 2));
    check(!file.isInMemory() && memory.isInMemory());

    for (uint16_t id = 100; id < 164 && memory.tell() < memory.size(); ++id) {
        ThingType fromMemory, fromFile;
        const std::optional<std::string> a = read(fromMemory, id, category, memory);
        const std::optional<std::string> b = read(fromFile, id, category, file);
        // Both fail or neither; the texts differ (a file's read failure
        // names the file system's reason, a string read in memory its own).
        check(a.has_value() == b.has_value());
        sameType(fromMemory, fromFile);
        if (a)
            break;
        check(memory.tell() == file.tell());
    }
    return 0;
}
