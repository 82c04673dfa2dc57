// libFuzzer target: one server message through ProtocolGame::parseMessage
// with a local player, the asset types of assets.json and a Lua g_game whose
// every field is an empty function, so each event's arguments are pushed.
// An input is
//   u16 client version, u16 protocol version (little-endian; a value
//   outside the supported range is folded into it), 18 bytes of feature
//   bits (feature f is bit f % 8 of byte f / 8), then the message, opcode first
// (`python3 -m gamepeer corpus` writes seeds in this form). Every input
// starts from a disconnected game, an empty map centred on floor 7 and a
// new player; the
// message may fail to parse, but never crash, read past its end or leave the
// dispatcher's timers to pile up. With DISPATCH_FUZZ_CLEAN=1 in the
// environment a parse failure or an unhandled opcode aborts: the peer's seeds
// must parse at the version they were written for. (What the game makes of a
// parsed message in an empty game, such as a ping answer with none sent, is
// not the parser's failure.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "gamekit.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

namespace {

constexpr size_t HeaderSize = 4 + gamefuzz::FeatureBytes;

bool g_mustParseCleanly = false;
std::string g_firstError;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    gamefuzz::init("dispatch_fuzz", argv);
    const char* clean = std::getenv("DISPATCH_FUZZ_CLEAN");
    g_mustParseCleanly = clean && std::string_view(clean) == "1";
    if (g_mustParseCleanly)
        g_logger.setLevel(Fw::LogWarning);
    g_logger.setOnLog([](Fw::LogLevel, std::string_view text, int64_t) {
        const bool parseFailure = text.find("ProtocolGame parse message exception") != std::string_view::npos ||
                                  text.find("Unhandled opcode") != std::string_view::npos;
        if (parseFailure && g_firstError.empty())
            g_firstError = text;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize || size - HeaderSize + 64 > InputMessage::BUFFER_MAXSIZE)
        return -1;
    gamefuzz::applyHeader(data);

    // The map is centred where a floor change or a step can go either way.
    g_map.setCentralPosition(Position(1000, 1000, 7));
    const auto player = std::make_shared<LocalPlayer>();
    const auto protocol = std::make_shared<gamefuzz::FuzzProtocol>();
    protocol->usePlayer(player);
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string_view(reinterpret_cast<const char*>(data + HeaderSize), size - HeaderSize));
    message->setReadPos(message->getHeaderPos());
    g_firstError.clear();
    protocol->parseMessage(message);
    if (message->getReadSize() > int64_t(message->getMessageSize()))
        std::abort(); // a reader went past the message's end
    g_dispatcher.poll(); // the log's observers hear of a message through the dispatcher
    if (g_mustParseCleanly && !g_firstError.empty()) {
        std::fprintf(stderr, "seed at client %u, protocol %u did not parse: %s\n", g_game.getClientVersion(),
                     g_game.getProtocolVersion(), g_firstError.c_str());
        std::abort();
    }
    protocol->usePlayer(nullptr);
    gamefuzz::settle();
    if (g_dispatcher.scheduledCount() > 64)
        std::abort(); // timers that outlive the game they belong to
    return 0;
}
