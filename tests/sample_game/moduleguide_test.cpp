// The README's "A guide for game modules" as a newcomer uses it: each case's
// files are copied into a copy of the sample, where each folder is a module
// found and loaded by g_modules beside the sample's own; the real client
// runs on it and enters our peer's demo world through the sample's login
// window. Each line of the case's "log" block must be logged once, none of
// its "not-in-log" block at all (in game, or up to the client's exit), no
// module may be refused, and the sample's own lines must still be there
// beside the case's. Where a case shows
// something or lives across games, the window's picture and a second game
// are held against it too; where it answers keys, xdotool presses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>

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

// A module of the test's own beside a case, loaded after the sample and
// before the case. Its creature handler makes Creature.onPositionChange a
// table first, as any module that handles creatures does; it logs the event
// fields of g_game and the creature classes with the live widgets once all
// modules are loaded and after each game's end, and when other creatures have
// stepped.
const std::vector<std::pair<std::string, std::string>> PROBE = {
    {"game_things/things.qvmod", R"(Module
  name: game_things
  autoload: true
  autoload-priority: 500
  dependencies: [gamelib]
  scripts: [probe]
)"},
    {"game_things/probe.lua", R"(local others = 0
addHandler(Creature, "onPositionChange", function(creature, new, old)
  if new and old and not creature:isLocalPlayer() then
    others = others + 1
    if others == 3 then g_logger.info("[probe] other creatures stepped") end
  end
end)

local function fields()
  local out = {}
  for _, name in ipairs({ "g_game", "Creature", "Player", "LocalPlayer", "Monster", "Npc" }) do
    for key, value in pairs(_G[name]) do
      if type(key) == "string" and key:match("^on%u") then
        out[#out + 1] = string.format("%s.%s=%s", name, key, type(value) == "table" and #value or type(value))
      end
    end
  end
  table.sort(out)
  return table.concat(out, " ")
end

-- Widgets that only Lua still held go with a collection.
local function report(when)
  collectgarbage()
  collectgarbage()
  local widgets = g_stats.getWidgetsInfo(0, false):match("^[^\n]*")
  g_logger.info(string.format("[probe] %s: widgets %s; fields %s", when, widgets, fields()))
end

g_dispatcher.addEvent(function() report("loaded") end)
local games = 0
addHandler(g_game, "onGameEnd", function()
  games = games + 1
  local game = games
  -- Once every handler of the end has run and a few frames have been drawn.
  g_dispatcher.scheduleEvent(function() report("after game " .. game) end, 500)
end)
)"},
};

// What the probe logged after `when` up to the end of that line; empty when it did not.
std::string probeReport(const std::string& log, const std::string& when, const std::string& what)
{
    const std::string head = "[probe] " + when + ": ";
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return {};
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at + head.size(), end - at - head.size());
    const size_t from = line.find(what + " ");
    if (from == std::string::npos)
        return {};
    return line.substr(from + what.size() + 1, line.find(';', from) - from - what.size() - 1);
}

// What the player does in game for a case, in turn: an xdotool command
// (keys as xdotool names them), "click X Y" in the window, "wait TEXT" until
// the log has TEXT, or "KEYS until TEXT": the keys again every two seconds
// until the log has TEXT (a first step is refused for a while after entry).
const std::map<std::string, std::vector<std::string>> CASE_ACTIONS = {
    {"shortcuts", {"key ctrl+g"}},
    // The panel the case puts at 300,300 takes the focus, and the sample's
    // keys must still work; its search box below keeps every key.
    {"focus",
     {"wait [guide] the panel is up", "click 360 314", "wait [guide] click 1 on the panel",
      "key Up until [sample] position 1000 999 7", "type hi", "key Return", "wait [sample] chat Aria: hi",
      "type more", "click 360 354", "type find", "wait [guide] the search box holds find", "key Return", "key F12",
      "click 360 314", "wait [guide] click 2 on the panel", "key ctrl+l"}},
    // The bag stays open up to the log-out.
    {"logout", {"wait [guide] open Bag", "key ctrl+l", "wait [guide] close Bag"}},
};

// The cases whose log is read up to the client's exit, and the line after
// which the test closes it.
const std::map<std::string, std::string> CASES_TO_EXIT = {
    {"globals", "[guide] the health info heard the step to 1000,999"},
};

// One case of the guide in a copy of the sample, the client in the demo world;
// with no case name, only the files every case starts from.
class ModuleGuideRun : public testing::Test
{
protected:
    void enter(const std::string& caseName, const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(start(caseName, extra));
        // Return logs in, Return again enters as the first character.
        m_client->xdotool("key Return");
        ASSERT_TRUE(m_client->waitLog("characters 2\n")) << m_client->out() << m_peer->output();
        m_client->xdotool("key Return");
        ASSERT_TRUE(m_client->waitLog("online\n")) << m_client->out() << m_peer->output();
    }
    // The case's work directory and the client on it, at the login window.
    void start(const std::string& caseName, const std::vector<std::pair<std::string, std::string>>& extra = {},
               const std::vector<std::string>& options = {}, const SamplePlace& place = {})
    {
        ASSERT_TRUE(haveDisplay()) << "the guide's cases run the client on the test display";
        const auto cases = readGuide();
        ASSERT_TRUE(cases.count("all") && (caseName.empty() || cases.count(caseName))) << caseName;
        if (!caseName.empty())
            m_case = cases.at(caseName);
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", m_work.path(), fs::copy_options::recursive);
        for (const ReadmeCase* part : {&cases.at("all"), static_cast<const ReadmeCase*>(&m_case)})
            for (const auto& [file, text] : part->files)
                writeFile(m_work / file, text);
        for (const auto& [file, text] : extra)
            writeFile(m_work / file, text);
        m_peer = GamePeer::demo();
        ASSERT_NE(m_peer->loginPort(), 0) << m_peer->output();
        std::vector<std::string> arguments{fmt::format("--sample-login={}", m_peer->loginPort())};
        arguments.insert(arguments.end(), options.begin(), options.end());
        SamplePlace at = place;
        at.workDir = m_work.path();
        m_client = std::make_unique<SampleClient>(m_home, arguments, at);
        ASSERT_TRUE(m_client->waitLog("login window shown")) << m_client->out();
        ASSERT_FALSE(m_client->window().empty()) << m_client->out();
    }
    // One of a case's actions in game.
    void act(const std::string& action)
    {
        if (action.starts_with("wait ")) {
            const std::string text = action.substr(5);
            ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), text) > 0; }, 30s))
                << "no \"" << text << "\"\n" << m_client->out() << m_peer->output();
        } else if (const size_t until = action.find(" until "); until != std::string::npos) {
            const std::string text = action.substr(until + 7);
            for (int i = 0; i < 15 && occurrences(m_client->out(), text) == 0; ++i) {
                m_client->xdotool(action.substr(0, until));
                waitUntil([&] { return occurrences(m_client->out(), text) > 0; }, 2s);
            }
            ASSERT_GT(occurrences(m_client->out(), text), 0u) << m_client->out() << m_peer->output();
        } else if (action.starts_with("click ")) {
            m_client->raise();
            m_client->xdotool(fmt::format("mousemove --window {} {} click 1", m_client->window(), action.substr(6)));
        } else {
            m_client->xdotool(action);
        }
    }
    // Ctrl+L logs out; the probe's report of that game's end comes.
    void logOut(int game)
    {
        m_client->xdotool("key ctrl+l");
        ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), fmt::format("[probe] after game {}:", game)) == 1; },
                              30s))
            << m_client->out() << m_peer->output();
    }
    // Back at the login window: the same keys enter the world again.
    void enterAgain(int game)
    {
        const auto reached = [&](const std::string& line) {
            return waitUntil([&] { return occurrences(m_client->out(), "[sample] " + line) == size_t(game); }, 30s);
        };
        ASSERT_TRUE(reached("login window shown\n")) << m_client->out();
        m_client->xdotool("key Return");
        ASSERT_TRUE(reached("characters 2\n")) << m_client->out() << m_peer->output();
        m_client->xdotool("key Return");
        ASSERT_TRUE(reached("online\n")) << m_client->out() << m_peer->output();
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
    if (const auto actions = CASE_ACTIONS.find(GetParam()); actions != CASE_ACTIONS.end())
        for (const std::string& action : actions->second) {
            SCOPED_TRACE(action);
            ASSERT_NO_FATAL_FAILURE(act(action));
        }
    // The sample's console line of the world's greeting: its handler still runs.
    const nlohmann::json world = nlohmann::json::parse(readFile(GamePeer::demoWorldFile()));
    std::vector<std::string> expected = m_case.expected;
    expected.push_back(fmt::format("[sample] chat {}: {}", world["greeting"]["name"].get<std::string>(),
                                   world["greeting"]["text"].get<std::string>()));
    std::string log;
    if (const auto exit = CASES_TO_EXIT.find(GetParam()); exit != CASES_TO_EXIT.end()) {
        ASSERT_NO_FATAL_FAILURE(act("wait " + exit->second));
        ASSERT_TRUE(m_client->closeWindow()) << m_client->out();
        ASSERT_TRUE(m_client->process().wait(30s)) << "still running after its window's close\n" << m_client->out();
        log = m_client->out();
    } else {
        log = logWith(expected);
    }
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

// The local player's handler, added beside a creature handler of another
// module, hears the local player alone; what the case adds with a game it
// takes out at the game's end, before the creatures leave the map with nil
// positions.
TEST_F(ModuleGuideRun, TheLocalPlayersHandlerHearsItAloneAndGoesWithTheGame)
{
    ASSERT_NO_FATAL_FAILURE(enter("creatures", PROBE));
    std::vector<std::string> lines = m_case.expected;
    lines.push_back("[probe] other creatures stepped"); // after the world's hold time
    const std::string first = logWith(lines);
    for (const std::string& line : lines)
        ASSERT_EQ(occurrences(first, line), 1u) << line << "\n" << first;
    std::istringstream in(first);
    for (std::string line; std::getline(in, line);) {
        if (line.find("[guide] ") != std::string::npos && line.find(" walked to ") != std::string::npos) {
            EXPECT_NE(line.find("[guide] Aria walked to "), std::string::npos) << "another creature's step: " << line;
        }
    }

    ASSERT_NO_FATAL_FAILURE(logOut(1));
    ASSERT_NO_FATAL_FAILURE(enterAgain(2));
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), "[guide] Aria walked to ") == 2; }, 30s))
        << m_client->out();
    ASSERT_NO_FATAL_FAILURE(logOut(2));
    const std::string log = m_client->out();
    const std::string loaded = probeReport(log, "loaded", "fields");
    ASSERT_FALSE(loaded.empty()) << log;
    // The pass to Thing's field, the sample's handler and the probe's.
    EXPECT_NE(loaded.find("Creature.onPositionChange=3"), std::string::npos) << "the probe sees no field: " << loaded;
    EXPECT_EQ(probeReport(log, "after game 1", "fields"), loaded);
    EXPECT_EQ(probeReport(log, "after game 2", "fields"), loaded);
    EXPECT_EQ(occurrences(log, "Lua exception"), 0u) << log;
}

// The case's minimap over the game window: the squares not seen are in the
// colour it sets (the sample's, black), and the seen ones are drawn.
TEST_F(ModuleGuideRun, TheMinimapFillsWhatIsNotSeenWithItsColour)
{
    ASSERT_NO_FATAL_FAILURE(enter("widgets"));
    const std::string log = logWith(m_case.expected);
    ASSERT_EQ(occurrences(log, m_case.expected.front()), 1u) << log;
    WindowPictures window(m_client->window());
    std::this_thread::sleep_for(300ms); // a few frames after the line, as the player sees it
    const Picture picture = window.grab();
    ASSERT_GE(picture.width, 400);
    ASSERT_GE(picture.height, 400);
    // The case's 400 x 400 minimap at the window's corner, sixteen pixels a
    // square around the player: its corners lie beyond what was seen.
    const uint32_t unseen = 0x000000;
    for (const Box corner : {Box{4, 4, 40, 40}, Box{356, 4, 40, 40}, Box{4, 356, 40, 40}, Box{356, 356, 40, 40}})
        EXPECT_GT(shareOf(picture, corner, unseen), 0.95) << corner.x << "," << corner.y << " is not the unseen colour";
    EXPECT_LT(shareOf(picture, {180, 180, 40, 40}, unseen), 0.5) << "the seen squares around the player are not drawn";
}

// The map the case moves into its window goes with that window at each
// game's end: a second game leaves no more live widgets than the first.
TEST_F(ModuleGuideRun, TheMovedMapGoesWithEachGame)
{
    ASSERT_NO_FATAL_FAILURE(enter("own-map", PROBE));
    const std::string firstGame = logWith(m_case.expected);
    ASSERT_EQ(occurrences(firstGame, m_case.expected.front()), 1u) << firstGame;
    ASSERT_NO_FATAL_FAILURE(logOut(1));
    ASSERT_NO_FATAL_FAILURE(enterAgain(2));
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), m_case.expected.front()) == 2; }, 30s))
        << m_client->out();
    ASSERT_NO_FATAL_FAILURE(logOut(2));
    const std::string log = m_client->out();
    // Live, destroyed, created, out of the tree.
    const auto widgets = [&](const std::string& when) {
        std::vector<std::string> counts;
        std::istringstream in(probeReport(log, when, "widgets"));
        for (std::string count; std::getline(in, count, '|');)
            counts.push_back(count);
        return counts;
    };
    const std::vector<std::string> first = widgets("after game 1"), second = widgets("after game 2");
    ASSERT_EQ(first.size(), 4u) << log;
    ASSERT_EQ(second.size(), 4u) << log;
    EXPECT_EQ(second[0], first[0]) << "live widgets after each game's end\n" << log;
    EXPECT_EQ(second[3], first[3]) << "widgets out of the tree after each game's end\n" << log;
}

// The README's value of a row of its enumeration tables; -1 when it has none.
int tableValue(const std::string& kind, const std::string& meaning)
{
    for (const ReadmeTableRow& row :
         readmeTableRows(readFile(fs::path(dvtest::sourceDir()) / "README.md"), "### Enumerations"))
        if (row.kind == kind && row.meaning == meaning)
            return row.value;
    return -1;
}

// A key as xdotool presses it, the row of the key codes it must give and
// the rows of the modifiers held with it.
struct PressedKey
{
    const char* keys;
    const char* key;
    std::vector<const char*> modifiers;
};

const PressedKey KEY_PRESSES[] = {
    {"ctrl+g", "G", {"Ctrl (1 and 16 together)"}},
    {"shift+g", "G", {"Shift"}},
    {"alt+g", "G", {"Alt"}},
    {"super+g", "G", {"Super (the Windows key)"}},
    {"ctrl+shift+g", "G", {"Ctrl (1 and 16 together)", "Shift"}},
    {"a", "A", {}},
    {"z", "Z", {}},
    {"0", "0", {}},
    {"9", "9", {}},
    {"space", "Space", {}},
    {"F1", "F1", {}},
    {"F2", "F2", {}},
    {"F3", "F3", {}},
    {"F4", "F4", {}},
    {"F5", "F5", {}},
    {"F6", "F6", {}},
    {"F7", "F7", {}},
    {"F8", "F8", {}},
    {"F9", "F9", {}},
    {"F10", "F10", {}},
    {"F11", "F11", {}},
    {"F12", "F12", {}},
    {"Up", "up arrow", {}},
    {"Down", "down arrow", {}},
    {"Left", "left arrow", {}},
    {"Right", "right arrow", {}},
    {"Home", "Home", {}},
    {"End", "End", {}},
    {"Prior", "Page Up", {}},
    {"Next", "Page Down", {}},
    {"Insert", "Insert", {}},
    {"BackSpace", "Backspace", {}},
    {"Delete", "Delete", {}},
    {"Escape", "Escape", {}},
    {"Return", "Return (the keypad's Enter too)", {}},
    // Twice, so that the display's lock is left as it was.
    {"Num_Lock", "Num Lock", {}},
    {"Num_Lock", "Num Lock", {}},
};

// The shortcuts case's handler logs each key that reaches the root: real
// keys give the codes and the modifiers the README's tables name.
TEST_F(ModuleGuideRun, RealKeysGiveTheTablesValues)
{
    ASSERT_NO_FATAL_FAILURE(enter("shortcuts"));
    const std::string line = "[guide] key ";
    for (const PressedKey& press : KEY_PRESSES) {
        SCOPED_TRACE(press.keys);
        int key = tableValue("`Fw::Key`", press.key);
        int modifiers = 0;
        ASSERT_GE(key, 0) << "the README gives no key code for " << press.key;
        for (const char* modifier : press.modifiers) {
            const int value = tableValue("keyboard modifiers", modifier);
            ASSERT_GT(value, 0) << "the README gives no value for " << modifier;
            modifiers += value;
        }
        const size_t before = occurrences(m_client->out(), line);
        m_client->xdotool("key " + std::string(press.keys));
        ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), line) > before; }, 10s))
            << "no key reached the root\n" << m_client->out();
        const std::string log = m_client->out();
        size_t at = 0;
        for (size_t n = 0; n <= before; ++n)
            at = log.find(line, n == 0 ? 0 : at + 1);
        EXPECT_EQ(log.substr(at, log.find('\n', at) - at), fmt::format("{}{}, modifiers {}", line, key, modifiers));
    }
    EXPECT_EQ(occurrences(m_client->out(), "[guide] Ctrl+G: the shortcut runs"), 1u) << m_client->out();
    // Ctrl+Alt with an F key is a terminal switch in the X server's keymap:
    // no key event comes, and the next key's is the next line.
    const size_t before = occurrences(m_client->out(), line);
    for (int f = 1; f <= 12; ++f)
        m_client->xdotool(fmt::format("key ctrl+alt+F{}", f));
    m_client->xdotool("key a");
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), line) > before; }, 10s)) << m_client->out();
    std::this_thread::sleep_for(300ms);
    const std::string log = m_client->out();
    EXPECT_EQ(occurrences(log, line), before + 1) << log;
    const size_t at = log.rfind(line);
    EXPECT_EQ(log.substr(at, log.find('\n', at) - at), fmt::format("{}{}, modifiers 0", line, tableValue("`Fw::Key`", "A")));
}

// The hotkeys case's setting, with the user folder made read-only before
// the client exits, and a module of the test's own that saves three times
// more as it unloads: the save fails, and one line names the file and says
// that what it held is lost, in the same words when a temporary file of an
// earlier save is left over. Run as root, the client is started without the
// capabilities that pass over a folder's permissions.
struct LostSaveRow
{
    const char* name;
    bool temporaryLeftOver;
};

void PrintTo(const LostSaveRow& row, std::ostream* os) { *os << row.name; }

class ModuleGuideLostSave : public ModuleGuideRun, public testing::WithParamInterface<LostSaveRow>
{
};

TEST_P(ModuleGuideLostSave, ASettingLostAtExitNamesItsFileOnce)
{
    const fs::path userDir = m_home.path() / "user";
    SamplePlace place;
    if (::geteuid() == 0)
        place.under = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--inh-caps",
                       "-dac_override,-dac_read_search", "--"};
    const std::vector<std::pair<std::string, std::string>> saver = {
        {"game_skills/skills.qvmod", "Module\n  name: game_skills\n  autoload: true\n"
                                     "  @onUnload: for i = 1, 3 do g_configs.saveSettings() end\n"},
    };
    ASSERT_NO_FATAL_FAILURE(start("hotkeys", saver, {"--user-dir=" + userDir.string()}, place));
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), m_case.expected.front()) == 1; }, 30s))
        << m_client->out();
    ASSERT_TRUE(fs::is_directory(userDir)) << m_client->out();
    if (GetParam().temporaryLeftOver)
        writeFile(userDir / "settings.qvml.tmp", "left: over\n");
    fs::permissions(userDir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const bool closed = m_client->closeWindow();
    decltype(m_client->process().wait(30s)) result;
    if (closed)
        result = m_client->process().wait(30s);
    // Writable again before anything can end the test: the folder goes with it.
    fs::permissions(userDir, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(closed) << m_client->out();
    ASSERT_TRUE(result) << "still running after its window's close\n" << m_client->out();
    const std::string out = m_client->out();
    const std::string lost = "Unable to save file '/settings.qvml': Permission denied; what it was to hold is lost\n";
    ASSERT_EQ(occurrences(out, lost), 1u) << out;
    EXPECT_EQ(occurrences(out, "/settings.qvml'"), 1u) << out;
    const size_t at = out.find(lost);
    const std::string head = out.substr(out.rfind('\n', at) + 1, at - out.rfind('\n', at) - 1);
    EXPECT_NE(head.find("error"), std::string::npos) << "not an error line: " << head << lost;
    EXPECT_FALSE(fs::exists(userDir / "settings.qvml")) << out;
    // A read-only folder keeps what was in it.
    EXPECT_EQ(fs::exists(userDir / "settings.qvml.tmp"), GetParam().temporaryLeftOver) << out;
}

const LostSaveRow LOST_SAVE_ROWS[] = {
    {"a fresh folder", false},
    {"a temporary file left over", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, ModuleGuideLostSave, testing::ValuesIn(LOST_SAVE_ROWS),
                         [](const testing::TestParamInfo<LostSaveRow>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A's creature handler goes in at load and out at its unload; B gives the
// local player a handler of its own at each game's start and takes it out at
// its end. Both log the local player's steps; the driver does the row's
// deed in game once the map is known, then steps north.
std::vector<std::pair<std::string, std::string>> neighbours(const std::string& deed)
{
    std::vector<std::pair<std::string, std::string>> files = PROBE;
    files.insert(files.end(), {
        {"game_battle/battle.qvmod", "Module\n  name: game_battle\n  autoload: true\n  dependencies: [gamelib]\n"
                                     "  scripts: [battle]\n  @onUnload: Battle.stop()\n"},
        {"game_battle/battle.lua", R"(Battle = {}
function Battle.onStep(creature, new, old)
  if new and old and creature:isLocalPlayer() then
    g_logger.info(string.format("[A] heard the step to %d,%d", new.x, new.y))
  end
end
function Battle.stop()
  removeHandler(Creature, "onPositionChange", Battle.onStep)
end
addHandler(Creature, "onPositionChange", Battle.onStep)
)"},
        {"game_healthinfo/healthinfo.qvmod",
         "Module\n  name: game_healthinfo\n  autoload: true\n  dependencies: [gamelib]\n  scripts: [healthinfo]\n"},
        {"game_healthinfo/healthinfo.lua", R"(local function onStep(player, new, old)
  if new and old then
    g_logger.info(string.format("[B] heard the step to %d,%d", new.x, new.y))
  end
end
addHandler(g_game, "onGameStart", function() addHandler(LocalPlayer, "onPositionChange", onStep) end)
addHandler(g_game, "onGameEnd", function() removeHandler(LocalPlayer, "onPositionChange", onStep) end)
)"},
        {"game_tutorial/game_tutorial.qvmod",
         "Module\n  name: game_tutorial\n  autoload: true\n  dependencies: [gamelib]\n  scripts: [tutorial]\n"},
        {"game_tutorial/tutorial.lua", R"(local games = 0
addHandler(g_game, "onMapKnown", function()
  games = games + 1
  )" + deed + R"(
  g_logger.info("[driver] done in game " .. games)
  local function step()
    if not g_game.walk(0) then
      g_dispatcher.scheduleEvent(step, 100)
    end
  end
  step()
end)
)"},
    });
    return files;
}

struct NeighbourRow
{
    const char* name;
    const char* deed; // Lua, in game
    int games;
    bool aHeard;       // A's handler still in when the player steps
    bool fieldsAsLoaded; // every event field as at load after each game's end
};

void PrintTo(const NeighbourRow& row, std::ostream* os) { *os << row.name; }

const NeighbourRow NEIGHBOUR_ROWS[] = {
    {"A unloaded in game", R"(g_modules.getModule("game_battle"):unload())", 1, false, false},
    {"gamelib reloaded in game", R"(g_modules.getModule("gamelib"):reload())", 2, true, true},
};

class ModuleGuideNeighbours : public ModuleGuideRun, public testing::WithParamInterface<NeighbourRow>
{
};

TEST_P(ModuleGuideNeighbours, TheHelpersLeaveEachModuleOnlyItsOwn)
{
    const NeighbourRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(enter("", neighbours(row.deed)));
    const std::string step = "[B] heard the step to 1000,999\n";
    for (int game = 1; game <= row.games; ++game) {
        if (game > 1) {
            ASSERT_NO_FATAL_FAILURE(enterAgain(game));
        }
        ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), step) == size_t(game); }, 30s))
            << m_client->out();
        ASSERT_NO_FATAL_FAILURE(logOut(game));
    }
    const std::string log = m_client->out();
    for (int game = 1; game <= row.games; ++game)
        EXPECT_EQ(occurrences(log, fmt::format("[driver] done in game {}\n", game)), 1u) << log;
    EXPECT_EQ(occurrences(log, "[A] heard the step to"), row.aHeard ? size_t(row.games) : 0u) << log;
    EXPECT_EQ(occurrences(log, step), size_t(row.games)) << log;
    EXPECT_EQ(occurrences(log, "Lua exception"), 0u) << log;
    if (!row.fieldsAsLoaded)
        return;
    const std::string loaded = probeReport(log, "loaded", "fields");
    ASSERT_NE(loaded.find("Creature.onPositionChange="), std::string::npos) << "the probe sees no field: " << log;
    for (int game = 1; game <= row.games; ++game)
        EXPECT_EQ(probeReport(log, fmt::format("after game {}", game), "fields"), loaded) << "after game " << game;
}

INSTANTIATE_TEST_SUITE_P(Rows, ModuleGuideNeighbours, testing::ValuesIn(NEIGHBOUR_ROWS),
                         [](const testing::TestParamInfo<NeighbourRow>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A map-sized part of the game window's picture, and the share of its pixels
// that another picture has alike.
constexpr Box SAMPLE_MAP_AREA{40, 80, 700, 450};
double alike(const Picture& a, const Picture& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0.0;
    size_t same = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        same += channelDistance(a.pixels[i], b.pixels[i]) <= 6;
    return double(same) / double(a.pixels.size());
}

// The area once the picture holds still (no step or scroll under way): two
// grabs a fifth of a second apart alike, or the last after five seconds.
Picture stillArea(const WindowPictures& window, const Box& area)
{
    Picture last = crop(window.grab(), area);
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(200ms);
        Picture next = crop(window.grab(), area);
        if (alike(next, last) > 0.98)
            return next;
        last = std::move(next);
    }
    return last;
}

// The sample's client reloaded in game beside the creatures case: it takes
// out only its own handlers and puts them back, and, loaded while online,
// shows the game again. The case still hears its events, in that game and
// in the next one, and every field is as at load after each game's end.
TEST_F(ModuleGuideRun, TheSampleReloadedInGameLeavesTheOthersHandlers)
{
    std::vector<std::pair<std::string, std::string>> extra = PROBE;
    // F9 reloads the sample's client, outside the key's own routing.
    extra.insert(extra.end(), {
        {"game_tutorial/game_tutorial.qvmod",
         "Module\n  name: game_tutorial\n  autoload: true\n  dependencies: [gamelib]\n  scripts: [tutorial]\n"},
        {"game_tutorial/tutorial.lua", R"(addHandler(g_ui.getRootWidget(), "onKeyDown", function(root, key)
  if key == 137 then
    g_dispatcher.addEvent(function()
      g_modules.getModule("client"):reload()
      g_logger.info("[reload] the client reloaded, online " .. tostring(g_game.isOnline()))
    end)
    return true
  end
end)
)"},
    });
    ASSERT_NO_FATAL_FAILURE(enter("creatures", extra));
    const std::string first = logWith(m_case.expected);
    for (const std::string& line : m_case.expected)
        ASSERT_EQ(occurrences(first, line), 1u) << line << "\n" << first;
    WindowPictures window(m_client->window());
    const Picture before = stillArea(window, SAMPLE_MAP_AREA);

    m_client->xdotool("key F9");
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), "[reload] the client reloaded, online true") == 1; },
                          30s))
        << m_client->out();
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), "[sample] online\n") == 2; }, 10s))
        << "the game is not shown again\n" << m_client->out();
    EXPECT_GT(alike(stillArea(window, SAMPLE_MAP_AREA), before), 0.8) << "the map is not shown where it was";
    EXPECT_EQ(occurrences(m_client->out(), "[sample] login window shown"), 1u) << m_client->out();

    // The new game window walks; the case's handler hears the step.
    m_client->xdotool("key Up");
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), "[guide] Aria walked to 1000,998,7") == 1; }, 30s))
        << m_client->out();
    ASSERT_NO_FATAL_FAILURE(logOut(1));
    ASSERT_NO_FATAL_FAILURE(enterAgain(2));
    // The case's game-start handler adds its creature handler again.
    ASSERT_TRUE(waitUntil([&] { return occurrences(m_client->out(), "[guide] a Rabbit came into view") == 2; }, 30s))
        << m_client->out();
    ASSERT_NO_FATAL_FAILURE(logOut(2));
    const std::string log = m_client->out();
    const std::string loaded = probeReport(log, "loaded", "fields");
    ASSERT_NE(loaded.find("Creature.onAppear="), std::string::npos) << "the probe sees no field: " << log;
    EXPECT_EQ(probeReport(log, "after game 1", "fields"), loaded);
    EXPECT_EQ(probeReport(log, "after game 2", "fields"), loaded);
    EXPECT_EQ(occurrences(log, "Lua exception"), 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleGuide, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace moduleguide
