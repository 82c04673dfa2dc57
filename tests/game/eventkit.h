#pragma once
// What the event tests share: g_game as a table whose handlers keep every
// call's arguments (their count as the field n), and a deep
// comparison of a call with a Lua literal. In a literal a function stands for
// a value it must accept (objects: class, identity).
#include <string>
#include <string_view>
#include <vector>

#include "gamefixture.h"

namespace eventkit {

class EventTest : public gametest::GameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // g_game[name] keeps each call's arguments in calls[name].
    void catchEvent(const std::string& name);
    // Several handlers at once.
    void catchEvents(const std::vector<std::string>& names);
    int calls(const std::string& name);
    // The first difference between call `index` (from 1) of the event and the
    // literal, "" when they are the same; a missing call is a difference.
    std::string callDiffers(const std::string& name, std::string_view literal, int index = 1);
    void run(std::string_view code);
    std::string eval(std::string_view expression);
};

} // namespace eventkit
