// The highscores page. Its values go to the modules in wire order; the
// message is read whole before it is raised.
#include <tuple>
#include <vector>

#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"

// Every getter moves the read position forward, so the calls whose result is dropped are still
// needed: removing one would shift all later fields. The values are collected in locals and handed
// to g_game in a single call at the end.
void ProtocolGame::parseHighscores(const InputMessagePtr& msg)
{
    // Any value but 0 ends the parse here, and processHighscores is not called.
    if (msg->getU8() != 0)
        return; // an empty page
    msg->getU8();
    const std::string serverName = msg->getString();
    const std::string world = msg->getString();
    const uint8_t worldType = msg->getU8();
    const uint8_t battlEye = msg->getU8();
    const uint8_t vocationCount = msg->getU8();
    // The first entry stands for every vocation and is always sent.
    msg->getU32();
    msg->getString();
    std::vector<std::tuple<uint32_t, std::string>> vocations;
    // The count includes the entry already read above, so the loop stops at 1: a count of 5 reads
    // four more, and 0 or 1 reads none.
    for (int n = vocationCount; n > 1; --n) {
        // The id is read in its own statement because C++ does not fix the order in which function
        // arguments are evaluated. With both reads inside emplace_back, the string could be taken
        // first.
        const uint32_t id = msg->getU32();
        vocations.emplace_back(id, msg->getString());
    }
    msg->getU32();
    Game::IdNames categories;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const int id = msg->getU8();
        categories.emplace_back(id, msg->getString());
    }
    msg->getU8();
    const uint16_t page = msg->getU16();
    const uint16_t pageCount = msg->getU16();
    Game::HighscoreEntries entries;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const uint32_t rank = msg->getU32();
        std::string name = msg->getString();
        std::string title = msg->getString();
        const int vocation = msg->getU8();
        std::string worldName = msg->getString();
        const int level = msg->getU16();
        const int self = msg->getU8();
        // Just one argument here reads from the message, so evaluation order does not matter; a
        // second read would need a local like the others.
        entries.emplace_back(rank, std::move(name), std::move(title), vocation, std::move(worldName), level, self,
                             msg->getU64());
    }
    // Three bytes are skipped to reach the timestamp.
    for (int i = 0; i < 3; ++i)
        msg->getU8();
    const uint32_t timestamp = msg->getU32();
    g_game.processHighscores(serverName, world, worldType, battlEye, vocations, categories, page, pageCount, entries,
                             timestamp);
}
