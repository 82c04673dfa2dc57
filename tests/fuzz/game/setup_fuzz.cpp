// libFuzzer target: the game set-up file, then a server message read under
// it, then the local player's step in each direction. An input is the set-up
// file's text up to the first zero byte, then the header of dispatch_fuzz
// (versions and feature bits, 22 bytes) and the message, opcode first. The
// file may be refused and the message may fail to parse, but nothing they
// hold can make a step or a frame of it crash or overflow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/core/dispatcher.h"
#include "game/game.h"
#include "gamekit.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

namespace {

constexpr size_t HeaderSize = 4 + gamefuzz::FeatureBytes;
constexpr Plx::Direction Directions[] = {Plx::North, Plx::East, Plx::South, Plx::West,
                                         Plx::NorthEast, Plx::SouthEast, Plx::SouthWest, Plx::NorthWest};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    gamefuzz::init("setup_fuzz", argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!zero || size_t(data + size - (zero + 1)) < HeaderSize)
        return -1;
    const uint8_t* header = zero + 1;
    const size_t messageSize = size_t(data + size - header) - HeaderSize;
    if (messageSize + 64 > InputMessage::BUFFER_MAXSIZE)
        return -1;
    std::ofstream((gamefuzz::folder() / "data/setup.qvml").string(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(zero - data));
    g_gameConfig = GameConfig();
    g_gameConfig.setLastSupportedVersion(gamefuzz::LastVersion);
    g_gameConfig.loadSetup();
    gamefuzz::applyHeader(header);

    const auto player = std::make_shared<LocalPlayer>();
    const auto protocol = std::make_shared<gamefuzz::FuzzProtocol>();
    protocol->usePlayer(player);
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string_view(reinterpret_cast<const char*>(header + HeaderSize), messageSize));
    message->setReadPos(message->getHeaderPos());
    protocol->parseMessage(message);

    // The player where the message put it, or in the middle of the map.
    Position at = player->getPosition();
    if (!at.isValid()) {
        at = Position(1000, 1000, 7);
        g_map.setCentralPosition(at);
        g_map.addThing(player, at);
    }
    player->setSpeed(uint16_t(1 + data[0] * 7));
    for (const Plx::Direction direction : Directions) {
        const Position from = player->getPosition();
        const Position to = from.translatedToDirection(direction);
        if (!from.isValid() || !to.isValid())
            break;
        player->walk(from, to);
        // Frames through the step, then past its end.
        for (int frame = 0; frame < 4; ++frame) {
            gamefuzz::clock().advanceMillis(frame < 3 ? 16 : 70'000);
            g_clock.update();
            g_dispatcher.poll();
        }
        player->stopWalking();
    }
    protocol->usePlayer(nullptr);
    gamefuzz::settle();
    if (g_dispatcher.scheduledCount() > 64)
        std::abort(); // timers that outlive the game they belong to
    return 0;
}
