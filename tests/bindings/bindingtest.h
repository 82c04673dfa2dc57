#pragma once
// A fresh Lua state with the whole framework registration per test; the
// log goes to a file as well, so scripts can read what was logged so far.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "manifestwalk.h"

class LuaObject;

class BindingTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static const std::vector<ManifestRow>& manifest();
    static std::string fixture(std::string_view name); // path under tests/fixtures/bindings
    static std::string logged();                        // the log file so far

    // g_game and the configuration's last version back as a new program has them.
    static void resetGame();
    // The clock, the network and the dispatcher, once.
    static void pumpOnce();
    // Pumps until the condition holds; false when 15 s pass without it.
    static bool pumpUntil(const std::function<bool()>& condition);

    // Runs a chunk; a Lua error fails the test with its message.
    void run(std::string_view code);
    // The first result of a Lua expression, as tostring gives it.
    std::string eval(std::string_view expression);
    // Runs a case script (runner.lua's format); each failing case fails the test.
    void runCaseScript(std::string_view name);
    void expectTrue(const std::string& expression);
    // The text of the Lua error the chunk raises; empty when it raises none.
    std::string errorOf(const std::string& code);
    static std::string loggedSince(size_t mark) { return logged().substr(mark); }
    static void setGlobal(const char* name, const std::shared_ptr<LuaObject>& object);

    // The thing types of the catalog folder "cat" under root; TearDown
    // unloads them unless the test did.
    void loadCatalog(const std::filesystem::path& root);
    // The same for a catalog of these appearances (text form), made once
    // for the program.
    void loadAppearances(std::string_view appearances);
    void unloadCatalog();
    bool m_catalogLoaded = false;

    std::set<std::string> m_globalsBefore;
};
