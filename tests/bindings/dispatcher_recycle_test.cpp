// The dispatcher makes finished events that nothing holds new again for later
// posts. From Lua an event is held by its value, and it may carry fields of
// its own: neither may ever show up in another event.
#include "base/core/dispatcher.h"
#include "bindingtest.h"

TEST_F(BindingTest, EventsHeldByLuaOrCarryingFieldsAreNeverReused)
{
    run("ran = 0 "
        "held = g_dispatcher.addEventEx('held', function() ran = ran + 1 end) "
        "heldTimed = g_dispatcher.scheduleEventEx('heldTimed', function() ran = ran + 1 end, 0) "
        // Fields of its own, then nothing in Lua holds it any more.
        "local tagged = g_dispatcher.addEventEx('tagged', function() ran = ran + 1 end) "
        "tagged.note = 'mine' tagged.onNote = 1 "
        "local taggedTimed = g_dispatcher.scheduleEventEx('taggedTimed', function() ran = ran + 1 end, 0) "
        "taggedTimed.note = 'mine' "
        "tagged = nil taggedTimed = nil collectgarbage() collectgarbage()");
    g_dispatcher.poll();
    EXPECT_EQ(eval("ran"), "4");
    run("bad = 0 posted = 0");
    for (int pass = 0; pass < 4; ++pass) {
        run("for i = 1, 6 do "
            "  for _, e in ipairs({g_dispatcher.addEvent(function() end), g_dispatcher.scheduleEvent(function() end, 0)}) do "
            "    posted = posted + 1 "
            "    if e == held or e == heldTimed or e.note ~= nil or e.onNote ~= nil or e:isExecuted() then "
            "      bad = bad + 1 "
            "    end "
            "  end "
            "end");
        g_dispatcher.poll();
    }
    EXPECT_EQ(eval("posted"), "48");
    EXPECT_EQ(eval("bad"), "0");
    EXPECT_EQ(eval("held:isExecuted() and heldTimed:cyclesExecuted() == 1"), "true");
    run("held = nil heldTimed = nil collectgarbage()");
}
