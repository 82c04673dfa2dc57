// The manifest against the running engine: every listed name registered with
// its listed signature, nothing registered unlisted; and the walk itself
// catches a broken registration.
#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "bindingtest.h"
#include "bindings/bind.h"
#include "lua/luainterface.h"

namespace {

bool mentions(const std::vector<std::string>& problems, std::string_view text)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST_F(BindingTest, ManifestMatchesTheRegistration)
{
    ASSERT_GT(manifest().size(), 200u);
    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(BindingTest, WalkCatchesABrokenRegistration)
{
    // g_clock.millis rebound with one argument in its own place of the sequence.
    std::vector<bindings::Bound>& bound = bindings::boundList();
    const auto at = std::find_if(bound.begin(), bound.end(),
                                 [](const bindings::Bound& b) { return b.owner == "g_clock" && b.name == "millis"; });
    ASSERT_NE(at, bound.end());
    const size_t index = static_cast<size_t>(at - bound.begin());
    bindings::tableLambda("g_clock", "millis", [](int64_t ms) { return ms; });
    bound[index] = bound.back();
    bound.pop_back();
    // g_clock.seconds never registered; g_clock.extra registered unlisted;
    // a stray global table.
    g_lua.runBuffer("g_clock.seconds = nil; g_clock.extra = function() end; g_stray = {}", "=break");

    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(mentions(problems, "g_clock millis: listed 0 arguments, bound 1")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "g_clock seconds: not registered")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "g_clock.extra registered but not listed")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "global g_stray registered but not listed")) << joined(problems);
}

TEST_F(BindingTest, WalkCatchesAMissingOrMisplacedBinding)
{
    std::vector<bindings::Bound>& bound = bindings::boundList();
    // A result type other than the listed one.
    for (bindings::Bound& b : bound)
        if (b.owner == "g_stats" && b.name == "types")
            b.result = "string";
    // A binding dropped from the sequence shifts everything after it.
    const auto dropped = std::find_if(bound.begin(), bound.end(), [](const bindings::Bound& b) { return b.name == "isMobile"; });
    ASSERT_NE(dropped, bound.end());
    bound.erase(dropped);
    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(mentions(problems, "g_platform isMobile: registered in its place is g_platform isBrowser")) << joined(problems);

    bindings::boundList().clear();
    EXPECT_TRUE(mentions(walkManifest(manifest(), m_globalsBefore), "- torect not bound"));
}

TEST_F(BindingTest, PendingRowsAreNotRegistered)
{
    // A row listed ahead of its native side may not be faked.
    const auto pending = std::find_if(manifest().begin(), manifest().end(),
                                      [](const ManifestRow& row) { return row.pending() && row.owner != "-"; });
    if (pending == manifest().end())
        GTEST_SKIP() << "no pending rows";
    g_lua.runBuffer(fmt::format("{0} = {0} or {{}} {0}.{1} = function() end", pending->owner, pending->name), "=fake");
    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(mentions(problems, fmt::format("{} {}: pending but registered", pending->owner, pending->name)))
        << joined(problems);
}

TEST_F(BindingTest, ManifestReaderRejectsMalformedRows)
{
    const std::string path = ::testing::TempDir() + "/bad-manifest.tsv";
    {
        std::ofstream out(path);
        out << "# header comment\nowner\tkind\tname\targuments\tresult\tnil\tbase\tstatus\n";
        out << "g_x\tsingleton\tf\t-\tint\t-\t-\n"; // 7 columns
    }
    EXPECT_THROW(readManifest(path), std::runtime_error);
}
