/*
 * Runs a script through the shell and cuts its output file into fields, each a decimal byte count,
 * a newline and that many bytes. The fields alternate between input and expected. A failed run is
 * reported and gives an empty list, so callers should assert the record count before they compare.
 */
#pragma once
// Runs one of the Python oracle scripts beside these tests, which writes
// length-prefixed (input, expected) records to a file, and reads them back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "support/paths.h"

inline std::vector<std::pair<std::string, std::string>> oracleRecords(const std::string& script, const std::string& args)
{
    const dvtest::TempDir dir("html_oracle");
    const auto out = dir / "records";
    const std::string command = "/usr/bin/python3 " + dvtest::quote(std::string(dvtest::sourceDir() + "/tests/html/") + script) +
                                " " + args + " " + dvtest::quote(out);
    const dvtest::CommandResult made = dvtest::run(command);
    EXPECT_TRUE(made.ok()) << command << "\n" << made.err;
    if (!made.ok())
        return {};
    const std::string data = dvtest::readFile(out);
    std::vector<std::pair<std::string, std::string>> records;
    size_t pos = 0;
    // From "3\nabc2\nhi" the first call takes "abc" and the second "hi". The count lets a field
    // contain newlines itself. No further newline means the end of the data.
    const auto next = [&](std::string& field) {
        const size_t nl = data.find('\n', pos);
        if (nl == std::string::npos)
            return false;
        const size_t length = std::stoul(data.substr(pos, nl - pos));
        field = data.substr(nl + 1, length);
        pos = nl + 1 + length;
        return true;
    };
    std::string input, expected;
    while (next(input) && next(expected))
        records.emplace_back(input, expected);
    return records;
}
