#pragma once
// The minimap and satellite-map tests: the draw world with a write
// directory, "max-z" 15, the interface pool selected, the warnings and
// errors logged, and the QVMM files of tests/world/qvmm.py.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "thingkit.h"
#include "world/gameconfig.h"
#include "world/minimap/minimap.h"
#include "support/paths.h"

inline void PrintTo(const MinimapTile& t, std::ostream* os)
{
    *os << "{" << int(t.flags) << ", " << int(t.color) << ", " << int(t.speed) << "}";
}

namespace minimapkit {

// Over the draw world, or a world of tiles.
template<typename World>
class MinimapsOn : public World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        ASSERT_TRUE(g_resources.setWriteDir(this->dir.string()));
        g_gameConfig.setMapMaxZ(15);
        g_minimap.init();
        World::select(DrawPoolType::FOREGROUND_UI);
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogWarning)
                logged.emplace_back(text);
        });
    }
    void TearDown() override
    {
        g_minimap.clean();
        World::TearDown();
    }
    // The lines logged since the last call.
    std::vector<std::string> takeLogged()
    {
        g_dispatcher.poll();
        return std::exchange(logged, {});
    }
    // The rectangles of one kind added since the last call (the others dropped).
    static std::vector<thingkit::Added> take(const std::string& event)
    {
        std::vector<thingkit::Added> kept;
        for (thingkit::Added& a : World::takeAdded())
            if (a.event == event)
                kept.push_back(std::move(a));
        return kept;
    }
    // QVMM files in the test's folder: {name: write recipe, ...} (see qvmm.py).
    void writeQvmm(const nlohmann::json& recipes)
    {
        dvtest::RunOptions options;
        options.input = recipes.dump();
        const auto done = dvtest::runProgram({"/usr/bin/python3", Script, "write", this->dir.string()}, options);
        ASSERT_TRUE(done.ok()) << done.err;
    }
    void writeQvmm(const std::string& name, const nlohmann::json& recipe) { writeQvmm(nlohmann::json{{name, recipe}}); }
    // Python's reading of QVMM files of the test's folder, one a name.
    nlohmann::json readQvmm(const std::vector<std::string>& names)
    {
        std::vector<std::string> argv{"/usr/bin/python3", Script, "read"};
        for (const std::string& name : names)
            argv.push_back((this->dir / name).string());
        const auto done = dvtest::runProgram(argv);
        EXPECT_TRUE(done.ok()) << done.err;
        return done.ok() ? nlohmann::json::parse(done.out) : nlohmann::json::array();
    }
    static inline const std::string Script = dvtest::sourceDir() + "/tests/world/qvmm.py";

    std::vector<std::string> logged;
};

using Minimaps = MinimapsOn<thingkit::DrawWorld>;

// What a test expects of one recorded rectangle.
struct Drawn
{
    std::string event;
    Rect dest, src, clip;
    uint32_t color;
    float opacity;
};

inline std::vector<Drawn> drawn(const std::vector<thingkit::Added>& added)
{
    std::vector<Drawn> list;
    for (const thingkit::Added& a : added)
        list.push_back({a.event, a.dest, a.src, a.clip, a.color.rgba(), a.opacity});
    return list;
}

inline bool operator==(const Drawn& a, const Drawn& b)
{
    return a.event == b.event && a.dest == b.dest && a.src == b.src && a.clip == b.clip && a.color == b.color &&
           a.opacity == b.opacity;
}

inline void PrintTo(const Drawn& d, std::ostream* os)
{
    *os << d.event << " " << d.dest << " src " << d.src << " clip " << d.clip << " #" << std::hex << d.color
        << std::dec << " opacity " << d.opacity;
}

} // namespace minimapkit
