/*
 * Takes a server message apart opcode by opcode until its end. Each opcode goes first to the Lua
 * hook; if that declines, to the parser chosen from the opcode table, then to parseUnbuilt, and
 * last to a warning that drops the rest of the message. The first opcode above 0x32 may start the
 * game before it is handled. An exception ends the message and is reported to both the logger and
 * the packet log.
 */
#include <chrono>

#include <fmt/format.h>

#include "base/core/stats.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "game/protocol/packetlog.h"
#include "game/protocol/protocolgame.h"
#include "lua/luacallfield.h"
#include "net/inputmessage.h"

namespace {
constexpr int StatTypeOpcode = 6;
constexpr uint8_t FeatureGameStartOnEnter = 35;
// Bytes of an unknown opcode's rest shown in its warning.
constexpr int64_t UnhandledShown = 32;

// Whether the Lua hook took the opcode over: its first result decides, as Lua
// reads the first value of a call in a condition; a Lua error counts as no
// answer.
bool hookTakes(ProtocolGame& protocol, int opcode, const Protocol::InputMessagePtr& message)
{
    const int results = protocol.luaCallLuaField("onOpcode", opcode, message);
    if (results < 1)
        return false;
    // The results stay on the Lua stack until this goes out of scope, after the cast below has
    // read the first of them. With 2 results that one lies at index -2, hence -results.
    luacall::PopOnExit pop{results};
    return g_lua.castValue<bool>(-results);
}

std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Each byte takes three characters, as 10 becomes "0A ", and the last space stays.
    text.reserve(bytes.size() * 3);
    for (const uint8_t byte : bytes)
        fmt::format_to(std::back_inserter(text), "{:02X} ", byte);
    return text;
}
} // namespace

void ProtocolGame::parseMessage(const InputMessagePtr& message)
{
    // Both live outside the try so that the catch can report them; -1 means no opcode yet.
    int opcode = -1;
    int previousOpcode = -1;
    // Any exception, not only the engine's: a bad feature number throws
    // std::out_of_range, and nothing may leave the dispatcher.
    try {
        while (!message->eof()) {
            opcode = message->getU8();
            const auto start = std::chrono::steady_clock::now();
            // 0x32 itself does not start the game, 0x33 does. The start comes before the opcode is
            // handled, so its parser already finds the game online.
            if (!m_gameInitialized && opcode > 0x32 && !g_game.getFeature(FeatureGameStartOnEnter)) {
                g_game.processGameStart();
                m_gameInitialized = true;
            }
            const uint32_t readPos = message->getReadPos();
            if (!hookTakes(*this, opcode, message)) {
                // The hook may have read part of the body before declining, so the parser is put
                // back to the first byte after the opcode. When the hook accepts, the position
                // stays where it left it, and the next opcode is read from there.
                message->setReadPos(readPos);
                dispatch(opcode, previousOpcode, message);
                previousOpcode = opcode;
            }
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            g_stats.add(StatTypeOpcode, fmt::format("{} (0x{:02X})", opcode, opcode), uint64_t(micros.count()));
        }
    } catch (const std::exception& e) {
        // The rest of the message is given up: after a failed parse nothing tells where the next
        // opcode begins.
        reportParseError(*message, opcode, previousOpcode, e.what());
    }
}

void ProtocolGame::dispatch(int opcode, int previousOpcode, const InputMessagePtr& message)
{
    const opcodes::Choice choice = opcodes::choose(uint8_t(opcode));
    if (choice.parse) {
        (this->*choice.parse)(message);
        return;
    }
    if (parseUnbuilt(uint8_t(opcode), message))
        return;
    skipUnhandled(opcode, previousOpcode, message);
}

void ProtocolGame::skipUnhandled(int opcode, int previousOpcode, const InputMessagePtr& message)
{
    const uint32_t unread = message->getUnreadSize();
    // At most 32 bytes are shown: of 100 unread, the first 32. Peeking leaves the read position
    // alone, so the skip below still covers the whole rest.
    g_logger.warning("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{:02X} ({}); next bytes: {}",
                     g_game.getClientVersion(), opcode, opcode, unread, previousOpcode, previousOpcode,
                     hexBytes(message->peekBytes(std::min<int64_t>(unread, UnhandledShown))));
    // An unknown opcode has no known length, so any opcodes behind it go too, and the loop in
    // parseMessage ends.
    message->skipBytes(unread);
}

void ProtocolGame::reportParseError(const InputMessage& message, int opcode, int previousOpcode, const char* what)
{
    const uint32_t unread = message.getUnreadSize();
    const uint32_t pos = message.getReadPos();
    // Here the whole unread rest is printed, without the limit of 32.
    const std::string bytes = hexBytes(message.peekBytes(unread));
    const uint16_t protocol = g_game.getProtocolVersion();
    g_logger.error("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{:02X} ({:d}), "
                   "prev opcode: 0x{:02X} ({:d}), protocol: {}): {}\nNext unread bytes: {}\n",
                   message.getMessageSize(), unread, pos, opcode, opcode, previousOpcode, previousOpcode, protocol, what,
                   bytes);
    packetlog::append(fmt::format("[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{:02X} ({:d}), "
                                  "prev: 0x{:02X} ({:d}), error: {}\nBytes: {}\n",
                                  unread, pos, protocol, opcode, opcode, previousOpcode, previousOpcode, what, bytes));
}
