#pragma once
// The minimap and satellite-map tests: the world's fixture with a write
// directory, "max-z" 15, the warnings and errors logged, the QVMM files of
// tests/world/qvmm.py, and a recorded draw pool whose adds are collected
// with the clip rectangle and opacity they were recorded under.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../graphics/poolrecorders.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/texturemanager.h"
#include "thingkit.h"
#include "world/gameconfig.h"
#include "world/minimap.h"

inline void PrintTo(const MinimapTile& t, std::ostream* os)
{
    *os << "{" << int(t.flags) << ", " << int(t.color) << ", " << int(t.speed) << "}";
}

namespace minimapkit {

struct Added
{
    std::string event; // "ADD_FILLED" or "ADD_RECT"
    Rect rect, src, clip;
    uint32_t color = 0;
    float opacity = 1.0f;
    bool operator==(const Added&) const = default;
};

inline std::vector<Added>& added()
{
    static std::vector<Added> list;
    return list;
}

inline void collectAdds(const DrawTraceRecord& r)
{
    const PoolState& state = g_drawPool.getCurrentPool()->getCurrentState();
    added().push_back({r.event, r.rect, r.srcRect, state.clipRect, r.color.rgba(), state.opacity});
}

class Minimaps : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        ASSERT_TRUE(g_resources.setWriteDir(dir.string()));
        g_gameConfig.setMapMaxZ(15);
        g_minimap.init();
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
    // QVMM files in the test's folder: {name: write spec, ...} (see qvmm.py).
    void writeQvmm(const nlohmann::json& specs)
    {
        dvtest::RunOptions options;
        options.input = specs.dump();
        const auto done = dvtest::runProgram({"/usr/bin/python3", Script, "write", dir.string()}, options);
        ASSERT_TRUE(done.ok()) << done.err;
    }
    void writeQvmm(const std::string& name, const nlohmann::json& spec) { writeQvmm(nlohmann::json{{name, spec}}); }
    // Python's reading of QVMM files of the test's folder, one a name.
    nlohmann::json readQvmm(const std::vector<std::string>& names)
    {
        std::vector<std::string> argv{"/usr/bin/python3", Script, "read"};
        for (const std::string& name : names)
            argv.push_back((dir / name).string());
        const auto done = dvtest::runProgram(argv);
        EXPECT_TRUE(done.ok()) << done.err;
        return done.ok() ? nlohmann::json::parse(done.out) : nlohmann::json::array();
    }
    static constexpr const char* Script = DV_SOURCE_DIR "/tests/world/qvmm.py";

    std::vector<std::string> logged;
};

// Draws into the interface pool of a recording painter.
class DrawnMinimaps : public Minimaps
{
protected:
    void SetUp() override
    {
        Minimaps::SetUp();
        DrawPool::setFrameBufferFactory([] { return std::make_shared<RecordingFrameBuffer>(fbLog(), 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        added().clear();
        drawtrace::hook.store(collectAdds);
        selectPool(DrawPoolType::FOREGROUND_UI);
    }
    void TearDown() override
    {
        drawtrace::hook.store(nullptr);
        DrawPoolManager::resetCurrentType();
        g_textures.terminate();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        Minimaps::TearDown();
    }
    static std::vector<std::string>& fbLog()
    {
        static std::vector<std::string> log;
        return log;
    }
    // The adds of one kind since the last call, then none.
    static std::vector<Added> take(const std::string& event)
    {
        std::vector<Added> kept;
        for (const Added& a : added())
            if (a.event == event)
                kept.push_back(a);
        added().clear();
        return kept;
    }

    RecordingPainter painter;
};

} // namespace minimapkit
