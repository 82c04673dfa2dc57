#pragma once
// The parser test kit: records encoded by our game peer (written from the
// message tables, never from our decoders) are fed one body at a time to the
// real ProtocolGame::parseMessage. A body is the kit's opcode, the record,
// then the sentinel (opcode 0x05, bytes DE AD BE EF); the record passes when
// the one warning about 0x05 names the body's last opcode as previous and the
// sentinel's bytes as next, and no exception was recorded. Rows whose fields
// hang on the unread size go without the sentinel and must be read to their
// end instead. No body may be read past its end. Log lines and the game-event tap are captured per body.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/core/outfit.h"
#include "base/log/logger.h"
#include "game/events/tap.h"
#include "gamefixture.h"
#include "support/tempdir.h"

namespace parserkit {

// The opcode whose body the kit's decoder reads: one the table has no row for.
constexpr uint8_t KitOpcode = 0x04;

struct Context
{
    uint16_t client = 1098;
    std::vector<int> features;
    int maxThings = 10;
};

// What one body left behind.
struct Outcome
{
    bool passed = false;
    std::string why; // the failed check, when not passed
    std::vector<std::pair<Fw::LogLevel, std::string>> log;
    std::vector<GameEventTap::Event> events;
    bool readPastEnd = false;
    // Filled by the decoder of the record kind.
    ThingPtr thing;
    Outfit outfit;
    Position position;
    PaperdollPtr paperdoll;
    int skip = -1;

    std::vector<std::string> lines(Fw::LogLevel level) const;
    // Whether a line of that level starts with the text.
    bool logged(Fw::LogLevel level, const std::string& start) const;
};

using Decoder = std::function<void(ProtocolGame&, const Protocol::InputMessagePtr&, Outcome&)>;

class Kit
{
public:
    // Writes the item, creature and effect types of the make-assets "things"
    // description (items from id 100; an item record's "classification"
    // becomes its appearance flag) and loads them, then sets the context.
    Kit(Context context, nlohmann::json assets);
    ~Kit();

    const Context& context() const { return m_context; }
    const nlohmann::json& assets() const { return m_assets; }
    // Game's versions, features and max-things as the kit's context says, or another.
    void apply() const { apply(m_context); }
    static void apply(const Context& context);

    // The records of the peer's case table ({"record": kind, fields...}),
    // encoded in one run of `python3 -m gamepeer encode`, as raw bytes.
    std::vector<std::string> encode(const std::vector<nlohmann::json>& records) const;
    // A case table's rows, each a `record` in its own `context`, in one run.
    template<typename Rows>
    std::vector<std::string> encodeRows(const Rows& rows) const;

    // The decoder of a record kind: "position", "thing", "item", "mapped",
    // "tile" (position, then the thing list), "creature", "outfit",
    // "outfit-bare" (no mount part), "paperdoll", "icons" (creature id 0).
    static Decoder decoder(const std::string& kind);

    // The kit's opcode, the record and (unless `sentinel` is false) the sentinel.
    Outcome feed(const std::string& record, const Decoder& decoder, bool sentinel = true);
    // A whole body as it stands, with its last opcode for the sentinel's warning.
    Outcome feedBody(const std::string& body, int lastOpcode, const Decoder& decoder, bool sentinel = true);

    // Feeds each cut of the record (its first 0 to size-1 bytes) without the
    // sentinel, `before` ahead of each; the cuts that did not end in the
    // short-message error, or read past their end, each as a text.
    std::vector<std::string> cutFailures(const std::string& record, const Decoder& decoder,
                                         const std::function<void()>& before = {});

    // Whether a body is parsed with game feature 35 on, so no message starts
    // the game; off for messages that read that feature (the VIP state).
    bool holdGameStart = true;

    // The protocol the bodies are fed to.
    gametest::TestProtocolGame& protocol() { return *m_protocol; }

    // Forgets every known creature and cleans the tiles of the positions.
    static void resetMap(const std::vector<Position>& tiles = {});

private:
    Context m_context;
    nlohmann::json m_assets;
    dvtest::TempDir m_dir{"parserkit"};
    std::shared_ptr<gametest::TestProtocolGame> m_protocol;
    // The message of the last body, and how much of its buffer the body took.
    std::shared_ptr<InputMessage> m_message;
    size_t m_messageUsed = 0;
};

// A context as a case's "context" for the peer.
nlohmann::json contextJson(const Context& context);

template<typename Rows>
std::vector<std::string> Kit::encodeRows(const Rows& rows) const
{
    std::vector<nlohmann::json> records;
    for (const auto& row : rows) {
        nlohmann::json record = row.record;
        record["context"] = contextJson(row.context);
        records.push_back(std::move(record));
    }
    return encode(records);
}

// The things description of `items` item records (ids 100 on), and enough
// creature and effect types for the records' ids.
nlohmann::json thingsDescription(const std::vector<nlohmann::json>& items, int creatures = 20, int effects = 260);

} // namespace parserkit
