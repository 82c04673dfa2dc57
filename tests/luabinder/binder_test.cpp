// The binding forms: stack fitting, conversion order, the object check and
// its defaults, results, errors, creators and the registration helpers.
#include "../lua/luatest.h"

#include <deque>
#include <tuple>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "lua/luabinder.h"
#include "markup/qvml.h"

// Object class whose members cover the argument and result kinds that the binder converts. Most
// results are constants, so the expected texts are fixed; calls and lastText change to show that a
// call reached this very object.
struct BdWidget : LuaObject
{
    int calls = 0;
    std::string lastText;
    void touch() { ++calls; }
    bool isOn() const { return true; }
    int getId() const { return 42; }
    // 200 does not fit a signed byte, so a wrong conversion would show as a negative number.
    uint8_t getByte() const { return 200; }
    float getRatio() const { return 0.5f; }
    // This is 2^53 + 1, which a double cannot hold. Lua sees it rounded to 2^53.
    uint64_t getBig() const { return 9007199254740993ull; }
    std::string getName() const { return "widget"; }
    // Returned by reference, so for a nil object the binder needs an empty string from elsewhere.
    const std::string& getRef() const { return lastText; }
    std::shared_ptr<BdWidget> getSelf() { return sharedFromThis<BdWidget>(); }
    Point getPos() const { return {1, 2}; }
    Size getSize() const { return {3, 4}; }
    Rect getRect() const { return {1, 2, 3, 4}; }
    Color getColor() const { return Color(1, 2, 3, 4); }
    std::vector<int> getList() const { return {1, 2}; }
    // The outer tuple becomes two Lua results, and the vector inside it one table.
    std::tuple<std::vector<int>, int> getPair() const { return {{1, 2, 3}, 7}; }
    std::vector<std::tuple<int, std::string>> getPairs() const { return {{1, "a"}, {2, "b"}}; }
    QVMLNodePtr getNode() const { return QVMLNode::create(); }
    int add(int a, int b) { return a + b; }
    void setText(const std::string& text) { lastText = text; }
    std::string viewAfterCollect(std::string_view text)
    {
        // The view owns no text. It stays valid across this collection only while the Lua string
        // it points into is still held.
        g_lua.collectGarbage();
        return std::string(text);
    }
    virtual std::string kind() const { return "widget"; }
    // A member that takes the LuaInterface is bound raw: it reads its arguments from the stack and
    // returns the number of results. getTop is evaluated before the push, so it counts the
    // arguments alone.
    int rawCount(LuaInterface* lua)
    {
        lua->pushInteger(lua->getTop());
        return 1;
    }
};
// Overrides only kind, so the tests can tell virtual dispatch from inherited members.
struct BdButton : BdWidget
{
    std::string kind() const override { return "button"; }
};
struct BdLayout : LuaObject
{
    // The owner may be left out; a creator called from Lua without one passes null.
    explicit BdLayout(std::shared_ptr<BdWidget> owner = nullptr) : owner(std::move(owner)) {}
    std::shared_ptr<BdWidget> owner;
};

// Not a LuaObject: Lua never holds it, and its methods are bound to one fixed instance.
struct BdManager
{
    int value = 5;
    int getValue() const { return value; }
    void setValue(int v) { value = v; }
    int sum(int a, int b) const { return a + b; }
};
// The address serves as a template argument, which requires static storage.
BdManager g_bdManager;

namespace {

// The tens and units show which argument landed where: (1, 2) gives 12, while a missing b gives
// 10.
int twoInts(int a, int b) { return a * 10 + b; }
std::string describe(bool b, const std::string& s, double d) { return fmt::format("{} {} {}", b, s, d); }

class Binder : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // The manager outlives each test, so a value set by one would otherwise reach the next.
        g_bdManager = BdManager();
        // Classes are registered before their members are bound, because binding to an
        // unregistered class throws. The base class comes before the one derived from it.
        g_lua.registerClass<BdWidget>("Widget");
        g_lua.registerClass<BdButton, BdWidget>("Button");
        g_lua.registerClass<BdLayout>("Layout");
        g_lua.bindStaticFunction<BdWidget>("create", luabinder::create<BdWidget>);
        g_lua.bindStaticFunction<BdButton>("create", luabinder::create<BdButton>);
        // The extra template argument is the constructor parameter to be read from Lua.
        g_lua.bindStaticFunction<BdLayout>("create", luabinder::create<BdLayout, std::shared_ptr<BdWidget>>);
        g_lua.bindClassMethod<BdWidget, &BdWidget::touch>("touch");
        g_lua.bindClassMethod<BdWidget, &BdWidget::isOn>("isOn");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getId>("getId");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getByte>("getByte");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getRatio>("getRatio");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getBig>("getBig");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getName>("getName");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getRef>("getRef");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getSelf>("getSelf");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getPos>("getPos");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getSize>("getSize");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getRect>("getRect");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getColor>("getColor");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getList>("getList");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getPair>("getPair");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getPairs>("getPairs");
        g_lua.bindClassMethod<BdWidget, &BdWidget::getNode>("getNode");
        g_lua.bindClassMethod<BdWidget, &BdWidget::add>("add");
        g_lua.bindClassMethod<BdWidget, &BdWidget::setText>("setText");
        g_lua.bindClassMethod<BdWidget, &BdWidget::viewAfterCollect>("viewAfterCollect");
        g_lua.bindClassMethod<BdWidget, &BdWidget::kind>("kind");
        g_lua.bindClassMethod<BdWidget, &BdWidget::rawCount>("rawCount");
        // The member belongs to the base class but is bound for BdButton, so the object check asks
        // for a Button and a plain Widget is turned away.
        g_lua.bindClassMethod<BdButton, &BdWidget::getId>("buttonId");
        // The table must exist before the singleton methods are bound to it, or the binding
        // throws.
        g_lua.createGlobalTable("g_manager");
        g_lua.bindSingletonMethod<&BdManager::getValue, &g_bdManager>("g_manager", "getValue");
        g_lua.bindSingletonMethod<&BdManager::setValue, &g_bdManager>("g_manager", "setValue");
        g_lua.bindSingletonMethod<&BdManager::sum, &g_bdManager>("g_manager", "sum");
        g_lua.bindSingletonMethod("g_manager", "twice", [](int v) { return 2 * v; });
        g_lua.bindGlobalFunction("twoInts", luabinder::function<&twoInts>);
        g_lua.bindGlobalFunction("describe", luabinder::function<&describe>);
        g_lua.bindGlobalFunction("lambdaSum", [](int a, int b) { return a + b; });
        const int offset = 100;
        // Captured by value, since this function has returned by the time Lua makes the call.
        g_lua.bindGlobalFunction("captured", [offset](int a) { return a + offset; });
        g_lua.bindGlobalFunction("nothing", [] {});
        // The return type is written out because a body that only throws would be deduced as void.
        g_lua.bindGlobalFunction("throwing", [](int) -> int { throw stdext::exception("native failure"); });
    }
    // Runs code in a protected Lua call; "ok" or the error message.
    std::string attempt(const std::string& code)
    {
        // The pcall runs inside Lua, so the test sees the message a script would see, not a C++
        // exception.
        run("ok, message = pcall(function() " + code + " end)");
        return eval("ok") == "true" ? "ok" : eval("message");
    }
};

// Only the common beginning of the warning; the part saying what was passed is checked in a test
// of its own.
constexpr const char* kNilWarning = "Lua warning: member function call skipped because the passed object is nil";

} // namespace

TEST_F(Binder, TheFrameIsFittedToTheArguments)
{
    struct Case { const char* expression; const char* result; };
    // Missing arguments are filled with nil, which converts to 0, false or an empty string.
    // Surplus ones are dropped before conversion, which is why {} and print do no harm in third
    // and fourth place. In describe(0, {}, nil) the 0 is true and the table reads as empty text,
    // which leaves two spaces in a row.
    const Case cases[] = {
        {"twoInts()", "0"},
        {"twoInts(1)", "10"},
        {"twoInts(1, 2)", "12"},
        {"twoInts(1, 2, 3, 4)", "12"},
        {"twoInts(1, 2, {}, print)", "12"},
        {"select('#', twoInts(1, 2, 3))", "1"},
        {"select('#', nothing(1, 2))", "0"},
        {"select('#', Widget.create():touch())", "0"},
        {"select('#', Widget.create():getName())", "1"},
        {"describe(nil, 5, '2.5')", "false 5 2.5"},
        {"describe(0, {}, nil)", "true  0"},
        {"lambdaSum(2, 3)", "5"},
        {"captured(1)", "101"},
        {"g_manager.sum(4, 5)", "9"},
        {"g_manager.twice(21)", "42"},
        {"Widget.create():add(2, 3, 4)", "5"},
        {"Widget.create():add()", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(c.expression), c.result);
        EXPECT_EQ(g_lua.getTop(), 0);
    }
}

TEST_F(Binder, SingletonsAndMembersReachTheirObjects)
{
    run("g_manager.setValue(17)");
    EXPECT_EQ(g_bdManager.value, 17);
    EXPECT_EQ(eval("g_manager.getValue()"), "17");
    // With the colon the table is the first value, which the fit keeps and the
    // int cast refuses.
    EXPECT_NE(attempt("g_manager:setValue(3)").find("attempt to cast a 'table' lua value to 'int'"), std::string::npos);

    // The test keeps its own pointer, so changes made through Lua can be read directly from the
    // native object.
    auto widget = std::make_shared<BdWidget>();
    g_lua.pushObject(widget);
    g_lua.setGlobal("w");
    run("w:touch() w:touch() w:setText('hello', 'dropped')");
    EXPECT_EQ(widget->calls, 2);
    EXPECT_EQ(widget->lastText, "hello");
    EXPECT_EQ(eval("w:getRef()"), "hello");
    EXPECT_EQ(eval("w:getSelf() == w"), "true");
    // Virtual members dispatch to the object's own class; inherited members
    // bound on the subclass work.
    EXPECT_EQ(eval("Button.create():kind()"), "button");
    EXPECT_EQ(eval("Button.create():buttonId()"), "42");
    EXPECT_EQ(eval("Widget.create():getClassName() .. ' ' .. Button.create():getClassName()"), "Widget Button");
}

TEST_F(Binder, ResultsAreConvertedByTheirType)
{
    struct Case { const char* expression; const char* result; };
    // The parentheses in #(w:getPair()) cut the results down to the first, the table of three,
    // while select(2, ...) picks the 7. Big integers pass through a double, so getBig compares
    // equal to 2^53.
    const Case cases[] = {
        {"w:isOn()", "true"},
        {"w:getId()", "42"},
        {"w:getByte()", "200"},
        {"w:getRatio()", "0.5"},
        {"w:getBig() == 2^53", "true"},
        {"w:getName()", "widget"},
        {"w:getPos().x + w:getPos().y", "3"},
        {"w:getSize().width * w:getSize().height", "12"},
        {"w:getRect().width", "3"},
        {"w:getColor().a", "4"},
        {"#w:getList()", "2"},
        // A tuple result is one value per element; inside a list, one array table.
        {"select('#', w:getPair())", "2"},
        {"#(w:getPair()) .. ' ' .. select(2, w:getPair())", "3 7"},
        {"#w:getPairs() .. ' ' .. w:getPairs()[2][1] .. w:getPairs()[2][2]", "2 2b"},
        {"type(w:getNode())", "table"},
    };
    // After this statement only Lua holds the object, and the global w keeps it alive for all the
    // rows.
    g_lua.pushObject(std::make_shared<BdWidget>());
    g_lua.setGlobal("w");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(c.expression), c.result);
    }
}

TEST_F(Binder, NilOrForeignObjectsGiveTheDefaultOfEveryResultKind)
{
    struct Case { const char* call; const char* result; };
    // Calling with a dot passes the object explicitly. Nil, a missing object and an object of
    // another class all skip the member and return the result type's default. That is not always
    // zero: a size gives -1,-1, and the colour's red and alpha are 255 each, adding up to 510. The
    // pair still returns two values, an empty table and 0.
    const Case cases[] = {
        {"select('#', Widget.touch(nil))", "0"},
        {"Widget.isOn(nil)", "false"},
        {"Widget.getId(nil)", "0"},
        {"Widget.getByte(nil)", "0"},
        {"Widget.getRatio(nil)", "0"},
        {"Widget.getBig(nil)", "0"},
        {"Widget.getName(nil)", ""},
        {"Widget.getRef(nil)", ""},
        {"Widget.getSelf(nil)", "nil"},
        {"Widget.getNode(nil)", "nil"},
        {"Widget.getPos(nil).x .. ',' .. Widget.getPos(nil).y", "0,0"},
        {"Widget.getSize(nil).width .. ',' .. Widget.getSize(nil).height", "-1,-1"},
        {"Widget.getRect(nil).width .. ',' .. Widget.getRect(nil).height", "0,0"},
        {"Widget.getColor(nil).r + Widget.getColor(nil).a", "510"},
        {"#Widget.getList(nil)", "0"},
        {"select('#', Widget.getPair(nil)) .. ' ' .. #Widget.getPair(nil) .. ' ' .. select(2, Widget.getPair(nil))", "2 0 0"},
        {"Widget.getId()", "0"},
        {"Widget.getId(Layout.create())", "0"},
        {"Button.buttonId(Widget.create())", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        LogCapture log;
        EXPECT_EQ(eval(c.call), c.result);
        // Some rows make several calls, such as the two for getPos and the three for getPair, so
        // the count is only a lower bound here.
        EXPECT_GE(log.count(kNilWarning), 1) << log.text();
    }
    // Exactly one warning per skipped call.
    LogCapture log;
    run("Widget.touch(nil)");
    EXPECT_EQ(log.count(kNilWarning), 1);
}

TEST_F(Binder, TheNilObjectWarningNamesTheCallsLineAndWhatItGot)
{
    struct Case { const char* call; const char* got; };
    const Case cases[] = {
        {"Widget.getId(nil)", "nil"},
        {"Widget.getId()", "nil"},
        {"Widget.getId(Layout.create())", "Layout"},
        {"Button.buttonId(Widget.create())", "Widget"},
        {"Widget.rawCount(Layout.create(), 1)", "Layout"},
        // Through a native frame: the line is still the script's.
        {"pcall(Widget.getName, nil)", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        LogCapture log;
        g_lua.runBuffer(std::string("local x = 1\n") + c.call, "@/game_battle/battle.lua");
        EXPECT_EQ(log.count(fmt::format("{} (got {} at /game_battle/battle.lua:2)\n", kNilWarning, c.got)), 1)
            << log.text();
    }
    // Called from native code with no script on the stack: no line to name.
    LogCapture log;
    // The function, its nil argument and the call are made by hand, so no script frame exists and
    // the warning leaves out the place.
    g_lua.getGlobalField("Widget", "getId");
    g_lua.pushNil();
    g_lua.call(1, 1);
    g_lua.pop();
    EXPECT_EQ(log.count(fmt::format("{} (got nil)\n", kNilWarning)), 1) << log.text();
}

TEST_F(Binder, BadArgumentsRaiseTheCastErrorOfTheLastBadOne)
{
    struct Case { const char* code; const char* luaType; const char* nativeType; };
    // Arguments are judged from the last one back: twoInts({}, true) complains about the boolean,
    // not the table. Layout:create(...) passes the Layout table as its first value, and that is
    // what fails to convert to a Widget. An object of the wrong class only gives a warning, but a
    // value that is no object at all raises.
    const Case cases[] = {
        {"twoInts(1, {})", "table", "int"},
        {"twoInts({}, true)", "boolean", "int"},
        {"twoInts('x', 2)", "string", "int"},
        {"Widget.getId(5)", "number", "Widget"},
        {"Widget.create().getId(5)", "number", "Widget"},
        {"Widget.getId(io.stdout)", "userdata", "Widget"},
        {"Layout.create({})", "table", "Widget"},
        {"Layout:create(Widget.create())", "table", "Widget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string message = attempt(c.code);
        const std::string expected = fmt::format("C++ call failed: LUA ERROR: attempt to cast a '{}' lua value to '{}'",
                                                 c.luaType, c.nativeType);
        // rfind from position 0 matches only at the start, so this tests a prefix.
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        EXPECT_NE(message.find("stack traceback:"), std::string::npos);
        EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
    }
    // An exception from the bound function itself gets the same prefix and traceback but no LUA
    // ERROR mark.
    EXPECT_EQ(attempt("throwing(1)").rfind("C++ call failed: native failure\nstack traceback:", 0), 0u);
}

TEST_F(Binder, CreatorsAndTheirArguments)
{
    run("w = Widget.create() l = Layout.create(w) empty = Layout.create() extra = Widget.create(1, 2, 3)");
    g_lua.getGlobal("l");
    // popObject returns the base type. The cast gives null for any other class, and the assertion
    // stops the test before the pointer is used.
    auto layout = std::dynamic_pointer_cast<BdLayout>(g_lua.popObject());
    ASSERT_NE(layout, nullptr);
    g_lua.getGlobal("w");
    // Equal pointers mean that the layout holds the very object that w names, not a copy.
    EXPECT_EQ(layout->owner, g_lua.popObject());
    g_lua.getGlobal("empty");
    layout = std::dynamic_pointer_cast<BdLayout>(g_lua.popObject());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->owner, nullptr);
    EXPECT_EQ(eval("extra:getClassName()"), "Widget");
    // The weak self-reference points at the owner.
    EXPECT_EQ(eval("w:getSelf() == w"), "true");
}

TEST_F(Binder, StringViewArgumentsOutliveACollectionDuringTheCall)
{
    g_lua.pushObject(std::make_shared<BdWidget>());
    g_lua.setGlobal("w");
    // Each pass builds a fresh string of 41 or 42 characters that the script holds only as an
    // argument, so the collection inside the call would expose a view left without its string.
    run("for i = 1, 50 do assert(w:viewAfterCollect(('x'):rep(40) .. i) == ('x'):rep(40) .. i) end");
    // A number has to be turned into text first, and that text must survive the collection too.
    EXPECT_EQ(eval("w:viewAfterCollect(12)"), "12");
}

TEST_F(Binder, RawMembersReadTheStackThemselves)
{
    g_lua.pushObject(std::make_shared<BdWidget>());
    g_lua.setGlobal("w");
    // The object is taken off the stack before a raw member runs, so only the arguments after it
    // are counted.
    EXPECT_EQ(eval("w:rawCount()"), "0");
    EXPECT_EQ(eval("w:rawCount(1, 2, 3)"), "3");
    LogCapture log;
    // The int a raw member returns is a count, not a result, so a skipped call gives no values at
    // all instead of a default 0.
    EXPECT_EQ(eval("select('#', Widget.rawCount(nil, 1))"), "0");
    EXPECT_EQ(eval("select('#', Widget.rawCount(Layout.create()))"), "0");
    EXPECT_EQ(log.count(kNilWarning), 2);
    // A missing object is not read as nil here: the frame is not fitted.
    EXPECT_NE(attempt("Widget.rawCount()").find("attempt to cast a 'no value' lua value to"), std::string::npos)
        << attempt("Widget.rawCount()");
    // A value that is no object raises here as well, just as it does for fitted members.
    EXPECT_NE(attempt("Widget.rawCount(1)").find("attempt to cast a 'number' lua value to"), std::string::npos);
}

TEST_F(Binder, RegistrationFaults)
{
    // Derives from LuaObject but is never registered, so it has no class table to bind to.
    struct Unregistered : LuaObject
    {
        int get() const { return 1; }
    };
    // The extra parentheses keep the macro from splitting the template arguments at their comma.
    EXPECT_THROW((g_lua.bindClassMethod<Unregistered, &Unregistered::get>("get")), stdext::exception);
    // A singleton's table must exist before its functions are bound.
    EXPECT_THROW((g_lua.bindSingletonMethod<&BdManager::getValue, &g_bdManager>("g_missing", "getValue")),
                 stdext::exception);
    EXPECT_THROW(g_lua.bindSingletonMethod("g_missing", "f", [](int) {}), stdext::exception);
    // A refused binding must take back whatever it pushed.
    EXPECT_EQ(g_lua.getTop(), 0);
}
