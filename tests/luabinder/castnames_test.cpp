// A value that does not convert is named in the error by the type a script
// knows it as: the registered class, the number's width, the record's name.
#include "../lua/luatest.h"

#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "lua/luabinder.h"
#include "lua/luagamevalues.h"

// Registered in SetUp under a script name that differs from its C++ name, so a row expecting
// 'Creature' passes only if the registration is consulted.
struct CnCreature : LuaObject
{
    int id = 7;
    int getId() const { return id; }
};
// Left unregistered on purpose of contrast: its row expects the C++ name itself.
struct CnUnregistered : LuaObject {};

namespace {

class CastNames : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<CnCreature>("Creature");
        g_lua.bindClassMethod<CnCreature, &CnCreature::getId>("getId");
    }

    // The error of casting the Lua expression's value to T.
    template<typename T>
    std::string castError(const std::string& expression)
    {
        g_lua.loadBuffer("return " + expression, "=cast");
        g_lua.safeCall(0, 1);
        // Stays empty when the cast succeeds, so a conversion that should have been refused shows
        // up as a mismatch with the expected text.
        std::string what;
        try {
            (void)g_lua.castValue<T>(-1);
        } catch (const LuaBadValueCastException& e) {
            what = e.what();
        }
        // A refused cast leaves its value on the stack; clearing it gives the next row an empty
        // one.
        g_lua.clearStack();
        // The first line; the traceback follows it.
        return what.substr(0, what.find('\n'));
    }
};

// The whole first line, since the rows compare for equality: castText("number", "Creature") ends
// in "a 'number' lua value to 'Creature'".
std::string castText(const char* lua, const char* type)
{
    return fmt::format("LUA ERROR: attempt to cast a '{}' lua value to '{}'", lua, type);
}

TEST_F(CastNames, ArgumentsAreNamedAsScriptsKnowThem)
{
    struct Row { std::string got, want; };
    // Each expression is one its target refuses. The number rows use a table because a numeric
    // string would convert, and nil would pass as zero.
    const Row rows[] = {
        {castError<std::shared_ptr<CnCreature>>("5"), castText("number", "Creature")},
        {castError<std::shared_ptr<CnUnregistered>>("5"), castText("number", "CnUnregistered")},
        {castError<Position>("'north'"), castText("string", "Position")},
        {castError<Size>("true"), castText("boolean", "TSize<int>")},
        {castError<Point>("'x'"), castText("string", "TPoint<int>")},
        {castError<Rect>("'x'"), castText("string", "TRect<int>")},
        {castError<Color>("true"), castText("boolean", "Color")},
        {castError<int>("{}"), castText("table", "int")},
        {castError<uint16_t>("{}"), castText("table", "uint16")},
        {castError<int64_t>("{}"), castText("table", "int64")},
        {castError<double>("{}"), castText("table", "double")},
        {castError<std::vector<std::shared_ptr<CnCreature>>>("7"), castText("number", "list of Creature")},
        {castError<std::map<std::string, int>>("7"), castText("number", "map of string to int")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.want);
}

TEST_F(CastNames, TheObjectOfAMemberCallIsNamedByItsClass)
{
    // The dot call passes 5 as the object itself, and pcall turns the failed cast into a message
    // the script can read.
    run("ok, message = pcall(Creature.getId, 5)");
    EXPECT_EQ(eval("ok"), "false");
    const std::string message = eval("message");
    EXPECT_NE(message.find("attempt to cast a 'number' lua value to 'Creature'"), std::string::npos) << message;
    // The pointer type that holds the object must not leak into what a script author reads.
    EXPECT_EQ(message.find("shared_ptr"), std::string::npos) << message;
}

TEST_F(CastNames, SignaturesListTheirArguments)
{
    EXPECT_EQ(luatype::namesOf<>(), "-");
    // The extra parentheses keep the commas between template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((luatype::namesOf<bool, std::string, uint8_t, int8_t, uint32_t, uint64_t, float>()),
              "bool, string, uint8, int8, uint32, uint64, float");
    // Tuple elements are joined by a semicolon and arguments by a comma, so this text reads as two
    // arguments, not three.
    EXPECT_EQ((luatype::namesOf<std::tuple<int, std::string>, std::unordered_map<std::string, std::string>>()),
              "tuple of int; string, hash map of string to string");
}

} // namespace
