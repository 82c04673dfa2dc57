#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <physfs.h>

#include "base/log/filestream.h"
#include "base/resources/resourcemanager.h"
#include "base/platform/platform.h"
#include "base/stdext/exception.h"
#include "support/support.h"

using namespace dvtest;

namespace {

IsolatedHome g_home;

std::vector<std::string> physfsSearchPath()
{
    std::vector<std::string> out;
    char** list = PHYSFS_getSearchPath();
    for (char** i = list; i && *i; ++i)
        out.emplace_back(*i);
    PHYSFS_freeList(list);
    return out;
}

// Files below a folder as `find` lists them, relative, sorted.
std::vector<std::string> findFiles(const fs::path& dir)
{
    std::vector<std::string> out = lines(sh("find " + quote(dir.string()) + " -type f -printf '%P\\n'"));
    std::sort(out.begin(), out.end());
    return out;
}

class Resources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCwd = fs::current_path();
        g_resources.init(nullptr);
    }
    void TearDown() override
    {
        g_resources.setDownloadLookup({});
        g_resources.setDrawPoolProbe(nullptr);
        g_resources.setCustomUserDir("");
        g_resources.terminate();
        fs::current_path(m_oldCwd);
    }

    // Makes m_work the work directory the way start-up finds it.
    void useWorkDir()
    {
        writeFile(m_work / "init.lua", "-- start\n");
        fs::current_path(m_work.path());
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_EQ(g_resources.getWorkDir(), m_work.dir());
    }

    TempDir m_work;
    fs::path m_oldCwd;
};

} // namespace

// When started by DiscoverWorkDir as a copy of this program placed in a
// prepared folder layout, the program only reports what discovery found.
class DiscoverChild : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!getenv("DV_DISCOVER_CHILD"))
            return;
        g_resources.init(nullptr);
        const bool found = g_resources.discoverWorkDir("init.lua");
        printf("RESULT=%d\nWORKDIR=%s\nMOUNTED=%zu\n", found ? 1 : 0, g_resources.getWorkDir().c_str(),
               physfsSearchPath().size());
        g_resources.terminate();
        fflush(stdout);
        std::_Exit(0);
    }
};
[[maybe_unused]] static const auto* g_discoverChild = ::testing::AddGlobalTestEnvironment(new DiscoverChild);

// Teardown runs without a prior init (an early exit) and runs twice.
TEST(ResourcesLifecycle, TerminateWithoutInitAndTwice)
{
    g_resources.terminate();
    EXPECT_EQ(PHYSFS_isInit(), 0);
    g_resources.init("test_resources");
    EXPECT_NE(PHYSFS_isInit(), 0);
    g_resources.terminate();
    g_resources.terminate();
    EXPECT_EQ(PHYSFS_isInit(), 0);
}

TEST(DiscoverWorkDir, CandidatesInOrder)
{
    TempDir root;
    const fs::path bin = root / "bin";
    fs::create_directories(bin / "game_data");
    fs::create_directories(root / "share" / "pallirex");
    fs::create_directories(root / "cwd");
    const fs::path exe = bin / "test_resources";
    fs::copy_file("/proc/self/exe", exe);
    fs::permissions(exe, fs::perms::owner_all);

    const std::string r = root.path().string();
    const std::map<std::string, fs::path> places = {
        {"cwd", root / "cwd"},       {"bin", bin}, {"game_data", bin / "game_data"},
        {"parent", root.path()},     {"share", root / "share" / "pallirex"},
    };
    struct Case
    {
        std::vector<std::string> holders;
        std::string expected; // empty: none found
    };
    const std::vector<Case> cases = {
        {{"cwd", "bin", "share"}, r + "/cwd/"},
        {{"bin", "parent"}, r + "/bin/"},
        {{"game_data", "parent"}, r + "/bin//game_data/"},
        {{"parent", "share"}, r + "/bin/../"},
        {{"share"}, r + "/bin/../share/pallirex/"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        for (const auto& [name, dir] : places)
            fs::remove(dir / "init.lua");
        for (const std::string& name : c.holders)
            writeFile(places.at(name) / "init.lua", "");
        // A folder that mounts but lacks the file must be unmounted again.
        const CommandResult res =
            runProgram({exe.string()}, {.cwd = root / "cwd", .env = {{"DV_DISCOVER_CHILD", "1"}}});
        ASSERT_EQ(res.status, 0) << res.out << res.err;
        std::map<std::string, std::string> values;
        for (const std::string& line : lines(res.out)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(values["RESULT"], c.expected.empty() ? "0" : "1");
        EXPECT_EQ(values["WORKDIR"], c.expected);
        EXPECT_EQ(values["MOUNTED"], c.expected.empty() ? "0" : "1");
    }
}

TEST_F(Resources, SearchPathPrecedenceMatchesFind)
{
    TempDir a, b, c;
    writeFile(a / "x.txt", "a-x");
    writeFile(a / "sub/y.txt", "a-y");
    writeFile(b / "x.txt", "b-x");
    writeFile(b / "z.txt", "b-z");
    writeFile(b / "sub/y.txt", "b-y");
    writeFile(b / "sub/w.txt", "b-w");
    writeFile(c / "z.txt", "c-z");
    writeFile(c / "q/r.txt", "c-r");

    ASSERT_TRUE(g_resources.addSearchPath(a.dir()));
    ASSERT_TRUE(g_resources.addSearchPath(b.dir()));
    ASSERT_TRUE(g_resources.addSearchPath(c.dir(), true));
    const std::vector<const TempDir*> order = {&c, &a, &b};
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{c.dir(), a.dir(), b.dir()}));
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{c.dir(), a.dir(), b.dir()}));

    std::set<std::string> all;
    for (const TempDir* d : order) {
        for (const std::string& f : findFiles(d->path()))
            all.insert(f);
    }
    for (const std::string& f : all) {
        const TempDir* owner = nullptr;
        for (const TempDir* d : order) {
            const auto files = findFiles(d->path());
            if (std::find(files.begin(), files.end(), f) != files.end()) {
                owner = d;
                break;
            }
        }
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(g_resources.getRealDir("/" + f), owner->dir()) << f;
        EXPECT_EQ(g_resources.readFileContents("/" + f), readFile(*owner / f)) << f;
        EXPECT_TRUE(g_resources.fileExists("/" + f));
    }

    std::vector<std::string> expected;
    for (const std::string& f : all)
        expected.push_back("/" + f);
    EXPECT_EQ(g_resources.listDirectoryFiles("/", true, false, true), expected);
    EXPECT_EQ(g_resources.listDirectoryFiles("/sub"), (std::vector<std::string>{"w.txt", "y.txt"}));
    EXPECT_TRUE(g_resources.directoryExists("/sub"));
    EXPECT_FALSE(g_resources.fileExists("/sub"));

    EXPECT_TRUE(g_resources.removeSearchPath(c.dir()));
    EXPECT_EQ(g_resources.getRealDir("/z.txt"), b.dir());
    EXPECT_FALSE(g_resources.removeSearchPath(c.dir()));
    EXPECT_FALSE(g_resources.addSearchPath((c / "missing").string()));
}

TEST_F(Resources, RelativeSearchPathJoinsFirstEntry)
{
    TempDir a;
    fs::create_directories(a / "addons/extra");
    writeFile(a / "addons/extra/e.txt", "e");
    ASSERT_TRUE(g_resources.addSearchPath(a.dir()));
    // Not a folder by itself (the cwd is elsewhere), but one below the first entry.
    ASSERT_TRUE(g_resources.addSearchPath("addons/extra", true));
    EXPECT_EQ(g_resources.getSearchPaths().front(), a.dir() + "addons/extra");
    EXPECT_EQ(g_resources.readFileContents("/e.txt"), "e");
}

TEST_F(Resources, ZipPackagesMountInListingOrder)
{
    useWorkDir();
    TempDir src;
    writeFile(src / "a/data/same.txt", "from a");
    writeFile(src / "a/data/onlya.txt", "only a");
    writeFile(src / "b/data/same.txt", "from b");
    writeFile(src / "b/data/onlyb.txt", "only b");
    writeFile(src / "r/rootpkg.txt", "root package");
    fs::create_directories(m_work / "packages");
    const std::string pk = (m_work / "packages").string();
    sh("cd " + quote((src / "a").string()) + " && zip -qr " + quote(pk + "/a.zip") + " data");
    sh("cd " + quote((src / "b").string()) + " && zip -qr " + quote(pk + "/b.zip") + " data");
    sh("cd " + quote((src / "r").string()) + " && zip -q " + quote(m_work.string() + "/top.zip") + " rootpkg.txt");
    writeFile(m_work / "packages/notes.txt", "not a package");
    fs::copy_file(m_work / "packages/b.zip", m_work / "packages/c.zipx");

    g_resources.searchAndAddPackages("/packages", ".zip");
    const std::deque<std::string> paths = g_resources.getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], pk + "/a.zip");
    EXPECT_EQ(paths[1], pk + "/b.zip");
    EXPECT_EQ(g_resources.readFileContents("/data/same.txt"), "from a");
    EXPECT_EQ(g_resources.readFileContents("/data/onlyb.txt"), "only b");
    EXPECT_EQ(g_resources.getRealDir("/data/onlyb.txt"), pk + "/b.zip");

    // What the packages hold, as the zip tool lists them.
    std::set<std::string> entries;
    for (const char* z : {"a.zip", "b.zip"})
        for (const std::string& e : lines(sh("unzip -Z1 " + quote(pk + "/" + z))))
            if (e.back() != '/')
                entries.insert("/" + e);
    std::vector<std::string> listed = g_resources.listDirectoryFiles("/data", true, false, true);
    EXPECT_EQ(listed, std::vector<std::string>(entries.begin(), entries.end()));

    g_resources.searchAndAddPackages("/", ".zip");
    EXPECT_EQ(g_resources.getSearchPaths().front(), m_work.string() + "/top.zip");
    EXPECT_EQ(g_resources.readFileContents("/rootpkg.txt"), "root package");
}

TEST_F(Resources, WriteDirSwitching)
{
    useWorkDir();
    TempDir w1, w2;
    ASSERT_TRUE(g_resources.setWriteDir(w1.dir()));
    EXPECT_EQ(g_resources.getSearchPaths().back(), w1.dir());
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{m_work.dir(), w1.dir()}));
    ASSERT_TRUE(g_resources.writeFileContents("one.txt", "1"));
    EXPECT_EQ(readFile(w1 / "one.txt"), "1");

    ASSERT_TRUE(g_resources.setWriteDir(w2.dir()));
    EXPECT_EQ(g_resources.getWriteDir(), w2.dir());
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{m_work.dir(), w2.dir()}));
    EXPECT_EQ(g_resources.getSearchPaths(), std::deque<std::string>{w2.dir()});
    EXPECT_FALSE(g_resources.fileExists("/one.txt"));

    // The work directory as write directory keeps its place when left again.
    ASSERT_TRUE(g_resources.setWriteDir(m_work.dir()));
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{m_work.dir()}));
    ASSERT_TRUE(g_resources.setWriteDir(w1.dir()));
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{m_work.dir(), w1.dir()}));
    EXPECT_TRUE(g_resources.fileExists("/init.lua"));

    EXPECT_FALSE(g_resources.setWriteDir((w1 / "missing").string()));
    EXPECT_EQ(g_resources.getWriteDir(), w1.dir());
}

TEST_F(Resources, UserWriteDirUnderXdgDataHome)
{
    useWorkDir();
    const std::string userDir = g_resources.getUserDir();
    ASSERT_FALSE(userDir.empty());
    EXPECT_EQ(fs::weakly_canonical(userDir), fs::weakly_canonical(g_home.root() / "data" / "pallirex"));
    ASSERT_TRUE(g_resources.setupUserWriteDir("client"));
    EXPECT_EQ(g_resources.getWriteDir(), userDir + "client");
    EXPECT_TRUE(fs::is_directory(userDir + "client"));
    ASSERT_TRUE(g_resources.writeFileContents("settings.qvml", "x: 1\n"));
    EXPECT_EQ(readFile(userDir + "client/settings.qvml"), "x: 1\n");

    // A user folder named on the command line: relative, created with its parents.
    g_resources.setCustomUserDir("custom/user dir");
    ASSERT_TRUE(g_resources.setupUserWriteDir("ignored"));
    EXPECT_EQ(g_resources.getWriteDir(), (m_work / "custom/user dir").string());
    EXPECT_TRUE(fs::is_directory(m_work / "custom/user dir"));
}

TEST_F(Resources, DownloadsFolder)
{
    useWorkDir();
    std::map<std::string, std::string> store = {{"a.png", "PNGDATA"}, {"sub/b.bin", std::string("\0\1\2", 3)}};
    std::vector<std::string> asked;
    g_resources.setDownloadLookup([&](const std::string& name) -> std::shared_ptr<const std::string> {
        asked.push_back(name);
        auto it = store.find(name);
        return it == store.end() ? nullptr : std::make_shared<const std::string>(it->second);
    });
    // On the disk a downloads folder exists too; it must not answer.
    writeFile(m_work / "downloads/disk.png", "disk");

    EXPECT_TRUE(g_resources.fileExists("/downloads/a.png"));
    EXPECT_TRUE(g_resources.fileExists("/downloads/sub/b.bin"));
    EXPECT_FALSE(g_resources.fileExists("/downloads/disk.png"));
    EXPECT_EQ(g_resources.readFileContents("/downloads/a.png"), "PNGDATA");
    EXPECT_EQ(g_resources.readFileContents("/downloads/sub/b.bin"), store["sub/b.bin"]);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.png", "sub/b.bin", "disk.png", "a.png", "sub/b.bin"}));

    // A missed download falls through to the disk for reading.
    EXPECT_EQ(g_resources.readFileContents("/downloads/disk.png"), "disk");

    // Only the leading folder counts.
    asked.clear();
    writeFile(m_work / "x/downloads/a.png", "x");
    EXPECT_TRUE(g_resources.fileExists("/x/downloads/a.png"));
    EXPECT_EQ(g_resources.readFileContents("/x/downloads/a.png"), "x");
    EXPECT_FALSE(g_resources.fileExists("/x/downloads/sub/b.bin"));
    EXPECT_FALSE(g_resources.fileExists("/downloadsa.png"));
    EXPECT_TRUE(asked.empty());

    EXPECT_TRUE(g_resources.directoryExists("/downloads"));
    EXPECT_TRUE(g_resources.directoryExists("/downloads/")); // the disk folder
    fs::remove_all(m_work / "downloads");
    EXPECT_FALSE(g_resources.directoryExists("/downloads/"));
    EXPECT_TRUE(g_resources.directoryExists("/downloads"));

    auto byPath = [&](const std::string& p) { return g_resources.findDownloadedFileByPath(p); };
    for (const std::string p : {"a.png", "/a.png", "downloads/a.png", "/downloads/a.png", "\\downloads\\a.png"}) {
        ASSERT_NE(byPath(p), nullptr) << p;
        EXPECT_EQ(*byPath(p), "PNGDATA") << p;
    }
}

TEST_F(Resources, ReadingFailuresRaise)
{
    useWorkDir();
    writeFile(m_work / "empty.txt", "");
    EXPECT_EQ(g_resources.readFileContents("/empty.txt"), "");
    std::stringstream stream;
    stream << "old";
    g_resources.readFileStream("/empty.txt", stream);
    EXPECT_TRUE(stream.eof());

    writeFile(m_work / "data.bin", std::string("ab\0cd", 5));
    std::stringstream data;
    data.setstate(std::ios::failbit);
    g_resources.readFileStream("/data.bin", data);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(data), {}), std::string("ab\0cd", 5));

    try {
        g_resources.readFileContents("/nope.txt");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("unable to open file '/nope.txt': ", 0), 0u) << e.what();
    }
    EXPECT_THROW(g_resources.openFile("/nope.txt"), stdext::exception);

    // 2 GiB and more is refused before anything is read (a sparse file).
    for (const uintmax_t size : {uintmax_t(1) << 31, (uintmax_t(1) << 31) + 5}) {
        {
            std::ofstream(m_work / "huge.bin");
        }
        fs::resize_file(m_work / "huge.bin", size);
        EXPECT_THROW(g_resources.readFileContents("/huge.bin"), stdext::exception) << size;
    }
}

TEST_F(Resources, WorkDirReads)
{
    useWorkDir();
    writeFile(m_work / "mods/a.lua", "return 1");
    struct Case
    {
        std::string path;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"mods/a.lua", true},      {"/./mods/a.lua", true}, {"\\mods\\a.lua", true},
        {"mods/../init.lua", true}, {"../init.lua", false}, {"mods/../../x", false},
        {"..", false},             {"mods/..", false},      {"C:/mods/a.lua", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.valid) {
            const std::string expected = readFile(m_work / ResourceManager::workDirRelativePath(c.path));
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(g_resources.readFileContentsFromWorkDir(c.path), expected);
            EXPECT_TRUE(g_resources.fileExistsInWorkDir(c.path));
        } else {
            EXPECT_TRUE(ResourceManager::workDirRelativePath(c.path).empty());
            EXPECT_FALSE(g_resources.fileExistsInWorkDir(c.path));
            try {
                g_resources.readFileContentsFromWorkDir(c.path);
                ADD_FAILURE() << "no exception";
            } catch (const stdext::exception& e) {
                EXPECT_EQ(std::string(e.what()), "invalid workdir file path '" + c.path + "'");
            }
        }
    }
    EXPECT_FALSE(g_resources.fileExistsInWorkDir("mods"));
    EXPECT_THROW(g_resources.readFileContentsFromWorkDir("mods/missing.lua"), stdext::exception);
}

TEST_F(Resources, WritingChecksEveryStep)
{
    useWorkDir();
    TempDir w;
    ASSERT_TRUE(g_resources.setWriteDir(w.dir()));

    EXPECT_FALSE(g_resources.writeFileContents("x/y.txt", "no parents"));
    const std::string data = "nested";
    ASSERT_TRUE(g_resources.writeFileContents("/a/b/c.txt", data.data(), uint32_t(data.size()), true));
    EXPECT_EQ(lines(sh("cd " + quote(w.string()) + " && find . -mindepth 1 | sort")),
              (std::vector<std::string>{"./a", "./a/b", "./a/b/c.txt"}));
    EXPECT_EQ(readFile(w / "a/b/c.txt"), "nested");

    writeFile(w / "file", "");
    EXPECT_FALSE(g_resources.makeDirectories("file/sub"));
    EXPECT_FALSE(g_resources.writeFileContents("file/sub/x.txt", data.data(), uint32_t(data.size()), true));
    EXPECT_TRUE(g_resources.makeDir("made"));
    EXPECT_TRUE(fs::is_directory(w / "made"));

    // A full disk: the file-size limit stops the write part-way.
    {
        struct rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = g_resources.writeFileContents("full.txt", std::string(100000, 'x'));
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_EQ(fs::file_size(w / "full.txt"), 4096u);
    }

    EXPECT_TRUE(g_resources.deleteFile("/a/b/c.txt"));
    EXPECT_FALSE(fs::exists(w / "a/b/c.txt"));
    EXPECT_FALSE(g_resources.deleteFile("/a/b/c.txt"));

    // Without a write directory nothing can be written.
    g_resources.terminate();
    g_resources.init(nullptr);
    EXPECT_FALSE(g_resources.writeFileContents("z.txt", "z"));
    EXPECT_THROW(g_resources.createFile("z.txt"), stdext::exception);
}

TEST_F(Resources, FileStreamsOverTheSearchPath)
{
    useWorkDir();
    TempDir w;
    ASSERT_TRUE(g_resources.setWriteDir(w.dir()));
    {
        FileStreamPtr out = g_resources.createFile("s.bin");
        out->addU32(0x01020304);
        out->addString("hi");
        out->close();
    }
    EXPECT_EQ(readFile(w / "s.bin"), std::string("\x04\x03\x02\x01\x02\x00hi", 8));
    FileStreamPtr in = g_resources.openFile("/s.bin");
    EXPECT_EQ(in->name(), "/s.bin");
    EXPECT_EQ(in->getU32(), 0x01020304u);
    EXPECT_EQ(in->getString(), "hi");
}

TEST_F(Resources, DiskListingMountsNothing)
{
    useWorkDir();
    TempDir d;
    writeFile(d / "one.txt", "1");
    writeFile(d / "two/three.txt", "3");
    writeFile(d / "two/four/five.txt", "5");
    const std::vector<std::string> before = physfsSearchPath();

    std::vector<std::string> flat = g_resources.getDirectoryFiles(d.string(), true, false);
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, lines(sh("cd " + quote(d.string()) + " && find . -mindepth 1 -maxdepth 1 -printf '%f\\n' | sort")));

    std::vector<std::string> deep = g_resources.getDirectoryFiles(d.string(), false, true);
    std::sort(deep.begin(), deep.end());
    EXPECT_EQ(deep, lines(sh("find " + quote(d.string()) + " -type f | sort")));

    EXPECT_TRUE(g_resources.getDirectoryFiles((d / "missing").string(), false, true).empty());
    EXPECT_EQ(physfsSearchPath(), before);
    EXPECT_FALSE(g_resources.fileExists("/two/three.txt"));
}

TEST_F(Resources, ResolvePath)
{
    struct Case
    {
        std::string path;
        bool recording;
        std::string expected;
    };
    // No script runs here, so relative paths resolve from the root.
    const std::vector<Case> cases = {
        {"/abs//x.png", false, "/abs/x.png"}, {"rel/a.png", false, "/rel/a.png"},
        {"a//b.png", false, "/a/b.png"},      {"", false, "/"},
        {"rel/a.png", true, "/rel/a.png"},    {"/abs", true, "/abs"},
    };
    static std::atomic<bool> recording{false};
    g_resources.setDrawPoolProbe([] { return recording.load(); });
    for (const Case& c : cases) {
        recording = c.recording;
        EXPECT_EQ(g_resources.resolvePath(c.path), c.expected) << c.path;
    }
}

TEST_F(Resources, NameHelpers)
{
    struct Case
    {
        std::string name, type;
        bool isType;
        std::string guessed;
    };
    const std::vector<Case> cases = {
        {"a.png", "png", true, "a.png"},    {"a", "png", false, "a.png"},
        {"png", "png", false, "png.png"},   {"a.PNG", "png", false, "a.PNG.png"},
        {"x.otml.png", "png", true, "x.otml.png"}, {"", "lua", false, ".lua"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_resources.isFileType(c.name, c.type), c.isType) << c.name;
        EXPECT_EQ(g_resources.guessFilePath(c.name, c.type), c.guessed) << c.name;
    }
    EXPECT_EQ(g_resources.getFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(g_resources.getFileName("a\\b.txt"), "b.txt");
    EXPECT_EQ(g_resources.getFileName("/a/"), "");
    EXPECT_EQ(g_resources.getFileName("plain"), "plain");
    EXPECT_EQ(ResourceManager::normalizePath("\\\\a\\b/c"), "a/b/c");
}

TEST_F(Resources, FileTimeMatchesStat)
{
    useWorkDir();
    writeFile(m_work / "t.txt", "t");
    sh("touch -d '2021-03-04 05:06:07.123456789 UTC' " + quote((m_work / "t.txt").string()));
    // stat's seconds with nanoseconds, turned into 100 ns units since 1601.
    const std::string stamp = lines(sh("stat -c '%.9Y' " + quote((m_work / "t.txt").string())))[0];
    const size_t dot = stamp.find('.');
    const int64_t expected =
        (std::stoll(stamp.substr(0, dot)) + 11644473600LL) * 10000000LL + std::stoll(stamp.substr(dot + 1, 7));
    EXPECT_EQ(g_resources.getFileTime("t.txt"), expected);
    EXPECT_EQ(g_resources.getFileTime("missing.txt"), 0);
}

TEST_F(Resources, ConcurrentReadsAndLookups)
{
    useWorkDir();
    for (int i = 0; i < 8; ++i)
        writeFile(m_work / ("f" + std::to_string(i) + ".txt"), std::string(1000 + i, char('a' + i)));
    static std::atomic<bool> recording{true};
    g_resources.setDrawPoolProbe([] { return recording.load(); });
    const auto store = std::make_shared<const std::string>("downloaded");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const int n = (i + t) % 8;
                const std::string name = "f" + std::to_string(n) + ".txt";
                if (g_resources.readFileContents(name) != std::string(1000 + n, char('a' + n)))
                    ++wrong;
                if (!g_resources.fileExists("/" + name) || g_resources.getUserDir().empty())
                    ++wrong;
                if (g_resources.fileChecksum("/" + name).empty())
                    ++wrong;
                const auto download = g_resources.findDownloadedFile("/x.png");
                if (download && *download != "downloaded")
                    ++wrong;
            }
        });
    }
    // The HTTP client installs and replaces its lookup while others read.
    std::thread installer([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            g_resources.setDownloadLookup([store](const std::string& name) -> std::shared_ptr<const std::string> {
                return name == "x.png" ? store : nullptr;
            });
            g_resources.setDownloadLookup({});
        }
    });
    for (std::thread& t : readers)
        t.join();
    stop = true;
    installer.join();
    EXPECT_EQ(wrong.load(), 0);
}
