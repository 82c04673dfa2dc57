// Every client message on a logged-in connection (XTEA on, sequence numbers
// or checksum by version), decoded by our game peer from the message tables:
// one row per builder and branch. A row that sends nothing must leave no
// message behind: the next row's message is the next one the peer reads.
#include <map>

#include "gamefixture.h"

#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "base/core/outfit.h"
#include "base/core/position.h"

using namespace gametest;
using nlohmann::json;

namespace {

using Call = std::function<void(ProtocolGame&)>;
using Dir = std::vector<Plx::Direction>;

// What a row must give: a decoded message, nothing, or a throw that sends nothing.
struct Row
{
    // Names the row in the trace of a failing check; it has no influence on the run.
    const char* what;
    // Together with features this decides the connection. Neighbouring rows that agree on both
    // share one, and a change of either opens the next.
    int version;
    // The features under test. runRows adds 63, and 1 for versions below 1200, so a row lists only
    // what it is about. The lists are compared element by element: {40, 58} and {58, 40} would
    // count as different sets.
    std::vector<int> features;
    // Runs on the live protocol object of the row's session, once, with nothing between it and the
    // previous row's checks.
    Call call;
    // Only the fields named here are compared, so a row about clamping can name the count alone.
    // "throws" is a JSON string and not an object, which is why such a row waits for no message,
    // just like a null one.
    json message; // {"builder": name, fields...}; null when nothing is sent; "throws"
    // Empty means that the log is not looked at, not that it has to be empty.
    std::vector<std::string> log = {}; // logged texts, in this order
};

// The four bytes of x and y are all different, so swapped coordinates or swapped bytes cannot pass
// unnoticed.
const Position P1(0x1234, 0x5678, 7);
// The upper end of a 16-bit x next to floor 0, and different from P1 in every coordinate, so a
// message with two positions shows if they change places.
const Position P2(0xFFFF, 3, 0);
// x 0x12345 becomes 0x2345 and y 0x10002 becomes 2, while z 9 stays as it is.
const Position Wide(0x12345, 0x10002, 9); // written as its low 16 bits

// The form in which the peer reports a position: x and y cut to 16 bits, then z. Rows that compare
// whole positions build their expectation with it, so the cut is applied to the expected value
// too.
json pos(const Position& p)
{
    return json::array({p.x & 0xFFFF, p.y & 0xFFFF, p.z});
}

// A text of n equal bytes, for the rows at the length limit where only the size matters.
std::string repeat(size_t n)
{
    return std::string(n, 'm');
}

// An outfit with every optional part set. Which parts go out depends on version and features, so
// the rows of the outfit test send this same outfit and differ only in what they expect to come
// back.
Outfit fullOutfit()
{
    Outfit o;
    // Needs more than one byte on purpose: where the look type is written as a single byte, 0x0183
    // arrives as 0x83, and a wide layout shows the whole value.
    o.setId(0x0183);
    // The four colours and the three ids further down are all different small numbers, so fields
    // written in the wrong order are told apart.
    o.setHead(1), o.setBody(2), o.setLegs(3), o.setFeet(4);
    o.setAddons(3);
    o.setMount(0x0170);
    o.setMounted(true);
    o.setFamiliar(0x0321);
    o.setRandomizeMount(true);
    o.setWings(11), o.setAuras(12), o.setEffects(13);
    o.setShader("outline");
    return o;
}

// Runs the rows in order; rows of one version and feature set share a connection.
void runRows(const std::vector<Row>& rows)
{
    // Index of the row that opens each session. Rows at 1281, 1281, 860 give {0, 2}: session 0
    // runs rows 0 and 1, session 1 runs row 2. The peer is told of every session before the first
    // login, so this list must match the sessions array entry by entry.
    std::vector<size_t> firstOfSession;
    json sessions = json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Only neighbours are compared. A set that comes back after a different one opens a new
        // session, which costs a login but keeps the rows in the order they were written.
        if (i > 0 && rows[i].version == rows[i - 1].version && rows[i].features == rows[i - 1].features)
            continue;
        firstOfSession.push_back(i);
        // A copy, so the additions stay out of the row, whose own list is still needed for the
        // comparison above and for the trace.
        json features = rows[i].features;
        features.push_back(63);
        // The same additions are made on the client's side below. The two must stay equal, or the
        // peer would decode with other features than the client encodes with. Version 1200 itself
        // no longer gets feature 1.
        if (rows[i].version < 1200)
            features.push_back(1);
        // The session logs in and then expects 1 << 20, that is 1,048,576 messages, far more than
        // its rows send. The session therefore ends when the client disconnects, not because the
        // peer has read enough.
        sessions.push_back({{"client", rows[i].version},
                            {"features", features},
                            {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}});
    }
    // One peer serves all sessions of the table, one after the other.
    dvtest::GamePeer peer(sessions, authText());
    // Port 0 means the peer did not come up; its output is then the only clue to the reason.
    ASSERT_NE(peer.port(), 0) << peer.output();

    // Counts over the whole table and is not reset per session, because the peer's output keeps
    // the lines of earlier sessions and messages are picked by their position among all RECV
    // lines.
    int received = 0;
    // Waits for the message after the last one taken, pumping the client meanwhile so that the
    // connection can make progress. The counter moves on even when the wait ran out and the line
    // is empty, so callers check the line before they use it.
    auto nextMessage = [&] {
        const std::string line = peer.waitLine("RECV ", received, std::chrono::seconds(15), pumpOnce);
        ++received;
        return line;
    };
    for (size_t s = 0; s < firstOfSession.size(); ++s) {
        const size_t begin = firstOfSession[s];
        // One past the session's last row: the next session's first row or, for the last session,
        // the end of the table. With firstOfSession {0, 2} and three rows the ranges are 0 to 2
        // and 2 to 3.
        const size_t end = s + 1 < firstOfSession.size() ? firstOfSession[s + 1] : rows.size();
        // The first row speaks for the session, since all its rows have the same version and
        // features.
        std::vector<int> features = rows[begin].features;
        features.push_back(63);
        if (rows[begin].version < 1200)
            features.push_back(1);
        // Version, features and message modes have to be in place before the login, because what
        // is written from the first message on depends on them.
        setGame(uint16_t(rows[begin].version), features);
        buildMessageModes(rows[begin].version);
        g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight Rho", "", "");
        ASSERT_FALSE(peer.waitLine("LOGIN ", int(s), std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
        // Fetched after each login, since the session before it ended with a disconnect.
        const auto protocol = g_game.getProtocolGame();
        ASSERT_TRUE(protocol);

        for (size_t i = begin; i < end; ++i) {
            const Row& row = rows[i];
            // Adds the row's name, version and features to every failure in this pass, which is
            // needed because all rows fail at the same few lines.
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(row.version) + ", features " +
                         json(row.features).dump());
            // Opened before the call and local to the pass, so a text logged by an earlier row
            // cannot satisfy this one.
            LogCapture log;
            // A throw is tested by kind only. That it left no bytes behind is proved later, by the
            // next message the peer reads.
            if (row.message == "throws")
                EXPECT_THROW(row.call(*protocol), stdext::exception);
            else
                row.call(*protocol);
            // The logger hands its lines over through the dispatcher.
            auto logged = [&] {
                // Each text is searched from the place where the one before it was found, so the
                // texts must appear in the row's order. Returning false only means not yet:
                // pumpUntil asks again until the lines have come through or its time is up.
                size_t at = 0;
                for (const std::string& text : row.log)
                    if ((at = log.all().find(text, at)) == std::string::npos)
                        return false;
                return true;
            };
            // A row without texts skips the wait altogether. Otherwise the check gives up after
            // five seconds and prints what was logged.
            EXPECT_TRUE(row.log.empty() || pumpUntil(logged, std::chrono::seconds(5)))
                << json(row.log).dump() << " in order in: " << log.all();
            // Rows that send nothing, and rows that throw, end here. If one of them did send
            // something, the next row with a message, or the stop at the end of the session, reads
            // it in place of its own and fails.
            if (!row.message.is_object())
                continue;
            const std::string line = nextMessage();
            ASSERT_FALSE(line.empty()) << peer.output();
            const std::string name = row.message["builder"];
            // The blank and the brace belong to the comparison: without them sendPing would also
            // match a sendPingBack line. It is fatal because one message too many or too few would
            // shift every later row.
            ASSERT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line;
            const json got = json::parse(line.substr(line.find('{')));
            // A decoded message that contains a field called extra fails the row, even though the
            // row does not name that field.
            EXPECT_FALSE(got.contains("extra")) << line;
            // Runs over the expected fields, not the received ones. A field the message lacks is
            // replaced by null and so differs from any expected value except null itself. Fields
            // the row leaves out are not compared.
            for (const auto& [key, value] : row.message.items())
                if (key != "builder")
                    EXPECT_EQ(got.value(key, json()), value) << key << " in " << line;
        }
        // Nothing more than the rows' messages came: the next one is this stop.
        protocol->sendStop();
        const std::string line = nextMessage();
        EXPECT_EQ(line.rfind("RECV sendStop {", 0), 0u) << line;
        // The client's side is closed first; the peer's CLOSED line for this session is then
        // awaited, so the next login does not overlap with the old connection.
        g_game.processDisconnect();
        // The session's number is part of the text, hence index 0 here, unlike the LOGIN wait,
        // which counts equal prefixes.
        EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(s), 0, std::chrono::seconds(15), pumpOnce).empty());
    }
    // Looked at once, after the last session. Errors the peer reported in any session are still in
    // its output, including those that did not disturb a row.
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
    EXPECT_EQ(peer.output().find("RECV unknown"), std::string::npos) << peer.output();
}

// Adds nothing to the fixture; it gives these tests a name of their own. Every test builds a table
// and leaves the connections to runRows.
class ClientMessagesTest : public GameTest
{
};

// Covers the messages without fields and the extended opcode. Two sessions: no features, then
// feature 25. The ping back must be unaffected by that feature, while the ping changes its form
// completely.
TEST_F(ClientMessagesTest, ConnectionAndKeepAlive)
{
    const auto none = json();
    // Builds the exact log text for a refused opcode. With feature 25 the ping expects it with 2,
    // although the row calls sendPing: the number in the log is the evidence that the ping took
    // the extended path, as no message reaches the peer.
    auto notEnabled = [](int opcode) {
        return "Unable to send extended opcode " + std::to_string(opcode) + ", extended opcodes are not enabled";
    };
    runRows({
        {"enter game", 1281, {}, [](ProtocolGame& p) { p.sendEnterGame(); }, msg("sendEnterGame")},
        {"logout", 1281, {}, [](ProtocolGame& p) { p.sendLogout(); }, msg("sendLogout")},
        {"ping", 1281, {}, [](ProtocolGame& p) { p.sendPing(); }, msg("sendPing")},
        {"ping back", 1281, {}, [](ProtocolGame& p) { p.sendPingBack(); }, msg("sendPingBack")},
        {"an extended opcode before the server enables them", 1281, {},
         [](ProtocolGame& p) { p.sendExtendedOpcode(7, "data"); }, none, {notEnabled(7)}},
        {"feature 25: the ping is the extended opcode 2", 1281, {25}, [](ProtocolGame& p) { p.sendPing(); }, none,
         {notEnabled(2)}},
        {"feature 25: the ping back stays", 1281, {25}, [](ProtocolGame& p) { p.sendPingBack(); }, msg("sendPingBack")},
    });
}

// The two walk lists treat bad input differently. An auto-walk writes InvalidDirection as a step
// the peer reads as "none", whereas a keyboard walk with one such step is dropped whole, even when
// a valid step comes before it. A keyboard walk also sends nothing for 0 or 4 steps; 3 is the
// longest tried that goes out.
TEST_F(ClientMessagesTest, WalkingAndTurning)
{
    using namespace Plx;
    const auto none = json();
    // Three sessions: 1281 without features, 1281 with feature 30, and 860. Limits are tested from
    // both sides, such as offline training 6, which is sent, and 7, which is not. The aware range
    // is sent only in the session that has feature 30.
    runRows({
        {"auto walk N E SW", 1281, {}, [](ProtocolGame& p) { p.sendAutoWalk(Dir{North, East, SouthWest}); },
         msg("sendAutoWalk", {{"steps", {"N", "E", "SW"}}})},
        {"auto walk every code", 1281, {},
         [](ProtocolGame& p) {
             // Nine steps in one message, so the code for each direction is checked along with its
             // place in the list.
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

// Counts are held to the width of their field, not cut to their low bits. Without feature 104 a
// count of 300 goes out as 255, where keeping the low byte would give 44. With the feature 300
// goes out whole and 70000 becomes 65535, where the low 16 bits would give 4464.
TEST_F(ClientMessagesTest, ItemsAndContainers)
{
    const auto none = json();
    // Four sessions: feature 104, none, 40 with 58 and 104, and 40 with 113. Browsing a field and
    // seeking in a container send nothing in the session without features. Inspection types 1, 3
    // and 4 are sent, while 2 and 5 are dropped. The over-long text stands in the middle of a
    // session on purpose: the wrap row after it shows that the connection still works and that
    // nothing of the failed message went out.
    runRows({
        {"equip with tier", 1281, {104}, [](ProtocolGame& p) { p.sendEquipItemWithTier(3031, 2); },
         msg("sendEquipItemWithTier", {{"itemId", 3031}, {"tier", 2}})},
        {"equip u8", 1281, {}, [](ProtocolGame& p) { p.sendEquipItem(3031, 7); },
         msg("sendEquipItem", {{"itemId", 3031}, {"count", 7}})},
        {"equip u8, 300 clamped", 1281, {}, [](ProtocolGame& p) { p.sendEquipItem(3031, 300); },
         msg("sendEquipItem", {{"itemId", 3031}, {"count", 255}})},
        {"move u8", 1281, {}, [](ProtocolGame& p) { p.sendMove(P1, 99, 2, P2, 5); },
         msg("sendMove", {{"from", pos(P1)}, {"thingId", 99}, {"stackPos", 2}, {"to", pos(P2)}, {"count", 5}})},
        {"move 300 without feature 104 moves 255", 1281, {}, [](ProtocolGame& p) { p.sendMove(P1, 3031, 1, P2, 300); },
         msg("sendMove", {{"thingId", 3031}, {"count", 255}})},
        {"use item", 1281, {}, [](ProtocolGame& p) { p.sendUseItem(P2, 2854, 0, 3); },
         msg("sendUseItem", {{"position", pos(P2)}, {"itemId", 2854}, {"stackPos", 0}, {"index", 3}})},
        {"use with", 1281, {}, [](ProtocolGame& p) { p.sendUseItemWith(P1, 3155, 1, P2, 99, 4); },
         msg("sendUseItemWith", {{"from", pos(P1)}, {"itemId", 3155}, {"fromStackPos", 1}, {"to", pos(P2)},
                                 {"toThingId", 99}, {"toStackPos", 4}})},
        {"use on creature", 1281, {}, [](ProtocolGame& p) { p.sendUseOnCreature(P1, 3155, 1, 0x10000007); },
         msg("sendUseOnCreature", {{"position", pos(P1)}, {"itemId", 3155}, {"stackPos", 1}, {"creatureId", 0x10000007}})},
        {"rotate", 1281, {}, [](ProtocolGame& p) { p.sendRotateItem(P1, 2000, 3); },
         msg("sendRotateItem", {{"position", pos(P1)}, {"thingId", 2000}, {"stackPos", 3}})},
        {"close container", 1281, {}, [](ProtocolGame& p) { p.sendCloseContainer(15); },
         msg("sendCloseContainer", {{"containerId", 15}})},
        {"open parent", 1281, {}, [](ProtocolGame& p) { p.sendOpenParentContainer(2); },
         msg("sendOpenParentContainer", {{"containerId", 2}})},
        {"edit text", 1281, {}, [](ProtocolGame& p) { p.sendEditText(0xABCDEF01, "a letter"); },
         msg("sendEditText", {{"windowId", 0xABCDEF01}, {"text", "a letter"}})},
        {"edit list: value before window", 1281, {}, [](ProtocolGame& p) { p.sendEditList(77, 3, "names"); },
         msg("sendEditList", {{"listValue", 3}, {"windowId", 77}, {"text", "names"}})},
        {"edit text over 65,536 bytes", 1281, {}, [](ProtocolGame& p) { p.sendEditText(1, std::string(65537, 'x')); },
         "throws"},
        {"wrap", 1281, {}, [](ProtocolGame& p) { p.sendWrapItem(P1, 2001, 0); },
         msg("sendWrapItem", {{"position", pos(P1)}, {"thingId", 2001}, {"stackPos", 0}})},
        {"look at a creature's place", 1281, {}, [](ProtocolGame& p) { p.sendLook(P1, 99, 1); },
         msg("sendLook", {{"position", pos(P1)}, {"thingId", 99}, {"stackPos", 1}})},
        {"look at creature", 1281, {}, [](ProtocolGame& p) { p.sendLookCreature(0x40000001); },
         msg("sendLookCreature", {{"creatureId", 0x40000001}})},
        {"refresh container", 1281, {}, [](ProtocolGame& p) { p.sendRefreshContainer(4); },
         msg("sendRefreshContainer", {{"containerId", 4}})},
        {"browse field without 58", 1281, {}, [](ProtocolGame& p) { p.sendBrowseField(P1); }, none},
        {"seek without 40", 1281, {}, [](ProtocolGame& p) { p.sendSeekInContainer(1, 20); }, none},
        {"inspect normal object", 1281, {}, [](ProtocolGame& p) { p.sendInspectionNormalObject(P1); },
         msg("sendInspectionNormalObject", {{"position", pos(P1)}})},
        {"inspect type 1", 1281, {}, [](ProtocolGame& p) { p.sendInspectionObject(1, 3031, 9); },
         msg("sendInspectionObject", {{"type", 1}, {"itemId", 3031}, {"value", 9}})},
        {"inspect type 2", 1281, {}, [](ProtocolGame& p) { p.sendInspectionObject(2, 3031, 9); }, none},
        {"inspect type 3", 1281, {}, [](ProtocolGame& p) { p.sendInspectionObject(3, 3032, 1); },
         msg("sendInspectionObject", {{"type", 3}, {"itemId", 3032}, {"value", 1}})},
        {"inspect type 4", 1281, {}, [](ProtocolGame& p) { p.sendInspectionObject(4, 3033, 0); },
         msg("sendInspectionObject", {{"type", 4}, {"itemId", 3033}, {"value", 0}})},
        {"inspect type 5", 1281, {}, [](ProtocolGame& p) { p.sendInspectionObject(5, 3033, 0); }, none},
        {"item info", 1281, {}, [](ProtocolGame& p) { p.sendRequestItemInfo(3031, 6, 2); },
         msg("sendRequestItemInfo", {{"subType", 6}, {"itemId", 3031}, {"index", 2}})},
        {"equip u16", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendEquipItem(3031, 300); },
         msg("sendEquipItem", {{"itemId", 3031}, {"count", 300}})},
        {"equip u16, 70000 clamped", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendEquipItem(3031, 70000); },
         msg("sendEquipItem", {{"itemId", 3031}, {"count", 65535}})},
        {"move u16", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendMove(P1, 3031, 1, P2, 300); },
         msg("sendMove", {{"count", 300}})},
        {"move u16, 70000 clamped", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendMove(P1, 3031, 1, P2, 70000); },
         msg("sendMove", {{"count", 65535}})},
        {"browse field", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendBrowseField(P1); },
         msg("sendBrowseField", {{"position", pos(P1)}})},
        {"seek without 113", 1281, {40, 58, 104}, [](ProtocolGame& p) { p.sendSeekInContainer(1, 20); },
         msg("sendSeekInContainer", {{"containerId", 1}, {"index", 20}})},
        {"seek with 113", 1281, {40, 113}, [](ProtocolGame& p) { p.sendSeekInContainer(2, 0x1234); },
         msg("sendSeekInContainer", {{"containerId", 2}, {"index", 0x1234}, {"flag", 0}})},
    });
}

// Amounts follow the same rule as in the item messages: 255 is the most without the wide fields,
// 65535 with them. Buying passes two flags, and the rows give them as true and false, false and
// true, and both true, so an exchange of the two is noticed.
TEST_F(ClientMessagesTest, TradeWithPlayersAndNpcs)
{
    // Two sessions, without features and with 39 and 104. The clamping rows name only the field
    // they are about; the plain row of the same message checks the rest.
    runRows({
        {"inspect npc trade u8", 1281, {}, [](ProtocolGame& p) { p.sendInspectNpcTrade(3031, 20); },
         msg("sendInspectNpcTrade", {{"itemId", 3031}, {"count", 20}})},
        {"inspect npc trade u8, 300 clamped", 1281, {}, [](ProtocolGame& p) { p.sendInspectNpcTrade(3031, 300); },
         msg("sendInspectNpcTrade", {{"count", 255}})},
        {"buy u8", 1281, {}, [](ProtocolGame& p) { p.sendBuyItem(3031, 1, 100, true, false); },
         msg("sendBuyItem", {{"itemId", 3031}, {"subType", 1}, {"amount", 100}, {"first", 1}, {"second", 0}})},
        {"buy u8, 300 clamped", 1281, {}, [](ProtocolGame& p) { p.sendBuyItem(3031, 0, 300, false, true); },
         msg("sendBuyItem", {{"amount", 255}, {"first", 0}, {"second", 1}})},
        {"sell u8", 1281, {}, [](ProtocolGame& p) { p.sendSellItem(3031, 2, 9, true); },
         msg("sendSellItem", {{"itemId", 3031}, {"subType", 2}, {"amount", 9}, {"flag", 1}})},
        {"sell u8, 300 clamped", 1281, {}, [](ProtocolGame& p) { p.sendSellItem(3031, 2, 300, false); },
         msg("sendSellItem", {{"amount", 255}, {"flag", 0}})},
        {"close npc trade", 1281, {}, [](ProtocolGame& p) { p.sendCloseNpcTrade(); }, msg("sendCloseNpcTrade")},
        {"request trade", 1281, {}, [](ProtocolGame& p) { p.sendRequestTrade(P1, 3031, 2, 0x10000009); },
         msg("sendRequestTrade", {{"position", pos(P1)}, {"itemId", 3031}, {"stackPos", 2}, {"creatureId", 0x10000009}})},
        {"inspect trade", 1281, {}, [](ProtocolGame& p) { p.sendInspectTrade(1, 5); },
         msg("sendInspectTrade", {{"first", 1}, {"second", 5}})},
        {"accept trade", 1281, {}, [](ProtocolGame& p) { p.sendAcceptTrade(); }, msg("sendAcceptTrade")},
        {"reject trade", 1281, {}, [](ProtocolGame& p) { p.sendRejectTrade(); }, msg("sendRejectTrade")},
        {"inspect npc trade u16", 1281, {39, 104}, [](ProtocolGame& p) { p.sendInspectNpcTrade(3031, 300); },
         msg("sendInspectNpcTrade", {{"count", 300}})},
        {"buy u16", 1281, {39, 104}, [](ProtocolGame& p) { p.sendBuyItem(3031, 1, 300, true, true); },
         msg("sendBuyItem", {{"amount", 300}, {"first", 1}, {"second", 1}})},
        {"buy u16, 70000 clamped", 1281, {39, 104}, [](ProtocolGame& p) { p.sendBuyItem(3031, 1, 70000, true, true); },
         msg("sendBuyItem", {{"amount", 65535}})},
        {"sell u16", 1281, {39, 104}, [](ProtocolGame& p) { p.sendSellItem(3031, 1, 1000, false); },
         msg("sendSellItem", {{"amount", 1000}})},
    });
}

// What a target message contains depends on the features. With 32 and 50 on, attack and follow
// carry the sequence number, tested up to 0xFFFFFFFF. Without them the 77 passed by the call is
// dropped and the id stands alone.
TEST_F(ClientMessagesTest, FightModesAndTargets)
{
    // Four sessions. Without features the PvP mode given to the call is not part of the message.
    // With 32 and 50 it is the fourth field. With 136, alone or beside 50, the message has chase
    // mode, safe fight and PvP mode, and the first argument is left out. A follow of creature 0 is
    // sent, while a soulseal of 0 is not.
    runRows({
        {"fight modes, no pvp", 1281, {}, [](ProtocolGame& p) { p.sendChangeFightModes(2, 1, true, 3); },
         msg("sendChangeFightModes", {{"fightMode", 2}, {"chaseMode", 1}, {"safeFight", 1}})},
        {"attack without sequence", 1281, {}, [](ProtocolGame& p) { p.sendAttack(0x10000001, 77); },
         msg("sendAttack", {{"creatureId", 0x10000001}})},
        {"follow 0 without sequence", 1281, {}, [](ProtocolGame& p) { p.sendFollow(0, 77); },
         msg("sendFollow", {{"creatureId", 0}})},
        {"soulseal 0", 1281, {}, [](ProtocolGame& p) { p.sendSoulsealFightAction(0); }, json()},
        {"soulseal", 1281, {}, [](ProtocolGame& p) { p.sendSoulsealFightAction(0x0102); },
         msg("sendSoulsealFightAction", {{"value", 0x0102}})},
        {"cancel attack and follow", 1281, {}, [](ProtocolGame& p) { p.sendCancelAttackAndFollow(); },
         msg("sendCancelAttackAndFollow")},
        {"fight modes with pvp", 1281, {32, 50}, [](ProtocolGame& p) { p.sendChangeFightModes(3, 0, false, 2); },
         msg("sendChangeFightModes", {{"fightMode", 3}, {"chaseMode", 0}, {"safeFight", 0}, {"pvpMode", 2}})},
        {"attack with sequence", 1281, {32, 50}, [](ProtocolGame& p) { p.sendAttack(0x10000001, 77); },
         msg("sendAttack", {{"creatureId", 0x10000001}, {"targetSequence", 77}})},
        {"follow with sequence", 1281, {32, 50}, [](ProtocolGame& p) { p.sendFollow(0x10000002, 0xFFFFFFFF); },
         msg("sendFollow", {{"creatureId", 0x10000002}, {"targetSequence", 0xFFFFFFFF}})},
        {"fight modes with 136 and 50: three bytes", 1281, {50, 136},
         [](ProtocolGame& p) { p.sendChangeFightModes(3, 1, true, 4); },
         msg("sendChangeFightModes", {{"chaseMode", 1}, {"safeFight", 1}, {"pvpMode", 4}})},
        {"fight modes with 136 alone", 1281, {136}, [](ProtocolGame& p) { p.sendChangeFightModes(3, 0, false, 1); },
         msg("sendChangeFightModes", {{"chaseMode", 0}, {"safeFight", 0}, {"pvpMode", 1}})},
    });
}

// A talk mode is translated to a code by the table of the version: at 1281 mode 15 goes out as 16
// and mode 13 as 14, and mode 48, which has no code, as 255. The mode also decides what stands
// before the text: modes 5, 15 and 48 expect a receiver, 6, 7, 8 and 13 a channel id, and 1 and 19
// neither.
TEST_F(ClientMessagesTest, TalkAndChannels)
{
    // Stands for two kinds of silence here: an empty message is dropped without a log text to wait
    // for, whereas one of 256 bytes is dropped and logged. 255 bytes is the longest that leaves. A
    // receiver of 70000 bytes is no silence but a throw.
    const auto none = json();
    // Mode 19 shows the translation (code 21 from 1055 on, 20 at 1040).
    runRows({
        {"say", 1281, {}, [](ProtocolGame& p) { p.sendTalk(1, 0, "", "hello"); },
         msg("sendTalk", {{"code", 1}, {"mode", 1}, {"message", "hello"}})},
        {"private to a player", 1281, {}, [](ProtocolGame& p) { p.sendTalk(5, 0, "Mira", "hi"); },
         msg("sendTalk", {{"code", 5}, {"mode", 5}, {"receiver", "Mira"}, {"message", "hi"}})},
        {"private mode 15", 1281, {}, [](ProtocolGame& p) { p.sendTalk(15, 9, "Mira", "psst"); },
         msg("sendTalk", {{"code", 16}, {"mode", 15}, {"receiver", "Mira"}, {"message", "psst"}})},
        {"private mode 48 (no code: 255)", 1281, {}, [](ProtocolGame& p) { p.sendTalk(48, 9, "Mira", "x"); },
         msg("sendTalk", {{"code", 255}, {"receiver", "Mira"}, {"message", "x"}})},
        {"channel mode 6", 1281, {}, [](ProtocolGame& p) { p.sendTalk(6, 0x0102, "", "all"); },
         msg("sendTalk", {{"code", 6}, {"mode", 6}, {"channelId", 0x0102}, {"message", "all"}})},
        {"channel mode 7", 1281, {}, [](ProtocolGame& p) { p.sendTalk(7, 5, "", "a"); },
         msg("sendTalk", {{"code", 7}, {"channelId", 5}, {"message", "a"}})},
        {"channel mode 8", 1281, {}, [](ProtocolGame& p) { p.sendTalk(8, 6, "", "b"); },
         msg("sendTalk", {{"code", 8}, {"channelId", 6}, {"message", "b"}})},
        {"channel mode 13", 1281, {}, [](ProtocolGame& p) { p.sendTalk(13, 7, "Mira", "c"); },
         msg("sendTalk", {{"code", 14}, {"mode", 13}, {"channelId", 7}, {"message", "c"}})},
        {"other mode 19", 1281, {}, [](ProtocolGame& p) { p.sendTalk(19, 7, "Mira", "d"); },
         msg("sendTalk", {{"code", 21}, {"mode", 19}, {"message", "d"}})},
        {"empty message", 1281, {}, [](ProtocolGame& p) { p.sendTalk(1, 0, "", ""); }, none},
        {"255 bytes", 1281, {}, [](ProtocolGame& p) { p.sendTalk(1, 0, "", repeat(255)); },
         msg("sendTalk", {{"message", repeat(255)}})},
        {"256 bytes", 1281, {}, [](ProtocolGame& p) { p.sendTalk(1, 0, "", repeat(256)); }, none,
         {"message too large"}},
        {"receiver over 65,536 bytes", 1281, {},
         [](ProtocolGame& p) { p.sendTalk(5, 0, std::string(70000, 'r'), "hi"); }, "throws"},
        {"request channels", 1281, {}, [](ProtocolGame& p) { p.sendRequestChannels(); }, msg("sendRequestChannels")},
        {"join channel", 1281, {}, [](ProtocolGame& p) { p.sendJoinChannel(0xFFFF); },
         msg("sendJoinChannel", {{"channelId", 0xFFFF}})},
        {"leave channel", 1281, {}, [](ProtocolGame& p) { p.sendLeaveChannel(7); },
         msg("sendLeaveChannel", {{"channelId", 7}})},
        {"open private channel", 1281, {}, [](ProtocolGame& p) { p.sendOpenPrivateChannel("Mira"); },
         msg("sendOpenPrivateChannel", {{"receiver", "Mira"}})},
        {"open rule violation", 1281, {}, [](ProtocolGame& p) { p.sendOpenRuleViolation("Rex"); },
         msg("sendOpenRuleViolation", {{"name", "Rex"}})},
        {"close rule violation", 1281, {}, [](ProtocolGame& p) { p.sendCloseRuleViolation("Rex"); },
         msg("sendCloseRuleViolation", {{"name", "Rex"}})},
        {"cancel rule violation", 1281, {}, [](ProtocolGame& p) { p.sendCancelRuleViolation(); },
         msg("sendCancelRuleViolation")},
        {"close npc channel", 1281, {}, [](ProtocolGame& p) { p.sendCloseNpcChannel(); }, msg("sendCloseNpcChannel")},
        {"open own channel", 1281, {}, [](ProtocolGame& p) { p.sendOpenOwnChannel(); }, msg("sendOpenOwnChannel")},
        {"invite to own channel", 1281, {}, [](ProtocolGame& p) { p.sendInviteToOwnChannel("Ana"); },
         msg("sendInviteToOwnChannel", {{"name", "Ana"}})},
        {"exclude from own channel", 1281, {}, [](ProtocolGame& p) { p.sendExcludeFromOwnChannel("Ana"); },
         msg("sendExcludeFromOwnChannel", {{"name", "Ana"}})},
        {"typing", 1281, {}, [](ProtocolGame& p) { p.sendTyping(true); }, msg("sendTyping", {{"typing", 1}})},
        {"not typing", 1281, {}, [](ProtocolGame& p) { p.sendTyping(false); }, msg("sendTyping", {{"typing", 0}})},
        // Another table: mode 19 is 20 here, mode 13 is 14.
        {"other mode 19 at 1040", 1040, {}, [](ProtocolGame& p) { p.sendTalk(19, 0, "", "e"); },
         msg("sendTalk", {{"code", 20}, {"mode", 19}, {"message", "e"}})},
        {"channel mode 13 at 1040", 1040, {}, [](ProtocolGame& p) { p.sendTalk(13, 3, "", "f"); },
         msg("sendTalk", {{"code", 14}, {"mode", 13}, {"channelId", 3}, {"message", "f"}})},
    });
}

// Most of these messages carry one creature id or nothing. The analyzer action is the exception:
// action 3 adds a count and the list of prices. Sharing experience has a further zero at version
// 909 that is no longer expected at 910, so both versions have a row.
TEST_F(ClientMessagesTest, Party)
{
    // The second price takes 48 bits, so a price written with 32 would come back smaller. The ids
    // and prices are checked as pairs, in the order given.
    std::vector<std::pair<uint16_t, uint64_t>> prices = {{3031, 50}, {3035, 0xFFFFFFFFFFFFULL}};
    // More entries than a 16-bit count can hold, and more than a message has room for. Both lists
    // are locals taken by reference, which works because runRows calls the rows before it returns.
    std::vector<std::pair<uint16_t, uint64_t>> many(70000, {1, 2});
    runRows({
        {"invite", 1281, {}, [](ProtocolGame& p) { p.sendInviteToParty(0x10000001); },
         msg("sendInviteToParty", {{"creatureId", 0x10000001}})},
        {"join", 1281, {}, [](ProtocolGame& p) { p.sendJoinParty(0x10000002); },
         msg("sendJoinParty", {{"creatureId", 0x10000002}})},
        {"revoke", 1281, {}, [](ProtocolGame& p) { p.sendRevokeInvitation(3); },
         msg("sendRevokeInvitation", {{"creatureId", 3}})},
        {"pass leadership", 1281, {}, [](ProtocolGame& p) { p.sendPassLeadership(4); },
         msg("sendPassLeadership", {{"creatureId", 4}})},
        {"leave", 1281, {}, [](ProtocolGame& p) { p.sendLeaveParty(); }, msg("sendLeaveParty")},
        {"share experience at 1281", 1281, {}, [](ProtocolGame& p) { p.sendShareExperience(true); },
         msg("sendShareExperience", {{"active", 1}})},
        {"analyzer reset", 1281, {}, [](ProtocolGame& p) { p.sendPartyAnalyzerAction(0); },
         msg("sendPartyAnalyzerAction", {{"action", 0}})},
        {"analyzer price type", 1281, {}, [](ProtocolGame& p) { p.sendPartyAnalyzerAction(1, {{1, 2}}); },
         msg("sendPartyAnalyzerAction", {{"action", 1}})},
        {"analyzer price list", 1281, {}, [&](ProtocolGame& p) { p.sendPartyAnalyzerAction(3, prices); },
         msg("sendPartyAnalyzerAction", {{"action", 3}, {"count", 2}, {"prices", {{3031, 50}, {3035, 0xFFFFFFFFFFFFULL}}}})},
        // 70000 entries overflow the message itself: the count agrees with the
        // entries written, and what does not fit throws.
        {"analyzer price list past the message", 1281, {}, [&](ProtocolGame& p) { p.sendPartyAnalyzerAction(3, many); },
         "throws"},
        {"share experience at 909", 909, {}, [](ProtocolGame& p) { p.sendShareExperience(true); },
         msg("sendShareExperience", {{"active", 1}, {"zero", 0}})},
        {"share experience at 910", 910, {}, [](ProtocolGame& p) { p.sendShareExperience(false); },
         msg("sendShareExperience", {{"active", 0}})},
    });
}

// The group list is written with a count of one byte, so 255 entries is the limit. The rest of the
// test is about fields that depend on an action, and about a message that the client refuses to
// send until the server has allowed it.
TEST_F(ClientMessagesTest, VipList)
{
    // 45 entries more than the message may hold.
    std::vector<uint8_t> groups300(300);
    // From entry 256 on the values start again at 0, but only entries 0 to 254 are written, and
    // those are equal to their index.
    for (size_t i = 0; i < groups300.size(); ++i)
        groups300[i] = uint8_t(i);
    // The expected front part of the list. A count that wrapped would be 300 - 256 = 44, so
    // comparing the whole list also tells a cut at 255 from a wrapped count.
    json first255 = json::array();
    for (int i = 0; i < 255; ++i)
        first255.push_back(i);
    // Three sessions although there are two feature sets: the Exiva rows come after those with
    // feature 96 and have none themselves, so they open a new connection. For the group actions, 1
    // expects a name, 2 an id and a name, 3 an id, and 0 and 4 no message. Without feature 96 the
    // groups given to an edit are not part of the message.
    runRows({
        {"add", 1281, {}, [](ProtocolGame& p) { p.sendAddVip("Mira"); }, msg("sendAddVip", {{"name", "Mira"}})},
        {"remove", 1281, {}, [](ProtocolGame& p) { p.sendRemoveVip(0x00ABCDEF); },
         msg("sendRemoveVip", {{"playerId", 0x00ABCDEF}})},
        {"edit without groups", 1281, {}, [](ProtocolGame& p) { p.sendEditVip(7, "friend", 3, true, {1, 2}); },
         msg("sendEditVip", {{"playerId", 7}, {"description", "friend"}, {"iconId", 3}, {"notify", 1}})},
        {"groups action 1", 1281, {}, [](ProtocolGame& p) { p.sendEditVipGroups(1, 9, "Guild"); },
         msg("sendEditVipGroups", {{"action", 1}, {"name", "Guild"}})},
        {"groups action 2", 1281, {}, [](ProtocolGame& p) { p.sendEditVipGroups(2, 9, "Team"); },
         msg("sendEditVipGroups", {{"action", 2}, {"groupId", 9}, {"name", "Team"}})},
        {"groups action 3", 1281, {}, [](ProtocolGame& p) { p.sendEditVipGroups(3, 9, "Team"); },
         msg("sendEditVipGroups", {{"action", 3}, {"groupId", 9}})},
        {"groups action 4", 1281, {}, [](ProtocolGame& p) { p.sendEditVipGroups(4, 9, "Team"); }, json()},
        {"groups action 0", 1281, {}, [](ProtocolGame& p) { p.sendEditVipGroups(0, 9, "Team"); }, json()},
        {"edit with groups", 1281, {96}, [](ProtocolGame& p) { p.sendEditVip(7, "", 0, false, {4, 5, 6}); },
         msg("sendEditVip", {{"playerId", 7}, {"description", ""}, {"notify", 0}, {"groups", {4, 5, 6}}})},
        {"edit with 300 groups writes 255", 1281, {96}, [&](ProtocolGame& p) { p.sendEditVip(8, "x", 1, true, groups300); },
         msg("sendEditVip", {{"playerId", 8}, {"groups", first255}})},
        {"exiva options while the server does not allow them", 1281, {},
         [](ProtocolGame& p) { p.sendExivaOptions(true, true, true, true, true, true, {"Ann"}, {}, {}, {}); }, json()},
        {"exiva options", 1281, {},
         [](ProtocolGame& p) {
             // The permission is part of the global game object, so it is switched on for this
             // call only. Left on, it would also hold for whatever uses the game next.
             g_game.setCanExivaOptions(true);
             // The flags alternate and the four lists differ in length, one of them empty, so a
             // flag or list written in the wrong place changes the result.
             p.sendExivaOptions(true, false, true, false, true, false, {"Ann", "Bo"}, {}, {"Cy"}, {"Guild"});
             g_game.setCanExivaOptions(false);
         },
         msg("sendExivaOptions", {{"flags", {1, 0, 1, 0, 1, 0}}, {"allowedPlayers", {"Ann", "Bo"}},
                                  {"allowedGuilds", json::array()}, {"blockedPlayers", {"Cy"}},
                                  {"blockedGuilds", {"Guild"}}})},
        {"exiva options past the message's size", 1281, {},
         [](ProtocolGame& p) {
             g_game.setCanExivaOptions(true);
             // 70000 names of one byte each, with a length before each of them, are more than the
             // message can take. The call has to throw, not shorten the list.
             const std::vector<std::string> many(70000, "x");
             try {
                 // Only the first list is filled, so it is the one that overflows.
                 p.sendExivaOptions(false, false, false, false, false, false, many, {}, {}, {});
             } catch (...) {
                 // The throw would skip the reset at the end, so the permission is taken back here
                 // as well.
                 g_game.setCanExivaOptions(false);
                 // Passed on, because runRows has to see the exception: a row marked "throws"
                 // fails if its call returns normally.
                 throw;
             }
             // Reached only when the call did not throw. The row fails in that case, yet the
             // permission must not stay behind for later tests.
             g_game.setCanExivaOptions(false);
         },
         "throws"},
    });
}

// One outfit goes through the layouts of three versions. Parts that a layout lacks are left out
// without an error. Changing the mount status without feature 12 is different: nothing is sent and
// a text is logged.
TEST_F(ClientMessagesTest, OutfitAndMount)
{
    // Shared by the rows by reference and constant, so no row can change what the next one sends.
    const Outfit o = fullOutfit();
    // Five sessions. At 1100 without features the look type is one byte, 0x83, followed by the
    // colours; with 12, 42 and 44 it is 0x0183 with addons and mount. At 1281 a leading zero,
    // mount colours and the random mount flag are expected, and without feature 12 the row no
    // longer names a mount. At 1334 mounted, familiar, wings, aura, effect and shader join. The
    // mount colours are zeros because fullOutfit sets none.
    runRows({
        {"request outfit", 1100, {}, [](ProtocolGame& p) { p.sendRequestOutfit(); }, msg("sendRequestOutfit")},
        {"outfit, oldest layout", 1100, {}, [&](ProtocolGame& p) { p.sendChangeOutfit(o); },
         msg("sendChangeOutfit", {{"lookType", 0x83}, {"colors", {1, 2, 3, 4}}})},
        {"mount status without 12", 1100, {}, [](ProtocolGame& p) { p.sendMountStatus(true); }, json(),
         {"ProtocolGame::sendMountStatus does not support the current protocol."}},
        {"outfit 1100 wide, addons, mount", 1100, {12, 42, 44}, [&](ProtocolGame& p) { p.sendChangeOutfit(o); },
         msg("sendChangeOutfit", {{"lookType", 0x0183}, {"colors", {1, 2, 3, 4}}, {"addons", 3}, {"mount", 0x0170}})},
        {"mount status", 1100, {12, 42, 44}, [](ProtocolGame& p) { p.sendMountStatus(true); },
         msg("sendMountStatus", {{"mounted", 1}})},
        {"dismount", 1100, {12, 42, 44}, [](ProtocolGame& p) { p.sendMountStatus(false); },
         msg("sendMountStatus", {{"mounted", 0}})},
        {"outfit 1281", 1281, {12, 42, 44}, [&](ProtocolGame& p) { p.sendChangeOutfit(o); },
         msg("sendChangeOutfit", {{"zero", 0}, {"lookType", 0x0183}, {"addons", 3}, {"mount", 0x0170},
                                  {"mountColors", {0, 0, 0, 0}}, {"randomizeMount", 1}})},
        {"outfit 1281 without mounts", 1281, {42}, [&](ProtocolGame& p) { p.sendChangeOutfit(o); },
         msg("sendChangeOutfit", {{"zero", 0}, {"lookType", 0x0183}, {"randomizeMount", 1}})},
        {"outfit 1334, every field", 1334, {12, 42, 44, 118, 123}, [&](ProtocolGame& p) { p.sendChangeOutfit(o); },
         msg("sendChangeOutfit", {{"zero", 0}, {"lookType", 0x0183}, {"colors", {1, 2, 3, 4}}, {"addons", 3},
                                  {"mount", 0x0170}, {"mountColors", {0, 0, 0, 0}}, {"mounted", 1},
                                  {"familiar", 0x0321}, {"randomizeMount", 1}, {"wings", 11}, {"aura", 12},
                                  {"effect", 13}, {"shader", "outline"}})},
        {"outfit with a shader over 65,536 bytes", 1334, {12, 42, 44, 118, 123},
         [&](ProtocolGame& p) {
             // A copy, as the shared outfit is constant and only this row wants the huge shader.
             Outfit big = o;
             // One byte past 65,536, the length limit that the row's name gives for a string.
             big.setShader(std::string(65537, 's'));
             // The shader comes last in the layout, so the earlier fields have been written when
             // the throw comes. The stop that follows in runRows shows that this half-built
             // message was not sent.
             p.sendChangeOutfit(big);
         },
         "throws"},
    });
}

// Reports, quests and the modal dialog, with two changes of layout between neighbouring versions:
// a bug report has a category from 1001 on, and the tracker's quest log has three more values at
// 1410. At 1000 the same three arguments are given and left out of the expectation.
TEST_F(ClientMessagesTest, ReportsAndQuests)
{
    // More quests than a count of one byte can tell.
    std::vector<uint16_t> quests300(300);
    json first255 = json::array();
    for (size_t i = 0; i < quests300.size(); ++i) {
        // Ids 1000 to 1299, all above 255, so an id written as one byte would not come back equal.
        quests300[i] = uint16_t(1000 + i);
        // Ids 1000 to 1254 are expected. The 45 after them are left out, and the count says 255,
        // the number really written.
        if (i < 255)
            first255.push_back(1000 + i);
    }
    // Three sessions: 1000, 1001 and 1410. The rule violation has no message; its arguments are
    // only logged, after the version, and so the first text looked for is 1000. The texts follow
    // the order of the log, in which the action number 17 and the flag come before the comment.
    runRows({
        {"bless", 1000, {}, [](ProtocolGame& p) { p.sendRequestBless(); }, msg("sendRequestBless")},
        {"bug report at 1000", 1000, {}, [](ProtocolGame& p) { p.sendBugReport("a hole"); },
         msg("sendBugReport", {{"comment", "a hole"}})},
        {"tracker quest log before 1410", 1000, {},
         [](ProtocolGame& p) { p.sendRequestTrackerQuestLog({5, 6}, 1, 2, 3); },
         msg("sendRequestTrackerQuestLog", {{"count", 2}, {"questIds", {5, 6}}})},
        {"rule violation sends nothing", 1000, {},
         [](ProtocolGame& p) { p.sendRuleViolation("Rex", 4, 2, "spams", "buy gold", 17, true); }, json(),
         {"1000", "Rex", "4", "2", "17", "true", "spams", "buy gold"}},
        {"bug report at 1001", 1001, {}, [](ProtocolGame& p) { p.sendBugReport("a hole"); },
         msg("sendBugReport", {{"category", 3}, {"comment", "a hole"}})},
        {"debug report", 1001, {}, [](ProtocolGame& p) { p.sendDebugReport("one", "two", "three", "four"); },
         msg("sendDebugReport", {{"a", "one"}, {"b", "two"}, {"c", "three"}, {"d", "four"}})},
        {"quest log", 1001, {}, [](ProtocolGame& p) { p.sendRequestQuestLog(); }, msg("sendRequestQuestLog")},
        {"quest line", 1001, {}, [](ProtocolGame& p) { p.sendRequestQuestLine(0x0203); },
         msg("sendRequestQuestLine", {{"questId", 0x0203}})},
        {"modal dialog", 1001, {}, [](ProtocolGame& p) { p.sendAnswerModalDialog(0xDEADBEEF, 2, 5); },
         msg("sendAnswerModalDialog", {{"dialogId", 0xDEADBEEF}, {"button", 2}, {"choice", 5}})},
        {"tracker quest log of 300 at 1410", 1410, {},
         [&](ProtocolGame& p) { p.sendRequestTrackerQuestLog(quests300, 7, 8, 9); },
         msg("sendRequestTrackerQuestLog", {{"count", 255}, {"questIds", first255}, {"values", {7, 8, 9}}})},
    });
}

// The name given to a store purchase is written only for the actions that need it: 1 expects a
// name, 3 a name and a type, 5 also a location, while the rows for 0 and 6 name no further field.
// All five calls pass full arguments, so what is missing was left out by the builder.
TEST_F(ClientMessagesTest, StoreAndCoins)
{
    // Four sessions: 1281 without and with feature 75, then 1096 and 1097. The coins show that a
    // transfer is not held to 16 bits. The two rows for the history put 70000 in different places,
    // in the entries per page at 1096 and in the page number at 1097, because that is where each
    // layout has the wide field.
    runRows({
        {"open store without 75", 1281, {}, [](ProtocolGame& p) { p.sendOpenStore(1, "Mounts"); }, msg("sendOpenStore")},
        {"store home", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreHome(); },
         msg("sendRequestStoreHome", {{"kind", 0}})},
        {"premium boost", 1281, {}, [](ProtocolGame& p) { p.sendRequestStorePremiumBoost(); },
         msg("sendRequestStorePremiumBoost", {{"kind", 1}, {"value", 1}})},
        {"store offers", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreOffers("Items", "Potions", 2, 1); },
         msg("sendRequestStoreOffers", {{"category", "Items"}, {"subCategory", "Potions"}, {"values", {2, 1}}})},
        {"useful things", 1281, {}, [](ProtocolGame& p) { p.sendRequestUsefulThings(9); },
         msg("sendRequestUsefulThings", {{"kind", 3}, {"value", 9}})},
        {"offer by id", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreOfferById(0x01020304, 1, 0); },
         msg("sendRequestStoreOfferById", {{"offerId", 0x01020304}, {"values", {1, 0}}})},
        {"store search", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreSearch("rope", 0, 2); },
         msg("sendRequestStoreSearch", {{"text", "rope"}, {"values", {0, 2}}})},
        {"buy offer action 0", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(5, 0, "n", 1, "l"); },
         msg("sendBuyStoreOffer", {{"offerId", 5}, {"action", 0}})},
        {"buy offer action 1", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(5, 1, "Name", 1, "l"); },
         msg("sendBuyStoreOffer", {{"action", 1}, {"name", "Name"}})},
        {"buy offer action 3", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(5, 3, "Name", 7, "l"); },
         msg("sendBuyStoreOffer", {{"action", 3}, {"name", "Name"}, {"type", 7}})},
        {"buy offer action 5", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(5, 5, "Name", 7, "Thais"); },
         msg("sendBuyStoreOffer", {{"action", 5}, {"name", "Name"}, {"type", 7}, {"location", "Thais"}})},
        {"buy offer action 6", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(5, 6, "Name", 7, "Thais"); },
         msg("sendBuyStoreOffer", {{"action", 6}})},
        {"open transaction history", 1281, {}, [](ProtocolGame& p) { p.sendOpenTransactionHistory(20); },
         msg("sendOpenTransactionHistory", {{"entriesPerPage", 20}})},
        {"transfer 70000 coins whole", 1281, {}, [](ProtocolGame& p) { p.sendTransferCoins("Mira", 70000); },
         msg("sendTransferCoins", {{"recipient", "Mira"}, {"amount", 70000}})},
        {"open store with 75", 1281, {75}, [](ProtocolGame& p) { p.sendOpenStore(1, "Mounts"); },
         msg("sendOpenStore", {{"serviceType", 1}, {"category", "Mounts"}})},
        {"transaction history at 1096", 1096, {}, [](ProtocolGame& p) { p.sendRequestTransactionHistory(3, 70000); },
         msg("sendRequestTransactionHistory", {{"page", 3}, {"entriesPerPage", 70000}})},
        {"transaction history at 1097", 1097, {}, [](ProtocolGame& p) { p.sendRequestTransactionHistory(70000, 20); },
         msg("sendRequestTransactionHistory", {{"page", 70000}, {"entriesPerPage", 20}})},
    });
}

// Browsing changes its layout between 1250 and 1251. At 1250 the item id takes the place of the
// browse type, so type 3 with item 3031 comes back as 3031 alone. At 1251 both are written, and
// for item 0 the row expects the type and names no item. The price 0x0102030405 needs five bytes,
// so a 32-bit price field would lose its first one.
TEST_F(ClientMessagesTest, Market)
{
    // No thing types are loaded: no item has a classification, so no tier byte.
    runRows({
        {"leave", 1250, {}, [](ProtocolGame& p) { p.sendMarketLeave(); }, msg("sendMarketLeave")},
        {"browse at 1250: the id only", 1250, {}, [](ProtocolGame& p) { p.sendMarketBrowse(3, 3031, 2); },
         msg("sendMarketBrowse", {{"browseId", 3031}})},
        {"browse type 3 at 1251", 1251, {}, [](ProtocolGame& p) { p.sendMarketBrowse(3, 3031, 2); },
         msg("sendMarketBrowse", {{"browseType", 3}, {"itemId", 3031}})},
        {"browse of item 0 at 1251", 1251, {}, [](ProtocolGame& p) { p.sendMarketBrowse(1, 0, 2); },
         msg("sendMarketBrowse", {{"browseType", 1}})},
        {"create offer of an id without type", 1251, {},
         [](ProtocolGame& p) { p.sendMarketCreateOffer(1, 60000, 3, 100, 0x0102030405ULL, true); },
         msg("sendMarketCreateOffer", {{"type", 1}, {"itemId", 60000}, {"amount", 100}, {"price", 0x0102030405ULL},
                                       {"anonymous", 1}})},
        {"cancel offer", 1251, {}, [](ProtocolGame& p) { p.sendMarketCancelOffer(0x5F000000, 7); },
         msg("sendMarketCancelOffer", {{"timestamp", 0x5F000000}, {"counter", 7}})},
        {"accept offer", 1251, {}, [](ProtocolGame& p) { p.sendMarketAcceptOffer(0x5F000000, 7, 30); },
         msg("sendMarketAcceptOffer", {{"timestamp", 0x5F000000}, {"counter", 7}, {"amount", 30}})},
    });
}

// Requests whose fields depend on a kind, a type or an action, all in one session. The calls fill
// every argument, including those the chosen action ignores, so the decoded message shows which of
// them were used.
TEST_F(ClientMessagesTest, CyclopediaBestiaryAndHighscores)
{
    // As two-byte ids these make 140,000 bytes, past what one message holds, so the overview has
    // to throw. The search row after it confirms that the connection goes on undisturbed.
    std::vector<uint16_t> races(70000, 1);
    // Character info carries its two extra values for types 3 and 4 and not for 2. For house
    // auctions, action 0 expects the text, 1 an id and a bid, 2 two ids, 3 two ids with text and
    // bid, 4 and 7 one id, and 9 the action alone. The bid 1ULL << 40 shows that it is wider than
    // 32 bits.
    runRows({
        {"bestiary", 1281, {}, [](ProtocolGame& p) { p.sendRequestBestiary(); }, msg("sendRequestBestiary")},
        {"overview of a class", 1281, {}, [](ProtocolGame& p) { p.sendRequestBestiaryOverview("Humans"); },
         msg("sendRequestBestiaryOverview", {{"kind", 0}, {"className", "Humans"}})},
        {"overview of races", 1281, {}, [](ProtocolGame& p) { p.sendRequestBestiaryOverview("", 1, {5, 9}); },
         msg("sendRequestBestiaryOverview", {{"kind", 1}, {"count", 2}, {"raceIds", {5, 9}}})},
        {"overview of 70000 races overflows the message", 1281, {},
         [&](ProtocolGame& p) { p.sendRequestBestiaryOverview("", 1, races); }, "throws"},
        {"bestiary search", 1281, {}, [](ProtocolGame& p) { p.sendRequestBestiarySearch(77); },
         msg("sendRequestBestiarySearch", {{"raceId", 77}})},
        {"charm rune", 1281, {}, [](ProtocolGame& p) { p.sendBuyCharmRune(3, 1, 0x0203); },
         msg("sendBuyCharmRune", {{"first", 3}, {"second", 1}, {"third", 0x0203}})},
        {"character info type 2", 1281, {}, [](ProtocolGame& p) { p.sendRequestCharacterInfo(9, 2, 5, 6); },
         msg("sendRequestCharacterInfo", {{"playerId", 9}, {"infoType", 2}})},
        {"character info type 3", 1281, {}, [](ProtocolGame& p) { p.sendRequestCharacterInfo(9, 3, 5, 6); },
         msg("sendRequestCharacterInfo", {{"playerId", 9}, {"infoType", 3}, {"values", {5, 6}}})},
        {"character info type 4", 1281, {}, [](ProtocolGame& p) { p.sendRequestCharacterInfo(9, 4, 1, 2); },
         msg("sendRequestCharacterInfo", {{"infoType", 4}, {"values", {1, 2}}})},
        {"inspect character", 1281, {}, [](ProtocolGame& p) { p.sendInspectCharacter(2, 0x10000003); },
         msg("sendInspectCharacter", {{"value", 2}, {"creatureId", 0x10000003}})},
        {"house auction 0", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(0, 1, 2, 3, "Thais"); },
         msg("sendCyclopediaHouseAuction", {{"action", 0}, {"text", "Thais"}})},
        {"house auction 1", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(1, 11, 12, 1ULL << 40, "t"); },
         msg("sendCyclopediaHouseAuction", {{"action", 1}, {"first", 11}, {"bid", 1ULL << 40}})},
        {"house auction 2", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(2, 11, 12, 13, "t"); },
         msg("sendCyclopediaHouseAuction", {{"action", 2}, {"first", 11}, {"second", 12}})},
        {"house auction 3", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(3, 11, 12, 13, "Rex"); },
         msg("sendCyclopediaHouseAuction", {{"action", 3}, {"first", 11}, {"second", 12}, {"text", "Rex"}, {"bid", 13}})},
        {"house auction 4", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(4, 11, 12, 13, "t"); },
         msg("sendCyclopediaHouseAuction", {{"action", 4}, {"first", 11}})},
        {"house auction 7", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(7, 14, 12, 13, "t"); },
         msg("sendCyclopediaHouseAuction", {{"action", 7}, {"first", 14}})},
        {"house auction 9", 1281, {}, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(9, 14, 12, 13, "t"); },
         msg("sendCyclopediaHouseAuction", {{"action", 9}})},
        {"bosstiary", 1281, {}, [](ProtocolGame& p) { p.sendRequestBosstiaryInfo(); }, msg("sendRequestBosstiaryInfo")},
        {"boss slots", 1281, {}, [](ProtocolGame& p) { p.sendRequestBossSlootInfo(); }, msg("sendRequestBossSlootInfo")},
        {"boss slot action", 1281, {}, [](ProtocolGame& p) { p.sendRequestBossSlotAction(2, 0x01000000); },
         msg("sendRequestBossSlotAction", {{"value", 2}, {"raceId", 0x01000000}})},
        {"tracker bestiary", 1281, {}, [](ProtocolGame& p) { p.sendStatusTrackerBestiary(300, true); },
         msg("sendStatusTrackerBestiary", {{"raceId", 300}, {"value", 1}})},
        {"highscores", 1281, {}, [](ProtocolGame& p) { p.sendHighscoreInfo(1, 2, 0xFFFFFFFF, "Antica", 3, 4, 500, 20); },
         msg("sendHighscoreInfo", {{"a", 1}, {"b", 2}, {"c", 0xFFFFFFFF}, {"world", "Antica"}, {"d", 3}, {"e", 4},
                                   {"page", 500}, {"f", 20}})},
    });
}

// Again the action decides the layout: a prey action has a value for 2, 4 and 5, with 0x0304
// showing that action 4 takes more than one byte, and a forge request has its six values for 0 and
// 1 but not for 2.
TEST_F(ClientMessagesTest, PreyForgeAndImbuing)
{
    // Two sessions, 1281 and 1510; the flag of an applied imbuement is expected in the first and
    // not in the second. Opening the portable forge is expected as sendPreyRequest: the bytes are
    // the same, so the peer cannot tell the two builders apart and reports the one name it has for
    // them.
    runRows({
        {"prey action 1", 1281, {}, [](ProtocolGame& p) { p.sendPreyAction(2, 1, 300); },
         msg("sendPreyAction", {{"slot", 2}, {"action", 1}})},
        {"prey action 2", 1281, {}, [](ProtocolGame& p) { p.sendPreyAction(0, 2, 7); },
         msg("sendPreyAction", {{"action", 2}, {"value", 7}})},
        {"prey action 4", 1281, {}, [](ProtocolGame& p) { p.sendPreyAction(1, 4, 0x0304); },
         msg("sendPreyAction", {{"action", 4}, {"value", 0x0304}})},
        {"prey action 5", 1281, {}, [](ProtocolGame& p) { p.sendPreyAction(1, 5, 9); },
         msg("sendPreyAction", {{"action", 5}, {"value", 9}})},
        {"prey request", 1281, {}, [](ProtocolGame& p) { p.sendPreyRequest(); }, msg("sendPreyRequest")},
        {"portable forge: the same byte", 1281, {}, [](ProtocolGame& p) { p.sendOpenPortableForge(); },
         msg("sendPreyRequest")},
        {"forge action 0", 1281, {}, [](ProtocolGame& p) { p.sendForgeRequest(0, true, 3031, 2, 3032, false, true); },
         msg("sendForgeRequest", {{"action", 0}, {"values", {1, 3031, 2, 3032, 0, 1}}})},
        {"forge action 1", 1281, {}, [](ProtocolGame& p) { p.sendForgeRequest(1, false, 1, 0, 2, true, false); },
         msg("sendForgeRequest", {{"action", 1}, {"values", {0, 1, 0, 2, 1, 0}}})},
        {"forge action 2", 1281, {}, [](ProtocolGame& p) { p.sendForgeRequest(2, true, 1, 2, 3, true, true); },
         msg("sendForgeRequest", {{"action", 2}})},
        {"forge history", 1281, {}, [](ProtocolGame& p) { p.sendForgeBrowseHistoryRequest(4); },
         msg("sendForgeBrowseHistoryRequest", {{"value", 4}})},
        {"apply imbuement before 1510", 1281, {}, [](ProtocolGame& p) { p.sendApplyImbuement(1, 0x01020304, true); },
         msg("sendApplyImbuement", {{"slot", 1}, {"imbuementId", 0x01020304}, {"flag", 1}})},
        {"clear imbuement", 1281, {}, [](ProtocolGame& p) { p.sendClearImbuement(2); },
         msg("sendClearImbuement", {{"slot", 2}})},
        {"close imbuing", 1281, {}, [](ProtocolGame& p) { p.sendCloseImbuingWindow(); }, msg("sendCloseImbuingWindow")},
        {"select item", 1281, {}, [](ProtocolGame& p) { p.sendImbuementWindowSelect(1, P1, 3031, 2); },
         msg("sendImbuementWindowSelect", {{"kind", 1}, {"position", pos(P1)}, {"thingId", 3031}, {"stackPos", 2}})},
        {"select scroll", 1281, {}, [](ProtocolGame& p) { p.sendImbuementWindowSelect(2, P1, 3031, 2); },
         msg("sendImbuementWindowSelect", {{"kind", 2}})},
        {"durations", 1281, {}, [](ProtocolGame& p) { p.sendImbuementDurations(true); },
         msg("sendImbuementDurations", {{"value", 1}})},
        {"apply imbuement at 1510", 1510, {}, [](ProtocolGame& p) { p.sendApplyImbuement(1, 5, true); },
         msg("sendApplyImbuement", {{"slot", 1}, {"imbuementId", 5}})},
    });
}

// Item lists with one-byte counts, and loot messages whose fields depend on an action or a
// variant. The quick loot variant is itself a field at 1332 and gone at 1331, where only the
// fields after the position still tell variant 0 from variant 2.
TEST_F(ClientMessagesTest, RewardsStashAndLoot)
{
    // Written out of order on purpose. A std::map is walked by ascending key, so the message lists
    // 10, 20, 30.
    std::map<uint16_t, uint8_t> items = {{30, 2}, {10, 1}, {20, 9}};
    // 300 rewards, 45 above what is written. The map's order decides which ones go out: those with
    // the lowest ids.
    std::map<uint16_t, uint8_t> many;
    json first255 = json::array();
    for (int i = 0; i < 300; ++i) {
        // The count wraps from i = 256 on, so item 1299 gets 43. None of the wrapped ones is among
        // the 255 expected.
        many[uint16_t(1000 + i)] = uint8_t(i);
        // Items 1000 to 1254, each paired with its own index as the count.
        if (i < 255)
            first255.push_back({1000 + i, i});
    }
    // Two sessions, 1332 and 1331. The loot list takes its count from the entries and not from the
    // caller: a count of 5 for two ids goes out as 2 and is logged, since a peer that believed the
    // 5 would read past the end. Withdrawn and stowed counts of 100000 and 70000 go out whole.
    runRows({
        {"reward wall", 1332, {}, [](ProtocolGame& p) { p.sendOpenRewardWall(); }, msg("sendOpenRewardWall")},
        {"reward history", 1332, {}, [](ProtocolGame& p) { p.sendOpenRewardHistory(); }, msg("sendOpenRewardHistory")},
        {"daily reward, ascending ids", 1332, {}, [&](ProtocolGame& p) { p.sendGetRewardDaily(1, items); },
         msg("sendGetRewardDaily", {{"value", 1}, {"items", {{10, 1}, {20, 9}, {30, 2}}}})},
        {"daily reward of 300 writes 255", 1332, {}, [&](ProtocolGame& p) { p.sendGetRewardDaily(0, many); },
         msg("sendGetRewardDaily", {{"value", 0}, {"items", first255}})},
        {"stash withdraw", 1332, {}, [](ProtocolGame& p) { p.sendStashWithdraw(3031, 100000, 1); },
         msg("sendStashWithdraw", {{"itemId", 3031}, {"count", 100000}, {"stackPos", 1}})},
        {"stash stow 0", 1332, {}, [](ProtocolGame& p) { p.sendStashAction(0, P1, 3031, 2, 70000); },
         msg("sendStashAction", {{"action", 0}, {"position", pos(P1)}, {"thingId", 3031}, {"stackPos", 2},
                                 {"count", 70000}})},
        {"stash stow 1", 1332, {}, [](ProtocolGame& p) { p.sendStashAction(1, P1, 3031, 2, 70000); },
         msg("sendStashAction", {{"action", 1}, {"thingId", 3031}})},
        {"quick loot variant 0 at 1332", 1332, {}, [](ProtocolGame& p) { p.sendQuickLoot(0, P1, 3031, 3); },
         msg("sendQuickLoot", {{"variant", 0}, {"position", pos(P1)}, {"itemId", 3031}, {"stackPos", 3}})},
        {"quick loot variant 2 at 1332", 1332, {}, [](ProtocolGame& p) { p.sendQuickLoot(2, P1, 3031, 3); },
         msg("sendQuickLoot", {{"variant", 2}, {"position", pos(P1)}})},
        {"container loot 0", 1332, {}, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(0, 5, P1, 3031, 1); },
         msg("sendOpenContainerQuickLoot", {{"action", 0}, {"category", 5}, {"position", pos(P1)}, {"thingId", 3031},
                                            {"stackPos", 1}})},
        {"container loot 4", 1332, {}, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(4, 6, P2, 3032, 0); },
         msg("sendOpenContainerQuickLoot", {{"action", 4}, {"category", 6}, {"thingId", 3032}})},
        {"container loot 3", 1332, {}, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(3, 1, P1, 3031, 1); },
         msg("sendOpenContainerQuickLoot", {{"action", 3}, {"value", 1}})},
        {"container loot 6", 1332, {}, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(6, 7, P1, 3031, 1); },
         msg("sendOpenContainerQuickLoot", {{"action", 6}, {"category", 7}})},
        {"container loot 7", 1332, {}, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(7, 7, P1, 3031, 1); },
         msg("sendOpenContainerQuickLoot", {{"action", 7}})},
        {"loot list", 1332, {}, [](ProtocolGame& p) { p.sendQuickLootBlackWhitelist(1, 2, {3031, 3035}); },
         msg("sendQuickLootBlackWhitelist", {{"listType", 1}, {"count", 2}, {"itemIds", {3031, 3035}}})},
        {"loot list with a count of 5 for 2 entries", 1332, {},
         [](ProtocolGame& p) { p.sendQuickLootBlackWhitelist(0, 5, {3031, 3035}); },
         msg("sendQuickLootBlackWhitelist", {{"listType", 0}, {"count", 2}, {"itemIds", {3031, 3035}}}),
         {"a count of 5 was given for 2 entries"}},
        {"quick loot variant 0 at 1331", 1331, {}, [](ProtocolGame& p) { p.sendQuickLoot(0, P1, 3031, 3); },
         msg("sendQuickLoot", {{"position", pos(P1)}, {"itemId", 3031}, {"stackPos", 3}})},
        {"quick loot variant 2 at 1331", 1331, {}, [](ProtocolGame& p) { p.sendQuickLoot(2, P1, 3031, 3); },
         msg("sendQuickLoot", {{"position", pos(P1)}})},
    });
}

// Goes through every option from 0 to 16 with the same two arguments, 300 and 2, so the
// differences between the messages come from the option alone. The rows are built in a loop
// because only the option and the expected values change.
TEST_F(ClientMessagesTest, TaskBoard)
{
    std::vector<Row> rows;
    // values is null for an option that is sent without any, and otherwise lists them in the order
    // they are written.
    struct Case { uint8_t option; json values; };
    // 255 stands for options with a one-byte value, where 300 is clamped; 300 for those that have
    // room for it whole. A 2 after it means that the second argument is sent too, as for 11, 15
    // and 16.
    const Case cases[] = {{0, nullptr}, {1, nullptr}, {2, {255}}, {3, nullptr}, {4, nullptr}, {5, {255}},
                          {6, nullptr}, {7, {255}}, {8, {255}}, {9, {255}}, {10, nullptr}, {11, {255, 2}},
                          {12, {300}}, {13, {300}}, {14, {300}}, {15, {300, 2}}, {16, {300, 2}}};
    for (const Case& c : cases) {
        json expected = {{"option", c.option}};
        // An option without values expects only itself. Adding a null here would compare the field
        // with null, which a message without that field also gives.
        if (!c.values.is_null())
            expected["values"] = c.values;
        // The option is copied into the lambda, because the row is called from runRows after the
        // loop has ended. The captured value also makes each call different while the row's name
        // stays the same; the option is then seen in the decoded message.
        rows.push_back({"option", 1281, {}, [o = c.option](ProtocolGame& p) { p.sendTaskBoardAction(o, 300, 2); },
                        msg("sendTaskBoardAction", expected)});
    }
    // 300 alone would not tell clamping from a constant 255. A value of 17 has to come through
    // unchanged.
    rows.push_back({"option 2 under 255", 1281, {}, [](ProtocolGame& p) { p.sendTaskBoardAction(2, 17, 2); },
                    msg("sendTaskBoardAction", {{"option", 2}, {"values", {17}}})});
    // The first option past the table: it is logged and nothing is sent, which the stop at the end
    // of the session confirms.
    rows.push_back({"option 17", 1281, {}, [](ProtocolGame& p) { p.sendTaskBoardAction(17, 1, 2); }, json(),
                    {"Unknown task board action option 17"}});
    runRows(rows);
}

// Lists of fixed or paired length. The wheel always has 36 slots, and the proficiencies are
// written as pairs, so lists of any other length have to be filled up, cut or matched.
TEST_F(ClientMessagesTest, WheelProficienciesAndTeamFinder)
{
    std::vector<uint16_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Four more than the wheel has slots.
    std::vector<uint16_t> forty(40);
    for (size_t i = 0; i < forty.size(); ++i)
        forty[i] = uint16_t(100 + i);
    // What the peer should report for the short and for the long list, both with 36 entries.
    json tenSlots = json::array(), fortySlots = json::array();
    for (size_t i = 0; i < 36; ++i) {
        // Slots 10 to 35 were not given and are expected as zero.
        tenSlots.push_back(i < ten.size() ? ten[i] : 0);
        // Takes 100 to 135; the last four, 136 to 139, must not appear. Were they written, they
        // would be read as the gems that follow the slots.
        fortySlots.push_back(forty[i]);
    }
    // A gem of 0xFFFF means none and comes back as null, while 0 is a gem like any other. Lists of
    // 3 and 5 proficiencies give three pairs, as the shorter one decides. For a team, activity 2
    // has two values, 1 and 3 have one, and 0 has none. The leader's id goes with joining and
    // leaving, not with asking for the list.
    runRows({
        {"open wheel", 1281, {}, [](ProtocolGame& p) { p.sendOpenWheel(0x10000001); },
         msg("sendOpenWheel", {{"playerId", 0x10000001}})},
        {"wheel of 10 slots, no gems", 1281, {},
         [&](ProtocolGame& p) { p.sendApplyWheelPoints(ten, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF); },
         msg("sendApplyWheelPoints", {{"slots", tenSlots}, {"gems", {nullptr, nullptr, nullptr, nullptr}}, {"final", 0}})},
        {"wheel of 40 slots, gems", 1281, {}, [&](ProtocolGame& p) { p.sendApplyWheelPoints(forty, 1, 0xFFFF, 0, 9); },
         msg("sendApplyWheelPoints", {{"slots", fortySlots}, {"gems", {1, nullptr, 0, 9}}, {"final", 0}})},
        {"gem action 0", 1281, {}, [](ProtocolGame& p) { p.sendWheelGemAction(0, 0x0102, 5); },
         msg("sendWheelGemAction", {{"actionType", 0}, {"param", 0x0102}})},
        {"gem action 1", 1281, {}, [](ProtocolGame& p) { p.sendWheelGemAction(1, 7, 5); },
         msg("sendWheelGemAction", {{"actionType", 1}, {"param", 7}})},
        {"gem action 3", 1281, {}, [](ProtocolGame& p) { p.sendWheelGemAction(3, 0x0300, 5); },
         msg("sendWheelGemAction", {{"actionType", 3}, {"param", 0x0300}})},
        {"gem action 4", 1281, {}, [](ProtocolGame& p) { p.sendWheelGemAction(4, 7, 5); },
         msg("sendWheelGemAction", {{"actionType", 4}, {"param", 7}, {"pos", 5}})},
        {"gem action 5", 1281, {}, [](ProtocolGame& p) { p.sendWheelGemAction(5, 8, 5); },
         msg("sendWheelGemAction", {{"actionType", 5}, {"param", 8}})},
        {"proficiency action 0", 1281, {}, [](ProtocolGame& p) { p.sendWeaponProficiencyAction(0, 3031); },
         msg("sendWeaponProficiencyAction", {{"action", 0}, {"value", 3031}})},
        {"proficiency action 1", 1281, {}, [](ProtocolGame& p) { p.sendWeaponProficiencyAction(1, 3031); },
         msg("sendWeaponProficiencyAction", {{"action", 1}})},
        {"proficiency action 2", 1281, {}, [](ProtocolGame& p) { p.sendWeaponProficiencyAction(2, 9); },
         msg("sendWeaponProficiencyAction", {{"action", 2}, {"value", 9}})},
        {"proficiency lists of 3 and 5", 1281, {},
         [](ProtocolGame& p) { p.sendWeaponProficiencyApply(3031, {1, 2, 3}, {4, 5, 6, 7, 8}); },
         msg("sendWeaponProficiencyApply", {{"itemId", 3031}, {"pairs", {{1, 4}, {2, 5}, {3, 6}}}})},
        {"proficiency lists of 300 and 300 write 255 pairs", 1281, {},
         [](ProtocolGame& p) {
             // Two equally long lists, so here it is the one-byte count and not the shorter list
             // that sets the limit: 255 pairs of 7 and 8 are written, and 45 are left out.
             p.sendWeaponProficiencyApply(1, std::vector<uint8_t>(300, 7), std::vector<uint8_t>(300, 8));
         },
         msg("sendWeaponProficiencyApply", {{"itemId", 1}, {"pairs", json(std::vector<std::vector<int>>(255, {7, 8}))}})},
        {"team finder leader", 1281, {}, [](ProtocolGame& p) { p.sendRequestTeamFinderLeader(1); },
         msg("sendRequestTeamFinderLeader", {{"value", 1}})},
        {"team finder member status", 1281, {}, [](ProtocolGame& p) { p.sendTeamFinderMemberStatus(77, 1); },
         msg("sendTeamFinderMemberStatus", {{"playerId", 77}, {"status", 1}})},
        {"assemble, activity 2", 1281, {},
         [](ProtocolGame& p) { p.sendAssembleTeamFinder(10, 500, 3, 5, 4, true, 0x5F000000, 2, 11, 12); },
         msg("sendAssembleTeamFinder", {{"values", {10, 500, 3, 5, 4, 1, 0x5F000000}}, {"activityType", 2},
                                        {"activity", {11, 12}}})},
        {"assemble, activity 3", 1281, {},
         [](ProtocolGame& p) { p.sendAssembleTeamFinder(1, 2, 3, 4, 5, false, 6, 3, 13, 14); },
         msg("sendAssembleTeamFinder", {{"activityType", 3}, {"activity", {13}}})},
        {"assemble, activity 1", 1281, {},
         [](ProtocolGame& p) { p.sendAssembleTeamFinder(1, 2, 3, 4, 5, false, 6, 1, 15, 14); },
         msg("sendAssembleTeamFinder", {{"activityType", 1}, {"activity", {15}}})},
        {"assemble, activity 0", 1281, {},
         [](ProtocolGame& p) { p.sendAssembleTeamFinder(1, 2, 3, 4, 5, false, 6, 0, 15, 14); },
         msg("sendAssembleTeamFinder", {{"activityType", 0}, {"activity", json::array()}})},
        {"team finder list", 1281, {}, [](ProtocolGame& p) { p.sendTeamFinderList(0, 9); },
         msg("sendTeamFinderList", {{"action", 0}})},
        {"join team", 1281, {}, [](ProtocolGame& p) { p.sendTeamFinderList(1, 9); },
         msg("sendTeamFinderList", {{"action", 1}, {"leaderId", 9}})},
        {"leave team", 1281, {}, [](ProtocolGame& p) { p.sendTeamFinderList(2, 10); },
         msg("sendTeamFinderList", {{"action", 2}, {"leaderId", 10}})},
    });
}

} // namespace
