// The sample work directory calls only registered names.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "bindingtest.h"
#include "support/paths.h"

// Finds calls by pattern in the script text, without running the sample. Each name must be a
// function in the live Lua state and also have a manifest row that is not pending.
TEST_F(BindingTest, SampleScriptsCallOnlyRegisteredNames)
{
    // table.name( or table:name( ; assignments of handlers (g_app.onRun = ...) are the scripts' own.
    const std::regex call(R"(\b(g_[A-Za-z]+)[.:]([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    int calls = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dvtest::sourceDir() + "/sample")) {
        if (entry.path().extension() != ".lua")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Kept in a named string because the regex iterator refers to this text throughout the
        // loop.
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
            // Joined with a dot even for colon calls, since type() needs an expression and
            // table:name is none.
            const std::string name = (*it)[1].str() + "." + (*it)[2].str();
            EXPECT_EQ(eval("type(" + name + ")"), "function") << entry.path() << ": " << name;
            bool listed = false;
            for (const ManifestRow& row : manifest())
                listed |= row.owner == (*it)[1].str() && row.name == (*it)[2].str() && !row.pending();
            EXPECT_TRUE(listed) << name;
            ++calls;
        }
    }
    // Guards against a pass with nothing checked, should the directory or the pattern stop
    // matching.
    EXPECT_GT(calls, 10);
}
