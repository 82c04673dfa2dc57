// Objects, containers, tuples, optional values and markup node trees.
#include "../lua/luatest.h"

#include <deque>
#include <list>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/stdext/geometry.h"
#include "lua/luavaluecasts.h"
#include "markup/qvml.h"

// Checks how C++ values cross into Lua through push_luavalue and come back through luavalue_cast,
// from bound objects and containers to markup trees. The fixture registers three small classes
// before each test. A test then either pushes a C++ value and compares the text that showTop gives
// for it, or evaluates a Lua expression with push and casts stack index -1. Everything goes over
// the one stack of g_lua, so a test must pop what it pushed; showTop does this itself. Where a
// cast returns false, its output may still have changed, so return value and output are checked
// apart.
struct CvWidget : LuaObject
{
};
struct CvButton : CvWidget
{
};
struct CvLayout : LuaObject
{
};

namespace {

class Containers : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<CvWidget>("Widget");
        g_lua.registerClass<CvButton, CvWidget>("Button");
        g_lua.registerClass<CvLayout>("Layout");
    }
    // Evaluates an expression and leaves its value on the stack.
    void push(const std::string& expression)
    {
        // The text goes behind "return", so it must be an expression, not a statement. The "="
        // makes Lua use the chunk name as it stands in error messages.
        g_lua.loadBuffer("return " + expression, "=value");
        g_lua.safeCall(0, 1);
    }
    // Pops the top value and returns its text. Tables are written recursively with their keys
    // sorted as text, because pairs has no fixed order: {b = 2, a = 1} gives "{a=1,b=2}". Key 10
    // would sort before key 2, and a table that contains itself would never end.
    std::string showTop()
    {
        run(R"(
            function show(v, depth)
                if type(v) ~= 'table' then return tostring(v) end
                local keys = {}
                for k in pairs(v) do keys[#keys + 1] = k end
                table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
                local out = {}
                for _, k in ipairs(keys) do out[#out + 1] = tostring(k) .. '=' .. show(v[k]) end
                return '{' .. table.concat(out, ',') .. '}'
            end)");
        g_lua.getGlobal("show");
        // A call needs the function below its argument. getGlobal put show on top of the value, so
        // it is moved under it.
        g_lua.insert(-2);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }
};

} // namespace

TEST_F(Containers, ObjectsDownCastToTheExpectedClass)
{
    auto button = std::make_shared<CvButton>();
    auto layout = std::make_shared<CvLayout>();
    g_lua.pushObject(button);
    std::shared_ptr<CvWidget> widget;
    EXPECT_TRUE(luavalue_cast(-1, widget));
    EXPECT_EQ(widget, button);
    EXPECT_EQ(button.use_count(), 3); // native, userdata, cast
    // Starts as a real layout, so that the null checked below must come from the cast. An object
    // of another class counts as a successful cast to null, not as a failure.
    std::shared_ptr<CvLayout> wrong = layout;
    EXPECT_TRUE(luavalue_cast(-1, wrong));
    EXPECT_EQ(wrong, nullptr);
    g_lua.pop(1);

    struct Case { const char* expression; bool ok; };
    // Nil is a valid "no object". The last two are userdata that hold no bound object, so being
    // userdata is not enough for the cast to accept a value.
    for (const Case& c : {Case{"nil", true}, Case{"1", false}, Case{"'x'", false}, Case{"{}", false},
                          Case{"io.stdout", false}, Case{"newproxy(true)", false}}) {
        SCOPED_TRACE(c.expression);
        push(c.expression);
        std::shared_ptr<CvWidget> out = button;
        EXPECT_EQ(luavalue_cast(-1, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, nullptr);
        }
        g_lua.pop(1);
    }
    // Pushed through the base pointer, the object keeps its own class.
    push_luavalue(std::shared_ptr<CvWidget>(button));
    // rfind with position 0 matches at the start only, which makes this a prefix test; the address
    // after it differs from run to run.
    EXPECT_EQ(showTop().rfind("userdata", 0), 0u);
    g_lua.pushObject(button);
    g_lua.getField("getClassName", -1);
    // Puts the method below the object, which thereby becomes its self argument.
    g_lua.insert(-2);
    g_lua.safeCall(1, 1);
    EXPECT_EQ(g_lua.popString(), "Button");
}

TEST_F(Containers, SequencesPush)
{
    push_luavalue(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(showTop(), "{1=a,2=b,3=c}");
    push_luavalue(std::vector<int>{});
    EXPECT_EQ(showTop(), "{}");
    push_luavalue(std::list<std::string>{"x", "y"});
    EXPECT_EQ(showTop(), "{1=x,2=y}");
    push_luavalue(std::deque<double>{1.5});
    EXPECT_EQ(showTop(), "{1=1.5}");
    // A set is pushed in its own order, so the elements arrive sorted and the keys are positions,
    // not the elements themselves.
    push_luavalue(std::set<int>{3, 1, 2});
    EXPECT_EQ(showTop(), "{1=1,2=2,3=3}");
    push_luavalue(std::vector<std::vector<std::string>>{{"a"}, {}, {"b", "c"}});
    EXPECT_EQ(showTop(), "{1={1=a},2={},3={1=b,2=c}}");
    // A null object leaves a hole; later elements keep their keys.
    push_luavalue(std::vector<std::shared_ptr<CvWidget>>{std::make_shared<CvWidget>(), nullptr, std::make_shared<CvButton>()});
    // showTop pops what it shows, so it gets a second reference and the table stays for rawGeti.
    g_lua.pushValue(-1);
    EXPECT_EQ(showTop().find("2="), std::string::npos);
    g_lua.rawGeti(3, -1);
    EXPECT_TRUE(g_lua.isUserdata());
    g_lua.pop(2);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(Containers, SequencesCast)
{
    // An element that does not cast to int is left out and the rest move up: 3 was at key 3 and
    // ends as the second element.
    push("{1, 'letters', 3}");
    std::vector<int> ints;
    EXPECT_TRUE(luavalue_cast(-1, ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 3}));
    g_lua.pop(1);
    // Strings behave differently from ints: true has no text but still gives an element, an empty
    // one, so the size stays 3.
    push("{'a', 5, true}");
    std::vector<std::string> texts;
    EXPECT_TRUE(luavalue_cast(-1, texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "5", ""}));
    g_lua.pop(1);
    push("{'same', 'same', {}}");
    std::set<std::string> set;
    EXPECT_TRUE(luavalue_cast(-1, set));
    EXPECT_EQ(set, (std::set<std::string>{"same", ""}));
    g_lua.pop(1);
    for (const char* refused : {"nil", "5", "'text'"}) {
        SCOPED_TRACE(refused);
        push(refused);
        std::vector<int> out;
        EXPECT_FALSE(luavalue_cast(-1, out));
        g_lua.pop(1);
    }
    // Values that are no objects are left out; objects of another class are null.
    g_lua.pushObject(std::make_shared<CvWidget>());
    g_lua.setGlobal("w");
    g_lua.pushObject(std::make_shared<CvLayout>());
    g_lua.setGlobal("l");
    // The 7 is dropped, while the layout keeps a place as null, which gives three elements: w,
    // null, w.
    push("{w, 7, l, w}");
    std::vector<std::shared_ptr<CvWidget>> widgets;
    EXPECT_TRUE(luavalue_cast(-1, widgets));
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_NE(widgets[0], nullptr);
    EXPECT_EQ(widgets[1], nullptr);
    EXPECT_EQ(widgets[0], widgets[2]);
    g_lua.pop(1);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(Containers, MapsConvertKeysFromACopy)
{
    // Converting a number key to text in place would confuse lua_next, which needs the original
    // key to find the following entry. The keys 1 and 2.5 test this; true and the table have no
    // text and give empty strings.
    push("{a = 'x', b = {}, [1] = 'one', [2.5] = 'half', [true] = 'skipped?'}");
    std::unordered_map<std::string, std::string> map;
    EXPECT_TRUE(luavalue_cast(-1, map));
    // Every entry is reached: number keys become their texts, the walk goes on.
    EXPECT_EQ(map, (std::unordered_map<std::string, std::string>{
                       {"a", "x"}, {"b", ""}, {"1", "one"}, {"2.5", "half"}, {"", "skipped?"}}));
    EXPECT_EQ(g_lua.getTop(), 1);
    g_lua.pop(1);

    // The key x is no number, so its entry is skipped and the cast still succeeds with the other
    // two.
    push("{[1] = 10, [2] = 20, x = 30}");
    std::map<uint16_t, uint8_t> small;
    EXPECT_TRUE(luavalue_cast(-1, small));
    EXPECT_EQ(small, (std::map<uint16_t, uint8_t>{{1, 10}, {2, 20}}));
    g_lua.pop(1);

    // Two keys of the same text give one entry.
    push("{[1] = 'number', ['1'] = 'string'}");
    std::map<std::string, std::string> clash;
    EXPECT_TRUE(luavalue_cast(-1, clash));
    // Lua holds the number 1 and the string '1' as separate keys. Which value survives depends on
    // the walk's order, so just the size is checked.
    EXPECT_EQ(clash.size(), 1u);
    g_lua.pop(1);

    push_luavalue(std::map<uint8_t, double>{{1, 0.5}, {200, 2}});
    EXPECT_EQ(showTop(), "{1=0.5,200=2}");
    push_luavalue(std::unordered_map<std::string, int>{});
    EXPECT_EQ(showTop(), "{}");
    push("nil");
    EXPECT_FALSE(luavalue_cast(-1, clash));
    g_lua.pop(1);
}

TEST_F(Containers, TuplesOptionalsAndArgumentLists)
{
    push_luavalue(std::tuple<uint16_t, std::string>{7, "seven"});
    EXPECT_EQ(showTop(), "{1=7,2=seven}");
    push_luavalue(std::vector<std::tuple<int, std::string, bool>>{{1, "a", true}, {2, "b", false}});
    EXPECT_EQ(showTop(), "{1={1=1,2=a,3=true},2={1=2,2=b,3=false}}");
    push_luavalue(std::optional<int>());
    EXPECT_EQ(showTop(), "nil");
    push_luavalue(std::optional<int>(3));
    EXPECT_EQ(showTop(), "3");
    push("nil");
    // Starts with a value, so that being empty afterwards shows that nil cleared it.
    std::optional<int> maybe = 5;
    EXPECT_TRUE(luavalue_cast(-1, maybe));
    EXPECT_FALSE(maybe.has_value());
    g_lua.pop(1);
    push("'x'");
    EXPECT_FALSE(luavalue_cast(-1, maybe));
    g_lua.pop(1);

    EXPECT_EQ(push_luavalues(), 0);
    EXPECT_EQ(g_lua.getTop(), 0);
    // The result is the number of values pushed, one for each argument here, the vector being a
    // single table.
    EXPECT_EQ(push_luavalues(1, "two", std::vector<int>{3}, Point(4, 4)), 4);
    EXPECT_EQ(g_lua.getTop(), 4);
    EXPECT_EQ(g_lua.typeName(1), "number");
    EXPECT_EQ(g_lua.typeName(2), "string");
    EXPECT_EQ(g_lua.typeName(3), "table");
    g_lua.clearStack();
}

TEST_F(Containers, MarkupNodesFromTables)
{
    push("{a = 1, b = {c = true}}");
    QVMLNodePtr node;
    EXPECT_TRUE(luavalue_cast(-1, node));
    g_lua.pop(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size(), 2);
    ASSERT_NE(node->findChild("a"), nullptr);
    EXPECT_EQ(node->findChild("a")->value(), "1");
    EXPECT_TRUE(node->findChild("a")->isUnique());
    ASSERT_NE(node->findChild("b"), nullptr);
    ASSERT_NE(node->findChild("b")->findChild("c"), nullptr);
    EXPECT_EQ(node->findChild("b")->findChild("c")->value(), "true");

    // Number keys become tags; other keys give anonymous children.
    push("{'x', 'y', [true] = 'z', [{}] = {k = 1}}");
    // The node still holds the tree of the first table, which this cast must replace and not
    // extend.
    EXPECT_TRUE(luavalue_cast(-1, node));
    g_lua.pop(1);
    EXPECT_NE(node->findChild("1"), nullptr);
    EXPECT_NE(node->findChild("2"), nullptr);
    int anonymous = 0;
    for (const QVMLNodePtr& child : node->children())
        anonymous += child->tag().empty() ? 1 : 0;
    // The keys true and {} have no text to serve as a tag, hence two.
    EXPECT_EQ(anonymous, 2);

    push("5");
    EXPECT_FALSE(luavalue_cast(-1, node));
    g_lua.pop(1);
    // A refused cast leaves an empty node in place of the earlier tree, so a caller has to look at
    // the returned bool and not test the pointer.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size(), 0);
}

TEST_F(Containers, SelfContainingAndDeepTablesFailInsteadOfOverflowing)
{
    // A direct cycle, a cycle through a second table, and a chain of 10000 tables without any
    // cycle. Looking for repeated tables would not catch the third; a limit on depth catches all
    // three.
    for (const char* code : {"t = {} t.self = t", "t = {a = {}} t.a.b = t", "t = {} local c = t for i = 1, 10000 do c.n = {} c = c.n end"}) {
        SCOPED_TRACE(code);
        run(code);
        g_lua.getGlobal("t");
        QVMLNodePtr node;
        EXPECT_FALSE(luavalue_cast(-1, node));
        // The failure happens many levels down, yet just t may remain on the stack.
        EXPECT_EQ(g_lua.getTop(), 1);
        g_lua.pop(1);
        // Typed containers stop at their own depth.
        g_lua.getGlobal("t");
        // The type is two levels deep, so a table on the third level is cast to int, refused and
        // left out.
        std::vector<std::vector<int>> nested;
        EXPECT_TRUE(luavalue_cast(-1, nested));
        g_lua.pop(1);
    }
    // Within the limit a nested table converts.
    run("t = {} local c = t for i = 1, 20 do c.n = {} c = c.n end c.leaf = 1");
    g_lua.getGlobal("t");
    QVMLNodePtr node;
    EXPECT_TRUE(luavalue_cast(-1, node));
    g_lua.pop(1);
}

TEST_F(Containers, MarkupNodesToTables)
{
    const auto parse = [](std::initializer_list<std::pair<std::string, std::string>> children, bool unique) {
        QVMLNodePtr node = QVMLNode::create();
        for (const auto& [tag, value] : children) {
            QVMLNodePtr child = QVMLNode::create(tag, unique);
            child->setValue(value);
            node->addChild(child);
        }
        return node;
    };
    push_luavalue(parse({{"", "1"}, {"", "x"}, {"", "2.5"}}, false));
    EXPECT_EQ(showTop(), "{2=1,3=x,4=2.5}");
    // Digits with an optional minus and a fraction become numbers, so "007" turns into 7. An
    // exponent, a leading plus, or a point without digits on both sides keeps the text a string,
    // and "True" is no boolean because case counts.
    push_luavalue(parse({{"a", "007"}, {"b", "1e5"}, {"c", ".5"}, {"d", "5."}, {"e", "+5"}, {"f", "true"},
                         {"g", "True"}, {"h", "-"}, {"i", "-1.5"}, {"j", "1.2.3"}},
                        true));
    g_lua.pushValue(-1);
    EXPECT_EQ(showTop(), "{a=7,b=1e5,c=.5,d=5.,e=+5,f=true,g=True,h=0,i=-1.5,j=1.2.3}");
    g_lua.getField("a", -1);
    EXPECT_EQ(g_lua.typeName(-1), "number");
    // Each getField leaves its value on top, so the table sinks by one and the index goes from -1
    // to -2 to -3. The types need this check because the text of true looks the same as a string
    // and as a boolean.
    g_lua.getField("b", -2);
    EXPECT_EQ(g_lua.typeName(-1), "string");
    g_lua.getField("f", -3);
    EXPECT_EQ(g_lua.typeName(-1), "boolean");
    g_lua.clearStack();

    // Nested: a child without value or children is skipped inside a table; at
    // the top an anonymous one still takes an index.
    QVMLNodePtr root = QVMLNode::create();
    QVMLNodePtr list = QVMLNode::create("list", true);
    list->addChild(QVMLNode::create());
    list->writeItem(std::string("v"));
    list->addChild(QVMLNode::create("empty", true));
    list->writeChild("k", std::string("w"));
    root->addChild(list);
    root->addChild(QVMLNode::create());
    root->addChild(QVMLNode::create("gone", true));
    root->writeItem(std::string("last"));
    push_luavalue(root);
    // In list the empty anonymous child takes no index, so v gets 2. At the top the empty one uses
    // up 2 and last gets 3. The tagged children without content, empty and gone, do not appear.
    EXPECT_EQ(showTop(), "{3=last,list={2=v,k=w}}");
    // A table is built from a node's children, so the node's own value does not show.
    push_luavalue(QVMLNode::create("lonely", std::string("value")));
    EXPECT_EQ(showTop(), "{}");
    push_luavalue(QVMLNodePtr());
    EXPECT_EQ(showTop(), "nil");
}
