/*
 * Runs commands for the launcher tests; signing and hashing both go through the same run, so a
 * failing tool marks the test failed without stopping it.
 */
#include "helpers.h"

#include <gtest/gtest.h>

namespace lt {

std::string run(const std::string& command)
{
    const dvtest::CommandResult result = dvtest::run(command);
    EXPECT_TRUE(result.ok()) << "command failed: " << command << "\n" << result.err;
    return result.out;
}

void opensslSign(const fs::path& key, const fs::path& file, const fs::path& sig)
{
    run(std::string(DV_OPENSSL) + " pkeyutl -sign -rawin -inkey " + quote(key) + " -in " + quote(file) + " -out "
        + quote(sig));
}

std::string sha256sum(const fs::path& file)
{
    const std::string out = run("sha256sum " + quote(file));
    // The digest's 64 hex digits come before the file name; empty output gives an empty string.
    return out.substr(0, 64);
}

} // namespace lt
