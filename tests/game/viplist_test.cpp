// A server that floods the VIP list, against our game peer: the list keeps
// what its bounds allow, in number and bytes, names and descriptions cut
// between characters; the first entry left out is logged once; a state
// change for an id not listed makes no entry; the game's end empties it.
#include <fmt/format.h>

#include "gamefixture.h"

#include "base/stdext/string.h"
#include "game/game.h"
#include "game/records/viplist.h"

using namespace gametest;
using nlohmann::json;

namespace viplist {

constexpr uint16_t Version = 1300;
constexpr uint32_t FirstId = 0x10000000;
constexpr uint32_t NotListed = 0x20000000;

struct Row
{
    const char* name;
    std::string text; // a VIP's name and description, before its number, as the client reads its bytes
    int added; // one a frame
    size_t kept; // entries the bounds let in
};

// "é" is two bytes in UTF-8: a cut that would split one ends before it.
std::string longText(size_t bytes)
{
    std::string text = "Sir ";
    while (text.size() < bytes)
        text += "\xC3\xA9";
    return text;
}

const Row Rows[] = {
    // The number bounds short names.
    {"short names", "Ann ", 1500, VipList::MaxEntries},
    // The bytes bound names and descriptions cut to their bound.
    {"long names", longText(5000), 600, VipList::MaxBytes / (2 * VipList::MaxTextBytes)},
};

// A world that adds a new VIP a frame (the peer's command line holds one), then changes the state of one
// listed and of one not listed; it waits for the client to leave.
json session(const Row& row)
{
    // The peer writes a text's characters as bytes of Latin-1.
    const std::string text = stdext::latin1_to_utf8(row.text + "{n}");
    const json add = {{"message", "vip_add"}, {"id", 0}, {"name", text}, {"description", text}, {"status", 1}};
    return {{"client", Version},
            {"features", {2, 35, 52}},
            {"steps",
             {{{"login", json::object()}},
              {{"send", {{"message", "enter_game"}}}},
              {{"flood", {{"send", add}, {"frames", row.added}, {"ids", FirstId}}}},
              {{"send",
                {{{"message", "vip_state"}, {"id", FirstId}, {"status", 2}},
                 {{"message", "vip_state"}, {"id", NotListed}, {"status", 2}}}}}}}};
}

class VipFlood : public GameTest
{
protected:
    void SetUp() override { catchGameEvents(); }
};

TEST_F(VipFlood, TheListKeepsWhatItsBoundsAllow)
{
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        dvtest::GamePeer peer(json::array({session(row)}), authText());
        ASSERT_NE(peer.port(), 0) << peer.output();
        setGame(Version, {2, 35, 52});
        LogCapture log;
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
        const std::string lastEvent = fmt::format("onVipStateChange {} 2 ", NotListed);
        std::vector<std::string> events;
        ASSERT_TRUE(pumpUntil([&] {
            for (std::string& e : gameEvents())
                events.push_back(std::move(e));
            return !events.empty() && events.back() == lastEvent;
        })) << peer.output();

        const auto& vips = g_game.getVips();
        EXPECT_EQ(vips.size(), row.kept);
        size_t bytes = 0, added = 0;
        for (const auto& [id, vip] : vips) {
            bytes += vip.name.size() + vip.description.size();
            EXPECT_LE(vip.name.size(), VipList::MaxTextBytes);
            if (row.text.size() > VipList::MaxTextBytes) {
                EXPECT_TRUE(vip.name.ends_with("\xC3\xA9...")) << vip.name.size();
                EXPECT_EQ(vip.name, vip.description);
            }
        }
        EXPECT_LE(bytes, VipList::MaxBytes);
        for (const std::string& e : events)
            added += e.starts_with("onAddVip ") ? 1 : 0;
        EXPECT_EQ(added, row.kept) << "an entry left out raises no event";

        // The listed id changes; the one not listed is told to Lua, with no
        // groups, and gets no entry.
        ASSERT_TRUE(vips.contains(FirstId));
        EXPECT_EQ(vips.at(FirstId).status, 2u);
        EXPECT_FALSE(vips.contains(NotListed));
        EXPECT_EQ(events[events.size() - 2], fmt::format("onVipStateChange {} 2 ", FirstId));

        size_t overflowLines = 0;
        for (const std::string& line : log.lines(Fw::LogWarning))
            overflowLines += line.find("VIP list goes past") != std::string::npos ? 1 : 0;
        EXPECT_EQ(overflowLines, 1u) << log.all().substr(0, 4000);

        g_game.forceLogout();
        ASSERT_TRUE(pumpUntil([] { return !g_game.getProtocolGame(); })) << peer.output();
        EXPECT_TRUE(g_game.getVips().empty()) << "after the game's end";
    }
}

} // namespace viplist
