// The README's "A guide for game modules" held against the client without
// running it: its cases are modules the client would load, its table of
// module names is the client's allow-list, its enumeration values are the
// client's. tests/sample_game/moduleguide_test.cpp runs the cases.
//
// A block's info string is "<language> <case> <file>"; case "all" is part
// of every case.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "base/core/position.h"
#include "base/window/inputevent.h"
#include "markup/modulemanager.h"
#include "support/paths.h"
#include "support/readmecases.h"
#include "support/support.h"
#include "ui/uiconst.h"
#include "ui/uitranslator.h"
#include "world/messagemode.h"
#include "world/pathfinding/pathfinding.h"

namespace {

std::string guideText()
{
    const std::string readme = dvtest::readFile(dvtest::sourceDir() + "/README.md");
    const size_t start = readme.find("\n## A guide for game modules\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::map<std::string, dvtest::ReadmeCase> readGuide()
{
    return dvtest::readmeCases(dvtest::readFile(dvtest::sourceDir() + "/README.md"), "A guide for game modules");
}

// The rows of the guide's tables that match the pattern; they point into text.
std::vector<std::smatch> tableRows(const std::string& text, const std::regex& row)
{
    std::vector<std::smatch> rows;
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
        rows.push_back(*it);
    return rows;
}

TEST(GameGuideText, EveryCaseHasFilesAndALog)
{
    const auto cases = readGuide();
    ASSERT_GE(cases.size(), 3u) << "README.md has no \"A guide for game modules\" section with cases";
    for (const auto& [name, c] : cases) {
        if (name == "all")
            continue;
        EXPECT_FALSE(c.files.empty()) << name;
        EXPECT_FALSE(c.expected.empty()) << name;
    }
}

// Each folder of a case is a module: described by the allow-list's file
// under the list's name, so the client would not refuse it.
TEST(GameGuideText, EveryCaseFolderIsAModuleOfTheList)
{
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count("all"));
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE("case " + name);
        std::map<std::string, std::string> described; // folder -> its description file
        std::set<std::string> folders;
        for (const dvtest::ReadmeCase* part : {&cases.at("all"), &c}) {
            for (const auto& [file, text] : part->files) {
                const size_t slash = file.find('/');
                ASSERT_NE(slash, std::string::npos) << file << ": a file outside a module's folder";
                const std::string folder = file.substr(0, slash);
                folders.insert(folder);
                if (file.ends_with(".qvmod")) {
                    std::smatch moduleName;
                    ASSERT_TRUE(std::regex_search(text, moduleName, std::regex(R"(\n  name: (\S+)\n)"))) << file;
                    EXPECT_EQ(moduleName[1].str(), folder) << file;
                    described[folder] = "/" + file;
                }
            }
        }
        for (const std::string& folder : folders) {
            ASSERT_TRUE(described.count(folder)) << folder << "/ has no description file";
            EXPECT_TRUE(ModuleManager::isModuleAllowed(folder, described[folder]))
                << described[folder] << " is not on the allow-list";
        }
    }
}

TEST(GameGuideText, AllowListTableIsTheClientsList)
{
    const std::string text = guideText();
    const size_t table = text.find("\n### The allow-list\n");
    ASSERT_NE(table, std::string::npos) << "the guide has no allow-list table";
    const std::string tables = text.substr(table);
    const auto rows = tableRows(tables, std::regex(R"(\n\| `([^`]+)` \| `([^`]+)` \|)"));
    std::vector<std::pair<std::string, std::string>> listed, allowed;
    for (const std::smatch& row : rows)
        listed.emplace_back(row[1].str(), row[2].str());
    for (const ModuleManager::AllowedModule& m : ModuleManager::allowList())
        allowed.emplace_back(std::string(m.name), std::string(m.path));
    EXPECT_EQ(listed, allowed);
}

TEST(GameGuideText, EnumerationValuesAreTheClients)
{
    // The meaning each value of the table names, and the client's value for it.
    const std::map<std::pair<std::string, std::string>, int> client = {
        {{"`Plx::Direction`", "north"}, Plx::North},
        {{"`Plx::Direction`", "east"}, Plx::East},
        {{"`Plx::Direction`", "south"}, Plx::South},
        {{"`Plx::Direction`", "west"}, Plx::West},
        {{"`Plx::Direction`", "north-east"}, Plx::NorthEast},
        {{"`Plx::Direction`", "south-east"}, Plx::SouthEast},
        {{"`Plx::Direction`", "south-west"}, Plx::SouthWest},
        {{"`Plx::Direction`", "north-west"}, Plx::NorthWest},
        {{"`Plx::Direction`", "none"}, Plx::InvalidDirection},
        {{"`Plx::PathFindResult`", "found"}, Plx::PathFindFound},
        {{"`Plx::PathFindResult`", "the goal is where the walk starts"}, Plx::PathFindSamePosition},
        {{"`Plx::PathFindResult`", "the goal is on another floor"}, Plx::PathFindDifferentFloors},
        {{"`Plx::PathFindResult`", "too complex: the search grew past its limit"}, Plx::PathFindTooComplex},
        {{"`Plx::PathFindResult`", "no way"}, Plx::PathFindNoWay},
        {{"path-finding flags", "allow squares not seen"}, Plx::PathFindAllowNotSeen},
        {{"path-finding flags", "allow squares with creatures"}, Plx::PathFindAllowCreatures},
        {{"path-finding flags", "allow squares not pathable"}, Plx::PathFindAllowNotPathable},
        {{"path-finding flags", "allow squares not walkable"}, Plx::PathFindAllowNotWalkable},
        {{"path-finding flags", "ignore creatures when asking walkability"}, Plx::PathFindIgnoreCreatures},
        {{"`Plx::MessageMode`", "none"}, Plx::MessageNone},
        {{"`Plx::MessageMode`", "say"}, Plx::MessageSay},
        {{"`Plx::MessageMode`", "whisper"}, Plx::MessageWhisper},
        {{"`Plx::MessageMode`", "yell"}, Plx::MessageYell},
        {{"`Fw::MouseButton`", "none"}, Fw::MouseNoButton},
        {{"`Fw::MouseButton`", "left"}, Fw::MouseLeftButton},
        {{"`Fw::MouseButton`", "right"}, Fw::MouseRightButton},
        {{"`Fw::MouseButton`", "middle"}, Fw::MouseMidButton},
        {{"`Fw::MouseButton`", "first extra button"}, Fw::MouseXButton1},
        {{"`Fw::MouseButton`", "second extra button"}, Fw::MouseXButton2},
        {{"`Fw::MouseWheelDirection`", "none"}, Fw::MouseNoWheel},
        {{"`Fw::MouseWheelDirection`", "up"}, Fw::MouseWheelUp},
        {{"`Fw::MouseWheelDirection`", "down"}, Fw::MouseWheelDown},
        {{"`Fw::FocusReason`", "the mouse"}, Fw::MouseFocusReason},
        {{"`Fw::FocusReason`", "the keyboard"}, Fw::KeyboardFocusReason},
        {{"`Fw::FocusReason`", "the program (a child added, removed or locked, a call)"}, Fw::ActiveFocusReason},
        {{"keyboard modifiers", "Ctrl"}, Fw::KeyboardCtrlModifier},
        {{"keyboard modifiers", "Alt"}, Fw::KeyboardAltModifier},
        {{"keyboard modifiers", "Shift"}, Fw::KeyboardShiftModifier},
        {{"`Fw::AlignmentFlag`", "none"}, Fw::AlignNone},
        {{"`Fw::AlignmentFlag`", "left"}, Fw::AlignLeft},
        {{"`Fw::AlignmentFlag`", "right"}, Fw::AlignRight},
        {{"`Fw::AlignmentFlag`", "top"}, Fw::AlignTop},
        {{"`Fw::AlignmentFlag`", "bottom"}, Fw::AlignBottom},
        {{"`Fw::AlignmentFlag`", "horizontal centre"}, Fw::AlignHorizontalCenter},
        {{"`Fw::AlignmentFlag`", "vertical centre"}, Fw::AlignVerticalCenter},
    };
    const std::string text = guideText();
    const size_t table = text.find("\n### Enumerations\n");
    ASSERT_NE(table, std::string::npos) << "the guide has no table of enumerations";
    std::set<std::pair<std::string, std::string>> seen;
    const std::string tables = text.substr(table);
    for (const std::smatch& row : tableRows(tables, std::regex(R"(\n\| ([^|]+) \| (\d+) \| ([^|]+) \|)"))) {
        const std::pair<std::string, std::string> key{row[1].str(), row[3].str()};
        seen.insert(key);
        const auto value = client.find(key);
        if (value == client.end())
            ADD_FAILURE() << "the guide lists " << key.first << " " << key.second << ", which the client has not";
        else
            EXPECT_EQ(std::stoi(row[2].str()), value->second) << key.first << " " << key.second;
    }
    for (const auto& [key, value] : client)
        EXPECT_TRUE(seen.count(key)) << "the guide does not list " << key.first << " " << key.second;
}

// The sums the guide gives for the words of a style's text-align key.
TEST(GameGuideText, TextAlignWordsAreTheClients)
{
    const std::string text = guideText();
    const size_t start = text.find("`text-align` key give these sums:");
    ASSERT_NE(start, std::string::npos) << "the guide does not give the text-align words";
    const std::string sums = text.substr(start, text.find('.', start) - start);
    size_t words = 0;
    const std::regex pair(R"(`(\w+)` (\d+))");
    for (std::sregex_iterator it(sums.begin(), sums.end(), pair), end; it != end; ++it, ++words)
        EXPECT_EQ(uint32_t(std::stoul((*it)[2].str())), Fw::translateAlignment((*it)[1].str())) << (*it)[1].str();
    EXPECT_EQ(words, 9u) << sums;
}

} // namespace
