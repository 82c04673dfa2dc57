#pragma once
// A fresh Lua state per test in which a native record is pushed and held
// against a literal Lua table, key by key and type by type (0 is not false,
// a missing key is not an empty one).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

class RecordForms : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The record's Lua form as the global `got`; the first difference from
    // the literal (a Lua table constructor, evaluated in the same state), or
    // "" when they are the same.
    template<typename T>
    std::string differs(const T& record, std::string_view literal)
    {
        push_luavalue(record);
        g_lua.setGlobal("got");
        return compareGot(literal);
    }
    std::string compareGot(std::string_view literal);

    // One row of a table of cases: what it pushes (one value) and the form
    // expected of it.
    struct Case
    {
        const char* name;
        void (*push)();
        const char* expected;
    };
    // Each row's difference fails the test with the row's name.
    void checkCases(std::initializer_list<Case> cases);
    void run(std::string_view code);
    std::string eval(std::string_view expression);
};
