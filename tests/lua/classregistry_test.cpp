// Class tables, inheritance, the object metamethods and object userdata.
#include "luatest.h"

#include <cstring>
#include <memory>

// Checks how C++ classes and their objects look from Lua: name tables, inherited lookup,
// accessors, equality, object lifetime and the treatment of userdata that is no object. The
// fixture registers a two-level class chain on the shared `g_lua` state and binds functions that
// hand scripts either one long-lived object or a fresh one. Tests change the Lua side with `run`,
// read it back as text with `eval`, and compare that with the C++ side or the stack depth.
struct RegBase : LuaObject
{
};
struct RegDerived : RegBase
{
};
// Stays unregistered in all the tests, which lets it serve as the unknown base and as the unknown
// class of a pushed object.
struct RegUnbound : LuaObject
{
};

namespace {

// At namespace scope so that the captureless lambdas below can reach it. Between tests it is the
// fixture's own reference, which use counts include.
std::shared_ptr<RegDerived> g_held;

class ClassRegistry : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Base goes first: registering a class whose base is unknown throws.
        g_lua.registerClass<RegBase>("Base");
        g_lua.registerClass<RegDerived, RegBase>("Derived");
        g_held = std::make_shared<RegDerived>();
        g_lua.bindGlobalFunction("held", [](LuaInterface* lua) {
            lua->pushObject(g_held);
            return 1;
        });
        g_lua.bindGlobalFunction("newDerived", [](LuaInterface* lua) {
            lua->pushObject(std::make_shared<RegDerived>());
            return 1;
        });
        g_lua.bindGlobalFunction("useCount", [](LuaInterface* lua) {
            lua->pushInteger(g_held->getUseCount());
            return 1;
        });
    }
    void TearDown() override
    {
        LuaTest::TearDown();
        // A namespace-scope pointer outlives the fixture, so without this the object would live on
        // after its test.
        g_held.reset();
    }
};

} // namespace

TEST_F(ClassRegistry, ClassTablesAndTheirNames)
{
    EXPECT_EQ(eval("Derived.__name .. ' ' .. Derived.__baseName"), "Derived Base");
    EXPECT_EQ(eval("Derived_fieldmethods.__baseName"), "Base");
    EXPECT_EQ(eval("Derived_mt.methods == Derived and Derived_mt.fieldmethods == Derived_fieldmethods"), "true");
    EXPECT_EQ(eval("getmetatable(Derived_mt)"), "nil");
    // The root table has no metatable, so a lookup that climbs this far ends here.
    EXPECT_EQ(eval("getmetatable(LuaObject)"), "nil");
    EXPECT_EQ(eval("LuaObject.__baseName"), "LuaObject");
    EXPECT_EQ(eval("held():getClassName()"), "Derived");
    EXPECT_EQ(g_held->getClassName(), "Derived");
    EXPECT_EQ(std::make_shared<LuaObject>()->getClassName(), "LuaObject");
    EXPECT_EQ(std::make_shared<RegBase>()->getClassName(), "Base");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(ClassRegistry, LookupWalksTheBaseClassesInOrder)
{
    run(R"(
        function Base.f(self) return 'base f' end
        function Base.g(self) return 'base g' end
        function Derived.g(self) return 'derived g' end
        d, other = newDerived(), newDerived()
    )");
    // `f` exists only in Base and is reached through Derived; `g` exists in both, and the nearer
    // one wins.
    EXPECT_EQ(eval("d:f()"), "base f");
    EXPECT_EQ(eval("d:g()"), "derived g");
    // An own field hides the class function for that object only.
    run("d.f = function() return 'own f' end");
    EXPECT_EQ(eval("d:f()"), "own f");
    EXPECT_EQ(eval("other:f()"), "base f");
    // A getter comes first, even over an own field; it is found in a base.
    run("d.x = 'own x' Base_fieldmethods.get_x = function(self) return 'getter ' .. self:getClassName() end");
    // The getter sits in Base, yet its `self` is still the derived object, hence the name Derived.
    EXPECT_EQ(eval("d.x"), "getter Derived");
    // A setter takes the value instead of the fields table.
    run("Derived_fieldmethods.set_y = function(self, v) stored = v end d.y = 9");
    EXPECT_EQ(eval("stored"), "9");
    // `rawget` bypasses the metamethods, so nil proves that the 9 went to the setter alone.
    EXPECT_EQ(eval("rawget(d:getFieldsTable(), 'y')"), "nil");
    // Number keys read as their text.
    run("d[5] = 'five'");
    EXPECT_EQ(eval("d['5']"), "five");
    EXPECT_EQ(eval("d.missing"), "nil");
}

TEST_F(ClassRegistry, FailingAccessorsAreLoggedAndReadAsNil)
{
    run("Base_fieldmethods.get_bad = function() error('getter broke') end "
        "Base_fieldmethods.set_bad = function() error('setter broke') end d = newDerived()");
    LogCapture log;
    EXPECT_EQ(eval("d.bad"), "nil");
    run("d.bad = 1");
    // One failed read plus one failed write makes 2; the counts of 1 below show that neither is
    // logged twice.
    EXPECT_EQ(log.count("Lua exception: "), 2) << log.text();
    EXPECT_EQ(log.count("getter broke"), 1);
    EXPECT_EQ(log.count("setter broke"), 1);
}

TEST_F(ClassRegistry, AssignmentsRecordEventNames)
{
    run("h = held() h.onClick = function() end h.x = 1 h.o = 2 h.on = 3");
    const auto& names = g_held->getEventNames();
    // The name decides, not the value: `on` counts although it holds 3, while `o` is too short and
    // `x` does not match, which leaves 2 names.
    EXPECT_TRUE(names.contains("onClick"));
    EXPECT_TRUE(names.contains("on"));
    EXPECT_FALSE(names.contains("x"));
    EXPECT_FALSE(names.contains("o"));
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(ClassRegistry, EqualityAndCollectionWithUseCounts)
{
    EXPECT_EQ(g_held->getUseCount(), 1);
    run("a = held() b = held()");
    // Each `held()` call makes a userdata with its own reference: 1 for `g_held` plus 2 gives 3.
    EXPECT_EQ(g_held->getUseCount(), 3);
    EXPECT_EQ(eval("a == b"), "true");
    EXPECT_EQ(eval("rawequal(a, b)"), "false");
    run("t = {} t[a] = 1");
    // Table keys compare by raw identity and ignore `__eq`, so an equal object in another userdata
    // finds nothing.
    EXPECT_EQ(eval("t[b]"), "nil");
    EXPECT_EQ(eval("a == 1"), "false");
    EXPECT_EQ(eval("a == newDerived()"), "false");
    EXPECT_EQ(eval("a == io.stdout"), "false");
    run("a, b, t = nil, nil, nil");
    // Clearing the globals only makes the userdata unreachable; their references go when they are
    // collected.
    g_lua.collectGarbage();
    EXPECT_EQ(g_held->getUseCount(), 1);

    // Lua alone keeps an object alive; its collection destroys it.
    std::weak_ptr<RegDerived> watched;
    {
        // The inner scope drops the local pointer, leaving Lua as sole owner, while the weak
        // pointer watches without owning.
        auto object = std::make_shared<RegDerived>();
        watched = object;
        g_lua.pushObject(object);
        g_lua.setGlobal("kept");
    }
    g_lua.collectGarbage();
    EXPECT_FALSE(watched.expired());
    run("kept = nil");
    g_lua.collectGarbage();
    EXPECT_TRUE(watched.expired());
}

TEST_F(ClassRegistry, ForeignUserdataIsNeverReadAsAnObject)
{
    // A file handle has the size of an object slot; a block of garbage bytes
    // with a metatable of its own; a light userdata.
    g_lua.getGlobalField("io", "stdout");
    std::memset(g_lua.newUserdata(16), 0xAB, 16);
    g_lua.newTable();
    g_lua.setMetatable(-2);
    static int anything;
    g_lua.pushLightUserdata(&anything);
    // Slots 1 to 3 hold the file handle, the garbage block and the light userdata, in push order.
    for (int index = 1; index <= 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(g_lua.toObject(index), nullptr);
        EXPECT_FALSE(g_lua.isObject(index));
    }
    g_lua.clearStack();

    LogCapture log;
    EXPECT_EQ(eval("LuaObject.getFieldsTable(io.stdout)"), "nil");
    EXPECT_EQ(eval("LuaObject.getClassName(nil)"), "");
    EXPECT_EQ(log.count("Lua warning: member function call skipped because the passed object is nil"), 1);
    // Where an object is expected, a foreign userdata is a conversion error.
    run("ok, message = pcall(LuaObject.getClassName, io.stdout)");
    EXPECT_EQ(eval("ok"), "false");
    // `rfind` with position 0 tests for a prefix, so the type name that follows the quote is left
    // open.
    EXPECT_EQ(eval("message").rfind("C++ call failed: LUA ERROR: attempt to cast a 'userdata' lua value to '", 0), 0u)
        << eval("message");
    // Our metamethods called by hand with a foreign value do nothing harmful.
    run("Derived_mt.__newindex(io.stdout, 'x', 1) r = Derived_mt.__index(io.stdout, 'getClassName')");
    EXPECT_EQ(eval("type(r)"), "function");
    // Even the same value on both sides compares unequal, as neither side is an object.
    EXPECT_EQ(eval("Derived_mt.__eq(io.stdout, io.stdout)"), "false");
}

TEST_F(ClassRegistry, ObjectsPushedAndReadBack)
{
    g_lua.pushObject(g_held);
    g_lua.pushObject(nullptr);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(1);
    // `toObject` leaves the value in place and `popObject` removes it, which is why the stack ends
    // empty.
    EXPECT_EQ(g_lua.toObject(-1), g_held);
    EXPECT_EQ(g_lua.popObject(), g_held);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(ClassRegistry, ABaseMustBeRegisteredFirst)
{
    struct Late : RegUnbound {};
    // The extra parentheses keep the macro from splitting its argument at the template comma.
    EXPECT_THROW((g_lua.registerClass<Late, RegUnbound>("Late")), stdext::exception);
}

using ClassRegistryDeathTest = ClassRegistry;

TEST_F(ClassRegistryDeathTest, PushingAnUnregisteredClassIsFatal)
{
    // This style runs the test binary anew for the child instead of continuing from a bare fork,
    // which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(g_lua.pushObject(std::make_shared<RegUnbound>()), testing::ExitedWithCode(255),
                "Metatable for class 'RegUnbound' not found, did you bind the C\\+\\+ class\\?");
}

TEST_F(ClassRegistry, NativeFunctionCopiesAreReleasedWithTheirClosure)
{
    auto token = std::make_shared<int>(1);
    // A baseline is needed because functions bound during setup may already be counted.
    const int before = LuaInterface::liveCppFunctions();
    g_lua.pushCppFunction([token](LuaInterface*) { return 0; });
    EXPECT_EQ(LuaInterface::liveCppFunctions(), before + 1);
    // One reference is the local `token`, the other the capture inside the copy that Lua's closure
    // owns.
    EXPECT_EQ(token.use_count(), 2);
    g_lua.pop(1);
    g_lua.collectGarbage();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(LuaInterface::liveCppFunctions(), before);
}

// Each pass adds a new key and reads the getter again, so a wrong answer at any point stops the
// script with the key as its message.
TEST_F(ClassRegistry, LookupsStayRightAcrossManyDistinctKeys)
{
    // Keys made at run time pass through the accessor-name cache, which starts
    // over when it grows; getters, own fields and class functions stay found.
    run(R"(
        Base_fieldmethods.get_special = function() return 'getter' end
        function Base.f() return 'f' end
        d = newDerived()
        for i = 1, 10000 do
            local key = 'k' .. i
            d[key] = i
            assert(d[key] == i, key)
            assert(d.special == 'getter', key)
        end
        assert(d:f() == 'f')
    )");
    EXPECT_EQ(eval("d.k9999"), "9999");
    EXPECT_EQ(eval("d.special"), "getter");
}
