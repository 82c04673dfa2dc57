#include <map>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/resources/resourcemanager.h"
#include "support/signingkey.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// When started by the relaunch test as a copy of this program, the program
// only runs the start-up check and reports its result.
class RelaunchChild : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!getenv("DV_RELAUNCH_CHILD"))
            return;
        g_resources.init(nullptr);
        const std::vector<std::string> args = {g_resources.getBinaryPath().string(), "a b", "--x=\"1\""};
        const bool started = g_resources.launchNewerExecutable(args);
        printf("RESULT=%d\n", started ? 1 : 0);
        g_resources.terminate();
        fflush(stdout);
        std::_Exit(0);
    }
};
[[maybe_unused]] const auto* g_relaunchChild = ::testing::AddGlobalTestEnvironment(new RelaunchChild);

// Likewise for writing a new executable from the folder it runs in.
class UpdateChild : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!getenv("DV_UPDATE_CHILD"))
            return;
        g_resources.init(nullptr);
        if (!g_resources.discoverWorkDir("init.lua"))
            std::_Exit(3);
        // The parent signed the program with a key of its own.
        g_resources.setUpdateKey(readFile("update.key"));
        const auto body = std::make_shared<const std::string>("#!/bin/sh\n");
        const auto signature = std::make_shared<const std::string>(readFile("new.sig"));
        g_resources.setDownloadLookup([body, signature](const std::string& name) -> std::shared_ptr<const std::string> {
            return name == "new" ? body : name == "new.sig" ? signature : nullptr;
        });
        g_resources.updateExecutable("/new");
        g_resources.setDownloadLookup({});
        g_resources.terminate();
        std::_Exit(0);
    }
};
[[maybe_unused]] const auto* g_updateChild = ::testing::AddGlobalTestEnvironment(new UpdateChild);

constexpr int64_t T0 = 1600000000;

enum class Kind { Script, Data, Symlink, Folder };

struct Entry
{
    std::string name;
    int64_t age; // seconds after the running program's time
    Kind kind = Kind::Script;
    fs::perms mode = fs::perms(0755);
};

struct Case
{
    std::string title;
    std::vector<Entry> entries;
    std::string started; // empty: nothing is started
    bool result;
    std::set<std::string> survivors; // besides the running program and the test's own files
    std::string program = "Dornavel";
};

} // namespace

TEST(LaunchNewerExecutable, KeepsAndStartsOnlyTheNewestCopy)
{
    const std::vector<Case> cases = {
        {"older copies are deleted",
         {{"Dornavel-100", -10}, {"Dornavel-200", -5}},
         "",
         false,
         {}},
        {"newest strictly newer copy starts; unrelated names survive",
         {{"Dornavel-100", 10},
          {"Dornavel-300", 20},
          {"Dornavel-50", -10},
          {"Dornavel-tools", 30},
          {"Dornavel-12x", 30},
          {"Dornavel-300.dat", 40, Kind::Data},
          {"dornavel-999", 50},
          {"Other-999", 60},
          {"Dornavel-", 60},
          {"Dornavel-777", 70, Kind::Folder}},
         "Dornavel-300",
         true,
         {"Dornavel-300", "Dornavel-tools", "Dornavel-12x", "Dornavel-300.dat", "dornavel-999", "Other-999",
          "Dornavel-", "Dornavel-777"}},
        {"copies others can change, or links, never start",
         {{"Dornavel-900", 50, Kind::Script, fs::perms(0777)},
          {"Dornavel-850", 45, Kind::Script, fs::perms(0775)},
          {"Dornavel-800", 40, Kind::Symlink},
          {"Dornavel-700", 30}},
         "Dornavel-700",
         true,
         {"Dornavel-700", "target-script"}},
        {"an equally old copy does not displace the program", {{"Dornavel-100", 0}}, "", false, {}},
        {"a failed start reports false and keeps the newest",
         {{"Dornavel-100", 10, Kind::Script, fs::perms(0644)}, {"Dornavel-90", 5}},
         "",
         false,
         {"Dornavel-100"}},
        {"a running copy replaces the original and is replaced by a newer copy",
         {{"Dornavel", -10}, {"Dornavel-2000", 10}, {"Dornavel-500", -20}},
         "Dornavel-2000",
         true,
         {"Dornavel-2000"},
         "Dornavel-1000"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir d;
        const fs::path exe = d / c.program;
        fs::copy_file("/proc/self/exe", exe);
        fs::permissions(exe, fs::perms(0755));
        const fs::path ran = d / "ran";
        const std::string script = "#!/bin/sh\n{ printf '%s\\0' \"$0\" \"$@\"; } > " + quote(ran.string() + ".tmp") +
                                   " && mv " + quote(ran.string() + ".tmp") + " " + quote(ran.string()) + "\n";
        const auto stamp = [&](const fs::path& p, int64_t age) {
            sh("touch -h -d @" + std::to_string(T0 + age) + " " + quote(p.string()));
        };
        stamp(exe, 0);
        for (const Entry& e : c.entries) {
            const fs::path p = d / e.name;
            switch (e.kind) {
            case Kind::Script:
            case Kind::Data:
                writeFile(p, e.kind == Kind::Script ? script : "data");
                fs::permissions(p, e.mode);
                break;
            case Kind::Symlink:
                writeFile(d / "target-script", script);
                fs::permissions(d / "target-script", fs::perms(0755));
                stamp(d / "target-script", e.age);
                fs::create_symlink(d / "target-script", p);
                break;
            case Kind::Folder:
                fs::create_directories(p);
                break;
            }
            stamp(p, e.age);
        }

        const CommandResult res = runProgram({exe.string()}, {.cwd = d.path(), .env = {{"DV_RELAUNCH_CHILD", "1"}}});
        ASSERT_EQ(res.status, 0) << res.out << res.err;
        EXPECT_NE(res.out.find(std::string("RESULT=") + (c.result ? "1" : "0")), std::string::npos) << res.out;

        if (!c.started.empty()) {
            bool appeared = false;
            for (int i = 0; i < 500 && !(appeared = fs::exists(ran)); ++i)
                usleep(10000);
            ASSERT_TRUE(appeared);
            std::vector<std::string> argv;
            const std::string data = readFile(ran);
            for (size_t start = 0; start < data.size();) {
                const size_t end = data.find('\0', start);
                argv.push_back(data.substr(start, end - start));
                start = end + 1;
            }
            EXPECT_EQ(argv, (std::vector<std::string>{(d / c.started).string(), exe.string(), "a b", "--x=\"1\""}));
            fs::remove(ran);
        } else {
            usleep(200000);
            EXPECT_FALSE(fs::exists(ran));
        }

        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(d.path()))
            left.insert(entry.path().filename().string());
        std::set<std::string> expected = c.survivors;
        expected.insert(c.program);
        EXPECT_EQ(left, expected);
    }
}

TEST(UpdateExecutable, RunningCopyWritesACopyOfTheFamily)
{
    TempDir d;
    const fs::path exe = d / "Dornavel-1000";
    fs::copy_file("/proc/self/exe", exe);
    writeFile(d / "init.lua", "");
    const SigningKey key;
    writeFile(d / "update.key", key.publicKey());
    writeFile(d / "new.sig", key.sign("#!/bin/sh\n"));
    const CommandResult res = runProgram({exe.string()}, {.cwd = d.path(), .env = {{"DV_UPDATE_CHILD", "1"}}});
    ASSERT_EQ(res.status, 0) << res.out << res.err;
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(d.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "Dornavel-1000" && name != "init.lua" && name != "update.key" && name != "new.sig")
            copies.push_back(name);
    }
    ASSERT_EQ(copies.size(), 1u);
    const std::string digits = copies[0].substr(std::string("Dornavel-").size());
    EXPECT_EQ(copies[0].rfind("Dornavel-", 0), 0u) << copies[0];
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << copies[0];
    EXPECT_EQ(readFile(d / copies[0]), "#!/bin/sh\n");
    EXPECT_EQ(sh("stat -c %a " + quote((d / copies[0]).string())), "755\n");
}
