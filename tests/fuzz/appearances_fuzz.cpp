// libFuzzer target: the appearances catalogue and the static data through
// g_things, against libprotobuf reading the same bytes. Bytes that protobuf
// refuses never load. Loaded static data holds protobuf's monsters then
// bosses, by id and name. Loaded appearances give, for every id of every
// category, the same types as the bytes protobuf writes back from its parse:
// the reader depends on the message alone. Input: a byte (odd: static
// data), then the file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <google/protobuf/stubs/logging.h>

#include "assets/proto/appearances.pb.h"
#include "assets/proto/staticdata.pb.h"
#include "assets/thingtypemanager.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "samethingtype.h"

namespace {

std::filesystem::path folder()
{
    static const std::filesystem::path path = [] {
        char name[] = "/tmp/appearances_fuzz.XXXXXX";
        check(mkdtemp(name) != nullptr);
        g_resources.init(nullptr);
        check(g_resources.addSearchPath(name));
        g_lua.init();
        g_things.init();
        google::protobuf::SetLogHandler([](google::protobuf::LogLevel, const char*, int, const std::string&) {});
        std::ofstream(std::filesystem::path(name) / "catalog-content.json")
            << R"([{"type": "appearances", "file": "a.dat"}, {"type": "staticdata", "file": "s.dat"}])";
        return std::filesystem::path(name);
    }();
    return path;
}

void write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::vector<ThingTypePtr>> snapshot()
{
    std::vector<std::vector<ThingTypePtr>> all;
    for (uint8_t c = 0; c < ThingInvalidCategory; ++c)
        all.push_back(g_things.getThingTypes(c));
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::filesystem::path dir = folder();
    standInGameInfo().reset();
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    if (data[0] & 1) {
        pallirex::protobuf::staticdata::Staticdata reference;
        const bool parsed = reference.ParseFromString(bytes);
        write(dir / "s.dat", bytes);
        const bool loaded = g_things.loadStaticData("/");
        check(parsed || !loaded);
        if (!loaded)
            return 0;
        const auto& races = g_things.getRaces();
        check(races.size() == size_t(reference.monsters_size()) + reference.bosses_size());
        for (size_t i = 0; i < races.size(); ++i) {
            const bool boss = i >= size_t(reference.monsters_size());
            const auto& creature = boss ? reference.bosses(int(i - reference.monsters_size())) : reference.monsters(int(i));
            check(races[i].raceId == creature.raceid() && races[i].name == creature.name() && races[i].boss == boss);
        }
        return 0;
    }

    pallirex::protobuf::appearances::Appearances reference;
    const bool parsed = reference.ParseFromString(bytes);
    write(dir / "a.dat", bytes);
    const bool loaded = g_things.loadAppearances("/");
    check(parsed || !loaded);
    if (!loaded)
        return 0;
    const auto first = snapshot();
    std::string again;
    check(reference.SerializeToString(&again));
    write(dir / "a.dat", again);
    check(g_things.loadAppearances("/"));
    const auto second = snapshot();
    for (size_t c = 0; c < first.size(); ++c) {
        check(first[c].size() == second[c].size());
        for (size_t id = 0; id < first[c].size(); ++id)
            sameType(*first[c][id], *second[c][id]);
    }
    return 0;
}
