// The whole opcode table against the game peer: every message the peer can
// write, at each of its version and feature rows (`gamepeer corpus`), goes
// through the real dispatcher and must reach the parser its row chooses and
// be read to its end. Rows whose parser is not built yet are listed, and
// must still take the unknown-opcode path, as must every opcode without a row.
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "messagecases.h"

#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "support/support.h"
#include "world/creatures/localplayer.h"
#include "support/paths.h"

using namespace messagecases::names;

namespace fs = std::filesystem;

namespace {

constexpr size_t FeatureBytes = 18;
constexpr size_t HeaderSize = 4 + FeatureBytes;

// One corpus input: the versions, the features and the message.
struct Input
{
    std::string file;
    Context context;
    std::string body;
};

std::vector<Input> corpus(const json& assets)
{
    dvtest::TempDir dir("dispatchtable");
    dvtest::writeFile(dir / "assets.json", assets.dump());
    dvtest::RunOptions options;
    options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
    options.env["PYTHONDONTWRITEBYTECODE"] = "1";
    const dvtest::CommandResult result = dvtest::runProgram(
        {"/usr/bin/python3", "-m", "gamepeer", "corpus", (dir / "corpus").string(), "--assets",
         (dir / "assets.json").string()},
        options);
    EXPECT_TRUE(result.ok()) << result.err;
    std::vector<Input> inputs;
    for (const auto& entry : fs::directory_iterator(dir / "corpus")) {
        const std::string bytes = dvtest::readFile(entry.path());
        if (bytes.size() <= HeaderSize) {
            ADD_FAILURE() << entry.path().filename() << " has no message";
            continue;
        }
        const auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
        Input input{entry.path().filename().string(), {u16(0), {}, 10}, bytes.substr(HeaderSize)};
        EXPECT_EQ(u16(2), u16(0)) << input.file << ": the protocol version is the client's";
        for (size_t f = 0; f < FeatureBytes * 8; ++f)
            if (uint8_t(bytes[4 + f / 8]) >> (f % 8) & 1)
                input.context.features.push_back(int(f));
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.file < b.file; });
    return inputs;
}

std::string branch(uint8_t opcode, std::string_view name)
{
    return fmt::format("0x{:02X} {}", opcode, name);
}

std::string unhandledStart(uint8_t opcode)
{
    return fmt::format("[{}] Unhandled opcode 0x{:02X} ({}) with ", g_game.getClientVersion(), opcode, opcode);
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Why the body was not read by its parser to its very end, or empty. The
// parser may warn about what it read (an unknown id, say); only the
// sentinel right after the body may be taken as an unknown opcode.
std::string readToItsEnd(const Outcome& out, uint8_t opcode)
{
    if (out.readPastEnd || out.logged(Fw::LogError, "ProtocolGame parse message exception"))
        return out.why;
    const std::vector<std::string> warnings = out.lines(Fw::LogWarning);
    const std::string sentinel = fmt::format("[{}] Unhandled opcode 0x05 (5) with 4 unread bytes; previous opcode: "
                                             "0x{:02X} ({}); next bytes: DE AD BE EF ",
                                             g_game.getClientVersion(), opcode, opcode);
    size_t unknown = 0;
    for (const std::string& line : warnings)
        unknown += line.find("] Unhandled opcode 0x") != std::string::npos;
    if (warnings.empty() || warnings.back() != sentinel || unknown != 1)
        return fmt::format("the sentinel is not the one unknown opcode after the body; warnings: {}",
                           fmt::join(warnings, " | "));
    return {};
}

class DispatchTableTest : public GameTest
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1320, {}, 10},
                                    parserkit::thingsDescription({json::object(), {{"classification", 2}}}));
        player = std::make_shared<LocalPlayer>();
        kit->protocol().usePlayer(player);
    }
    void TearDown() override
    {
        kit->protocol().usePlayer(nullptr);
        Kit::resetMap();
        kit.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<Kit> kit;
    LocalPlayerPtr player;
};

TEST_F(DispatchTableTest, EveryRowAtEveryBranchReachesItsParser)
{
    const std::vector<Input> inputs = corpus(kit->assets());
    ASSERT_FALSE(inputs.empty());
    std::set<std::string> reached;
    std::set<std::string> unbuilt; // rows with bodies but no parser yet
    std::vector<std::string> failures;
    for (const Input& input : inputs) {
        const uint8_t opcode = uint8_t(input.body[0]);
        Kit::apply(input.context);
        Kit::resetMap();
        const opcodes::Choice choice = opcodes::choose(opcode);
        // The VIP state reads the feature that holds the game start as a
        // field switch, and 0x0A is the pending game or the login by it:
        // both keep the context's, as the peer wrote the body.
        kit->holdGameStart = opcode != 0xD3 && opcode != 0x0A;
        const Outcome out = kit->feedBody(input.body, opcode, messagecases::noRecord());
        if (g_game.isOnline())
            g_game.processDisconnect(); // versions change only offline
        const std::vector<std::string> warnings = out.lines(Fw::LogWarning);
        const bool unhandled = !warnings.empty() && startsWith(warnings[0], unhandledStart(opcode));
        if (choice.name.empty()) {
            failures.push_back(fmt::format("{}: the peer writes 0x{:02X}, which has no row", input.file, opcode));
        } else if (!choice.parse) {
            unbuilt.insert(branch(opcode, choice.name));
            if (!unhandled)
                failures.push_back(fmt::format("{}: {} has no parser but was not taken as unknown ({})", input.file,
                                               branch(opcode, choice.name), fmt::join(warnings, " | ")));
        } else if (const std::string why = readToItsEnd(out, opcode); !why.empty()) {
            failures.push_back(fmt::format("{}: {}: {}", input.file, branch(opcode, choice.name), why));
        } else {
            reached.insert(branch(opcode, choice.name));
        }
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;

    // Each branch of each row with a parser is reached by at least one body.
    std::vector<std::string> notReached;
    std::vector<std::string> withoutParser;
    for (const opcodes::Row& row : opcodes::table()) {
        if (row.name.empty())
            continue;
        std::vector<std::pair<std::string_view, opcodes::Parser>> branches{{row.name, row.parse}};
        if (row.when != opcodes::When::Always)
            branches.emplace_back(row.otherwise, row.parseOtherwise);
        for (const auto& [name, parse] : branches) {
            const std::string key = branch(row.opcode, name);
            if (!parse && name != opcodes::Nothing)
                withoutParser.push_back(key + (unbuilt.count(key) ? "" : " (no peer body)"));
            else if (!reached.count(key))
                notReached.push_back(key);
        }
    }
    EXPECT_EQ(notReached, std::vector<std::string>{}) << "branches with a parser that no peer body reached";
    // Other parser work is under way: these are reported, not failed.
    std::cout << "rows without a parser yet (" << withoutParser.size() << "):\n";
    for (const std::string& key : withoutParser)
        std::cout << "  " << key << "\n";
}

TEST_F(DispatchTableTest, OpcodesWithoutARowAreUnknown)
{
    std::vector<std::string> failures;
    size_t inside = 0; // opcodes of the table's range without a row
    for (const Context& context : {Context{1100, {}}, Context{1320, {24, 35, 95, 97, 134}}}) {
        Kit::apply(context);
        for (int opcode = 0; opcode < 256; ++opcode) {
            if (!opcodes::choose(uint8_t(opcode)).name.empty() || opcode == parserkit::KitOpcode)
                continue; // the kit's own opcode goes to its decoder
            if (context.client == 1100 && opcode >= opcodes::First && opcode <= opcodes::Last)
                ++inside;
            const std::string body = {char(opcode), '\x01', '\x02'};
            const Outcome out = kit->feedBody(body, opcode, messagecases::noRecord(), false);
            const std::vector<std::string> warnings = out.lines(Fw::LogWarning);
            const std::string want = unhandledStart(uint8_t(opcode)) + "2 unread bytes; ";
            if (warnings.size() != 1 || !startsWith(warnings[0], want) || !out.events.empty())
                failures.push_back(fmt::format("{} 0x{:02X}: {}", context.client, opcode, fmt::join(warnings, " | ")));
        }
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(inside, 61u) << "the table leaves 61 opcodes of its range without a row";
}

} // namespace
