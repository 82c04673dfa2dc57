// The event names of an object: made on the first name, copied with the object.
#include <gtest/gtest.h>

#include "base/core/luaobject.h"

namespace {

TEST(LuaObjectEventNames, NoneUntilTheFirstAndEachCopyKeepsItsOwn)
{
    LuaObject plain;
    EXPECT_TRUE(plain.getEventNames().empty());
    const LuaObject plainCopy(plain);
    EXPECT_TRUE(plainCopy.getEventNames().empty());

    LuaObject named;
    named.addEventName("onClick");
    named.addEventName("onClick");
    named.addEventName("onResize");
    EXPECT_EQ(named.getEventNames().size(), 2u);
    EXPECT_TRUE(named.getEventNames().at("onClick"));

    LuaObject copy(named);
    copy.addEventName("onDrop");
    EXPECT_EQ(copy.getEventNames().size(), 3u);
    EXPECT_FALSE(named.getEventNames().contains("onDrop"));

    // Assignment replaces the names, also by an object that has none.
    LuaObject target;
    target.addEventName("onHover");
    target = named;
    EXPECT_EQ(target.getEventNames().size(), 2u);
    EXPECT_FALSE(target.getEventNames().contains("onHover"));
    target = plain;
    EXPECT_TRUE(target.getEventNames().empty());
    target = target;
    EXPECT_TRUE(target.getEventNames().empty());
}

} // namespace
