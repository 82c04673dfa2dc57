// Where tests find the source and build folders, and that no object of the
// build depends on them: a fresh clone in another folder must reuse the cache.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/paths.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

// Resolves the /proc/self/exe link to the running test program and requires it to lie below
// binaryDir(). CMakeCache.txt and this library's own header serve as landmarks, so a wrong folder
// that merely exists does not pass.
TEST(Paths, FoundFromTheProgramsOwnPlace)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path binary = dvtest::binaryDir();
    EXPECT_TRUE(fs::exists(binary / "CMakeCache.txt")) << binary;
    // rfind with start 0 can match at the front only, so this is a starts-with test. The added
    // slash matters: without it /b/build would also match a program in /b/build2.
    EXPECT_EQ(self.string().rfind(binary.string() + "/", 0), 0u) << self << " is not under " << binary;
    const fs::path source = dvtest::sourceDir();
    EXPECT_TRUE(fs::exists(source / "tests/support/paths.h")) << source;
}

// Calls the finders in paths_detail directly, so each step sees the environment as it was set just
// before. The variables are unset again after use, because later tests in this process read the
// same environment.
TEST(Paths, EnvironmentOverridesAndMissingCacheIsNamed)
{
    dvtest::TempDir dir;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // findSourceDir reads the file.
    std::ofstream(dir.path() / "CMakeCache.txt") << "# a cache\nCMAKE_HOME_DIRECTORY:INTERNAL=/somewhere/src\n";
    ::unsetenv("DV_SOURCE_DIR");
    EXPECT_EQ(dvtest::paths_detail::findSourceDir(dir.path().string()), "/somewhere/src");
    ::setenv("DV_SOURCE_DIR", "/elsewhere", 1);
    // The cache still names /somewhere/src, so this shows that the variable wins over a readable
    // cache.
    EXPECT_EQ(dvtest::paths_detail::findSourceDir(dir.path().string()), "/elsewhere");
    ::unsetenv("DV_SOURCE_DIR");
    // The variable has to be unset by now, or it would answer before the missing cache is noticed.
    // The message must name it, so that whoever reads the error learns the way out.
    try {
        dvtest::paths_detail::findSourceDir((dir.path() / "none").string());
        ADD_FAILURE() << "a folder without a cache gave a source folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("DV_SOURCE_DIR"), std::string::npos) << e.what();
    }
    ::setenv("DV_BINARY_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(dvtest::paths_detail::findBinaryDir(), dir.path().string());
    ::unsetenv("DV_BINARY_DIR");
    EXPECT_EQ(dvtest::paths_detail::findBinaryDir(), dvtest::binaryDir());
}

// A definition that holds the clone's folder makes every object that sees it
// miss the compiler cache in another clone.
TEST(Paths, NoDefinitionHoldsTheSourceOrBuildFolder)
{
    std::ifstream in(dvtest::binaryDir() + "/compile_commands.json");
    ASSERT_TRUE(in) << "no compile_commands.json in " << dvtest::binaryDir();
    const auto commands = nlohmann::json::parse(in);
    // Guards against an empty pass: a database with few or no entries would hold no offending
    // definition either.
    ASSERT_GT(commands.size(), 100u);
    std::string found;
    for (const auto& entry : commands) {
        const std::string file = entry.at("file");
        std::istringstream words(entry.at("command").get<std::string>());
        for (std::string word; words >> word;) {
            if (word.rfind("-D", 0) != 0)
                continue;
            // Offenders are gathered rather than asserted one by one, so a single failure lists
            // them together with their files.
            if (word.find(dvtest::sourceDir()) != std::string::npos || word.find(dvtest::binaryDir()) != std::string::npos)
                found += file + ": " + word + "\n";
        }
    }
    EXPECT_EQ(found, "");
}

// The files the build writes and compiles (the test programs' units, embedded
// pictures) name other files only relative to themselves.
TEST(Paths, NoGeneratedSourceHoldsTheSourceOrBuildFolder)
{
    std::ifstream in(dvtest::binaryDir() + "/compile_commands.json");
    ASSERT_TRUE(in) << "no compile_commands.json in " << dvtest::binaryDir();
    const auto commands = nlohmann::json::parse(in);
    size_t generated = 0;
    std::string found;
    for (const auto& entry : commands) {
        const std::string file = entry.at("file");
        // Keeps only files below the build folder; sources of the repository are skipped.
        if (file.rfind(dvtest::binaryDir() + "/", 0) != 0)
            continue;
        ++generated;
        std::ifstream source(file);
        ASSERT_TRUE(source) << file;
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        if (text.find(dvtest::sourceDir()) != std::string::npos || text.find(dvtest::binaryDir()) != std::string::npos)
            found += file + "\n";
    }
    // Without this count the test would pass when no entry lies in the build folder.
    EXPECT_GT(generated, 0u) << "no generated source: the test programs are built from units";
    EXPECT_EQ(found, "");
}
