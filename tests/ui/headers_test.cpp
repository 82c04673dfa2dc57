// Every header compiles on its own, and the widget and layout headers stay
// free of the Lua C API (system headers included: -M, not -MM), QVML, <regex>, GL and FreeType.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "support/paths.h"

namespace {

const std::filesystem::path src = std::filesystem::path(dvtest::sourceDir()) / "src";

std::string runCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

TEST(Headers, EachCompilesAlone)
{
    // One compiler per header, all at once: a failing one prints its name.
    std::string script;
    int headers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(src / "ui")) {
        if (entry.path().extension() != ".h")
            continue;
        ++headers;
        const std::string name = entry.path().filename().string();
        script += "(echo '#include \"ui/" + name + "\"' | g++ -std=c++20 -fsyntax-only -x c++ -I" + src.string() +
                  " - || echo 'FAILED " + name + "') & ";
    }
    script += "wait";
    int status = 0;
    const std::string out = runCommand(script, status);
    EXPECT_GT(headers, 10);
    EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

TEST(Headers, WidgetAndLayoutHeadersStayLight)
{
    for (const char* header : {"ui/uiwidget.h", "ui/uilayout.h"}) {
        int status = 0;
        const std::string deps = runCommand("g++ -std=c++20 -M -I" + src.string() + " " + (src / header).string(), status);
        ASSERT_EQ(status, 0) << deps;
        for (const char* banned : {"/lua.h", "lauxlib.h", "luajit", "markup/qvml", "/regex ", "bits/regex", "GL/", "glew", "freetype", "ft2build"})
            EXPECT_EQ(deps.find(banned), std::string::npos) << header << " pulls in " << banned;
    }
}

} // namespace
