// Every instance signature of the guarded calls, raised once into the one
// recording handler: what the script receives for each argument form.
#include "luacall_test.h"

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "base/stdext/geometry.h"

namespace {

// The game's 8-bit enumerations, each its own type as in the game.
enum class FightMode : uint8_t { Offensive = 1, Balanced, Defensive };
// These count from 0, where FightMode starts at 1: ChaseMode::Chase arrives as 1, PvpMode::Red and
// Direction::West as 3, PathResult::TooFar as 2. Inserting an enumerator ahead of these shifts the
// numbers the rows expect.
enum class ChaseMode : uint8_t { Stand, Chase };
enum class PvpMode : uint8_t { Dove, White, Yellow, Red };
enum class Direction : uint8_t { North, East, South, West };
enum class MessageMode : uint8_t { None, Say, Whisper, Yell };
enum class PathResult : uint8_t { Ok, Impossible, TooFar };

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using str = std::string;
// Reaches Lua as a list of positional lists: list<u16, str>{{1, "World"}} shows as {{1,World}}.
// The fields carry no names there, so a script depends on their order.
template<typename... T> using list = std::vector<std::tuple<T...>>;

using GlobalCall = std::function<void(std::string_view, std::string_view)>;
// Binds the arguments of a global event now and raises it later, once the row's handler is
// installed. The types are deduced from the arguments, so the casts in the rows choose the
// instance: u8(7) raises with an 8-bit integer, a bare 7 with an int.
template<typename... A>
GlobalCall G(A... a)
{
    // Captures by copy, since the parameters are gone by the time the row runs. A copied
    // shared_ptr also keeps its object alive until then.
    return [=](std::string_view global, std::string_view field) { g_lua.callGlobalField(global, field, a...); };
}

using ObjectCall = std::function<void(LuaObject&, std::string_view)>;
// The counterpart for events raised on an object, which is handed in when the row runs. Without a
// type argument on callLuaField the row checks no result.
template<typename... A>
ObjectCall O(A... a)
{
    return [=](LuaObject& o, std::string_view field) { o.callLuaField(field, a...); };
}
// For events whose answer is read as a bool. The recording handler returns nothing, so the call
// has to yield false; a missing result taken for true would fail the row.
template<typename... A>
ObjectCall OB(A... a)
{
    return [=](LuaObject& o, std::string_view field) { EXPECT_FALSE(o.callLuaField<bool>(field, a...)); };
}

// std::function hides the differing argument types, which lets rows of unlike signatures share one
// array.
struct GlobalRow { const char* global; const char* field; GlobalCall call; const char* expected; };
// The first member is an index into the objects array of ObjectEvents: 0 creature, 1 item, 2
// widget.
struct ObjectRow { int object; const char* field; ObjectCall call; const char* expected; };

} // namespace

class SignatureTest : public LuaCallTest
{
protected:
    void SetUp() override
    {
        LuaCallTest::SetUp();
        creature = object<TestPlayer>("creature");
        item = object<TestItem>("item");
        item2 = object<TestItem>("item2");
        widget = object<TestWidget>("widget");
    }
    // The pointers whose names begin with "no" are never assigned and stay null. Being typed, they
    // use the same template instances as the real ones and have to arrive as nil. As fixture
    // members they are destroyed after TearDown, thus after g_lua.terminate().
    std::shared_ptr<TestPlayer> creature, noCreature;
    std::shared_ptr<TestItem> item, item2, noItem;
    std::shared_ptr<TestWidget> widget, noWidget;
};

// Each row checks the recorded text and the height of the Lua stack. To cover a new signature, add
// a row with the exact C++ argument types; the global table need not exist beforehand.
TEST_F(SignatureTest, GlobalEvents)
{
    // An invalid position goes to the script as nil, not as a table of 65535, 65535 and 255, so a
    // handler can test it with a plain if. The two onTalk rows show both forms.
    const Position pos(100, 200, 7), invalid(65535, 65535, 255);
    // Large values expose narrowing: 4000000000 would turn negative as a signed 32-bit number, and
    // u64(1) << 50 = 1125899906842624 would lose its one set bit. That value is below 2^53, so a
    // double still holds it exactly. Enumerators inside a vector become numbers too: North and
    // South read {0,2}.
    const GlobalRow rows[] = {
        {"g_game", "onGameStart", G(), "()"},
        {"g_app", "onRun", G(), "()"},
        {"g_game", "onConnectionFailing", G(true), "(true)"},
        {"g_game", "onSessionEnd", G(u8(7)), "(7)"},
        {"g_game", "onTutorialHint", G(u8(255)), "(255)"},
        {"g_game", "onFightModeChange", G(FightMode::Defensive), "(3)"},
        {"g_game", "onChaseModeChange", G(ChaseMode::Chase), "(1)"},
        {"g_game", "onPVPModeChange", G(PvpMode::Red), "(3)"},
        {"g_game", "onWalk", G(Direction::West), "(3)"},
        {"g_game", "onDeath", G(u8(1), u8(2)), "(1,2)"},
        {"g_app", "onFps", G(u16(60)), "(60)"},
        {"g_game", "onClientVersionChange", G(u16(65535)), "(65535)"},
        {"g_game", "onMultiUseCooldown", G(u32(4000000000u)), "(4000000000)"},
        {"g_game", "onPingBack", G(int64_t(-5)), "(-5)"},
        {"g_game", "onPingBack", G(int64_t(1) << 40), "(1099511627776)"},
        {"g_game", "onLoginError", G(str("bad password")), "(bad password)"},
        {"g_things", "onLoadDat", G(str("")), "()"},
        {"g_game", "onConnectionError", G(str("reset"), -3), "(reset,-3)"},
        {"g_game", "onLoginWait", G(str("wait"), u8(10)), "(wait,10)"},
        {"g_game", "onTextMessage", G(MessageMode::Yell, str("hey")), "(3,hey)"},
        {"g_game", "onOpenChannel", G(u16(4), str("Trade")), "(4,Trade)"},
        {"g_game", "onTalk", G(str("Bob"), u16(5), MessageMode::Say, str("hi"), u16(0), pos),
         "(Bob,5,1,hi,0,{x=100,y=200,z=7})"},
        {"g_game", "onTalk", G(str("Bob"), u16(5), MessageMode::Say, str("hi"), u16(0), invalid), "(Bob,5,1,hi,0,nil)"},
        {"g_game", "onGMActions", G(std::vector<u8>{1, 2, 3}), "({1,2,3})"},
        {"g_game", "onGMActions", G(std::vector<u8>{}), "({})"},
        {"g_game", "onChannelList", G(list<u16, str>{{1, "World"}, {2, "Trade"}}), "({{1,World},{2,Trade}})"},
        {"g_game", "onAddVip", G(u32(3000000000u), str("Ann"), u32(1), str("desc"), u32(2), true, std::vector<u8>{9}),
         "(3000000000,Ann,1,desc,2,true,{9})"},
        {"g_game", "onVipStateChange", G(u32(1), u32(2), std::vector<u8>{}), "(1,2,{})"},
        {"g_game", "onVipGroupChange", G(list<u8, str, bool>{{1, "Friends", false}}, u8(5)), "({{1,Friends,false}},5)"},
        {"g_game", "onAddAutomapFlag", G(pos, u8(2), str("mark")), "({x=100,y=200,z=7},2,mark)"},
        {"g_game", "onRemoveAutomapFlag", G(invalid, u8(2), str("")), "(nil,2,)"},
        {"g_game", "onOpenOutfitWindow",
         G(creature, list<u16, str, u8, u8>{{128, "Citizen", 3, 1}}, noCreature, list<u16, str, u8>{{368, "Horse", 0}},
           list<u16, str, u8>{}, list<u16, str>{{1, "Wing"}}, list<u16, str>{}, list<u16, str>{}, list<u16, str>{{2, "Sh"}}),
         "(<creature>,{{128,Citizen,3,1}},nil,{{368,Horse,0}},{},{{1,Wing}},{},{},{{2,Sh}})"},
        {"g_game", "onOpenNpcTrade", G(list<std::shared_ptr<TestItem>, str, u32, u32, u32>{{item, "sword", 10, 20, 30}}),
         "({{<item>,sword,10,20,30}})"},
        {"g_game", "onResourcesBalanceChange", G(u64(1) << 50, u64(7), u8(1)), "(1125899906842624,7,1)"},
        {"g_game", "onPlayerGoods", G(u64(99), list<std::shared_ptr<TestItem>, u16>{{item, 3}}), "(99,{{<item>,3}})"},
        {"g_game", "onOwnTrade", G(str("Ann"), std::vector<std::shared_ptr<TestItem>>{item, item2}), "(Ann,{<item>,<item2>})"},
        {"g_game", "onEditText", G(u32(1), u32(2), u16(3), str("text"), str("writer"), str("date")),
         "(1,2,3,text,writer,date)"},
        {"g_game", "onEditList", G(u32(1), u8(2), str("list")), "(1,2,list)"},
        {"g_game", "onQuestLog", G(list<u16, str, bool>{{1, "Quest", true}}), "({{1,Quest,true}})"},
        {"g_game", "onQuestLine", G(u16(4), list<str, str, u16>{{"M", "D", 2}}), "(4,{{M,D,2}})"},
        {"g_game", "onModalDialog",
         G(u32(8), str("T"), str("M"), list<u8, str>{{1, "Ok"}}, u8(1), u8(0), list<u8, str>{{2, "c"}}, false),
         "(8,T,M,{{1,Ok}},1,0,{{2,c}},false)"},
        {"g_game", "onParseCyclopediaCharacterBadges", G(u8(1), u8(0), u8(1), str("Title"), list<u32, str>{{5, "B"}}),
         "(1,0,1,Title,{{5,B}})"},
        {"g_game", "onInspectionState", G(u32(77), u8(1)), "(77,1)"},
        {"g_game", "onAutoWalk", G(creature, std::vector<Direction>{Direction::North, Direction::South}),
         "(<creature>,{0,2})"},
        {"g_game", "onUse", G(pos, u32(4000000000u), 1, 2), "({x=100,y=200,z=7},4000000000,1,2)"},
        {"g_game", "onUse", G(pos, u16(3031), 0, -1), "({x=100,y=200,z=7},3031,0,-1)"},
        {"g_game", "onUseWith", G(pos, u32(1), item, 3), "({x=100,y=200,z=7},1,<item>,3)"},
        {"g_game", "onUseWith", G(pos, u16(1), noItem, 3), "({x=100,y=200,z=7},1,nil,3)"},
        {"g_game", "onAttackingCreatureChange", G(noCreature, creature), "(nil,<creature>)"},
        {"g_game", "onProcessHighscores",
         G(str("w"), str("c"), u8(1), u8(2), list<u32, str>{{1, "Any"}}, list<u8, str>{{0, "Exp"}}, u16(1), u16(9),
           list<u32, str, str, u8, str, u16, u8, u64>{{1, "Ann", "Hero", 3, "World", 100, 1, u64(123456789)}}, u32(60)),
         "(w,c,1,2,{{1,Any}},{{0,Exp}},1,9,{{1,Ann,Hero,3,World,100,1,123456789}},60)"},
        {"g_http", "onGetProgress", G(1, str("url"), u32(50)), "(1,url,50)"},
        {"g_http", "onGet", G(1, str("url"), str("body"), str("")), "(1,url,body,)"},
        {"EnterGame", "loginSuccess", G(0, str("a"), str("b"), str("c")), "(0,a,b,c)"},
        {"g_http", "onDownloadProgress", G(2, str("f"), 30, u32(1024)), "(2,f,30,1024)"},
        {"g_http", "onDownload", G(2, str("f"), str("p"), str("c"), str("e")), "(2,f,p,c,e)"},
        {"g_http", "onWsOpen", G(3, "code::websocket_open"), "(3,code::websocket_open)"},
        {"g_http", "onWsMessage", G(3, str("msg")), "(3,msg)"},
    };
    for (const GlobalRow& row : rows) {
        run("calls = {}");
        // Calls the Lua function install, pushing the function first and then its two arguments,
        // as a Lua call expects. install creates the global table where it is missing, which the
        // g_http and EnterGame rows need.
        g_lua.getGlobal("install");
        g_lua.pushString(row.global);
        g_lua.pushString(row.field);
        g_lua.safeCall(2, 0);
        // Measured after install has finished, so a difference found below is due to the raised
        // event alone.
        const int top = g_lua.getTop();
        row.call(row.global, row.field);
        // A stack slot leaked by the event wouldn't alter the recorded text, so the height is
        // checked on its own. The check isn't fatal, and the remaining rows still run.
        EXPECT_EQ(g_lua.getTop(), top) << row.field;
        EXPECT_EQ(takeCalls(), row.expected) << row.global << "." << row.field;
    }
}

// Object events pass the object itself as the handler's first argument: onTypeChange with u8(2) on
// the creature records (<creature>,2).
TEST_F(SignatureTest, ObjectEvents)
{
    // A default-constructed Position counts as invalid and arrives as nil, as the second position
    // of onPositionChange shows.
    const Position pos(1, 2, 3), invalid;
    // The expected text has the six keys sent while no game feature is on; a flag left on by
    // another test would add more.
    Outfit outfit;
    outfit.setId(128);
    outfit.setHead(10);
    outfit.setBody(20);
    outfit.setLegs(30);
    outfit.setFeet(40);
    // Unlike an invalid position, an outfit that was never filled still arrives as a table, with
    // its six keys at 0.
    const Outfit bare;
    // Maps keep their keys: 0 and 4 don't form a sequence from 1, so that map reads
    // {[0]=0.5,[4]=0.25}. Points and rectangles get named keys in sorted order, so TRect<int>(0,
    // 0, 10, 20) reads {height=20,width=10,x=0,y=0}. OB stands where the row also reads a bool
    // answer.
    const ObjectRow rows[] = {
        {0, "onCreate", O(), "(<creature>)"},
        {2, "onDestroy", O(), "(<widget>)"},
        {0, "onTypeChange", O(u8(2)), "(<creature>,2)"},
        {0, "onAutoWalkFail", O(PathResult::TooFar), "(<creature>,2)"},
        {0, "onCancelWalk", O(Direction::East), "(<creature>,1)"},
        {0, "onHealthPercentChange", O(u8(50), u8(60)), "(<creature>,50,60)"},
        {0, "onIconsChange", O(u8(1), u8(2), u16(300)), "(<creature>,1,2,300)"},
        {0, "onSpeedChange", O(u16(220), u16(200)), "(<creature>,220,200)"},
        {0, "onLevelChange", O(u16(8), u16(50), u16(7), u16(99)), "(<creature>,8,50,7,99)"},
        {0, "onSkillChange", O(u8(1), u16(10), u16(5), u16(9), u16(90)), "(<creature>,1,10,5,9,90)"},
        {0, "onBaseSkillChange", O(u8(1), u16(10), u16(9)), "(<creature>,1,10,9)"},
        {0, "onExperienceRateChange", O(u8(0), u16(150)), "(<creature>,0,150)"},
        {0, "onAttackInfoChange", O(u16(40), u8(3)), "(<creature>,40,3)"},
        {0, "onBlessingsChange", O(u16(31), u16(0), u8(1)), "(<creature>,31,0,1)"},
        {0, "onBaseCapacityChange", O(u32(4000000000u)), "(<creature>,4000000000)"},
        {0, "onFreeCapacityChange", O(u32(100), u32(200)), "(<creature>,100,200)"},
        {0, "onHealthChange", O(u32(90), u32(100), u32(80), u32(100)), "(<creature>,90,100,80,100)"},
        {0, "onStatesChange", O(u64(1) << 40, u64(0)), "(<creature>,1099511627776,0)"},
        {0, "onConvertedDamageChange", O(0.5, u8(2)), "(<creature>,0.5,2)"},
        {0, "onForgeBonusesChange", O(0.25, 0.5, 1.0), "(<creature>,0.25,0.5,1)"},
        {0, "onImbuementsChange", O(1.0, 2.0, 3.0, 4.0, 5.5), "(<creature>,1,2,3,4,5.5)"},
        {0, "onDefenseInfoChange", O(u16(1), u16(2), u16(3), 0.5, 0.75, u16(6)), "(<creature>,1,2,3,0.5,0.75,6)"},
        {0, "onCombatAbsorbValuesChange", O(std::map<u8, double>{{0, 0.5}, {4, 0.25}}), "(<creature>,{[0]=0.5,[4]=0.25})"},
        {0, "onSpellsChange", O(std::vector<u16>{1, 2}, std::vector<u16>{}), "(<creature>,{1,2},{})"},
        {0, "onInventoryChange", O(u8(3), item, noItem), "(<creature>,3,<item>,nil)"},
        {2, "onEnabled", O(true), "(<widget>,true)"},
        {0, "onCovered", O(false, true), "(<creature>,false,true)"},
        {2, "setStep", O(48), "(<widget>,48)"},
        {2, "onWidthChange", O(640, -1), "(<widget>,640,-1)"},
        {2, "onIdChange", O(str("newId")), "(<widget>,newId)"},
        {2, "onKeyText", OB(str("a")), "(<widget>,a)"},
        {2, "onTextChange", O(str("new"), str("old")), "(<widget>,new,old)"},
        {2, "onTextHoverChange", O(str("link"), true), "(<widget>,link,true)"},
        {1, "onError", O(str("timeout"), 110), "(<item>,timeout,110)"},
        {2, "__scriptHtml", O(str("a"), str("b"), str("c")), "(<widget>,a,b,c)"},
        {2, "__childFor", O(str("a"), str("b"), str("c"), u64(5)), "(<widget>,a,b,c,5)"},
        {2, "__applyOrBindHtmlAttribute", O(str("a"), str("b"), true, str("d"), str("e")), "(<widget>,a,b,true,d,e)"},
        {2, "__onHtmlProcessFinished", O(std::map<str, str>{{"k", "v"}}), "(<widget>,{k=v})"},
        {2, "onCreateByHTML", O(str("tag"), std::map<str, str>{{"id", "x"}, {"class", "y"}}, str("m"), str("n")),
         "(<widget>,tag,{class=y,id=x},m,n)"},
        {2, "onClick", OB(TPoint<int>(5, -6)), "(<widget>,{x=5,y=-6})"},
        {2, "onMouseMove", OB(TPoint<int>(1, 2), TPoint<int>(3, 4)), "(<widget>,{x=1,y=2},{x=3,y=4})"},
        {2, "onMousePress", OB(TPoint<int>(1, 2), u8(1)), "(<widget>,{x=1,y=2},1)"},
        {2, "onTextClick", O(str("word"), TPoint<int>(7, 8)), "(<widget>,word,{x=7,y=8})"},
        {2, "onDrop", OB(widget, TPoint<int>(0, 0)), "(<widget>,<widget>,{x=0,y=0})"},
        {2, "onKeyDown", OB(u8(13), 2), "(<widget>,13,2)"},
        {2, "onKeyPress", OB(u8(13), 2, 500), "(<widget>,13,2,500)"},
        {2, "onFocusChange", O(true, u8(1)), "(<widget>,true,1)"},
        {2, "onChildFocusChange", O(widget, noWidget, u8(2)), "(<widget>,<widget>,nil,2)"},
        {2, "onGeometryChange", O(TRect<int>(0, 0, 10, 20), TRect<int>(1, 2, 3, 4)),
         "(<widget>,{height=20,width=10,x=0,y=0},{height=4,width=3,x=1,y=2})"},
        {1, "onAddThing", O(item2), "(<item>,<item2>)"},
        {1, "onAccept", O(item2, str(""), 0), "(<item>,<item2>,,0)"},
        {0, "onPositionChange", O(pos, invalid), "(<creature>,{x=1,y=2,z=3},nil)"},
        {0, "onOutfitChange", O(outfit, bare),
         "(<creature>,{auxType=0,body=20,feet=40,head=10,legs=30,type=128},{auxType=0,body=0,feet=0,head=0,legs=0,type=0})"},
        {1, "onAttach", O(creature), "(<item>,<creature>)"},
        {1, "onOpen", O(noItem), "(<item>,nil)"},
        {1, "onSizeChange", O(u16(20)), "(<item>,20)"},
        {1, "onAddItem", O(4, item2), "(<item>,4,<item2>)"},
        {1, "onUpdateItem", O(4, item2, noItem), "(<item>,4,<item2>,nil)"},
    };
    // This order gives the leading number of each row its meaning; changing it sends events to the
    // wrong objects.
    const LuaObjectPtr objects[] = {creature, item, widget};
    for (const ObjectRow& row : rows) {
        run("calls = {}");
        LuaObject& target = *objects[row.object];
        // The handler becomes a field of this one object, so the event below has to be raised on
        // the same object to reach it.
        installOn(objects[row.object], row.field);
        const int top = g_lua.getTop();
        row.call(target, row.field);
        EXPECT_EQ(g_lua.getTop(), top) << row.field;
        // For rows built with OB the bool answer was already checked inside row.call, by an
        // EXPECT_FALSE that doesn't name the field.
        EXPECT_EQ(takeCalls(), row.expected) << row.field;
    }
}
