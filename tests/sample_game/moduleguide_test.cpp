// The README's "A guide for game modules" as a newcomer uses it: each case's
// files are copied into a copy of the sample, where each folder is a module
// found and loaded by g_modules beside the sample's own; the real client
// runs on it and enters our peer's demo world through the sample's login
// window. Each line of the case's "log" block must be logged once, none of
// its "not-in-log" block at all, no module may be refused, and the sample's
// own lines must still be there beside the case's.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/readmecases.h"
#include "support/support.h"

namespace moduleguide {

using namespace dvtest;
using namespace std::chrono_literals;

std::map<std::string, ReadmeCase> readGuide()
{
    return readmeCases(readFile(fs::path(dvtest::sourceDir()) / "README.md"), "A guide for game modules");
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const auto& [name, c] : readGuide())
        if (name != "all")
            names.push_back(name);
    return names;
}

class ModuleGuide : public testing::TestWithParam<std::string>
{
};

TEST_P(ModuleGuide, RunsBesideTheSampleAsTheReadmeSays)
{
    ASSERT_TRUE(haveDisplay()) << "the guide's cases run the client on the test display";
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count("all") && cases.count(GetParam()));
    const ReadmeCase& c = cases.at(GetParam());

    TempDir work("moduleguide_work"), home("moduleguide_home");
    fs::copy(fs::path(dvtest::sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
    for (const ReadmeCase* part : {&cases.at("all"), &c})
        for (const auto& [file, text] : part->files)
            writeFile(work / file, text);

    const auto peer = GamePeer::demo();
    ASSERT_NE(peer->loginPort(), 0) << peer->output();
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())}, work.path());
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    // Return logs in, Return again enters as the first character.
    client.xdotool("key Return");
    ASSERT_TRUE(client.waitLog("characters 2\n")) << client.out() << peer->output();
    client.xdotool("key Return");
    ASSERT_TRUE(client.waitLog("online\n")) << client.out() << peer->output();

    // The sample's console line of the world's greeting: its handler still runs.
    const nlohmann::json world = nlohmann::json::parse(readFile(GamePeer::demoWorldFile()));
    std::vector<std::string> expected = c.expected;
    expected.push_back(fmt::format("[sample] chat {}: {}", world["greeting"]["name"].get<std::string>(),
                                   world["greeting"]["text"].get<std::string>()));
    waitUntil([&] {
        const std::string out = client.out();
        return std::all_of(expected.begin(), expected.end(),
                           [&](const std::string& line) { return occurrences(out, line) > 0; });
    }, 30s);
    // A moment more, so that a line logged twice shows.
    std::this_thread::sleep_for(500ms);
    const std::string log = client.out();
    for (const std::string& line : expected)
        EXPECT_EQ(occurrences(log, line), 1u) << "once in the log: " << line << "\n" << log << peer->output();
    for (const std::string& line : c.unexpected)
        EXPECT_EQ(occurrences(log, line), 0u) << "not in the log: " << line << "\n" << log;
    EXPECT_EQ(occurrences(log, "Ignoring unauthorized module"), 0u) << log;
    EXPECT_EQ(occurrences(log, "Unable to load module"), 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleGuide, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace moduleguide
