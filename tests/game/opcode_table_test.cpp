// The parser each opcode gets by client version and game feature, against
// the peer's own copy of the table.
#include <fmt/format.h>

#include "gamefixture.h"

#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "support/support.h"
#include "support/paths.h"

using namespace gametest;

namespace {

const int Clients[] = {1199, 1200, 1280, 1281, 1309, 1310, 1319, 1320};
const std::vector<std::vector<int>> FeatureRows = {{}, {24}, {35}, {95}, {97}, {24, 35, 95, 97}};

// "client features opcode name" for every opcode, '?' for one without a parser.
std::string clientTable(int client, const std::vector<int>& features)
{
    std::string out;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string_view name = opcodes::choose(uint8_t(opcode)).name;
        out += fmt::format("{} {} {:02X} {}\n", client, fmt::join(features, ","), opcode, name.empty() ? "?" : name);
    }
    return out;
}

// The same lines from the peer, for every client and feature row at once.
std::vector<std::string> peerTable()
{
    std::vector<std::string> rows;
    for (const auto& features : FeatureRows)
        rows.push_back(fmt::format("{}", fmt::join(features, ",")));
    dvtest::RunOptions options;
    options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
    options.env["PYTHONDONTWRITEBYTECODE"] = "1";
    const dvtest::CommandResult result = dvtest::runProgram(
        {"/usr/bin/python3", "-m", "gamepeer", "opcodes", "--client", fmt::format("{}", fmt::join(Clients, ",")),
         "--features", fmt::format("{}", fmt::join(rows, ";"))},
        options);
    EXPECT_TRUE(result.ok()) << result.err;
    return dvtest::lines(result.out);
}

class OpcodeTableTest : public GameTest
{
};

TEST_F(OpcodeTableTest, ParserNamesMatchThePeer)
{
    const std::vector<std::string> peer = peerTable();
    ASSERT_EQ(peer.size(), std::size(Clients) * FeatureRows.size() * 256);
    size_t at = 0;
    for (const int client : Clients)
        for (const auto& features : FeatureRows) {
            SCOPED_TRACE(fmt::format("client {}, features {}", client, fmt::join(features, ",")));
            setGame(uint16_t(client), features);
            const std::vector<std::string> want(peer.begin() + at, peer.begin() + at + 256);
            EXPECT_EQ(dvtest::lines(clientTable(client, features)), want);
            at += 256;
        }
}

TEST_F(OpcodeTableTest, RowsSitAtTheirOpcodes)
{
    const auto& table = opcodes::table();
    int rows = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].opcode, opcodes::First + i);
        rows += !table[i].name.empty();
        // A row with one parser has no second; a row with a condition has both.
        EXPECT_EQ(table[i].when == opcodes::When::Always, table[i].otherwise.empty()) << i;
    }
    EXPECT_EQ(rows, 245 - 61);
}

} // namespace
