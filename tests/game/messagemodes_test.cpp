#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/protocol/messagemodes.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

// tests/fixtures/game/message-modes.csv: one row per client mode, one column
// per version range (named "first-last", the last "first-"), "-" for no code.
struct ModeTable
{
    std::vector<int> firstVersion;                          // of each column
    std::array<std::vector<std::optional<int>>, 57> codes; // [mode][column]
};

ModeTable readTable()
{
    ModeTable table;
    std::istringstream in(dvtest::readFile(dvtest::sourceDir() + "/tests/fixtures/game/message-modes.csv"));
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    std::istringstream header(line);
    std::string cell;
    std::getline(header, cell, ','); // "mode"
    while (std::getline(header, cell, ','))
        table.firstVersion.push_back(std::stoi(cell.substr(0, cell.find('-'))));
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::getline(row, cell, ',');
        const int mode = std::stoi(cell);
        EXPECT_EQ(mode, rows++);
        while (std::getline(row, cell, ','))
            table.codes.at(mode).push_back(cell == "-" ? std::nullopt : std::optional<int>(std::stoi(cell)));
        EXPECT_EQ(table.codes[mode].size(), table.firstVersion.size()) << line;
    }
    EXPECT_EQ(rows, 57);
    return table;
}

// The column of a version; -1 below the first range.
int columnOf(const ModeTable& table, int version)
{
    int column = -1;
    for (size_t i = 0; i < table.firstVersion.size(); ++i)
        if (version >= table.firstVersion[i])
            column = int(i);
    return column;
}

// Every mode and every code both ways against the fixture's column.
void checkVersion(const ModeTable& table, int version)
{
    SCOPED_TRACE("version " + std::to_string(version));
    buildMessageModes(version);
    const int column = columnOf(table, version);
    std::array<int, 256> lowestMode;
    lowestMode.fill(255);
    for (int mode = 0; mode < 57; ++mode) {
        const std::optional<int> code = column < 0 ? std::nullopt : table.codes[mode][column];
        EXPECT_EQ(int(translateMessageModeToServer(uint8_t(mode))), code.value_or(255)) << "mode " << mode;
        if (code && lowestMode[*code] == 255)
            lowestMode[*code] = mode;
    }
    for (int mode = 57; mode < 256; ++mode)
        EXPECT_EQ(int(translateMessageModeToServer(uint8_t(mode))), 255) << "mode " << mode;
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(int(translateMessageModeFromServer(uint8_t(code))), lowestMode[code]) << "code " << code;
}

TEST(MessageModes, EveryRangeEdgeBothWays)
{
    const ModeTable table = readTable();
    ASSERT_EQ(table.firstVersion, (std::vector<int>{740, 840, 861, 900, 1036, 1041, 1055}));
    for (int version : {0, 739, 740, 839, 840, 860, 861, 899, 900, 1035, 1036, 1040, 1041, 1054, 1055, 1281, 65535})
        checkVersion(table, version);
    checkVersion(table, -1);
}

TEST(MessageModes, RebuildEmptiesTheTableFirst)
{
    buildMessageModes(1055);
    ASSERT_EQ(int(translateMessageModeToServer(56)), 52);
    buildMessageModes(900); // no mode 56 here
    EXPECT_EQ(int(translateMessageModeToServer(56)), 255);
    EXPECT_EQ(translateMessageModeFromServer(52), Plx::MessageInvalid);
    buildMessageModes(739);
    for (int mode = 0; mode < 57; ++mode)
        EXPECT_EQ(int(translateMessageModeToServer(uint8_t(mode))), 255) << mode;
    EXPECT_EQ(translateMessageModeFromServer(0), Plx::MessageInvalid);
}

struct EdgeCase
{
    int version;
    int mode;    // -1: only the code is checked
    int code;    // what the mode becomes
    int back;    // what `code` reads back as
};

TEST(MessageModes, NamedEdges)
{
    const EdgeCase cases[] = {
        {1055, 19, 21, 19},  // inserted codes shift the modes above 18 by two
        {1055, 50, 20, 50},  // code 20 reads back as mode 50
        {1041, 38, 49, 38},  // mode 38 jumps to 49
        {1041, -1, 39, 255}, // so no mode has code 39
        {1041, 41, 255, 255},
        {1041, 51, 10, 51},
        {1036, 10, 10, 10},
        {1036, 11, 12, 11},
        {900, 1, 1, 1},
        {740, 5, 4, 4},  // modes 4 and 5 share a code: the lower one comes back
        {740, 15, 11, 14},
        {860, 15, 14, 14},
        {899, 5, 6, 4},
        {899, 10, 5, 10},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " mode " + std::to_string(c.mode));
        buildMessageModes(c.version);
        if (c.mode >= 0) {
            EXPECT_EQ(int(translateMessageModeToServer(uint8_t(c.mode))), c.code);
        }
        EXPECT_EQ(int(translateMessageModeFromServer(uint8_t(c.code))), c.back);
    }
}

} // namespace
