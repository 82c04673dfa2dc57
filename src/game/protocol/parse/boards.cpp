// The highscores page and the team finder's listings. Their values go to the
// modules in wire order; each message is read whole before it is raised.
#include <tuple>
#include <vector>

#include "game/game.h"
#include "game/events/wheel.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"

namespace {
using Msg = Protocol::InputMessagePtr;

enum ListingType : uint8_t { ListingOneValue = 1, ListingTwoValues = 2, ListingThirdValue = 3 };

// The listing body both team finder messages share: values A to F, the
// listing type, then G, H and I, J by type (0 when not carried).
struct Listing
{
    uint16_t a = 0, b = 0;
    uint8_t c = 0;
    uint16_t d = 0, e = 0;
    uint32_t f = 0;
    uint8_t type = 0;
    uint16_t g = 0, h = 0, i = 0, j = 0;
};

Listing readListing(const Msg& msg)
{
    Listing l;
    l.a = msg->getU16();
    l.b = msg->getU16();
    l.c = msg->getU8();
    l.d = msg->getU16();
    l.e = msg->getU16();
    l.f = msg->getU32();
    l.type = msg->getU8();
    if (l.type == ListingOneValue) {
        l.g = msg->getU16();
    } else if (l.type == ListingTwoValues) {
        l.h = msg->getU16();
        l.i = msg->getU16();
    } else if (l.type == ListingThirdValue) {
        l.j = msg->getU16();
    }
    return l;
}
} // namespace

void ProtocolGame::parseHighscores(const InputMessagePtr& msg)
{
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
    for (int n = vocationCount; n > 1; --n) {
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
        entries.emplace_back(rank, std::move(name), std::move(title), vocation, std::move(worldName), level, self,
                             msg->getU64());
    }
    for (int i = 0; i < 3; ++i)
        msg->getU8();
    const uint32_t timestamp = msg->getU32();
    g_game.processHighscores(serverName, world, worldType, battlEye, vocations, categories, page, pageCount, entries,
                             timestamp);
}

void ProtocolGame::parseTeamFinderLeader(const InputMessagePtr& msg)
{
    if (msg->getU8() == 1) {
        gameevents::onTeamFinderLeader();
        return;
    }
    const Listing l = readListing(msg);
    std::vector<gameevents::TeamFinderMember> members;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint32_t id = msg->getU32();
        std::string text = msg->getString();
        const uint16_t value = msg->getU16();
        const uint8_t first = msg->getU8();
        members.emplace_back(id, std::move(text), value, first, msg->getU8());
    }
    gameevents::onTeamFinderLeader(l.a, l.b, l.c, l.d, l.e, l.f, l.type, l.g, l.h, l.i, l.j, members);
}

void ProtocolGame::parseTeamFinderList(const InputMessagePtr& msg)
{
    msg->getU8();
    std::vector<gameevents::TeamFinderListing> listings;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint32_t id = msg->getU32();
        std::string text = msg->getString();
        const Listing l = readListing(msg);
        // The listing tuple has no place for J: the modules read thirteen values.
        listings.emplace_back(id, std::move(text), l.a, l.b, l.c, l.d, l.e, l.f, l.type, l.g, l.h, l.i, msg->getU8());
    }
    gameevents::onTeamFinderList(listings);
}
