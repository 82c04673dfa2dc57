#pragma once
// Whole server messages encoded by the game peer, fed through the parser
// kit: their events as text, and their cuts.
#include <any>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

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

// The arguments of the only event the outcome raised, which must be `name`
// (a failure, and none, otherwise).
inline std::vector<std::any> onlyEvent(const parserkit::Outcome& out, const std::string& name)
{
    EXPECT_TRUE(out.passed) << out.why;
    if (out.events.size() != 1 || out.events[0].name != name) {
        ADD_FAILURE() << "wanted the one event " << name << ", got: "
                      << fmt::format("{}", fmt::join(eventTexts(out.events), " | "));
        return {};
    }
    return out.events[0].args;
}

// Argument `index` as the type the raise gave it (a failure, and T{}, otherwise).
template<typename T>
T eventArg(const std::vector<std::any>& args, size_t index)
{
    if (index >= args.size()) {
        ADD_FAILURE() << "no argument " << index;
        return T{};
    }
    const T* value = std::any_cast<T>(&args[index]);
    if (!value) {
        ADD_FAILURE() << "argument " << index << " is a " << args[index].type().name();
        return T{};
    }
    return *value;
}

} // namespace messagecases
