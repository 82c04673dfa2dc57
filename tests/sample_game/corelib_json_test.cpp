// The sample's JSON reader (corelib) run in the real engine on a table of
// texts, each answer compared with what Python's json module reads.
#include <gtest/gtest.h>

#include "sampleenv.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

// One text a line: the login service's shapes, every kind of value and
// escape, and malformed texts a server could send.
const char* const CASES[] = {
    R"({"session":"ab12","playdata":{"worlds":[{"id":0,"name":"Sample","externaladdress":"127.0.0.1","externalport":7172}],"characters":[{"worldid":0,"name":"Aria","level":8}]}})",
    R"(  [1, -2, 3.5, -0.25, 1e3, 2E-2, 0, -0]  )",
    R"({"a":true,"b":false,"c":null,"d":[],"e":{}})",
    R"("esc \" \\ \/ \b \f \n \r \t end")",
    R"("\u00e9\u4e2d\ud83d\ude00 é")",
    R"([[[["deep"]]]])",
    R"({"dup":1,"dup":2})",
    R"({"a":1,})",
    R"([1,2)",
    R"({"a" 1})",
    R"("unterminated)",
    R"("bad \x escape")",
    R"("short \u12 escape")",
    R"(01)",
    R"(-)",
    R"(1.)",
    R"(.5)",
    R"(1e)",
    R"(1e+)",
    R"(-01)",
    R"(12.5e-1)",
    R"(tru)",
    R"(NaN)",
    R"([1] 2)",
    R"()",
    R"({"a":[1,{"b":null}],"c":"d"})",
    "\"tab\tinside\"",
};

// The client and the Python script read the same cases.txt, number its lines from 1 and report
// each as "n ok" with a canonical text or "n bad", so a wrong value, a wrong verdict and a missing
// or reordered answer all show up as a difference between two string lists.
TEST(CorelibJson, ReadsWhatPythonReads)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("corelib_json"), home("corelib_json_home");
    // Without the recursive option this copies only the files directly in the folder, not its
    // subfolders.
    fs::copy(fs::path(dvtest::sourceDir()) / "sample/corelib", work.path() / "corelib");
    // A line's place is its case number, so no case may hold a raw newline. The empty case still
    // counts, because the Lua pattern matches an empty line that ends in a newline.
    std::string cases;
    for (const char* text : CASES)
        cases += std::string(text) + "\n";
    writeFile(work.path() / "cases.txt", cases);
    writeFile(work.path() / "init.lua", R"(
g_modules.discoverModules()
g_modules.ensureModuleLoaded("corelib")
local function canon(v)
  if v == corelib.null then return "null" end
  local t = type(v)
  if t == "boolean" then return tostring(v) end
  if t == "number" then
    if v == math.floor(v) and math.abs(v) < 1e15 then return string.format("%d", v) end
    return string.format("%.17g", v)
  end
  if t == "string" then
    return '"' .. v:gsub('[%c"\\]', function(c) return string.format("\\u%04x", c:byte()) end) .. '"'
  end
  if next(v) == nil then return "{}" end
  if #v > 0 then
    local items = {}
    for i = 1, #v do items[i] = canon(v[i]) end
    return "[" .. table.concat(items, ",") .. "]"
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys)
  local items = {}
  for i, k in ipairs(keys) do items[i] = canon(k) .. ":" .. canon(v[k]) end
  return "{" .. table.concat(items, ",") .. "}"
end
local n = 0
for line in g_resources.readFileContents("/cases.txt"):gmatch("([^\n]*)\n") do
  n = n + 1
  local value, why = corelib.parseJson(line)
  if value == nil then
    assert(type(why) == "string")
    g_logger.info(string.format("[case] %d bad", n))
  else
    g_logger.info(string.format("[case] %d ok %s", n, canon(value)))
  end
end
g_app.exit()
)");
    writeFile(work.path() / "config.ini", "[graphics]\nmaxAtlasSize = 2048\nmapAtlasSize = 512\nforegroundAtlasSize = 512\n");
    RunOptions options;
    options.cwd = work.path();
    options.env = sampleEnv(home.path());
    Process child({dvtest::binaryDir() + "/src/Dornavel"}, options);
    const auto result = child.wait(120s);
    ASSERT_TRUE(result) << child.out() << child.err();

    // The marker "[case] " is 7 characters long, so whatever the logger puts before it is dropped
    // and "2 bad" is what remains.
    std::vector<std::string> got;
    for (const std::string& line : lines(result->out + result->err))
        if (const size_t at = line.find("[case] "); at != std::string::npos)
            got.push_back(line.substr(at + 7));
    const CommandResult python = runProgram(
        {"/usr/bin/python3", dvtest::sourceDir() + "/tests/sample_game/json_canon.py", (work.path() / "cases.txt").string()});
    const std::vector<std::string> want = lines(python.out);
    // Checked before the comparison, since two empty lists would be equal if neither side had
    // answered.
    ASSERT_EQ(want.size(), std::size(CASES)) << python.err;
    EXPECT_EQ(got, want) << result->out << result->err;
}

} // namespace
