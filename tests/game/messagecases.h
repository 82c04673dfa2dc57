#pragma once
// Whole server messages encoded by the game peer, fed through the parser
// kit: one message or a table of rows, their events as text, their
// arguments, and every cut of a body.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "game/game.h"
#include "parserkit.h"

namespace messagecases {

using nlohmann::json;

inline const parserkit::Decoder& noRecord()
{
    static const parserkit::Decoder none = [](ProtocolGame&, const Protocol::InputMessagePtr&, parserkit::Outcome&) {};
    return none;
}

inline std::string argText(const std::any& arg)
{
    if (const auto* v = std::any_cast<int>(&arg))
        return std::to_string(*v);
    if (const auto* v = std::any_cast<std::string>(&arg))
        return *v;
    if (const auto* v = std::any_cast<bool>(&arg))
        return *v ? "true" : "false";
    if (const auto* v = std::any_cast<uint32_t>(&arg))
        return std::to_string(*v);
    if (const auto* v = std::any_cast<uint16_t>(&arg))
        return std::to_string(*v);
    if (const auto* v = std::any_cast<uint8_t>(&arg))
        return std::to_string(*v);
    return "?";
}

// "name arg arg" per event.
inline std::vector<std::string> eventTexts(const std::vector<GameEventTap::Event>& events)
{
    std::vector<std::string> out;
    for (const GameEventTap::Event& event : events) {
        std::string text = event.name;
        for (const std::any& arg : event.args)
            text += " " + argText(arg);
        out.push_back(text);
    }
    return out;
}

// A peer message case: {"record": "message", "message": name, fields..., "context": ...}.
inline json message(const std::string& name, json fields = json::object(), const parserkit::Context* context = nullptr)
{
    fields["record"] = "message";
    fields["message"] = name;
    if (context)
        fields["context"] = parserkit::contextJson(*context);
    return fields;
}

// One message encoded in its context.
inline std::string encode(const parserkit::Kit& kit, const parserkit::Context& context, const std::string& name,
                          const json& fields = json::object())
{
    return kit.encode({message(name, fields, &context)})[0];
}

// Each row's `message` case encoded in the row's `context`, in one run.
template<typename Rows>
std::vector<std::string> encodeEach(const parserkit::Kit& kit, const Rows& rows)
{
    std::vector<json> cases;
    for (const auto& row : rows) {
        json record = row.message;
        record["context"] = parserkit::contextJson(row.context);
        cases.push_back(std::move(record));
    }
    return kit.encode(cases);
}

// A whole body fed in its context.
inline parserkit::Outcome feedBody(parserkit::Kit& kit, const parserkit::Context& context, const std::string& body)
{
    parserkit::Kit::apply(context);
    return kit.feedBody(body, uint8_t(body[0]), noRecord());
}

// One message encoded and fed whole in its context.
inline parserkit::Outcome feed(parserkit::Kit& kit, const parserkit::Context& context, const std::string& name,
                               const json& fields = json::object())
{
    return feedBody(kit, context, encode(kit, context, name, fields));
}

// The kit of a message test fixture (which makes it) and its one-message
// helpers.
class MessageKit
{
protected:
    std::string encode(const parserkit::Context& context, const std::string& name,
                       const json& fields = json::object()) const
    {
        return messagecases::encode(*kit, context, name, fields);
    }
    parserkit::Outcome feedBody(const parserkit::Context& context, const std::string& body, bool sentinel = true)
    {
        parserkit::Kit::apply(context);
        return kit->feedBody(body, uint8_t(body[0]), noRecord(), sentinel);
    }
    parserkit::Outcome feed(const parserkit::Context& context, const std::string& name,
                            const json& fields = json::object())
    {
        return feedBody(context, encode(context, name, fields));
    }

    std::unique_ptr<parserkit::Kit> kit;
};

// Feeds the first 1 to size-1 bytes of a whole message; the cuts that did not
// end in the short-message error (or read past their end), as texts.
// `after` sees each cut's outcome.
template<typename Before, typename After>
std::vector<std::string> cutFailures(parserkit::Kit& kit, const std::string& body, Before before, After after)
{
    std::vector<std::string> failures;
    for (size_t cut = 1; cut < body.size(); ++cut) {
        before();
        const parserkit::Outcome out = kit.feedBody(body.substr(0, cut), uint8_t(body[0]), noRecord(), false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        const bool shortMessage = !errors.empty() &&
                                  errors.back().rfind("ProtocolGame parse message exception", 0) == 0 &&
                                  errors.back().find("): InputMessage eof reached\n") != std::string::npos;
        if (!shortMessage || out.readPastEnd)
            failures.push_back(fmt::format("cut at {}: {}", cut, errors.empty() ? out.why : errors.back()));
        after(cut, out);
    }
    return failures;
}

// Every cut of a whole body ends in the short-message error having raised
// nothing, and the whole body passes: each cut is short of a real message.
inline void expectEveryCutShort(parserkit::Kit& kit, const parserkit::Context& context, const std::string& body)
{
    std::vector<std::string> raised;
    EXPECT_EQ(cutFailures(
                  kit, body, [&] { parserkit::Kit::apply(context); },
                  [&](size_t cut, const parserkit::Outcome& out) {
                      if (!out.events.empty())
                          raised.push_back(std::to_string(cut));
                  }),
              std::vector<std::string>{});
    EXPECT_EQ(raised, std::vector<std::string>{}) << "cuts that raised an event";
    parserkit::Kit::apply(context);
    const parserkit::Outcome whole = kit.feedBody(body, uint8_t(body[0]), noRecord());
    EXPECT_TRUE(whole.passed) << whole.why;
}

// The only event the outcome raised, which must be `name` (a failure, and an
// empty event, otherwise). `passed` false: the outcome's own checks may fail.
inline GameEventTap::Event onlyEvent(const parserkit::Outcome& out, const std::string& name, bool passed = true)
{
    if (passed)
        EXPECT_TRUE(out.passed) << out.why;
    if (out.events.size() != 1 || out.events[0].name != name) {
        ADD_FAILURE() << "wanted the one event " << name << ", got: "
                      << fmt::format("{}", fmt::join(eventTexts(out.events), " | "));
        return {};
    }
    return out.events[0];
}

// Argument `index` as the type the raise gave it (a failure, and T{}, otherwise).
template<typename T>
T arg(const GameEventTap::Event& event, size_t index)
{
    if (index >= event.args.size()) {
        ADD_FAILURE() << event.name << " has no argument " << index;
        return T{};
    }
    const T* value = std::any_cast<T>(&event.args[index]);
    if (!value) {
        ADD_FAILURE() << event.name << " argument " << index << " is a " << event.args[index].type().name();
        return T{};
    }
    return *value;
}

inline void dropGameStart(parserkit::Outcome& out)
{
    std::erase_if(out.events, [](const GameEventTap::Event& e) { return e.name == "onGameStart"; });
}

// A row of a message table: `record` is a message case (see message()),
// encoded in the row's context.
struct Row
{
    const char* name;
    parserkit::Context context;
    json record;
    std::function<void(const parserkit::Outcome&)> check;
    // Parsed with the context's feature 35, which also starts the game on
    // the first message: that start is not the message's.
    bool ownStartFeature = false;
    // Ahead of the whole body and of each cut (after the context is applied).
    std::function<void()> before;
    uint16_t protocol = 0; // 0: the client version
    bool sentinel = true;  // false: the body must be read to its end
    bool cuts = true;      // false: a shorter body is itself a whole message
};

// Each row fed whole to the real parser (the sentinel shows it was read
// exactly, its check sees the events), then every cut of it, which must end
// in the short-message error and raise nothing. `before` runs ahead of every
// feed, after the row's context and its own `before`.
inline void run(parserkit::Kit& kit, const std::vector<Row>& rows, const std::function<void()>& before = {})
{
    std::vector<json> cases;
    for (const Row& row : rows) {
        json c = message(row.record.at("message"), row.record, &row.context);
        if (row.protocol)
            c["protocol"] = row.protocol;
        cases.push_back(std::move(c));
    }
    const std::vector<std::string> bodies = kit.encode(cases);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto prepare = [&] {
            kit.holdGameStart = !row.ownStartFeature;
            parserkit::Kit::apply(row.context);
            if (row.protocol)
                g_game.setProtocolVersion(row.protocol);
            if (row.before)
                row.before();
            if (before)
                before();
        };
        prepare();
        parserkit::Outcome out = kit.feedBody(bodies[i], uint8_t(bodies[i][0]), noRecord(), row.sentinel);
        if (row.ownStartFeature)
            dropGameStart(out);
        // Read to its end without a sentinel, but with warnings of its own.
        const bool warnedAtEnd = !row.sentinel && out.why.rfind("the body is not read to its end: 0 bytes", 0) == 0;
        EXPECT_TRUE(out.passed || warnedAtEnd) << out.why;
        if (row.check)
            row.check(out);
        if (!row.cuts)
            continue;
        const std::vector<std::string> failures =
            cutFailures(kit, bodies[i], prepare, [&](size_t cut, parserkit::Outcome part) {
                if (row.ownStartFeature)
                    dropGameStart(part);
                EXPECT_TRUE(part.events.empty()) << "cut at " << cut << " raised " << part.events[0].name;
            });
        EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, "\n"));
    }
    kit.holdGameStart = true;
}

// Bodies whose counts run far past their end, encoded and parsed in the
// context: each must end in the short-message error and raise nothing.
inline void shortBodies(parserkit::Kit& kit, const parserkit::Context& context, std::vector<json> records)
{
    for (json& record : records)
        record["context"] = parserkit::contextJson(context);
    const std::vector<std::string> bodies = kit.encode(records);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(records[i]["message"].get<std::string>());
        parserkit::Kit::apply(context);
        const parserkit::Outcome out = kit.feedBody(bodies[i], uint8_t(bodies[i][0]), noRecord(), false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        EXPECT_TRUE(!errors.empty() && errors.back().find("InputMessage eof reached") != std::string::npos);
        EXPECT_TRUE(out.events.empty());
    }
}

} // namespace messagecases

// What a message test file names unqualified, after
// `using namespace messagecases::names;`.
namespace messagecases::names {
using namespace gametest;
using messagecases::arg;
using messagecases::message;
using messagecases::onlyEvent;
using messagecases::Row;
using nlohmann::json;
using parserkit::Context;
using parserkit::Kit;
using parserkit::Outcome;
} // namespace messagecases::names
