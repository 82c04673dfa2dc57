#pragma once
// The client window (shown, GL context current, graphics, fonts and the widget
// root up) once per test program, and a fresh Lua state with the framework
// registration per test. Scripts run on this thread, which is the main thread,
// or on a second thread that plays the logic thread: what that thread posts to
// g_renderDispatcher waits until pump() drains it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/displaysession.h"
#include "support/support.h"
#include "support/windowpump.h"

namespace bindgl {

// True once the window is mapped and the painter made.
bool haveDisplay();
// Why not (empty when it is): no DISPLAY, no painter, a GL error, the map.
const std::string& sessionFailure();
std::string windowId(); // decimal
const std::filesystem::path& workDir(); // a resource search path

// The window's main loop: polled until a condition or a time-out.
using dvtest::pumpFor;
using dvtest::pumpUntil;
using dvtest::runWhilePumping;
// "Width: 600" style values of xwininfo for the window.
int xwininfoValue(const std::string& field);

} // namespace bindgl

class BindingGLTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk on the main thread; a Lua error fails the test.
    void run(std::string_view code);
    // Runs a chunk on a thread of its own, joined before it returns.
    void runOnLogicThread(std::string_view code);
    // The first result of an expression, through tostring.
    std::string eval(std::string_view expression);
    // The error a chunk raises, empty when it raises none.
    std::string errorOf(std::string_view code);
    // What was logged since the test (or the last call) began.
    std::string takeLog();
    // A case file of tests/fixtures/bindings run by its runner.lua; each
    // failing case fails the test.
    void runCaseScript(std::string_view name);
};

#define REQUIRE_DISPLAY() DV_REQUIRE_SESSION(bindgl::sessionFailure())
