#pragma once
// The lines a Python script prints, for the tests that take Python's standard
// library as their reference.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

inline std::vector<std::string> pythonLines(const std::string& script)
{
    const dvtest::CommandResult done = dvtest::runProgram({"python3", "-c", script});
    EXPECT_TRUE(done.ok()) << done.err;
    return dvtest::lines(done.out);
}
