// Lookups on objects remember where each name lives: every change scripts
// make to class tables, accessor tables and own fields must show at the next
// lookup, in the order getter, own field, class function (through the bases).
#include "luatest.h"

#include <cstring>
#include <memory>

#include <lua.hpp>

struct LkBase : LuaObject
{
};
struct LkMiddle : LkBase
{
};
struct LkLeaf : LkMiddle
{
};

namespace {

std::shared_ptr<LkLeaf> g_leaf;

class ObjectLookup : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<LkBase>("Base");
        g_lua.registerClass<LkMiddle, LkBase>("Middle");
        g_lua.registerClass<LkLeaf, LkMiddle>("Leaf");
        g_leaf = std::make_shared<LkLeaf>();
        // Each call pushes a new userdata of the same object.
        g_lua.bindGlobalFunction("leaf", [](LuaInterface* lua) {
            lua->pushObject(g_leaf);
            return 1;
        });
        g_lua.bindGlobalFunction("newLeaf", [](LuaInterface* lua) {
            lua->pushObject(std::make_shared<LkLeaf>());
            return 1;
        });
    }
    void TearDown() override
    {
        LuaTest::TearDown();
        g_leaf.reset();
    }
};

} // namespace

// One script, run in the engine: each step changes a table and checks the
// next lookup (in a loop, so the JIT-compiled lookup is checked too).
TEST_F(ObjectLookup, ChangesToClassTablesShowAtTheNextLookup)
{
    run(R"(
        local o = newLeaf()
        local function same(expr, want, step)
            for i = 1, 60 do
                local got = expr()
                if got ~= want then error(step .. ': got ' .. tostring(got) .. ', want ' .. tostring(want), 2) end
            end
        end
        local function f() return o.f end
        local function call() local m = o.f return m and m(o) end

        same(f, nil, 'nothing yet')
        function Base.f() return 'base' end
        same(call, 'base', 'added to the base')
        function Leaf.f() return 'leaf' end
        same(call, 'leaf', 'added to the class, hiding the base')
        function Leaf.f() return 'leaf 2' end
        same(call, 'leaf 2', 'replaced in the class')
        Leaf.f = nil
        same(call, 'base', 'removed from the class')
        function Middle.f() return 'middle' end
        same(call, 'middle', 'added between')
        Base.f = function() return 'base 2' end
        same(call, 'middle', 'the base replaced under a middle')
        Middle.f = nil
        same(call, 'base 2', 'the middle removed')
        rawset(Leaf, 'f', function() return 'raw' end)
        same(call, 'raw', 'rawset into the class')
        rawset(Leaf, 'f', nil)
        same(call, 'base 2', 'rawset removal')
        rawset(Base, 'f', nil)
        same(f, nil, 'rawset removal in the base')
        LuaObject.f = function() return 'root' end
        same(call, 'root', 'added to the root class')
        LuaObject.f = nil
        same(f, nil, 'removed from the root class')

        -- Field getters: added, replaced and removed on a class and a base.
        local function g() return o.g end
        o.g = 'own'
        same(g, 'own', 'own field')
        Base_fieldmethods.get_g = function(self) return 'base getter' end
        same(g, 'base getter', 'a getter in the base beats the own field')
        Leaf_fieldmethods.get_g = function(self) return 'leaf getter' end
        same(g, 'leaf getter', 'a getter in the class hides the base one')
        Leaf_fieldmethods.get_g = function(self) return 'leaf getter 2' end
        same(g, 'leaf getter 2', 'getter replaced')
        Leaf_fieldmethods.get_g = nil
        same(g, 'base getter', 'getter removed from the class')
        rawset(Base_fieldmethods, 'get_g', nil)
        same(g, 'own', 'getter removed by rawset: the own field again')
        rawset(LuaObject_fieldmethods, 'get_g', function() return 'root getter' end)
        same(g, 'root getter', 'getter added to the root by rawset')
        LuaObject_fieldmethods.get_g = nil
        same(g, 'own', 'root getter removed')

        -- Class tables stay plain tables.
        function Leaf.listed() end
        local keys = {}
        for k in pairs(Leaf) do keys[#keys + 1] = k end
        table.sort(keys)
        listed = table.concat(keys, ',')
        rawFound = rawget(Leaf, 'listed') ~= nil and rawget(Leaf, 'f') == nil
    )");
    EXPECT_EQ(eval("listed"), "__baseName,__name,listed");
    EXPECT_EQ(eval("rawFound"), "true");
}

// rawset keeps its results and its errors: LuaJIT's own, in a plain state,
// is the reference.
TEST_F(ObjectLookup, RawsetAnswersAsTheBuiltinDoes)
{
    const char* chunk = R"(
        local out = {}
        local function try(f) local ok, e = pcall(f) out[#out + 1] = tostring(ok) .. ' ' .. tostring(e) end
        try(function() return rawset({}, 1, 2)[1] end)
        try(function() local t = {} return rawset(t, 'k', 'v') == t end)
        try(function() rawset(1, 2, 3) end)
        try(function() rawset() end)
        try(function() rawset({}) end)
        try(function() rawset({}, 1) end)
        try(function() rawset({}, nil, 1) end)
        try(function() rawset({}, 0/0, 1) end)
        try(function() return select(2, pcall(rawset, 'x', 1, 2)) end)
        try(function() local set = rawset set(nil, 1, 2) end)
        return table.concat(out, '\n')
    )";
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    ASSERT_EQ(luaL_loadbuffer(plain, chunk, std::strlen(chunk), "=test"), 0) << lua_tostring(plain, -1);
    ASSERT_EQ(lua_pcall(plain, 0, 1, 0), 0);
    const std::string expected = lua_tostring(plain, -1);
    lua_close(plain);
    g_lua.loadBuffer(chunk, "=test");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popString(), expected);
    EXPECT_NE(expected.find("bad argument #1 to 'rawset' (table expected, got number)"), std::string::npos);
}

TEST_F(ObjectLookup, OwnFieldsShadowClassFunctionsInOrder)
{
    struct Case
    {
        const char* setup;
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        // An own field hides the class function for that object only.
        {"function Base.name() return 'class' end a.name = 'own a'", "a.name .. ' ' .. b:name()", "own a class"},
        {"a.name = nil", "a:name()", "class"},
        // Another userdata of the same object sees a field made through the first.
        {"local a2 = leaf() local _ = a2.name a.name = 'shared'", "leaf().name", "shared"},
        // A getter comes before the own field; its removal shows the field.
        {"Middle_fieldmethods.get_name = function() return 'getter' end", "a.name", "getter"},
        {"Middle_fieldmethods.get_name = nil", "a.name", "shared"},
        // A failing getter reads as nil.
        {"Base_fieldmethods.get_bad = function() error('broken getter') end", "tostring(a.bad)", "nil"},
        // Number keys read as their text, through every step.
        {"a['7'] = 'seven' Base['8'] = 'eight'", "a[7] .. a[8] .. tostring(a[9])", "seveneightnil"},
        {"Base_fieldmethods.get_9 = function() return 'nine' end", "a[9]", "nine"},
    };
    run("a, b = leaf(), newLeaf()");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        {
            LogCapture log;
            run(c.setup);
            EXPECT_EQ(eval(c.expression), c.value);
        }
    }
}

TEST_F(ObjectLookup, FieldsTablesMadeOrReleasedNativelyShow)
{
    run("function Base.tag() return 'class' end u = leaf() first = u.tag");
    EXPECT_EQ(eval("first == Base.tag"), "true");
    // The fields table appears natively after the userdata was looked up.
    g_lua.pushString("own");
    g_leaf->luaSetField("tag");
    EXPECT_EQ(eval("u.tag"), "own");
    // Released natively: the class function is back for the same userdata.
    g_leaf->releaseLuaFieldsTable();
    EXPECT_EQ(eval("u.tag == Base.tag"), "true");
    // Two userdata of an object without fields: one makes the table.
    run("p1, p2 = leaf(), leaf() local _ = {p1.tag, p2.tag} p1.tag = 'via p1'");
    EXPECT_EQ(eval("p2.tag"), "via p1");
    // A copy shares the source's table; the assignment replaces the target's.
    auto other = std::make_shared<LkLeaf>();
    g_lua.pushObject(other);
    g_lua.setGlobal("v");
    EXPECT_EQ(eval("v.tag == Base.tag"), "true");
    run("u.tag = 'from u'");
    EXPECT_EQ(eval("p2.tag"), "from u");
    *other = *g_leaf;
    EXPECT_EQ(eval("v.tag"), "from u");
    g_lua.clearStack();
}

TEST_F(ObjectLookup, ManyDistinctKeysAndClassesStayRight)
{
    // Keys made at run time overflow the remembered names; each class keeps
    // its own memory.
    run(R"(
        function Base.shared() return 'base' end
        function Leaf.shared() return 'leaf' end
        local l, m = newLeaf(), nil
        for i = 1, 9000 do
            local key = 'k' .. i
            if i % 3 == 0 then Middle[key] = i end
            assert(l[key] == (i % 3 == 0 and i or nil), key)
            assert(l:shared() == 'leaf')
        end
    )");
    EXPECT_EQ(eval("newLeaf().k8997"), "8997");
    EXPECT_EQ(eval("newLeaf().k8998"), "nil");
}
