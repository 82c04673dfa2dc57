#pragma once
// A table of raises: each row raises one event and names the arguments its
// handler must receive (a Lua literal, see eventkit.h), or none at all.
#include <functional>
#include <vector>

#include "eventkit.h"

namespace eventkit {

struct Row
{
    const char* name;
    std::function<void()> raise;
    const char* event;
    const char* expected; // nullptr: the handler is not called
};

class RowTest : public EventTest
{
protected:
    void check(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            run("eventCalls = {}");
            catchEvent(row.event);
            row.raise();
            if (!row.expected) {
                EXPECT_EQ(calls(row.event), 0);
                continue;
            }
            EXPECT_EQ(calls(row.event), 1);
            EXPECT_EQ(callDiffers(row.event, row.expected), "");
        }
    }
};

} // namespace eventkit
