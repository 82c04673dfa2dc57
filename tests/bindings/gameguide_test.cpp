// The README's "A guide for game modules" held against the client without
// running it: its cases are modules the client would load, its table of
// module names is the client's allow-list, its enumeration values are the
// client's (each message mode's row read as the client's parsers read a
// message of that mode), and the sample ships the guide's helpers as they
// stand. tests/sample_game/moduleguide_test.cpp runs the cases.
//
// A block's info string is "<language> <case> <file>"; case "all" is part
// of every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <tuple>

#include "base/core/dispatcher.h"
#include "base/core/position.h"
#include "base/window/inputevent.h"
#include "game/events/tap.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/protocolgame.h"
#include "markup/modulemanager.h"
#include "net/inputmessage.h"
#include "support/paths.h"
#include "support/readmecases.h"
#include "support/support.h"
#include "ui/uiconst.h"
#include "ui/uitranslator.h"
#include "world/map/map.h"
#include "world/messagemode.h"
#include "world/pathfinding/pathfinding.h"
#include "world/things/animatedtext.h"

namespace {

// Cuts the guide out of the README, from the newline before its heading up to the next heading of
// the same level. It returns an empty text when the heading is missing, so the callers' own
// searches fail and report it.
std::string guideText()
{
    const std::string readme = dvtest::readFile(dvtest::sourceDir() + "/README.md");
    const size_t start = readme.find("\n## A guide for game modules\n");
    if (start == std::string::npos)
        return {};
    // The search starts one past the section's own newline, or it would find the guide's heading
    // again. Subheadings are no match, since "### " has a third # where the pattern wants a blank.
    // A guide that is the last section runs to the end of the file.
    const size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The cases by name, with the shared files under "all".
std::map<std::string, dvtest::ReadmeCase> readGuide()
{
    return dvtest::readmeCases(dvtest::readFile(dvtest::sourceDir() + "/README.md"), "A guide for game modules");
}

// The rows of the guide's tables that match the pattern; they point into text.
std::vector<std::smatch> tableRows(const std::string& text, const std::regex& row)
{
    // An smatch holds iterators and not copies, so the text must stay alive and unchanged while
    // the rows are used. That is why callers keep the searched part in a named variable.
    std::vector<std::smatch> rows;
    // The patterns begin with a newline but do not consume the one that ends the row. It is left
    // to begin the next match, so rows on adjacent lines are all found.
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
        rows.push_back(*it);
    return rows;
}

TEST(GameGuideText, EveryCaseHasFilesAndALog)
{
    const auto cases = readGuide();
    // Stops here if the section is gone, as the loop below would pass on an empty map.
    ASSERT_GE(cases.size(), 3u) << "README.md has no \"A guide for game modules\" section with cases";
    for (const auto& [name, c] : cases) {
        // "all" only lends its files to the other cases, so it needs no expected log of its own.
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
    // The loop below calls cases.at("all"), which would throw if it were missing.
    ASSERT_TRUE(cases.count("all"));
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE("case " + name);
        std::map<std::string, std::string> described; // folder -> its description file
        std::set<std::string> folders;
        // A case is loaded together with the shared files, so both parts are gathered before
        // folders are judged. For the case "all" itself the same files are seen twice, which
        // changes nothing in a set and a map.
        for (const dvtest::ReadmeCase* part : {&cases.at("all"), &c}) {
            for (const auto& [file, text] : part->files) {
                // The part before the first slash is the module's folder: gamelib/ followed by a
                // file name gives gamelib.
                const size_t slash = file.find('/');
                ASSERT_NE(slash, std::string::npos) << file << ": a file outside a module's folder";
                const std::string folder = file.substr(0, slash);
                folders.insert(folder);
                if (file.ends_with(".qvmod")) {
                    std::smatch moduleName;
                    // The name must stand on a line of its own, indented by two blanks, with at
                    // least one line before it.
                    ASSERT_TRUE(std::regex_search(text, moduleName, std::regex(R"(\n  name: (\S+)\n)"))) << file;
                    EXPECT_EQ(moduleName[1].str(), folder) << file;
                    // The leading slash makes this a path in the form that is checked against the
                    // allow-list below.
                    described[folder] = "/" + file;
                }
            }
        }
        // This needs a loop of its own after all files are read, because a folder's script may
        // come before its description.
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
    // Everything after the heading to the end of the guide is searched. The pattern keeps to rows
    // whose first two cells are both in backticks, and the rows point into this string.
    const std::string tables = text.substr(table);
    const auto rows = tableRows(tables, std::regex(R"(\n\| `([^`]+)` \| `([^`]+)` \|)"));
    // Compared as vectors, so the guide must also give the modules in the client's order, with
    // none missing, added or repeated.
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
        // As key events give them: the Ctrl key sets two bits.
        {{"keyboard modifiers", "none"}, Fw::KeyboardNoModifier},
        {{"keyboard modifiers", "Ctrl (1 and 16 together)"}, Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier},
        {{"keyboard modifiers", "Alt"}, Fw::KeyboardAltModifier},
        {{"keyboard modifiers", "Shift"}, Fw::KeyboardShiftModifier},
        {{"keyboard modifiers", "Super (the Windows key)"}, Fw::KeyboardWinModifier},
        // F1 to F5 and F6 to F12 run in order from their first code.
        {{"`Fw::Key`", "Escape"}, Fw::KeyEscape},
        {{"`Fw::Key`", "Tab"}, Fw::KeyTab},
        {{"`Fw::Key`", "Backspace"}, Fw::KeyBackspace},
        {{"`Fw::Key`", "Return (the keypad's Enter too)"}, Fw::KeyEnter},
        {{"`Fw::Key`", "Insert"}, Fw::KeyInsert},
        {{"`Fw::Key`", "Delete"}, Fw::KeyDelete},
        {{"`Fw::Key`", "Home"}, Fw::KeyHome},
        {{"`Fw::Key`", "End"}, Fw::KeyEnd},
        {{"`Fw::Key`", "Page Up"}, Fw::KeyPageUp},
        {{"`Fw::Key`", "Page Down"}, Fw::KeyPageDown},
        {{"`Fw::Key`", "up arrow"}, Fw::KeyUp},
        {{"`Fw::Key`", "down arrow"}, Fw::KeyDown},
        {{"`Fw::Key`", "left arrow"}, Fw::KeyLeft},
        {{"`Fw::Key`", "right arrow"}, Fw::KeyRight},
        {{"`Fw::Key`", "Num Lock"}, Fw::KeyNumLock},
        {{"`Fw::Key`", "Space"}, Fw::KeySpace},
        {{"`Fw::Key`", "0"}, Fw::Key0},
        {{"`Fw::Key`", "9"}, Fw::Key9},
        {{"`Fw::Key`", "A"}, Fw::KeyA},
        {{"`Fw::Key`", "G"}, Fw::KeyA + 6},
        {{"`Fw::Key`", "Z"}, Fw::KeyZ},
        {{"`Fw::Key`", "F1"}, Fw::KeyF1},
        {{"`Fw::Key`", "F2"}, Fw::KeyF1 + 1},
        {{"`Fw::Key`", "F3"}, Fw::KeyF1 + 2},
        {{"`Fw::Key`", "F4"}, Fw::KeyF1 + 3},
        {{"`Fw::Key`", "F5"}, Fw::KeyF5},
        {{"`Fw::Key`", "F6"}, Fw::KeyF6},
        {{"`Fw::Key`", "F7"}, Fw::KeyF6 + 1},
        {{"`Fw::Key`", "F8"}, Fw::KeyF6 + 2},
        {{"`Fw::Key`", "F9"}, Fw::KeyF6 + 3},
        {{"`Fw::Key`", "F10"}, Fw::KeyF6 + 4},
        {{"`Fw::Key`", "F11"}, Fw::KeyF6 + 5},
        {{"`Fw::Key`", "F12"}, Fw::KeyF12},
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
    // Collects what the guide lists, so that the comparison can run both ways: no unknown row
    // here, and no value left out after the loop.
    std::set<std::pair<std::string, std::string>> seen;
    const std::string tables = text.substr(table);
    // The second cell must be a plain decimal number, which leaves out the header and the line of
    // dashes.
    for (const std::smatch& row : tableRows(tables, std::regex(R"(\n\| ([^|]+) \| (\d+) \| ([^|]+) \|)"))) {
        if (row[1].str() == "`Plx::MessageMode`")
            continue; // held against the parsers below
        // Enumeration and meaning together form the key, because meanings such as "none" and
        // "left" occur under more than one enumeration. Both are compared letter for letter, so
        // rewording a row means changing the map too.
        const std::pair<std::string, std::string> key{row[1].str(), row[3].str()};
        seen.insert(key);
        const auto value = client.find(key);
        if (value == client.end())
            ADD_FAILURE() << "the guide lists " << key.first << " " << key.second << ", which the client has not";
        else
            EXPECT_EQ(std::stoi(row[2].str()), value->second) << key.first << " " << key.second;
    }
    // The other direction: each value in the map must have had its row.
    for (const auto& [key, value] : client)
        EXPECT_TRUE(seen.count(key)) << "the guide does not list " << key.first << " " << key.second;
}

// The sums the guide gives for the words of a style's text-align key.
TEST(GameGuideText, TextAlignWordsAreTheClients)
{
    const std::string text = guideText();
    const size_t start = text.find("`text-align` key give these sums:");
    ASSERT_NE(start, std::string::npos) << "the guide does not give the text-align words";
    // The sums end at the first full stop after the marker, so the sentence that lists them must
    // hold no other.
    const std::string sums = text.substr(start, text.find('.', start) - start);
    size_t words = 0;
    const std::regex pair(R"(`(\w+)` (\d+))");
    // Each word is given to the function that translates a style's alignment, and the number
    // beside it must equal the flags that come back.
    for (std::sregex_iterator it(sums.begin(), sums.end(), pair), end; it != end; ++it, ++words)
        EXPECT_EQ(uint32_t(std::stoul((*it)[2].str())), Fw::translateAlignment((*it)[1].str())) << (*it)[1].str();
    // The count catches a sentence whose format no longer fits the pattern, where the loop would
    // check too little or nothing.
    EXPECT_EQ(words, 9u) << sums;
}

// A message body in the game's byte order.
class Body
{
public:
    // Every writer returns the body itself, so a message can be put together in one chain.
    Body& u8(uint8_t v) { m_bytes.push_back(char(v)); return *this; }
    // Low byte first: 1001 is 0x03E9 and goes out as E9 03.
    Body& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    // Two 16-bit halves with the low one first, so 150 becomes 96 00 00 00.
    Body& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Body& text(const std::string& t)
    {
        // A text is its length in two bytes and then its characters, without a closing zero. The
        // cast would cut a length above 65535; the texts here are a few words long.
        u16(uint16_t(t.size()));
        m_bytes += t;
        return *this;
    }
    // Five bytes in all, with z in a single one: {1001, 1002, 7} becomes E9 03 EA 03 07.
    Body& position(const Position& p) { return u16(uint16_t(p.x)).u16(uint16_t(p.y)).u8(uint8_t(p.z)); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// What one body left: the events raised, the bytes not read, the numbers put
// on the map, and whether the parser refused it.
struct Parsed
{
    std::vector<GameEventTap::Event> events;
    // Anything but 0 after a parser has accepted the message means that the body held more than
    // the parser read.
    uint32_t unread = 0;
    // The animated texts on the map after the parse, which starts from an empty list.
    size_t numbers = 0;
    // Set when the parser threw a stdext::exception. Events raised before the throw are still kept
    // in events.
    bool refused = false;
};

// Runs one body through either of the two parsers and reports what it left behind. The parser
// comes as a member pointer, so talk and text messages share the same preparation.
Parsed parse(void (ProtocolGame::*parser)(const Protocol::InputMessagePtr&), const Body& body)
{
    // Texts still queued from an earlier body are put on the map first, so that the loop below
    // removes them too and they are not counted for this one.
    g_mapTextDispatcher.poll();
    // The loop walks over a copy, because removing a text changes the map's own list.
    for (const AnimatedTextPtr& text : std::vector<AnimatedTextPtr>(g_map.getAnimatedTexts()))
        g_map.removeAnimatedText(text);
    const auto protocol = std::make_shared<ProtocolGame>();
    auto message = std::make_shared<InputMessage>();
    message->setBuffer(body.bytes());
    // Moves the read position back over the bytes just set, so the parser starts at the first byte
    // of the body.
    message->setReadPos(message->getReadPos() - uint32_t(body.bytes().size()));
    Parsed out;
    // Set up just before the parser runs and gone on return, so it records this body's events
    // alone.
    GameEventTap tap;
    try {
        ((*protocol).*parser)(message);
    } catch (const stdext::exception&) {
        // Other kinds of exception are not caught and fail the test, so a crash of another sort
        // does not pass for a refusal.
        out.refused = true;
    }
    out.events = tap.events();
    out.unread = message->getUnreadSize();
    // The numbers reach the map through this dispatcher, so counting before the poll would miss
    // them.
    g_mapTextDispatcher.poll();
    out.numbers = g_map.getAnimatedTexts().size();
    return out;
}

// A version whose servers have a code of the mode that reads back as it.
std::optional<int> versionWithCode(int mode)
{
    // Tries the versions from the highest down and stops at the first that fits. The mode tables
    // are global, and they stay built for the last version tried, also when none fits.
    for (const int version : {1100, 840, 740}) {
        buildMessageModes(version);
        const uint8_t code = translateMessageModeToServer(uint8_t(mode));
        // 255 is the answer for a mode without a code. The way back is checked as well, since a
        // code that reads back as another mode could not produce the event this row describes.
        if (code != 255 && translateMessageModeFromServer(code) == mode)
            return version;
    }
    return std::nullopt;
}

// Each row of the message modes says what g_game.onTalk and g_game.onTextMessage
// give in that mode: "<name>: <talk>; <text>". A message of the mode, laid out
// as the row says, is read whole by the client's parser and raises the event
// with what the row names; a mode of "no talk" makes the talk parser refuse.
TEST(GameGuideText, MessageModesAreTheClients)
{
    // The modes whose name the guide must give in front of the colon, with the client's values.
    // Other names are not checked.
    const std::map<std::string, int> names = {
        {"none", Plx::MessageNone}, {"say", Plx::MessageSay}, {"whisper", Plx::MessageWhisper},
        {"yell", Plx::MessageYell}, {"invalid", Plx::MessageInvalid}};
    // seen collects the mode numbers and named the names; both are checked for completeness after
    // the loop.
    std::set<int> seen;
    std::set<std::string> named;
    const Position at{1001, 1002, 7};
    for (const dvtest::ReadmeTableRow& row :
         dvtest::readmeTableRows(dvtest::readFile(dvtest::sourceDir() + "/README.md"), "### Enumerations")) {
        if (row.kind != "`Plx::MessageMode`")
            continue;
        SCOPED_TRACE("mode " + std::to_string(row.value) + ": " + row.meaning);
        // insert reports false when the number is already in the set, which exposes a second row
        // for the same mode.
        EXPECT_TRUE(seen.insert(row.value).second) << "listed twice";
        std::string meaning = row.meaning;
        // Splits off the name. In "say: talk at the speaker's position; text" the name is "say"
        // and the meaning goes on after the colon. A row without ": " is all meaning.
        if (const size_t colon = meaning.find(": "); colon != std::string::npos) {
            // Ends at the first blank or colon, so words between the name and the colon are left
            // out of the look-up.
            const std::string name = meaning.substr(0, meaning.find_first_of(" :"));
            if (const auto it = names.find(name); it != names.end()) {
                EXPECT_EQ(row.value, it->second) << name;
                named.insert(name);
            }
            meaning = meaning.substr(colon + 2);
        }
        // The invalid mode is no message a server could send, so only its number, its name and its
        // presence are checked.
        if (row.value == Plx::MessageInvalid)
            continue;
        // The range is checked before the call because versionWithCode narrows the mode to one
        // byte, where a number of 256 or more would wrap round to another mode.
        const std::optional<int> version =
            row.value < int(Plx::MessageModeCount) ? versionWithCode(row.value) : std::nullopt;
        if (!version) {
            ADD_FAILURE() << "the client has no such mode, or no server numbers it";
            continue;
        }
        // Both the code below and the parsers read these tables, so they must be those of the
        // version that was found.
        buildMessageModes(*version);
        const uint8_t code = translateMessageModeToServer(uint8_t(row.value));
        // The mode's number is part of the text, so an event that belongs to another row cannot
        // pass for this one.
        const std::string talkText = "spoken in " + std::to_string(row.value);
        // The half before "; " describes the talk, the half after it the text message.
        const std::string talk = meaning.substr(0, meaning.find("; "));
        // A talk of the mode as each layout lays it out.
        const auto talkBody = [&](const std::string& layout) {
            Body body;
            // Each layout shares the speaker's name and the code in front and the text at the end.
            // Between them stand five bytes of position, two of channel, four of a number, or
            // nothing.
            body.text("Aria").u8(code);
            if (layout == "talk at the speaker's position")
                body.position(at);
            else if (layout == "talk in a channel")
                body.u16(9);
            else if (layout == "talk with no position, after a number")
                body.u32(77);
            return body.text(talkText);
        };
        // These phrases must match those compared in talkBody letter for letter. A phrase known
        // here but not there would be laid out as a talk with no extra field.
        const std::vector<std::string> layouts = {"talk at the speaker's position", "talk in a channel",
                                                  "talk with no position, after a number", "talk with no position"};
        if (talk == "no talk") {
            // Whatever the layout, the talk parser refuses the mode.
            for (const std::string& layout : layouts) {
                // A mode without talk must be refused in all four layouts, and before an event is
                // raised.
                const Parsed spoken = parse(&ProtocolGame::parseTalk, talkBody(layout));
                EXPECT_TRUE(spoken.refused && spoken.events.empty()) << "the talk parser took it as " << layout;
            }
        } else if (std::find(layouts.begin(), layouts.end(), talk) == layouts.end()) {
            ADD_FAILURE() << "no such talk: " << talk;
            continue;
        } else {
            const Parsed spoken = parse(&ProtocolGame::parseTalk, talkBody(talk));
            EXPECT_FALSE(spoken.refused);
            // Together with the single event this proves the layout: a field too many would leave
            // bytes behind.
            EXPECT_EQ(spoken.unread, 0u);
            EXPECT_EQ(spoken.events.size(), 1u);
            // The checks above only record a failure and go on, so this keeps the indexing below
            // within bounds.
            if (spoken.events.size() != 1 || spoken.events[0].args.size() != 6)
                continue;
            const auto& args = spoken.events[0].args;
            // any_cast throws if the event passes another type, so these lines hold the types of
            // the arguments as well as their values.
            EXPECT_EQ(std::any_cast<int>(args[2]), row.value);
            EXPECT_EQ(std::any_cast<std::string>(args[3]), talkText);
            // Only a channel talk gives a channel id, here the 9 written above. The 77 of the
            // layout with a number must not turn up in its place.
            EXPECT_EQ(std::any_cast<int>(args[4]), talk == "talk in a channel" ? 9 : 0);
            // Without a position in the message the event carries a default Position.
            EXPECT_EQ(std::any_cast<Position>(args[5]), talk == "talk at the speaker's position" ? at : Position());
        }

        // The 2 skips the "; " itself.
        const std::string text = meaning.substr(meaning.find("; ") + 2);
        const std::string written = "written in " + std::to_string(row.value);
        Body textBody;
        // A text message starts with the code at once; there is no speaker's name in front as in a
        // talk.
        textBody.u8(code);
        size_t numbers = 0;
        if (text == "text after a channel id" || text == "text after a number") {
            // A channel id and a plain number are laid out alike, in two bytes before the text.
            textBody.u16(9);
        } else if (text == "text with a number over a square") {
            // The position comes once, and then each number takes four bytes with one more byte
            // after it. The second layout below repeats only that pair.
            textBody.position(at).u32(150).u8(180);
            numbers = 1;
        } else if (text == "text with two numbers over a square") {
            textBody.position(at).u32(150).u8(180).u32(7).u8(30);
            numbers = 2;
        } else if (text != "text" && text != "text (the demo world's texts)") {
            // A phrase the test does not know is reported, so a new wording in the guide needs a
            // branch here.
            ADD_FAILURE() << "no such text: " << text;
            continue;
        }
        textBody.text(written);
        const Parsed shown = parse(&ProtocolGame::parseTextMessage, textBody);
        EXPECT_FALSE(shown.refused);
        EXPECT_EQ(shown.unread, 0u);
        // Whether the numbers were shown is seen on the map, as the event checks below cover only
        // the mode and the text.
        EXPECT_EQ(shown.numbers, numbers);
        EXPECT_EQ(shown.events.size(), 1u);
        // Leaves this row if the event is missing, since the next lines index the first one.
        if (shown.events.size() != 1)
            continue;
        EXPECT_EQ(std::any_cast<int>(shown.events[0].args.at(0)), row.value);
        EXPECT_EQ(std::any_cast<std::string>(shown.events[0].args.at(1)), written);
    }
    // The loop leaves the global tables at the version of its last row, so they are built anew for
    // version 0.
    buildMessageModes(0);
    // Every number below the count must have had a row, so a mode added to the client fails here
    // until the guide describes it.
    for (int mode = 0; mode < Plx::MessageModeCount; ++mode)
        EXPECT_TRUE(seen.count(mode)) << "the guide does not list message mode " << mode;
    EXPECT_TRUE(seen.count(Plx::MessageInvalid)) << "the guide does not list the invalid mode";
    // Catches a row whose name was dropped, which the look-up inside the loop passes over in
    // silence.
    EXPECT_EQ(named.size(), names.size()) << "a mode without its name";
}

// The sample adds its handlers with the guide's helpers: its gamelib is the
// guide's, file for file.
TEST(GameGuideText, TheSampleShipsTheGuidesHelpers)
{
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count("all"));
    size_t files = 0;
    for (const auto& [file, text] : cases.at("all").files) {
        // The paths begin with the module's folder, and the shared files of other modules are not
        // compared.
        if (!file.starts_with("gamelib/"))
            continue;
        ++files;
        // The whole file must be equal, blanks and line ends included, so a helper has to be
        // changed in the guide and in the sample together.
        EXPECT_EQ(dvtest::readFile(dvtest::sourceDir() + "/sample/" + file), text) << file;
    }
    // Without the count, a guide that no longer had gamelib files would pass with nothing
    // compared.
    EXPECT_EQ(files, 2u) << "the guide's gamelib is its description and its script";
}

} // namespace
