/*
 * Brings up the engine that the game tests share and gives them the helpers to drive it. A global
 * environment, registered while static objects are built, starts the resources, Lua, its class
 * bindings and the keys before the tests and stops them afterwards. A test sets g_game with
 * setGame, lets catchGameEvents turn its events into text, and reads them with gameEvents. The
 * network and the dispatcher are driven by pumpOnce and pumpUntil, so a test that waits for either
 * must pump. GameTest::TearDown then ends the run and resets g_game for the next test.
 */
#include "gamefixture.h"

#include <fstream>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/connection.h"
#include "net/crypt.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "support/thingclasses.h"
#include "world/things/container.h"
#include "world/gameconfig.h"
#include "world/creatures/localplayer.h"

namespace gametest {

namespace {

// Single source of the settings: the client gets them through setAuthSettings and the peer through
// authText, and the two must agree. Key byte i is 0xA0 + i, so byte 3 is 0xA3.
AuthSettings testAuth()
{
    AuthSettings auth;
    for (size_t i = 0; i < auth.key.size(); ++i)
        auth.key[i] = uint8_t(0xA0 + i);
    auth.tag = {0xD7, 0x4E, 0x91};
    return auth;
}

void loadTestKey()
{
    std::ifstream numbers(dvtest::GamePeer::keyNumbersFile());
    std::string n, e, d, p, q;
    numbers >> n >> e >> d >> p >> q;
    // q is read last, so a missing file or any missing number leaves it empty. ASSERT returns from
    // this function alone; SetUp goes on.
    ASSERT_FALSE(q.empty()) << "the RSA test key's numbers are missing";
    g_crypt.rsaSetPublicKey(n, e);
    g_crypt.rsaSetPrivateKey(p, q, d);
}

class GameEnvironment : public testing::Environment
{
public:
    explicit GameEnvironment(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    void SetUp() override
    {
        g_resources.init("test_game");
        dvtest::writeTypingIcon(m_dir / "images/game/console/typing.png");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        // Lua must be running before classes are registered, and the protocol classes follow from
        // base to derived.
        g_lua.init();
        g_lua.registerClass<InputMessage>("InputMessage");
        g_lua.registerClass<OutputMessage>("OutputMessage");
        g_lua.registerClass<Protocol>("Protocol");
        g_lua.registerClass<ProtocolGame, Protocol>("ProtocolGame");
        g_lua.registerClass<TestProtocolGame, ProtocolGame>("TestProtocolGame");
        // The local player raises its events as it is named.
        dvtest::registerThingClasses();
        g_lua.bindClassMethod<InputMessage, &InputMessage::getU8>("getU8");
        g_lua.bindClassMethod<InputMessage, &InputMessage::getU16>("getU16");
        setAuthSettings(testAuth());
        loadTestKey();
        // As the modules raise it: every version the tests use is supported.
        g_gameConfig.setLastSupportedVersion(LastSupportedVersion);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of the start: connections, then Lua, then resources.
        Connection::terminate();
        g_lua.terminate();
        g_resources.terminate();
    }

private:
    std::filesystem::path m_dir;
};

// The work directory of the whole program: the tests write "packet.log"
// and "records" into it.
dvtest::TempDir g_workDir{"game"};
// Objects in one source file are built from top to bottom, so the directory exists before it is
// entered and before the environment takes its path. GoogleTest owns and deletes the environment.
dvtest::WorkDir g_work{g_workDir.path()};
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GameEnvironment(g_workDir.path()));

} // namespace

std::string authText()
{
    const AuthSettings auth = testAuth();
    return toHex(auth.key.data(), auth.key.size()) + ":" + toHex(auth.tag.data(), auth.tag.size());
}

void pumpOnce()
{
    // The clock goes first so that the dispatcher judges due events by the current time; the
    // network goes before the dispatcher so that work queued by a message can run in the same
    // pass.
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // Measured on the steady clock, since a test may put g_clock on a clock that stands still.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pumpOnce();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void setGame(uint16_t version, const std::vector<int>& features)
{
    // The versions come first because a new client version clears the features. An unchanged one
    // keeps them, so the loop still has to switch off those left over.
    g_game.setClientVersion(version);
    g_game.setProtocolVersion(version);
    for (int f = 0; f < GameInfo::FeatureCount; ++f)
        g_game.setFeature(uint8_t(f), false);
    for (const int f : features)
        g_game.enableFeature(uint8_t(f));
}

void catchGameEvents()
{
    g_lua.bindGlobalFunction("thingIdOf", [](const ThingPtr& thing) { return thing ? thing->getId() : 0u; });
    // The __index function answers to any event name, so no event is lost for want of a handler.
    // Going by select('#') keeps nil arguments, which print as "nil".
    g_lua.runBuffer(R"(
        gameEventList = {}
        local text
        function text(v)
            if type(v) == 'userdata' then return '#' .. thingIdOf(v) end
            if type(v) == 'table' and v.x then return v.x .. ',' .. v.y .. ',' .. v.z end
            if type(v) == 'table' and #v == 0 and next(v) ~= nil then
                local keys = {}
                for k in pairs(v) do keys[#keys + 1] = k end
                table.sort(keys)
                for i, k in ipairs(keys) do keys[i] = k .. '=' .. text(v[k]) end
                return table.concat(keys, ' ')
            end
            if type(v) == 'table' then
                local parts = {}
                for i, x in ipairs(v) do
                    parts[i] = type(x) == 'table' and not x.x and '(' .. text(x) .. ')' or text(x)
                end
                return table.concat(parts, ',')
            end
            return tostring(v)
        end
        g_game = setmetatable({}, {__index = function(_, name)
            return function(...)
                local line = name
                for i = 1, select('#', ...) do line = line .. ' ' .. text((select(i, ...))) end
                gameEventList[#gameEventList + 1] = line
            end
        end})
    )", "=catchGameEvents");
}

std::vector<std::string> gameEvents(bool take)
{
    g_lua.getGlobal("gameEventList");
    auto events = g_lua.popValue<std::vector<std::string>>();
    if (take)
        g_lua.runBuffer("gameEventList = {}", "=gameEvents");
    return events;
}

LogCapture::LogCapture()
{
    // The callback holds `this`, so the destructor must remove it. It sets none instead of an
    // earlier one, so captures should not be nested.
    g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) { m_lines.emplace_back(level, std::string(text)); });
}

LogCapture::~LogCapture()
{
    g_logger.setOnLog(nullptr);
}

std::vector<std::string> LogCapture::lines(Fw::LogLevel level) const
{
    std::vector<std::string> out;
    for (const auto& [l, text] : m_lines)
        if (l == level)
            out.push_back(text);
    return out;
}

std::string LogCapture::all() const
{
    std::string out;
    for (const auto& line : m_lines)
        out += line.second + "\n";
    return out;
}

void GameTest::TearDown()
{
    // Disconnecting comes first, as versions cannot change while online. The pump runs what that
    // queued while the features and Lua's g_game are still there.
    g_game.processDisconnect();
    pumpOnce();
    setGame(0, {});
    g_lua.runBuffer("g_game = nil", "=teardown");
}

} // namespace gametest
