#pragma once
// Tables of whole server messages, encoded by our game peer from the message
// tables: each row is fed whole to the real message parser (the sentinel
// shows it was read exactly, its check sees the events), then every cut of
// it, which must end in the short-message error and raise nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parserkit.h"

namespace messagetable {

using nlohmann::json;

inline json message(const std::string& name, json fields = json::object())
{
    fields["record"] = "message";
    fields["message"] = name;
    return fields;
}

inline const parserkit::Decoder& noDecoder()
{
    static const parserkit::Decoder none = [](ProtocolGame&, const Protocol::InputMessagePtr&, parserkit::Outcome&) {};
    return none;
}

struct Row
{
    const char* name;
    parserkit::Context context;
    json record;
    std::function<void(const parserkit::Outcome&)> check;
    // Parsed with the context's feature 35, which also starts the game on
    // the first message: that start is not the message's.
    bool ownStartFeature = false;
    // Ahead of the whole body and of each cut.
    std::function<void()> before;
};

inline void dropGameStart(parserkit::Outcome& out)
{
    std::erase_if(out.events, [](const GameEventTap::Event& e) { return e.name == "onGameStart"; });
}

// The one event the message raised, of that name.
inline const GameEventTap::Event& onlyEvent(const parserkit::Outcome& out, const std::string& name)
{
    static const GameEventTap::Event none;
    if (out.events.size() != 1 || out.events[0].name != name) {
        ADD_FAILURE() << "wanted one " << name << ", got " << out.events.size() << " events"
                      << (out.events.empty() ? "" : ", the first " + out.events[0].name);
        return none;
    }
    return out.events[0];
}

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

inline void run(parserkit::Kit& kit, const std::vector<Row>& rows)
{
    const std::vector<std::string> bodies = kit.encodeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        kit.holdGameStart = !row.ownStartFeature;
        parserkit::Kit::apply(row.context);
        if (row.before)
            row.before();
        parserkit::Outcome out = kit.feedBody(bodies[i], uint8_t(bodies[i][0]), noDecoder());
        if (row.ownStartFeature)
            dropGameStart(out);
        EXPECT_TRUE(out.passed) << out.why;
        if (row.check)
            row.check(out);
        for (size_t cut = 1; cut < bodies[i].size(); ++cut) {
            parserkit::Kit::apply(row.context);
            if (row.before)
                row.before();
            parserkit::Outcome part = kit.feedBody(bodies[i].substr(0, cut), uint8_t(bodies[i][0]), noDecoder(), false);
            if (row.ownStartFeature)
                dropGameStart(part);
            const std::vector<std::string> errors = part.lines(Fw::LogError);
            EXPECT_FALSE(part.readPastEnd) << "cut at " << cut;
            EXPECT_TRUE(!errors.empty() && errors.back().find("InputMessage eof reached") != std::string::npos)
                << "cut at " << cut << ": " << part.why;
            EXPECT_TRUE(part.events.empty()) << "cut at " << cut << " raised " << part.events[0].name;
        }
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
        const parserkit::Outcome out = kit.feedBody(bodies[i], uint8_t(bodies[i][0]), noDecoder(), false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        EXPECT_TRUE(!errors.empty() && errors.back().find("InputMessage eof reached") != std::string::npos);
        EXPECT_TRUE(out.events.empty());
    }
}

} // namespace messagetable
