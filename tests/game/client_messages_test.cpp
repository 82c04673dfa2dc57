// Every client message on a logged-in connection (XTEA on, sequence numbers
// or checksum by version), decoded by our game peer from the message tables:
// one row per builder and branch. A row that sends nothing must leave no
// message behind: the next row's message is the next one the peer reads.
#include <map>

#include "gamefixture.h"

#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/messagemodes.h"
#include "lua/luacallrecords.h"

using namespace gametest;
using nlohmann::json;

namespace {

using Call = std::function<void(ProtocolGame&)>;
using Dir = std::vector<Plx::Direction>;

// What a row must give: a decoded message, nothing, or a throw that sends nothing.
struct Row
{
    const char* what;
    int version;
    std::vector<int> features;
    Call call;
    json message; // {"builder": name, fields...}; null when nothing is sent; "throws"
    std::vector<std::string> log = {}; // logged texts, in this order
};

const Position P1(0x1234, 0x5678, 7);
const Position P2(0xFFFF, 3, 0);
const Position Wide(0x12345, 0x10002, 9); // written as its low 16 bits

json pos(const Position& p)
{
    return json::array({p.x & 0xFFFF, p.y & 0xFFFF, p.z});
}

std::string repeat(size_t n)
{
    return std::string(n, 'm');
}

Outfit fullOutfit()
{
    Outfit o;
    o.lookType = 0x0183;
    o.head = 1, o.body = 2, o.legs = 3, o.feet = 4;
    o.addons = 3;
    o.mount = 0x0170;
    o.mounted = true;
    o.familiar = 0x0321;
    o.randomizeMount = true;
    o.wings = 11, o.aura = 12, o.effect = 13;
    o.shader = "outline";
    return o;
}

// Runs the rows in order; rows of one version and feature set share a connection.
void runRows(const std::vector<Row>& rows)
{
    std::vector<size_t> firstOfSession;
    json sessions = json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i].version == rows[i - 1].version && rows[i].features == rows[i - 1].features)
            continue;
        firstOfSession.push_back(i);
        json features = rows[i].features;
        features.push_back(63);
        if (rows[i].version < 1200)
            features.push_back(1);
        sessions.push_back({{"client", rows[i].version},
                            {"features", features},
                            {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}});
    }
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();

    int received = 0;
    auto nextMessage = [&] {
        const std::string line = peer.waitLine("RECV ", received, std::chrono::seconds(15), pumpOnce);
        ++received;
        return line;
    };
    for (size_t s = 0; s < firstOfSession.size(); ++s) {
        const size_t begin = firstOfSession[s];
        const size_t end = s + 1 < firstOfSession.size() ? firstOfSession[s + 1] : rows.size();
        std::vector<int> features = rows[begin].features;
        features.push_back(63);
        if (rows[begin].version < 1200)
            features.push_back(1);
        setGame(uint16_t(rows[begin].version), features);
        buildMessageModes(rows[begin].version);
        g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight Rho", "", "");
        ASSERT_FALSE(peer.waitLine("LOGIN ", int(s), std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
        const auto protocol = g_game.getProtocolGame();
        ASSERT_TRUE(protocol);

        for (size_t i = begin; i < end; ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(row.version) + ", features " +
                         json(row.features).dump());
            LogCapture log;
            if (row.message == "throws")
                EXPECT_THROW(row.call(*protocol), stdext::exception);
            else
                row.call(*protocol);
            size_t at = 0;
            for (const std::string& text : row.log) {
                at = log.all().find(text, at);
                EXPECT_NE(at, std::string::npos) << "'" << text << "' in order in: " << log.all();
            }
            if (!row.message.is_object())
                continue;
            const std::string line = nextMessage();
            ASSERT_FALSE(line.empty()) << peer.output();
            const std::string name = row.message["builder"];
            ASSERT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line;
            const json got = json::parse(line.substr(line.find('{')));
            EXPECT_FALSE(got.contains("extra")) << line;
            for (const auto& [key, value] : row.message.items())
                if (key != "builder")
                    EXPECT_EQ(got.value(key, json()), value) << key << " in " << line;
        }
        // Nothing more than the rows' messages came: the next one is this stop.
        protocol->sendStop();
        const std::string line = nextMessage();
        EXPECT_EQ(line.rfind("RECV sendStop {", 0), 0u) << line;
        g_game.processDisconnect();
        EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(s), 0, std::chrono::seconds(15), pumpOnce).empty());
    }
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
    EXPECT_EQ(peer.output().find("RECV unknown"), std::string::npos) << peer.output();
}

json msg(const char* builder, json fields = json::object())
{
    fields["builder"] = builder;
    return fields;
}

class ClientMessagesTest : public GameTest
{
};

TEST_F(ClientMessagesTest, WalkingAndTurning)
{
    using namespace Plx;
    const auto none = json();
    runRows({
        {"auto walk N E SW", 1281, {}, [](ProtocolGame& p) { p.sendAutoWalk(Dir{North, East, SouthWest}); },
         msg("sendAutoWalk", {{"steps", {"N", "E", "SW"}}})},
        {"auto walk every code", 1281, {},
         [](ProtocolGame& p) {
             p.sendAutoWalk(Dir{North, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest, InvalidDirection});
         },
         msg("sendAutoWalk", {{"steps", {"N", "E", "S", "W", "NE", "SE", "SW", "NW", "none"}}})},
        {"keyboard walk of 0", 1281, {}, [](ProtocolGame& p) { p.sendAppendKeyboardWalk({}); }, none},
        {"keyboard walk of 3", 1281, {},
         [](ProtocolGame& p) { p.sendAppendKeyboardWalk(Dir{NorthWest, South, East}); },
         msg("sendAppendKeyboardWalk", {{"steps", {"NW", "S", "E"}}})},
        {"keyboard walk of 4", 1281, {},
         [](ProtocolGame& p) { p.sendAppendKeyboardWalk(Dir{North, North, North, North}); }, none},
        {"keyboard walk with direction 8", 1281, {},
         [](ProtocolGame& p) { p.sendAppendKeyboardWalk(Dir{North, InvalidDirection}); }, none},
        {"walk north", 1281, {}, [](ProtocolGame& p) { p.sendWalkNorth(); }, msg("sendWalkNorth")},
        {"walk east", 1281, {}, [](ProtocolGame& p) { p.sendWalkEast(); }, msg("sendWalkEast")},
        {"walk south", 1281, {}, [](ProtocolGame& p) { p.sendWalkSouth(); }, msg("sendWalkSouth")},
        {"walk west", 1281, {}, [](ProtocolGame& p) { p.sendWalkWest(); }, msg("sendWalkWest")},
        {"stop", 1281, {}, [](ProtocolGame& p) { p.sendStop(); }, msg("sendStop")},
        {"walk north-east", 1281, {}, [](ProtocolGame& p) { p.sendWalkNorthEast(); }, msg("sendWalkNorthEast")},
        {"walk south-east", 1281, {}, [](ProtocolGame& p) { p.sendWalkSouthEast(); }, msg("sendWalkSouthEast")},
        {"walk south-west", 1281, {}, [](ProtocolGame& p) { p.sendWalkSouthWest(); }, msg("sendWalkSouthWest")},
        {"walk north-west", 1281, {}, [](ProtocolGame& p) { p.sendWalkNorthWest(); }, msg("sendWalkNorthWest")},
        {"tutorial vocation", 1281, {}, [](ProtocolGame& p) { p.sendTutorialChangeVocation(4); },
         msg("sendTutorialChangeVocation", {{"value", 4}})},
        {"turn north", 1281, {}, [](ProtocolGame& p) { p.sendTurnNorth(); }, msg("sendTurnNorth")},
        {"turn east", 1281, {}, [](ProtocolGame& p) { p.sendTurnEast(); }, msg("sendTurnEast")},
        {"turn south", 1281, {}, [](ProtocolGame& p) { p.sendTurnSouth(); }, msg("sendTurnSouth")},
        {"turn west", 1281, {}, [](ProtocolGame& p) { p.sendTurnWest(); }, msg("sendTurnWest")},
        {"gm teleport, low 16 bits", 1281, {}, [](ProtocolGame& p) { p.sendGmTeleport(Wide); },
         msg("sendGmTeleport", {{"position", {0x2345, 2, 9}}})},
        {"offline training 6", 1281, {}, [](ProtocolGame& p) { p.sendStartOfflineTraining(6); },
         msg("sendStartOfflineTraining", {{"value", 6}})},
        {"offline training 7", 1281, {}, [](ProtocolGame& p) { p.sendStartOfflineTraining(7); }, none},
        {"map aware range without feature 30", 1281, {}, [](ProtocolGame& p) { p.sendChangeMapAwareRange(9, 7); },
         none},
        {"map aware range", 1281, {30}, [](ProtocolGame& p) { p.sendChangeMapAwareRange(9, 7); },
         msg("sendChangeMapAwareRange", {{"first", 9}, {"second", 7}})},
        // An old version: checksum framing, the same layouts.
        {"auto walk at 860", 860, {}, [](ProtocolGame& p) { p.sendAutoWalk(Dir{West}); },
         msg("sendAutoWalk", {{"steps", {"W"}}})},
    });
}

} // namespace
