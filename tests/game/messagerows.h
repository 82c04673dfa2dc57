#pragma once
// A table of whole server messages, each encoded by the game peer in its own
// context and fed to the real parser: the row's check sees the outcome, and
// every cut of the body must end in the short-message error having raised
// nothing (unless the row says what a cut may leave).
#include <functional>

#include "messagecases.h"

namespace messagerows {

struct Row
{
    const char* name;
    parserkit::Context context;
    nlohmann::json message;
    std::function<void(const parserkit::Outcome&)> check;
    bool cuts = true;
};

// `before` runs ahead of every feed (the row's context is applied first).
inline void run(parserkit::Kit& kit, const std::vector<Row>& rows, const std::function<void()>& before = {})
{
    std::vector<nlohmann::json> cases;
    for (const Row& row : rows)
        cases.push_back(messagecases::message(row.message.at("message"), row.message, &row.context));
    const std::vector<std::string> bodies = kit.encode(cases);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto prepare = [&] {
            parserkit::Kit::apply(row.context);
            if (before)
                before();
        };
        prepare();
        const parserkit::Outcome out = kit.feedBody(bodies[i], uint8_t(bodies[i][0]), messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        if (row.check)
            row.check(out);
        if (!row.cuts)
            continue;
        const std::vector<std::string> failures =
            messagecases::cutFailures(kit, bodies[i], prepare, [](size_t cut, const parserkit::Outcome& part) {
                EXPECT_TRUE(part.events.empty()) << "cut at " << cut << " raised " << part.events[0].name;
            });
        EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, "\n"));
    }
}

} // namespace messagerows
