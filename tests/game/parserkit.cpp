/*
 * Turns records and whole server messages into bytes with the Python gamepeer and runs those bytes
 * through the real protocol parser. A Kit writes its asset description to its own directory and
 * loads it into the global thing types, so one must exist before anything is fed. encode() gives
 * the bytes; feed() and feedBody() parse them and judge from the log lines, the read position and
 * the raised events whether the body was consumed exactly. Game version, features, map and tile
 * limit are process-wide, which is why apply() belongs ahead of a feed and resetMap() between uses
 * of the map.
 */
#include "parserkit.h"

#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "world/attached/attachedeffect.h"
#include "world/things/item.h"
#include "world/attached/paperdoll.h"
#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "net/inputmessage.h"
#include "support/command.h"
#include "support/files.h"
#include "support/makeassets.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "support/paths.h"

using nlohmann::json;

namespace parserkit {

namespace {

// The thing-file layout whose attribute bytes name every attribute the records use.
constexpr uint16_t DatVersion = 860;
constexpr uint8_t FeatureFlagsOverlay = 100;
constexpr uint8_t FeatureGameStartOnEnter = 35;
// Opcode 0x05 and four bytes, appended to a body. A parser that stops exactly at the body's end
// meets 0x05 as the next opcode and warns that it is unhandled with 4 unread bytes; stopping early
// or late gives a different warning or none.
const std::string Sentinel = "\x05\xDE\xAD\xBE\xEF";

// Two digits make one byte: "05DE" gives 05 and DE. A last digit without a partner is dropped, and
// a pair that does not start with a hex digit makes std::stoi throw.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The appearance flags of the item records that name a classification.
std::string classificationText(const json& assets)
{
    std::string text;
    const json& records = assets.at("records");
    // The header's second entry is the last item id, not a count. Ids start at 100, so with 3
    // items it is 102 and id 102 reads records[2].
    const int items = assets.at("header").at(1).get<int>();
    for (int id = 100; id <= items && size_t(id - 100) < records.size(); ++id) {
        const json& record = records[size_t(id - 100)];
        if (record.contains("classification"))
            text += fmt::format("object {{ id: {} flags {{ upgradeclassification {{ upgrade_classification: {} }} }} }}\n",
                                id, record["classification"].get<int>());
    }
    return text;
}

} // namespace

// Keeps the order of logging, so back() on the result is the latest line of that level.
std::vector<std::string> Outcome::lines(Fw::LogLevel level) const
{
    std::vector<std::string> out;
    for (const auto& [l, text] : log)
        if (l == level)
            out.push_back(text);
    return out;
}

// rfind with position 0 matches only at the start of the text, so this is a prefix test.
bool Outcome::logged(Fw::LogLevel level, const std::string& start) const
{
    for (const auto& [l, text] : log)
        if (l == level && text.rfind(start, 0) == 0)
            return true;
    return false;
}

// Records must stand in the header's order: items, creatures, effects, then one of category 3. A
// null item becomes an empty record and still takes an id, so the items after it keep theirs.
// Three items, one creature and two effects give the header 4660, 102, 1, 2, 1 and seven records.
json thingsDescription(const std::vector<json>& items, int creatures, int effects)
{
    json records = json::array();
    for (const json& item : items)
        records.push_back(item.is_null() ? json::object() : item);
    for (int i = 0; i < creatures; ++i)
        records.push_back({{"category", 1}});
    for (int i = 0; i < effects; ++i)
        records.push_back({{"category", 2}});
    records.push_back({{"category", 3}});
    return {{"version", DatVersion},
            {"features", json::array()},
            {"header", {4660, 99 + int(items.size()), creatures, effects, 1}},
            {"records", records}};
}

Kit::Kit(Context context, json assets) : m_context(std::move(context)), m_assets(std::move(assets))
{
    // Records are decoded through the protocol's unbuilt hook, so the opcode put ahead of them
    // must have no parser of its own.
    if (opcodes::choose(KitOpcode).parse)
        ADD_FAILURE() << fmt::format("opcode 0x{:02X} has a parser now: give the kit another one without", KitOpcode);
    gametest::setGame(DatVersion, {});
    dvtest::makeAssets({"things", m_dir.dir() + "things.dat", "-"}, m_assets.dump());
    const std::string overlay = classificationText(m_assets);
    if (!overlay.empty())
        dvtest::makeAssets({"encode", "appearances", m_dir.dir() + "appearances.dat", "-"}, overlay);
    // Makes the files just written in m_dir reachable as "/things" and "/appearances", so it has
    // to come before both loads.
    EXPECT_TRUE(g_resources.addSearchPath(m_dir.string(), true));
    EXPECT_TRUE(g_things.loadDat("/things"));
    if (!overlay.empty()) {
        // Flags only: the types of the thing file keep theirs and gain these.
        g_game.enableFeature(FeatureFlagsOverlay);
        EXPECT_TRUE(g_things.loadAppearances("/appearances"));
    }
    apply();
    m_protocol = std::make_shared<gametest::TestProtocolGame>();
    // The objects a record makes or attaches reach Lua through their events.
    g_lua.registerClass<Item, Thing>("Item");
    g_lua.registerClass<Npc, Creature>("Npc");
    g_lua.registerClass<Monster, Creature>("Monster");
    g_lua.registerClass<AttachedEffect>("AttachedEffect");
    g_lua.registerClass<Paperdoll>("Paperdoll");
}

// Creatures leave the map before the thing types are terminated. The tile limit is global and
// apply() changes it, so it is set to 10 here rather than left at the last context's value.
Kit::~Kit()
{
    resetMap();
    g_things.terminate();
    g_resources.removeSearchPath(m_dir.string());
    g_gameConfig.setTileMaxThings(10);
}

// Static, as it touches only global state. The limit is narrowed to a byte, so maxThings has to
// lie within 0 to 255.
void Kit::apply(const Context& context)
{
    gametest::setGame(context.client, context.features);
    g_gameConfig.setTileMaxThings(uint8_t(context.maxThings));
}

json contextJson(const Context& context)
{
    return {{"client", context.client}, {"features", context.features}, {"max-things", context.maxThings}};
}

// Encodes all records in one run of the peer, one hex line each, so that result i belongs to
// record i. Throws if the peer fails or the counts differ, because callers index both lists
// together. Each call overwrites the same table.json.
std::vector<std::string> Kit::encode(const std::vector<json>& records) const
{
    const json table = {{"context", contextJson(m_context)},
                        {"assets", m_assets},
                        {"cases", records}};
    dvtest::RunOptions options;
    options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
    options.env["PYTHONDONTWRITEBYTECODE"] = "1";
    const std::string file = m_dir.dir() + "table.json";
    dvtest::writeFile(file, table.dump());
    const dvtest::CommandResult done =
        dvtest::runProgram({"/usr/bin/python3", "-m", "gamepeer", "encode", "--table", file}, options);
    if (!done.ok())
        throw std::runtime_error("gamepeer encode failed: " + done.err);
    std::vector<std::string> bodies;
    for (const std::string& line : dvtest::lines(done.out))
        bodies.push_back(fromHex(line));
    if (bodies.size() != records.size())
        throw std::runtime_error(fmt::format("gamepeer encode gave {} records for {}", bodies.size(), records.size()));
    return bodies;
}

// The returned decoder reads one record and stores what it read in the matching Outcome field. An
// unknown kind throws here, before anything is parsed.
Decoder Kit::decoder(const std::string& kind)
{
    using Msg = Protocol::InputMessagePtr;
    if (kind == "position")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.position = p.getPosition(m); };
    if (kind == "thing")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.thing = p.getThing(m); };
    if (kind == "item")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.thing = p.getItem(m); };
    if (kind == "mapped")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.thing = p.getMappedThing(m); };
    // The position comes first in the record and is needed to describe the tile, so the two reads
    // cannot be swapped.
    if (kind == "tile")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) {
            o.position = p.getPosition(m);
            o.skip = p.setTileDescription(m, o.position);
        };
    if (kind == "creature")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.thing = p.getCreature(m); };
    if (kind == "outfit")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.outfit = p.getOutfit(m, true); };
    if (kind == "outfit-bare")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.outfit = p.getOutfit(m, false); };
    if (kind == "paperdoll")
        return [](ProtocolGame& p, const Msg& m, Outcome& o) { o.paperdoll = p.getPaperdoll(m); };
    // Stores nothing in the outcome; a test sees only how the bytes were read and what was logged
    // or raised.
    if (kind == "icons")
        return [](ProtocolGame& p, const Msg& m, Outcome&) { p.addCreatureIcon(m, 0); };
    throw std::invalid_argument("no decoder for " + kind);
}

Outcome Kit::feed(const std::string& record, const Decoder& decoder, bool sentinel)
{
    return feedBody(std::string(1, char(KitOpcode)) + record, KitOpcode, decoder, sentinel);
}

// `lastOpcode` is the one the sentinel's warning must name as previous: for a body of the single
// message 0x64 that is "0x64 (100)". The decoder runs only if the parser reaches KitOpcode, so
// whole messages pass one that does nothing.
Outcome Kit::feedBody(const std::string& body, int lastOpcode, const Decoder& decoder, bool sentinel)
{
    Outcome outcome;
    // The last body's message again when nothing else holds it, its bytes
    // zeroed: as a fresh one, without the 64 KiB a fresh one clears.
    if (!m_message || m_message.use_count() > 1 || m_message->getPaddingAmount() != 0)
        m_message = std::make_shared<InputMessage>();
    else
        std::fill_n(m_message->buffer(), std::min<size_t>(m_messageUsed, InputMessage::BUFFER_MAXSIZE), uint8_t(0));
    const auto message = m_message;
    message->setBuffer(sentinel ? body + Sentinel : body);
    // Marks how far the buffer was filled, which is what the next call zeroes before reusing the
    // message.
    m_messageUsed = message->getHeaderPos() + message->getMessageSize();
    message->setReadPos(message->getHeaderPos());
    bool decoded = false;
    m_protocol->unbuilt = [&](uint8_t opcode, const Protocol::InputMessagePtr& msg) {
        // Only the first KitOpcode is decoded. A leftover byte of the same value is refused, so it
        // cannot run the decoder again and hide a short read.
        if (opcode != KitOpcode || decoded)
            return false;
        decoded = true;
        decoder(*m_protocol, msg, outcome);
        return true;
    };
    {
        GameEventTap tap;
        g_logger.setOnLog([&](Fw::LogLevel level, std::string_view text, int64_t) {
            outcome.log.emplace_back(level, std::string(text));
        });
        // Game start waits for the enter-game message: versions change only
        // offline. A message that reads the feature itself keeps the context's.
        const bool startOnEnter = g_game.getFeature(FeatureGameStartOnEnter);
        if (holdGameStart)
            g_game.enableFeature(FeatureGameStartOnEnter);
        m_protocol->parseMessage(message);
        // Put back so that the hold lasts for this parse only.
        g_game.setFeature(FeatureGameStartOnEnter, startOnEnter);
        // The log lines and the deferred events arrive through the dispatcher.
        g_dispatcher.poll();
        g_logger.setOnLog(nullptr);
        outcome.events = tap.events();
    }
    // The hook captures locals of this call by reference, so it must not outlive it.
    m_protocol->unbuilt = nullptr;

    const std::vector<std::string> warnings = outcome.lines(Fw::LogWarning);
    const bool exception = outcome.logged(Fw::LogError, "ProtocolGame parse message exception");
    // The message size includes the sentinel's 5 bytes when there is one. Overreading by a byte
    // then stays within the size and shows instead as a wrong or absent sentinel warning.
    outcome.readPastEnd = message->getReadSize() > int64_t(message->getMessageSize());
    if (outcome.readPastEnd) {
        outcome.why = fmt::format("read past the body's end: {} of {} bytes", message->getReadSize(),
                                  message->getMessageSize());
    } else if (exception) {
        outcome.why = "the parser threw: " + outcome.lines(Fw::LogError).back();
    } else if (sentinel) {
        const std::string want = fmt::format("[{}] Unhandled opcode 0x05 (5) with 4 unread bytes; previous opcode: "
                                             "0x{:02X} ({}); next bytes: DE AD BE EF ",
                                             g_game.getClientVersion(), lastOpcode, lastOpcode);
        // The whole list is compared, so an extra warning fails the outcome even when the
        // sentinel's own is right.
        if (warnings != std::vector<std::string>{want})
            outcome.why = fmt::format("the sentinel's warning is not the one wanted ({}); warnings: {}", want,
                                      fmt::join(warnings, " | "));
    } else if (!message->eof() || !warnings.empty()) {
        // A body read to its end but with warnings also lands here, as "0 bytes unread".
        // messagecases::run matches the start of this text to accept that case, so the wording
        // must change in both places.
        outcome.why = fmt::format("the body is not read to its end: {} bytes unread; warnings: {}",
                                  message->getUnreadSize(), fmt::join(warnings, " | "));
    }
    outcome.passed = outcome.why.empty();
    return outcome;
}

// Starts at 0 because feed() adds the opcode, so even an empty record is a parsable body. A 3-byte
// record is cut to 0, 1 and 2 bytes; the full record is not fed. `before` runs ahead of each cut,
// since a cut may leave state behind.
std::vector<std::string> Kit::cutFailures(const std::string& record, const Decoder& decoder,
                                          const std::function<void()>& before)
{
    std::vector<std::string> failures;
    for (size_t cut = 0; cut < record.size(); ++cut) {
        if (before)
            before();
        const Outcome out = feed(record.substr(0, cut), decoder, false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        const bool shortMessage = !errors.empty() && errors.back().rfind("ProtocolGame parse message exception", 0) == 0 &&
                                  errors.back().find("): InputMessage eof reached\n") != std::string::npos;
        if (!shortMessage || out.readPastEnd)
            failures.push_back(fmt::format("cut at {}: {}", cut, errors.empty() ? out.why : errors.back()));
    }
    return failures;
}

// The ids are copied first, so that removing creatures cannot disturb the walk over the known
// ones. Only the tiles passed in are cleaned.
void Kit::resetMap(const std::vector<Position>& tiles)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, creature] : g_map.getKnownCreatures())
        ids.push_back(id);
    for (const uint32_t id : ids)
        g_map.removeCreatureById(id);
    for (const Position& position : tiles)
        g_map.cleanTile(position);
}

} // namespace parserkit
