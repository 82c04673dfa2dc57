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
#include "windowpictures.h"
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

// One case of the guide in a copy of the sample, the client in the demo world.
class ModuleGuideRun : public testing::Test
{
protected:
    void enter(const std::string& caseName)
    {
        ASSERT_TRUE(haveDisplay()) << "the guide's cases run the client on the test display";
        const auto cases = readGuide();
        ASSERT_TRUE(cases.count("all") && cases.count(caseName)) << caseName;
        m_case = cases.at(caseName);
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", m_work.path(), fs::copy_options::recursive);
        for (const ReadmeCase* part : {&cases.at("all"), static_cast<const ReadmeCase*>(&m_case)})
            for (const auto& [file, text] : part->files)
                writeFile(m_work / file, text);
        m_peer = GamePeer::demo();
        ASSERT_NE(m_peer->loginPort(), 0) << m_peer->output();
        m_client = std::make_unique<SampleClient>(
            m_home, std::vector<std::string>{fmt::format("--sample-login={}", m_peer->loginPort())},
            SamplePlace{m_work.path(), {}});
        ASSERT_TRUE(m_client->waitLog("login window shown")) << m_client->out();
        ASSERT_FALSE(m_client->window().empty()) << m_client->out();
        // Return logs in, Return again enters as the first character.
        m_client->xdotool("key Return");
        ASSERT_TRUE(m_client->waitLog("characters 2\n")) << m_client->out() << m_peer->output();
        m_client->xdotool("key Return");
        ASSERT_TRUE(m_client->waitLog("online\n")) << m_client->out() << m_peer->output();
    }
    // The log once every line is there (or after a while), and a moment
    // more, so that a line logged twice shows.
    std::string logWith(const std::vector<std::string>& lines)
    {
        waitUntil([&] {
            const std::string out = m_client->out();
            return std::all_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return occurrences(out, line) > 0; });
        }, 30s);
        std::this_thread::sleep_for(500ms);
        return m_client->out();
    }

    TempDir m_work{"moduleguide_work"}, m_home{"moduleguide_home"};
    ReadmeCase m_case;
    std::unique_ptr<GamePeer> m_peer;
    std::unique_ptr<SampleClient> m_client;
};

class ModuleGuide : public ModuleGuideRun, public testing::WithParamInterface<std::string>
{
};

TEST_P(ModuleGuide, RunsBesideTheSampleAsTheReadmeSays)
{
    ASSERT_NO_FATAL_FAILURE(enter(GetParam()));
    // The sample's console line of the world's greeting: its handler still runs.
    const nlohmann::json world = nlohmann::json::parse(readFile(GamePeer::demoWorldFile()));
    std::vector<std::string> expected = m_case.expected;
    expected.push_back(fmt::format("[sample] chat {}: {}", world["greeting"]["name"].get<std::string>(),
                                   world["greeting"]["text"].get<std::string>()));
    const std::string log = logWith(expected);
    for (const std::string& line : expected)
        EXPECT_EQ(occurrences(log, line), 1u) << "once in the log: " << line << "\n" << log << m_peer->output();
    for (const std::string& line : m_case.unexpected)
        EXPECT_EQ(occurrences(log, line), 0u) << "not in the log: " << line << "\n" << log;
    EXPECT_EQ(occurrences(log, "Ignoring unauthorized module"), 0u) << log;
    EXPECT_EQ(occurrences(log, "Unable to load module"), 0u) << log;
}

// The share of the pixels of the box within a few steps of the colour.
double shareOf(const Picture& picture, const Box& box, uint32_t colour)
{
    const Picture part = crop(picture, box);
    const auto near = std::count_if(part.pixels.begin(), part.pixels.end(),
                                    [&](uint32_t pixel) { return channelDistance(pixel, colour) <= 6; });
    return part.pixels.empty() ? 0.0 : double(near) / double(part.pixels.size());
}

// The map the case moves into its own window is drawn there, and where the
// sample's window had it only the window's background is left.
TEST_F(ModuleGuideRun, TheMovedMapIsDrawnInTheModulesWindow)
{
    ASSERT_NO_FATAL_FAILURE(enter("own-map"));
    const std::string log = logWith(m_case.expected);
    ASSERT_EQ(occurrences(log, m_case.expected.front()), 1u) << log;
    const uint32_t background = 0x101820; // the sample's GameRoot
    WindowPictures window(m_client->window());
    // A few frames after the line, as the player sees it.
    std::this_thread::sleep_for(300ms);
    const Picture picture = window.grab();
    ASSERT_GE(picture.width, 800);
    ASSERT_GE(picture.height, 520);
    // Inside the case's 330 x 330 area, where the map keeps its shape.
    EXPECT_LT(shareOf(picture, {40, 80, 250, 170}, background), 0.05) << "no map in the module's window";
    // The sample's map area to the right of it.
    EXPECT_GT(shareOf(picture, {450, 100, 350, 400}, background), 0.95) << "the map is still drawn in the sample's window";
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleGuide, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace moduleguide
