// Helpers of the launcher tests on top of the shared test support: commands,
// files and folders come from there; signing and digests by openssl and
// sha256sum are the launcher's own.
#pragma once

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <filesystem>
#include <string>

namespace lt {

namespace fs = std::filesystem;

using dvtest::quote;
using dvtest::readFile;
using dvtest::TempDir;
using dvtest::writeFile;

// The launcher variant under test and the private half of the key it trusts,
// both made by the build in its folder.
inline std::string testLauncher()
{
    return dvtest::inBinaryDir(DV_TEST_LAUNCHER);
}
inline std::string testPrivateKey()
{
    return dvtest::inBinaryDir(DV_TEST_PRIVATE_KEY);
}

// Runs a shell command line; returns its standard output. Fails the test on a non-zero status.
std::string run(const std::string& command);
// Signs file with the private key and writes the raw 64-byte signature to sig.
void opensslSign(const fs::path& key, const fs::path& file, const fs::path& sig);
// The lower-case digest as sha256sum prints it.
std::string sha256sum(const fs::path& file);

} // namespace lt
