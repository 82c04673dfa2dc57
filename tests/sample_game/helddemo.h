#pragma once
// The demo world with its creatures kept at home for an hour, so that only
// the player moves and nothing stands in its way.
#include <memory>

#include <nlohmann/json.hpp>

#include "support/gamepeer.h"
#include "support/support.h"

namespace dvtest {

inline std::unique_ptr<GamePeer> heldDemo(const TempDir& home)
{
    nlohmann::json world = nlohmann::json::parse(readFile(GamePeer::demoWorldFile()));
    world["hold"] = 3600;
    const fs::path file = home.path() / "demo-held.json";
    writeFile(file, world.dump());
    return GamePeer::demo(file.string());
}

} // namespace dvtest
