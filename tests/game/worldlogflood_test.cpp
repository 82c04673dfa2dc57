// A server that floods moves the client cannot carry out, against our game
// peer: what the client writes to its log file over that connection stays
// small, the first error shows whole, and every error is either written or
// counted. A session with only a few errors logs each of them as before.
#include <fmt/format.h>

#include "gamefixture.h"

#include "base/core/position.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "support/command.h"
#include "support/files.h"
#include "support/logentries.h"
#include "support/tempdir.h"
#include "world/map/map.h"

// Named: in a unit of test sources the names of an anonymous namespace meet.
namespace worldlogflood {

using namespace gametest;
using nlohmann::json;

constexpr uint16_t Version = 1300;
// The sessions reach the peer on its command line: frames are kept short.
constexpr size_t MovesPerFrame = 100;

const json Destination = {101, 100, 7};
const Position Empty(90, 90, 7);
constexpr uint32_t UnknownId = 0x10000007;

struct Row
{
    const char* name;
    const char* property; // the row's name in the test report
    json move; // one 0x6D message for the peer
    size_t moves;
    std::vector<std::string> errors; // each move's errors, in order
};

std::vector<Row> rows()
{
    const std::string notFound = "ProtocolGame::parseCreatureMove: no creature found to move";
    const json byId = {{"message", "creature_move"}, {"creature", UnknownId}, {"to", Destination}};
    return {
        {"unknown id", "unknownId", byId, 100'000,
         {fmt::format("ProtocolGame::getMappedThing: no creature with id {}", UnknownId), notFound}},
        {"empty tile", "emptyTile",
         {{"message", "creature_move"}, {"from", {Empty.x, Empty.y, Empty.z, 1}}, {"to", Destination}}, 100'000,
         {fmt::format("no thing at pos:{}, stackpos:1", Empty.toString()), notFound}},
        {"a few errors", "fewErrors", byId, 4,
         {fmt::format("ProtocolGame::getMappedThing: no creature with id {}", UnknownId), notFound}},
    };
}

json session(const Row& row)
{
    const size_t perFrame = std::min(row.moves, MovesPerFrame);
    const json frame(perFrame, row.move);
    // The first frame starts the game: the peer reads the fight modes the
    // client sends then, as a close with a message unread would be a reset.
    return {{"client", Version},
            {"features", {2}},
            {"steps",
             {{{"login", json::object()}},
              {{"send", frame}},
              {{"expect", 1}},
              {{"flood", {{"send", frame}, {"frames", row.moves / perFrame - 1}}}},
              {{"close", json::object()}}}}};
}

class LogFloodSession : public GameTest
{
protected:
    void SetUp() override { catchGameEvents(); }
    void TearDown() override
    {
        GameTest::TearDown();
        g_logger.setLogFile("/dev/null");
        g_map.clean();
        g_map.setCentralPosition(Position());
    }
    dvtest::TempDir m_dir{"logflood"};
};

TEST_F(LogFloodSession, ServerCausedErrorsAreWrittenAtABoundedRateAndCounted)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const std::string logFile = (m_dir / (std::string(row.name) + ".log")).string();
        g_logger.setLogFile(logFile);

        dvtest::GamePeer peer(json::array({session(row)}), authText());
        ASSERT_NE(peer.port(), 0) << peer.output();
        setGame(Version, {2});
        g_map.setCentralPosition(Position(100, 100, 7));
        const auto start = std::chrono::steady_clock::now();
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
        ASSERT_TRUE(pumpUntil([] { return !g_game.getProtocolGame(); }, std::chrono::minutes(5))) << peer.output();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        const std::string flooded = peer.waitLine("FLOODED ", 0);
        ASSERT_FALSE(flooded.empty()) << peer.output();
        ASSERT_EQ((std::stoul(flooded.substr(8)) + 1) * std::min(row.moves, MovesPerFrame), row.moves) << peer.output();

        const std::string file = dvtest::readFile(logFile);
        RecordProperty(std::string(row.property) + "LogBytes", std::to_string(file.size()));
        EXPECT_LT(file.size(), size_t(1) << 20);

        const std::vector<dvtest::LogFileEntry> all = dvtest::logEntries(file);
        // The first error whole: its text and the trace after it.
        const auto first =
            std::find_if(all.begin(), all.end(), [](const dvtest::LogFileEntry& e) { return e.level == "error"; });
        ASSERT_NE(first, all.end()) << file.substr(0, 2000);
        EXPECT_TRUE(first->text.starts_with(row.errors[0] + "\n")) << first->text;
        EXPECT_NE(first->text.find("\n\t[C++]: "), std::string::npos) << first->text;

        // Every error caused is either written whole or in the count at the end.
        uint64_t whole = 0;
        for (const dvtest::LogFileEntry& e : all)
            for (const std::string& error : row.errors)
                if (e.level == "error" && e.text.starts_with(error + "\n") && e.text.find("\n\t[C++]: ") != std::string::npos)
                    ++whole;
        size_t totals = 0, countLines = 0;
        const uint64_t left = dvtest::countedIn(all, " log lines caused by the game server left out in all; ", &totals);
        const uint64_t perSecond = dvtest::countedIn(all, " more log lines caused by the game server left out; ", &countLines);
        EXPECT_EQ(whole + left, row.moves * row.errors.size()) << whole << " written whole, " << left << " counted";
        EXPECT_LE(perSecond, left);
        EXPECT_LE(countLines, size_t(seconds.count()) + 1) << "count lines in " << seconds.count() << " s";
        if (row.moves > MovesPerFrame) {
            EXPECT_EQ(totals, 1u);
            EXPECT_GT(left, 0u);
        } else {
            // A few errors log as before: each whole, nothing left out.
            EXPECT_EQ(totals + countLines, 0u) << file;
            EXPECT_EQ(whole, row.moves * row.errors.size()) << file;
        }
        RecordProperty(std::string(row.property) + "WrittenWhole", std::to_string(whole));
    }
}

} // namespace worldlogflood
