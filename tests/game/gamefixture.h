#pragma once
// What the game tests share: the Lua engine with the protocol classes, the
// test RSA key and authentication settings, Game set to a version and
// features, the logger's lines, and a loop that drives the network.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log/logger.h"
#include "game/protocol/protocolgame.h"
#include "support/gamepeer.h"

namespace gametest {

// The last version the tests' configuration supports.
constexpr uint16_t LastSupportedVersion = 1600;

// The authentication settings the client uses, as the peer's --auth text.
std::string authText();

// A message the client sent, as the peer reports it: its builder and fields.
inline nlohmann::json msg(const char* builder, nlohmann::json fields = nlohmann::json::object())
{
    fields["builder"] = builder;
    return fields;
}

// Polls the network and the dispatcher once.
void pumpOnce();
// Pumps until the condition holds or the time-out passes; the condition's last value.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Game's client and protocol version (both `version`) and exactly these features.
void setGame(uint16_t version, const std::vector<int>& features);

// Sets g_game to a table whose every event appends "name arg ..." to a list:
// things as "#id", positions as "x,y,z", lists joined by "," (a list in a
// list in parentheses), records as sorted "key=value" pairs, the rest through
// tostring.
void catchGameEvents();
// The list so far; emptied when `take`.
std::vector<std::string> gameEvents(bool take = true);

// Every line logged while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines(Fw::LogLevel level) const;
    std::string all() const;

private:
    std::vector<std::pair<Fw::LogLevel, std::string>> m_lines;
};

// A protocol whose opcodes without a parser can be given one by the test.
class TestProtocolGame : public ProtocolGame
{
public:
    std::function<bool(uint8_t, const Protocol::InputMessagePtr&)> unbuilt;
    void usePlayer(const LocalPlayerPtr& player) { setLocalPlayer(player); }

protected:
    bool parseUnbuilt(uint8_t opcode, const Protocol::InputMessagePtr& message) override
    {
        return unbuilt ? unbuilt(opcode, message) : false;
    }
};

// Ends the run of g_game and gives the features back after each test.
class GameTest : public testing::Test
{
protected:
    void TearDown() override;
};

} // namespace gametest
