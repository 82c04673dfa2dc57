// libFuzzer target: a packet record played into a live game, as a user's
// "play record" does: the record reader, then the first-message rules and
// every message in sequence on one game, with attached effects and
// paperdolls registered so the messages that attach them find them. An input
// is the header of dispatch_fuzz (versions and feature bits, 22 bytes), then
// the record file. Playback may stop anywhere, but never crash, read past a
// message or leave timers behind the game.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "base/core/dispatcher.h"
#include "game/game.h"
#include "gamekit.h"
#include "net/connection.h"

namespace {

constexpr size_t HeaderSize = 4 + gamefuzz::FeatureBytes;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    gamefuzz::init("replay_fuzz", argv);
    gamefuzz::registerAttachments();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize)
        return -1;
    gamefuzz::applyHeader(data);
    std::ofstream("records/in.rec", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + HeaderSize), std::streamsize(size - HeaderSize));
    size_t lines = 0;
    for (size_t i = HeaderSize; i < size; ++i)
        lines += data[i] == '\n';
    try {
        g_game.playRecord("in.rec");
    } catch (const std::exception&) {
        return 0; // a record that cannot be opened plays nothing
    }
    // Each round lets a day pass, so every recorded offset up to then is due;
    // one round a line plays them all.
    for (size_t round = 0; round < lines + 4; ++round) {
        gamefuzz::clock().advanceMillis(86'400'000);
        g_clock.update();
        g_dispatcher.poll();
        Connection::poll(); // the player's messages reach the game through the I/O jobs
        g_mapTextDispatcher.poll();
    }
    gamefuzz::settle();
    if (g_dispatcher.scheduledCount() > 64)
        std::abort(); // timers that outlive the game they belong to
    return 0;
}
