// The map messages read by the real message parser, their bytes written by
// our game peer's own world model: after every message the aware area and
// the centre must be the model's. Then the floor changes, the aware range,
// the events and hostile bodies.
#include <sstream>

#include <fmt/format.h>

#include "messagecases.h"

#include "base/core/dispatcher.h"
#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "net/inputmessage.h"
#include "support/command.h"
#include "support/files.h"
#include "support/gamepeer.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

using namespace messagecases::names;

namespace {

// The ids follow the order of the items in assets(), starting at 100, and the first item is the
// one with the ground attribute. Reordering that list would give these constants other meanings.
constexpr uint16_t Ground = 100;
constexpr uint16_t MapPlain = 101;
constexpr uint16_t Other = 102;
// The game starts at enter-game: the map messages alone start nothing.
constexpr uint8_t FeatureGameStartOnEnter = 35;

json assets()
{
    json items = json::array();
    items.push_back({{"attrs", json::array({json::array({"ground", 100})})}});
    items.push_back({{"attrs", json::array()}});
    items.push_back({{"attrs", json::array()}});
    return parserkit::thingsDescription({items.begin(), items.end()});
}

std::string fromHex(const std::string& hex)
{
    // Two digits make one byte, so "be07" gives 0xBE and 0x07. A single digit left at the end is
    // dropped, and stoi throws on a pair that does not start with a hexadecimal digit.
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The names the peer's view uses for a tile's things.
std::vector<std::string> names(const TilePtr& tile)
{
    // The names keep the stack order, such as i100 then c77. A missing tile and a tile without
    // things both give an empty list, so the two compare as equal.
    std::vector<std::string> out;
    if (!tile)
        return out;
    for (const ThingPtr& thing : tile->getThings())
        out.push_back(thing->isCreature() ? fmt::format("c{}", thing->getId()) : fmt::format("i{}", thing->getId()));
    return out;
}

// Compares our map with the peer's own model of the world. script() lets the model run a list of
// steps and returns the bytes of each message with the view it should leave; feed() puts those
// bytes through the real parser; expectView() then compares. The map and the game configuration
// are global, so a test must set the same range and floor limits on both sides, and TearDown puts
// shared values back.
class MapMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, assets());
        // Left, top, right and bottom around the centre: 8 + 1 + 9 by 6 + 1 + 7, an area of 18 by
        // 14 tiles.
        g_map.setAwareRange({8, 6, 9, 7});
        g_map.setCentralPosition(Position(1000, 1000, 7));
    }
    void TearDown() override
    {
        // Things and tiles would otherwise stay in the global map and be counted by the next test,
        // as the floor test looks at whole floors.
        g_map.cleanDynamicThings();
        for (int z = 0; z <= 15; ++z)
            for (const TilePtr& tile : g_map.getTiles(z))
                g_map.cleanTile(tile->getPosition());
        g_map.setAwareRange({8, 6, 9, 7});
        // Several tests raise this to 8; 2 is the default that the rest of the tests start from.
        g_gameConfig.setMapUndergroundFloor(2);
        kit.reset();
        GameTest::TearDown();
    }

    // What the peer's model tells after a step: the message and the view.
    struct Step
    {
        std::string message; // hexadecimal
        Position centre;
        // In the order left, top, right, bottom, the same as expectView builds from our range.
        std::vector<int> aware;
        std::vector<std::pair<Position, std::vector<std::string>>> tiles;
    };
    // Runs the peer's model over a script ("tiles" may name a world of
    // mapscript.py, "also" the tiles put over it); each step's message and view.
    std::vector<Step> script(const json& desc)
    {
        // The name is the same for each call, so a second script in one test overwrites the first;
        // the result has been read by then.
        const std::string file = dir.dir() + "script.json";
        dvtest::writeFile(file, desc.dump());
        dvtest::RunOptions options;
        // The first variable lets the script import the peer's modules from tools, the second
        // keeps Python from writing bytecode files into the source tree.
        options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
        options.env["PYTHONDONTWRITEBYTECODE"] = "1";
        const dvtest::CommandResult done = dvtest::runProgram(
            {"/usr/bin/python3", dvtest::sourceDir() + "/tests/game/mapscript.py", file}, options);
        // An ASSERT cannot be used in a function that returns a value. After a failed run the list
        // comes back short or empty, which the callers catch by comparing its size before they
        // index it.
        EXPECT_TRUE(done.ok()) << done.err;
        std::vector<Step> out;
        // The output is read line by line. "m" and the hexadecimal bytes open a step; "v" gives
        // the centre and the four range values; other lines give a tile and the names of its
        // things. The lines after an "m" belong to that step until the next one.
        for (const std::string& line : dvtest::lines(done.out)) {
            // Skips the tag letter and the blank behind it; substr(2) would throw on a line
            // shorter than two characters.
            std::istringstream in(line.size() > 2 ? line.substr(2) : "");
            if (line.starts_with("m ")) {
                in >> out.emplace_back().message;
                continue;
            }
            // A view or tile in front of the first message has no step to go to, and back() on an
            // empty vector is undefined, so reading stops here.
            if (out.empty() || line.size() < 2) {
                ADD_FAILURE() << "the model wrote " << line;
                break;
            }
            Step& step = out.back();
            int x = 0, y = 0, z = 0;
            in >> x >> y >> z;
            if (line.starts_with("v ")) {
                step.centre = Position(x, y, uint8_t(z));
                // "v 1000 1000 7 8 6 9 7" has its first three numbers read above, which leaves 8,
                // 6, 9 and 7 for the range. The loop ends when no number is left.
                for (int n; in >> n;)
                    step.aware.push_back(n);
            } else {
                // The references point into the new element and are used before the next one is
                // added, which could move it.
                auto& [pos, things] = step.tiles.emplace_back(Position(x, y, uint8_t(z)), std::vector<std::string>{});
                for (std::string name; in >> name;)
                    things.push_back(name);
            }
        }
        return out;
    }

    parserkit::Outcome feed(const std::string& body, bool sentinel = true)
    {
        // The first byte of a body is its opcode, so the body must not be empty. Callers pass
        // false for the sentinel when the parser is meant to stop early or to run out of bytes.
        return kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord(), sentinel);
    }

    // Our map against the model's view: the centre, the range and every told tile.
    void expectView(const Step& view)
    {
        EXPECT_EQ(g_map.getCentralPosition(), view.centre);
        const AwareRange& range = g_map.getAwareRange();
        EXPECT_EQ((std::vector<int>{range.left, range.top, range.right, range.bottom}), view.aware);
        // All mismatches are counted but only the first five are printed, since one shifted row
        // can make hundreds of tiles differ. The check at the end reports the full count.
        int wrong = 0;
        for (const auto& [pos, want] : view.tiles) {
            const auto got = names(g_map.getTile(pos));
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "tile " << pos.toString() << ": " << fmt::format("{}", fmt::join(got, " "))
                              << " where the peer has " << fmt::format("{}", fmt::join(want, " "));
        }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<Kit> kit;
    dvtest::TempDir dir{"mapmessages"};
};

TEST_F(MapMessagesTest, ScriptedSessionLeavesTheModelsAwareArea)
{
    // The same session runs with and without features 31 and 124, so both sides have to agree on
    // both forms of the messages.
    for (const Context& context : {Context{1098, {}, 10}, Context{1098, {31, 124}, 10}}) {
        SCOPED_TRACE(fmt::format("features {}", fmt::join(context.features, ",")));
        Kit::apply(context);
        Kit::resetMap();
        // Needed for the second round: the first one ended with the range set to 15 by 11.
        g_map.setAwareRange({8, 6, 9, 7});
        json steps = json::array({json::array({"describe"})});
        // 50 steps: east, south, west and north runs.
        for (int i = 0; i < 50; ++i) {
            // i / 6 gives runs of six: 0 to 5 east, 6 to 11 south, 12 to 17 west, 18 to 23 north.
            // A round of 24 returns to its start, so after two rounds steps 48 and 49 leave the
            // centre two tiles east, at 1002, 1000.
            const char* dirs[] = {"east", "south", "west", "north"};
            steps.push_back(json::array({"move", dirs[(i / 6) % 4]}));
        }
        // The tile messages, then the creatures move (both onto grounds).
        steps.push_back(json::array({"update_tile", {1000, 1000, 7}, json::array({{{"item", Ground}}, {{"item", Other}}})}));
        // These steps build on one another: the tile starts with two things, the added one makes
        // three, and so the place 2 exists when the remove comes.
        steps.push_back(json::array({"add_thing", {1000, 1000, 7}, {{"item", MapPlain}}, 1}));
        steps.push_back(json::array({"transform", {1000, 1000, 7}, 1, {{"item", Other}}}));
        steps.push_back(json::array({"remove", {1000, 1000, 7}, 2}));
        steps.push_back(json::array({"move_creature", 5001, {1000, 1000, 7}}));
        steps.push_back(json::array({"move_creature", 5002, {1001, 1001, 7}}));
        // Down to the first underground floor and further, then back up.
        for (const char* op : {"floor_down", "floor_down", "floor_down", "floor_up", "floor_up", "floor_up"})
            steps.push_back(json::array({op}));
        steps.push_back(json::array({"move", "east"}));
        // Both sizes are odd, so the centre has as much on either side: 15 by 11 becomes 7, 5, 7,
        // 5. The description that follows fills the new area.
        steps.push_back(json::array({"aware_range", 15, 11}));
        steps.push_back(json::array({"describe"}));
        steps.push_back(json::array({"move", "south"}));
        // The creature described anew on another tile.
        steps.push_back(json::array({"update_tile", {1002, 1002, 7},
                                     json::array({{{"item", Ground}}, {{"creature", 5001}, {"name", "Rat"}}})}));
        steps.push_back(json::array({"remove", {1000, 1000, 7}, 1}));

        // The floors of a real world: the first underground floor is 8.
        json ctx = parserkit::contextJson(context);
        // The model gets the limit through its context and our map through g_gameConfig. If the
        // two differed, each side would count other floors in the same message.
        ctx["underground-floor"] = 8;
        g_gameConfig.setMapUndergroundFloor(8);
        const std::vector<Step> out =
            script({{"context", ctx}, {"assets", kit->assets()}, {"centre", {1000, 1000, 7}}, {"tiles", "world 1000 1000"},
                    {"steps", steps}});
        // The loop below uses one index for steps and results, so a missing step must end the test
        // here.
        ASSERT_EQ(out.size(), steps.size());
        for (size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(fmt::format("step {} {}", i, steps[i].dump()));
            const parserkit::Outcome outcome = feed(fromHex(out[i].message));
            ASSERT_TRUE(outcome.passed) << outcome.why;
            expectView(out[i]);
            // The messages build on the map the former ones left, so after one mismatch the later
            // steps would repeat it. This leaves the whole test, the second context included.
            if (HasFailure())
                return;
        }
    }
}

// A known creature described again elsewhere is on the new tile only.
TEST_F(MapMessagesTest, ACreatureDescribedAgainLeavesItsOldTile)
{
    // The creature 77 is told twice, three tiles apart, and nothing tells us to remove it from the
    // first tile. The parser has to do that by itself.
    const json steps = json::array({
        json::array({"update_tile", {1000, 1000, 7}, json::array({{{"item", Ground}}, {{"creature", 77}, {"name", "Bat"}}})}),
        json::array({"update_tile", {1003, 1000, 7}, json::array({{{"item", Ground}}, {{"creature", 77}, {"name", "Bat"}}})}),
    });
    const std::vector<Step> out =
        script({{"context", parserkit::contextJson(kit->context())}, {"assets", kit->assets()},
                {"centre", {1000, 1000, 7}}, {"tiles", json::object()}, {"steps", steps}});
    ASSERT_EQ(out.size(), 2u);
    ASSERT_TRUE(feed(fromHex(out[0].message)).passed);
    ASSERT_TRUE(feed(fromHex(out[1].message)).passed);
    // The ground stays; the creature alone has gone.
    EXPECT_EQ(names(g_map.getTile(Position(1000, 1000, 7))), std::vector<std::string>{"i100"});
    EXPECT_EQ(names(g_map.getTile(Position(1003, 1000, 7))), (std::vector<std::string>{"i100", "c77"}));
    EXPECT_EQ(g_map.getCreatureById(77)->getPosition(), Position(1003, 1000, 7));
}

} // namespace

namespace {

std::string hexOf(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
        out += fmt::format("{:02x}", c);
    return out;
}

// Little-endian fields of a hand-made body.
struct Body
{
    std::string bytes;
    // Keeps the low eight bits, so 255 is stored as the byte FF. Returning the body lets the calls
    // be chained in the order of the fields.
    Body& u8(int v)
    {
        bytes.push_back(char(v));
        return *this;
    }
    // Low byte first: 0xFF00 becomes 00 FF.
    Body& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Low half first: 4242 is 0x1092 and becomes 92 10 00 00.
    Body& u32(uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    // Five bytes. The floor is written unchecked, which lets the tests below name floors such as
    // 200 that no map has.
    Body& pos(int x, int y, int z) { return u16(x).u16(y).u8(z); }
};

} // namespace

struct FloorRow
{
    const char* name;
    const char* op;
    // The base of the change: the map's centre, or with feature 31 the position carried in the
    // message.
    Position centre;
    std::vector<int> features;
    // The limits are set on the peer and on our side alike, so that both work out the same list of
    // floors.
    int maxZ, seaFloor, underground, range;
    Position wantCentre;
    // The floors read, each with its offset from the base's area corner.
    std::vector<std::pair<int, int>> floors;
};

// The floors and offsets each description and floor change reads, from the
// message tables; the peer writes the bytes and our map must hold just those floors.
TEST_F(MapMessagesTest, EachDescriptionReadsItsFloorsAtTheirOffsets)
{
    // One tile to each side makes 3 by 3, so a floor that was read holds nine tiles.
    g_map.setAwareRange({1, 1, 1, 1});
    // The offset is the base's floor minus the floor read: from 8, floor 6 lies 2 to the right and
    // floor 10 lies 2 to the left. Underground a description spans two floors each way, so 14
    // would reach 12 to 16 and is cut to 15. A change reads just what was not in view: from 12 up
    // to 11 that is 11 - 2 = 9, and from 13 down to 14 it would be 16, so nothing.
    const std::vector<FloorRow> rows = {
        {"a description on floor 7 reads 7 down to 0", "describe", {1000, 1000, 7}, {}, 15, 7, 8, 2, {1000, 1000, 7},
         {{7, 0}, {6, 1}, {5, 2}, {4, 3}, {3, 4}, {2, 5}, {1, 6}, {0, 7}}},
        {"a description on floor 8 reads 6 to 10", "describe", {1000, 1000, 8}, {}, 15, 7, 8, 2, {1000, 1000, 8},
         {{6, 2}, {7, 1}, {8, 0}, {9, -1}, {10, -2}}},
        {"a description on floor 14 stops at max-z 15", "describe", {1000, 1000, 14}, {}, 15, 7, 8, 2, {1000, 1000, 14},
         {{12, 2}, {13, 1}, {14, 0}, {15, -1}}},
        {"up from 8 to 7 reads floors 5 to 0", "floor_up", {1000, 1000, 8}, {}, 15, 7, 8, 2, {1001, 1001, 7},
         {{5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 7}, {0, 8}}},
        {"up from 12 to 11 reads floor 9", "floor_up", {1000, 1000, 12}, {}, 15, 7, 8, 2, {1001, 1001, 11}, {{9, 3}}},
        {"up from 7 to 6 reads nothing", "floor_up", {1000, 1000, 7}, {}, 15, 7, 8, 2, {1001, 1001, 6}, {}},
        {"up with feature 31 starts from the message's position", "floor_up", {1200, 900, 8}, {31}, 15, 7, 8, 2,
         {1201, 901, 7}, {{5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 7}, {0, 8}}},
        {"down from 7 to 8 reads 8 to 10", "floor_down", {1000, 1000, 7}, {}, 15, 7, 8, 2, {999, 999, 8},
         {{8, -1}, {9, -2}, {10, -3}}},
        {"down from 9 to 10 reads floor 12", "floor_down", {1000, 1000, 9}, {}, 15, 7, 8, 2, {999, 999, 10}, {{12, -3}}},
        {"down from 13 to 14 reads nothing", "floor_down", {1000, 1000, 13}, {}, 15, 7, 8, 2, {999, 999, 14}, {}},
        {"down with the default first underground floor 2", "floor_down", {1000, 1000, 1}, {}, 15, 7, 2, 2,
         {999, 999, 2}, {{2, -1}, {3, -2}, {4, -3}}},
    };
    for (const FloorRow& row : rows) {
        SCOPED_TRACE(row.name);
        Kit::resetMap();
        // Tiles of the row before would show up as floors that this message did not read.
        for (int z = 0; z <= 15; ++z)
            for (const TilePtr& tile : g_map.getTiles(z))
                g_map.cleanTile(tile->getPosition());
        Kit::apply({1098, row.features, 10});
        g_gameConfig.setMapMaxZ(uint8_t(row.maxZ));
        g_gameConfig.setMapSeaFloor(uint8_t(row.seaFloor));
        g_gameConfig.setMapUndergroundFloor(uint8_t(row.underground));
        g_gameConfig.setMapAwareUndergroundFloorRange(uint8_t(row.range));
        // Without feature 31 the map's centre is the base.
        g_map.setCentralPosition(row.features.empty() ? row.centre : Position(1, 1, 3));
        // The context repeats the limits and the range set on our side above; a change to one
        // needs the other.
        json ctx = parserkit::contextJson({1098, row.features, 10});
        ctx["max-z"] = row.maxZ;
        ctx["sea-floor"] = row.seaFloor;
        ctx["underground-floor"] = row.underground;
        ctx["aware-underground-floor-range"] = row.range;
        ctx["aware"] = {1, 1, 1, 1};
        const std::vector<Step> out =
            script({{"context", ctx}, {"assets", kit->assets()},
                    {"centre", {row.centre.x, row.centre.y, row.centre.z}},
                    {"tiles", fmt::format("everywhere {} {}", row.centre.x, row.centre.y)}, {"steps", json::array({json::array({row.op})})}});
        ASSERT_EQ(out.size(), 1u);
        const parserkit::Outcome outcome = feed(fromHex(out[0].message));
        ASSERT_TRUE(outcome.passed) << outcome.why;
        EXPECT_EQ(g_map.getCentralPosition(), row.wantCentre);
        std::vector<std::pair<int, int>> got;
        for (int z = 0; z <= 15; ++z) {
            const std::vector<TilePtr> tiles = g_map.getTiles(z);
            if (tiles.empty())
                continue;
            // Starts at the largest x a message can carry, so the first tile replaces it.
            int minX = 65535;
            for (const TilePtr& tile : tiles)
                minX = std::min(minX, tile->getPosition().x);
            // Fewer would mean a floor read in part, more would mean tiles left over or put on the
            // wrong floor.
            EXPECT_EQ(tiles.size(), 9u) << "floor " << z;
            // The base's area begins one tile left of its centre, at 999 for 1000. On floor 6 of
            // the description at floor 8 the smallest x is 1001, which gives the offset 2.
            got.emplace_back(z, minX - (row.centre.x - 1));
        }
        std::vector<std::pair<int, int>> want = row.floors;
        // got runs from floor 0 upwards, while some rows list their floors from 7 down.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // Every one of them raises onTeleport while it is parsed.
        ASSERT_FALSE(outcome.events.empty());
        EXPECT_EQ(outcome.events[0].name, "onTeleport");
        // The event's old position is the base moved to the new floor, not the base itself: up
        // from 1000, 1000, 8 it gives 1000, 1000, 7 as the old and 1001, 1001, 7 as the new one.
        // Descriptions are left out because they take the old position from elsewhere.
        if (std::string(row.op) != "describe") {
            EXPECT_EQ(std::any_cast<Position>(outcome.events[0].args[1]), row.wantCentre);
            EXPECT_EQ(std::any_cast<Position>(outcome.events[0].args[2]),
                      Position(row.centre.x, row.centre.y, row.wantCentre.z));
        }
    }
    // TearDown restores only the underground floor of these four limits, so the other three are
    // put back here.
    g_gameConfig.setMapMaxZ(15);
    g_gameConfig.setMapSeaFloor(7);
    g_gameConfig.setMapAwareUndergroundFloorRange(2);
}

namespace {
// The tests compare names in their order of arrival and check the arguments apart.
std::vector<std::string> eventNames(const parserkit::Outcome& outcome)
{
    std::vector<std::string> out;
    for (const GameEventTap::Event& event : outcome.events)
        out.push_back(event.name);
    return out;
}
} // namespace

// onTeleport comes while the message is parsed, onMapKnown (once per
// connection) and onMapDescription at the dispatcher's next poll.
TEST_F(MapMessagesTest, DescriptionEventsAndTheirOrder)
{
    g_map.setAwareRange({1, 1, 1, 1});
    json ctx = parserkit::contextJson(kit->context());
    ctx["aware"] = {1, 1, 1, 1};
    // The game's own player, offline: the login made it.
    g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", 9, "Knight Rho", "", "");
    g_game.processDisconnect();
    // Set again after the login and the disconnect, so that our map is sure to have the 3 by 3
    // area the model is told of.
    g_map.setAwareRange({1, 1, 1, 1});
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(player);
    // A place away from the described centre, so that the old position in onTeleport can be told
    // from the new one.
    player->setPosition(Position(500, 500, 7));
    const std::vector<Step> out = script(
        {{"context", ctx}, {"assets", kit->assets()}, {"centre", {1000, 1000, 7}}, {"tiles", "everywhere 1000 1000"},
         {"steps", json::array({json::array({"describe"}), json::array({"describe_floor", 6}),
                                json::array({"describe_floor", 7}), json::array({"describe"})})}});
    ASSERT_EQ(out.size(), 4u);

    // Cleared so that the true found below must come from this message.
    g_map.setDescriptionReady(false);
    const parserkit::Outcome first = feed(fromHex(out[0].message));
    ASSERT_TRUE(first.passed) << first.why;
    EXPECT_EQ(eventNames(first), (std::vector<std::string>{"onTeleport", "onMapKnown", "onMapDescription"}));
    // any_cast throws unless the stored type is exactly the one named, so these lines check the
    // type of an argument as well as its value.
    EXPECT_EQ(std::any_cast<LocalPlayerPtr>(first.events[0].args[0]), player);
    EXPECT_EQ(std::any_cast<Position>(first.events[0].args[1]), Position(1000, 1000, 7));
    EXPECT_EQ(std::any_cast<Position>(first.events[0].args[2]), Position(500, 500, 7));
    EXPECT_EQ(player->getPosition(), Position(1000, 1000, 7));
    EXPECT_TRUE(g_map.isDescriptionReady());

    // Another floor: tiles only, but the map is ready.
    g_map.setDescriptionReady(false);
    // A centre no message here names: it must survive the description of floor 6 and is replaced
    // by the one of floor 7, the floor of the described position.
    g_map.setCentralPosition(Position(1, 2, 3));
    const parserkit::Outcome other = feed(fromHex(out[1].message));
    ASSERT_TRUE(other.passed) << other.why;
    EXPECT_TRUE(eventNames(other).empty());
    EXPECT_EQ(g_map.getCentralPosition(), Position(1, 2, 3));
    EXPECT_TRUE(g_map.isDescriptionReady());

    // The central floor: a description, but the map is known already.
    const parserkit::Outcome central = feed(fromHex(out[2].message));
    ASSERT_TRUE(central.passed) << central.why;
    EXPECT_EQ(eventNames(central), (std::vector<std::string>{"onTeleport", "onMapDescription"}));
    EXPECT_EQ(g_map.getCentralPosition(), Position(1000, 1000, 7));

    // Moved away by hand, so that a description which set the player's position again would be
    // noticed.
    player->setPosition(Position(600, 600, 7));
    const parserkit::Outcome again = feed(fromHex(out[3].message));
    ASSERT_TRUE(again.passed) << again.why;
    EXPECT_EQ(eventNames(again), (std::vector<std::string>{"onTeleport", "onMapDescription"}));
    // A known map leaves the player where it stands.
    EXPECT_EQ(player->getPosition(), Position(600, 600, 7));
    EXPECT_EQ(std::any_cast<Position>(again.events[0].args[2]), Position(600, 600, 7));

    // A new connection knows no map yet.
    const auto fresh = std::make_shared<TestProtocolGame>();
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(fromHex(out[3].message));
    // A message built by hand has to be set to its beginning, or the parser would not start at the
    // opcode.
    message->setReadPos(message->getHeaderPos());
    std::vector<std::string> names;
    {
        GameEventTap tap;
        // Outside the kit's feeds nothing keeps feature 35 on. It is switched on for the parse, so
        // that a map message does not start the game, and then set back to what it was.
        const bool startOnEnter = g_game.getFeature(FeatureGameStartOnEnter);
        g_game.enableFeature(FeatureGameStartOnEnter);
        fresh->parseMessage(message);
        g_game.setFeature(FeatureGameStartOnEnter, startOnEnter);
        // The poll has to run while the tap is alive, because the two later events wait in the
        // dispatcher until then.
        g_dispatcher.poll();
        for (const GameEventTap::Event& event : tap.events())
            names.push_back(event.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"onTeleport", "onMapKnown", "onMapDescription"}));
}

struct RangeRow
{
    int width, height;
    AwareRange want; // or the range kept
    // A refused row gives in want the range from before the message.
    bool refused = false;
};

TEST_F(MapMessagesTest, AwareRangeChangeAndItsRefusedSizes)
{
    // The centre takes one tile and an even size gives the extra one to the right or the bottom:
    // 18 becomes 8 and 9, 2 becomes 0 and 1, 255 becomes 127 and 127. A size of 0 on either side
    // is refused.
    const std::vector<RangeRow> rows = {
        {1, 1, {0, 0, 0, 0}},
        {18, 14, {8, 6, 9, 7}},
        {17, 17, {8, 8, 8, 8}},
        {2, 255, {0, 127, 1, 127}},
        {0, 5, {8, 6, 9, 7}, true},
        {5, 0, {8, 6, 9, 7}, true},
        {0, 0, {8, 6, 9, 7}, true},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(fmt::format("{}x{}", row.width, row.height));
        // Set for each row, so that the refused ones have a known range to keep.
        g_map.setAwareRange({8, 6, 9, 7});
        const parserkit::Outcome out = feed(Body().u8(0x33).u8(row.width).u8(row.height).bytes);
        ASSERT_TRUE(out.passed) << out.why;
        EXPECT_EQ(g_map.getAwareRange(), row.want);
        // A refused size is still a message read in full: it passes, logs the size and raises no
        // event.
        if (row.refused) {
            EXPECT_TRUE(out.logged(Fw::LogError, fmt::format("ProtocolGame::parseChangeMapAwareRange: invalid size {}x{}",
                                                             row.width, row.height)));
            EXPECT_TRUE(out.events.empty());
        } else {
            ASSERT_EQ(eventNames(out), std::vector<std::string>{"onMapChangeAwareRange"});
            EXPECT_EQ(std::any_cast<int>(out.events[0].args[0]), row.width);
            EXPECT_EQ(std::any_cast<int>(out.events[0].args[1]), row.height);
        }
    }
}

struct RefusedRow
{
    const char* name;
    std::vector<int> features;
    Position centre; // the map's
    // Holds the opcode and, with feature 31, the position; the loop adds the tile that must stay
    // unread.
    std::string body;
    std::string error;
};

// A floor change that would leave floors 0 to max-z is refused before any
// tile is read, and the centre stays.
TEST_F(MapMessagesTest, FloorChangesOffTheFloorsAreRefused)
{
    // The new floor is worked out in more than a byte: 255 down gives 256 and not 0, and 0 up
    // gives -1 and not 255. A wrapped value would fall within the floors and pass the check.
    const std::vector<RefusedRow> rows = {
        {"up from floor 0", {}, {1000, 1000, 0}, Body().u8(0xBE).bytes, "ProtocolGame::parseFloorChangeUp: floor -1 out of range"},
        {"down from max-z", {}, {1000, 1000, 15}, Body().u8(0xBF).bytes,
         "ProtocolGame::parseFloorChangeDown: floor 16 out of range"},
        {"up from floor 200 of the message", {31}, {1000, 1000, 7}, Body().u8(0xBE).pos(1000, 1000, 200).bytes,
         "ProtocolGame::parseFloorChangeUp: floor 199 out of range"},
        {"down from floor 255 of the message", {31}, {1000, 1000, 7}, Body().u8(0xBF).pos(1000, 1000, 255).bytes,
         "ProtocolGame::parseFloorChangeDown: floor 256 out of range"},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        Kit::apply({1098, row.features, 10});
        g_map.setCentralPosition(row.centre);
        // A tile follows that must not be read.
        const parserkit::Outcome out = feed(row.body + Body().u16(Ground).u16(0xFF00).bytes, false);
        EXPECT_TRUE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
        // The text is looked for inside the lines, since the logged line may hold more than the
        // error itself.
        bool named = false;
        for (const std::string& line : out.lines(Fw::LogError))
            named = named || line.find(row.error) != std::string::npos;
        EXPECT_TRUE(named) << row.error;
        EXPECT_EQ(g_map.getCentralPosition(), row.centre);
        EXPECT_TRUE(out.events.empty());
        EXPECT_TRUE(g_map.getTiles(-1).empty());
    }
}

struct NothingRow
{
    const char* name;
    std::string body;
    std::string text;
};

// References to what the map does not hold: logged, read in full, nothing changes.
TEST_F(MapMessagesTest, ReferencesToNothingGiveTheirTexts)
{
    // The one thing on the map. No row may change it, and the tile south of it, the goal of the
    // moves, must not come into being.
    g_map.addThing(Item::create(Ground), Position(1000, 1000, 7), 0);
    // A thing is named in two ways: by position and place in the stack, or by 0xFFFF where x would
    // stand, followed by a creature id. The fields behind the reference still have to be read, or
    // the next message would start in the wrong place.
    const std::vector<NothingRow> rows = {
        {"transform of an empty stack place", Body().u8(0x6B).pos(1000, 1000, 7).u8(3).u16(MapPlain).bytes,
         "ProtocolGame::parseTileTransformThing: no thing"},
        {"transform of an unknown creature", Body().u8(0x6B).u16(0xFFFF).u32(4242).u16(MapPlain).bytes,
         "ProtocolGame::parseTileTransformThing: no thing"},
        {"remove of an empty tile", Body().u8(0x6C).pos(1001, 1000, 7).u8(0).bytes,
         "ProtocolGame::parseTileRemoveThing: no thing"},
        {"remove of an unknown creature", Body().u8(0x6C).u16(0xFFFF).u32(4242).bytes,
         "ProtocolGame::parseTileRemoveThing: no thing"},
        {"move of an unknown creature", Body().u8(0x6D).u16(0xFFFF).u32(4242).pos(1000, 1001, 7).bytes,
         "ProtocolGame::parseCreatureMove: no creature found to move"},
        {"move of an item", Body().u8(0x6D).pos(1000, 1000, 7).u8(0).pos(1000, 1001, 7).bytes,
         "ProtocolGame::parseCreatureMove: no creature found to move"},
    };
    for (const NothingRow& row : rows) {
        SCOPED_TRACE(row.name);
        const parserkit::Outcome out = feed(row.body);
        ASSERT_TRUE(out.passed) << out.why;
        // Tries the log entry as given first; the lambda then accepts a line that merely contains
        // the text.
        EXPECT_TRUE(out.logged(Fw::LogError, row.text) || [&] {
            for (const std::string& line : out.lines(Fw::LogError))
                if (line.find(row.text) != std::string::npos)
                    return true;
            return false;
        }()) << row.text;
        EXPECT_EQ(names(g_map.getTile(Position(1000, 1000, 7))), std::vector<std::string>{"i100"});
        EXPECT_FALSE(g_map.getTile(Position(1000, 1001, 7)));
    }
}

// Tiles off the map's floors or edges are refused by the map; the messages are
// still read to their end.
TEST_F(MapMessagesTest, PositionsOffTheMapAreReadAndRefused)
{
    // The low byte of a closing value is a run of tiles to skip: 0xFF00 ends a tile with a run of
    // 0, 0xFFFF with 255. A floor here is 18 by 14, or 252 tiles, so in the floor description one
    // tile and a run of 255 cover it whole.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"a tile on floor 16", Body().u8(0x69).pos(1000, 1000, 16).u16(Ground).u16(0xFF00).bytes},
        {"a tile on floor 255", Body().u8(0x69).pos(1000, 1000, 255).u16(Ground).u16(0xFF00).bytes},
        {"a tile at x 65535", Body().u8(0x69).pos(65535, 1000, 7).u16(Ground).u16(0xFF00).bytes},
        {"a tile at y 65535", Body().u8(0x69).pos(1000, 65535, 7).u16(Ground).u16(0xFF00).bytes},
        {"an added thing on floor 200", Body().u8(0x6A).pos(1000, 1000, 200).u16(MapPlain).bytes},
        {"a floor of a floor description at 16", Body().u8(0x4B).pos(1000, 1000, 7).u8(16).u16(Ground).u16(0xFFFF).bytes},
        // Its first tile lies at negative x; the runs of 255 cover the rest.
        {"a description at x 0", Body().u8(0x64).pos(0, 1000, 7).u16(Ground).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).bytes},
        {"a description on floor 200 keeps no floor", Body().u8(0x64).pos(1000, 1000, 200).bytes},
    };
    for (const auto& [name, body] : rows) {
        SCOPED_TRACE(name);
        const parserkit::Outcome out = feed(body);
        // A position the map refuses must not stop the reading: the things of the tile are still
        // taken from the message.
        ASSERT_TRUE(out.passed) << out.why;
    }
    // Whatever tiles the rows did leave must lie at positions the map accepts.
    for (const TilePtr& tile : g_map.getTiles(-1))
        EXPECT_TRUE(tile->getPosition().isValid()) << tile->getPosition().toString();
}

// Each message of a small session cut at every byte: the parser throws the
// short-message error, the centre stays, and the whole message then read
// leaves the model's aware area.
TEST_F(MapMessagesTest, EveryCutOfEveryMapMessageIsRefused)
{
    // A small area keeps the messages short, which matters because each one is parsed once for
    // every length it can be cut to.
    g_map.setAwareRange({1, 1, 1, 1});
    json ctx = parserkit::contextJson(kit->context());
    ctx["aware"] = {1, 1, 1, 1};
    ctx["underground-floor"] = 8;
    g_gameConfig.setMapUndergroundFloor(8);
    // Items only: with a creature among the cut tiles the leak checker
    // reports a creature never freed, which is left to the creature records.
    const json also = {{"1001,1000,7", json::array({{{"item", Ground}}, {{"item", Other}}, {{"item", MapPlain}}})}};
    // The steps cover the kinds of message one after another, and the order matters: the transform
    // and the removal need the things that the steps before them put on the tile at 1001, 1000.
    const json steps = json::array({
        json::array({"describe"}),
        json::array({"describe_floor", 5}),
        json::array({"move", "east"}),
        json::array({"update_tile", {1001, 1000, 7}, json::array({{{"item", Ground}}, {{"item", Other}}})}),
        json::array({"add_thing", {1001, 1000, 7}, {{"item", MapPlain}}}),
        json::array({"transform", {1001, 1000, 7}, 1, {{"item", MapPlain}}}),
        json::array({"remove", {1001, 1000, 7}, 0}),
        json::array({"floor_down"}),
        json::array({"floor_up"}),
        json::array({"aware_range", 3, 5}),
    });
    const std::vector<Step> out = script(
        {{"context", ctx}, {"assets", kit->assets()}, {"centre", {1000, 1000, 7}}, {"tiles", "everywhere 1000 1000"},
         {"also", also}, {"steps", steps}});
    ASSERT_EQ(out.size(), steps.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(steps[i].dump());
        const std::string message = fromHex(out[i].message);
        // Taken before the cuts. The whole message may change both, so the values have to be those
        // from before this step.
        const Position centre = g_map.getCentralPosition();
        const AwareRange range = g_map.getAwareRange();
        // Starts at 1 because feed reads the opcode from the first byte, and stops one short of
        // the whole message, which must not fail.
        for (size_t cut = 1; cut < message.size(); ++cut) {
            const parserkit::Outcome o = feed(message.substr(0, cut), false);
            // Running out must be noticed by a check before the read and not by reading beyond the
            // buffer.
            EXPECT_FALSE(o.readPastEnd);
            bool eof = false;
            for (const std::string& line : o.lines(Fw::LogError))
                eof = eof || line.find("InputMessage eof reached") != std::string::npos;
            EXPECT_TRUE(eof) << "cut at " << cut;
            EXPECT_EQ(g_map.getCentralPosition(), centre) << "cut at " << cut;
            EXPECT_EQ(g_map.getAwareRange(), range);
        }
        // The cuts may have left tiles read in part. The whole message comes last and has to bring
        // the map to the model's view all the same, which also makes it the start of the next
        // step.
        const parserkit::Outcome whole = feed(message);
        ASSERT_TRUE(whole.passed) << whole.why;
        expectView(out[i]);
    }
}

// The same kind of session once over a real connection to the peer's
// loopback server: the map then holds the model's last aware area.
TEST_F(MapMessagesTest, ScriptedSessionOverTheLoopbackServer)
{
    g_gameConfig.setMapUndergroundFloor(8);
    json ctx = parserkit::contextJson(kit->context());
    ctx["underground-floor"] = 8;
    json steps = json::array({json::array({"describe"})});
    for (int i = 0; i < 50; ++i) {
        // Runs of five in rounds of twenty: two rounds return to the start, then five steps north
        // and five west leave the centre at 995, 995. The tile 1000, 1000 used below is still in
        // view, since the area reaches 9 to the right and 7 down.
        const char* dirs[] = {"north", "west", "south", "east"};
        steps.push_back(json::array({"move", dirs[(i / 5) % 4]}));
    }
    steps.push_back(json::array({"add_thing", {1000, 1000, 7}, {{"item", MapPlain}}}));
    steps.push_back(json::array({"move_creature", 5001, {1000, 1000, 7}}));
    steps.push_back(json::array({"floor_down"}));
    steps.push_back(json::array({"floor_up"}));
    steps.push_back(json::array({"aware_range", 13, 9}));
    steps.push_back(json::array({"move", "west"}));
    const std::vector<Step> out = script(
        {{"context", ctx}, {"assets", kit->assets()}, {"centre", {1000, 1000, 7}}, {"tiles", "world 1000 1000"},
         {"steps", steps}});
    ASSERT_EQ(out.size(), steps.size());

    // The peer must speak with the client number and features the kit's context has applied, or
    // the messages made above would not fit the session.
    json session = {{"client", kit->context().client}, {"features", json::array()}};
    // The peer first waits for our login and then sends the model's messages, one frame for each.
    json frames = json::array({{{"login", json::object()}}});
    for (const Step& step : out)
        frames.push_back({{"send", step.message}});
    session["steps"] = frames;
    dvtest::GamePeer peer(json::array({session}), authText());
    g_map.setAwareRange({8, 6, 9, 7});
    // Made before the login, so that errors from the whole session are captured.
    LogCapture log;
    const auto protocol = std::make_shared<TestProtocolGame>();
    protocol->login("acc", "pw", "127.0.0.1", peer.port(), "Knight", "", "");
    // Counts the messages received, one for each step. More are accepted, so the wait does not
    // hang on an extra one.
    const bool all = pumpUntil([&] { return protocol->getReceivedMessageCount() >= out.size(); });
    g_dispatcher.poll();
    // Disconnect before the assertion, which leaves the test at once on failure and would skip it.
    protocol->disconnect();
    ASSERT_TRUE(all) << peer.output();
    EXPECT_TRUE(log.lines(Fw::LogError).empty()) << fmt::format("{}", fmt::join(log.lines(Fw::LogError), "\n"));
    // The messages arrive without a stop between them, so only the last view can be compared; an
    // earlier mistake shows if it is still in the area then.
    expectView(out.back());
    // The moved creature's step ends before the test does: its timer holds it.
    if (const CreaturePtr rat = g_map.getCreatureById(5001))
        EXPECT_TRUE(pumpUntil([&] { return !rat->isWalking(); }));
}
