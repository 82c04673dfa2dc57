/*
 * Drives the global resource manager through the steps of a client update: unpacking downloads,
 * extracting archives, computing checksums and replacing files in the work directory. A fixture
 * puts a map of strings in place of real downloads and collects log messages, so a test prepares
 * bytes, calls g_resources, then inspects the disk and the log. Expected results come mostly from
 * external tools such as xz, bsdtar, sha256sum and Python, which must be installed. The resource
 * manager and logger are shared by the whole process, so the fixture has to undo its hooks, limits
 * and current directory after each test.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/stat.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "support/signingkey.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// PhysFS's own view of the mounted folders, in search order, for comparison with what the resource
// manager reports.
std::vector<std::string> updateSearchPath()
{
    std::vector<std::string> out;
    char** list = PHYSFS_getSearchPath();
    // The list ends with a null pointer, and the list itself is null when PhysFS could not build
    // it; that case gives an empty vector.
    for (char** i = list; i && *i; ++i)
        out.emplace_back(*i);
    PHYSFS_freeList(list);
    return out;
}

std::string crc32Of(const fs::path& file)
{
    // "%x" pads nothing, so leading zeros are absent and an empty file gives "0". The empty end
    // string keeps a newline out of the result, which is compared as it stands.
    return sh("/usr/bin/python3 -c \"import sys, zlib; print('%x' % zlib.crc32(open(sys.argv[1], 'rb').read()), "
              "end='')\" " + quote(file.string()));
}

std::string sha256Of(const fs::path& file)
{
    // Reading from standard input keeps the file name out of the output; the first 64 characters
    // are the SHA-256 digest in hex.
    return sh("sha256sum < " + quote(file.string())).substr(0, 64);
}

// Every file below a folder, relative, sorted.
std::vector<std::string> treeFiles(const fs::path& dir)
{
    // A folder that was never created gives the same empty list as an empty one, so tests can ask
    // about a target that was refused.
    if (!fs::exists(dir))
        return {};
    std::vector<std::string> out = lines(sh("find " + quote(dir.string()) + " -type f -printf '%P\\n'"));
    // find lists entries in no fixed order, and callers compare the result with lists written in
    // sorted order.
    std::sort(out.begin(), out.end());
    return out;
}

// `diff -r` of two trees; empty when they are equal.
std::string diffTrees(const fs::path& a, const fs::path& b)
{
    // diff exits with 1 when the trees differ, hence "|| true". Its error output is part of the
    // result, so a missing tree also gives a non-empty string.
    return sh("diff -r " + quote(a.string()) + " " + quote(b.string()) + " 2>&1 || true");
}

// Mixed content that compresses, with every byte value.
std::string sampleData(size_t size)
{
    std::string data;
    data.reserve(size);
    // The fixed seed makes the data repeatable: equal sizes give equal bytes, and a shorter sample
    // is the start of a longer one.
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Indexes 0, 7, 14 and so on take the top byte of the generator, the rest a letter from
        // 'a' to 'm'. Index 15, for instance, gives 15 % 13 = 2, so 'c'.
        data += (i % 7 == 0) ? static_cast<char>(x >> 24) : static_cast<char>('a' + i % 13);
    }
    return data;
}

// Gives each test a fresh work directory and write directory, with downloads served from
// m_downloads. Tests fill that map before calling the resource manager.
class Update : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the directory changes below, because TearDown returns to it.
        m_oldCwd = fs::current_path();
        g_resources.init(nullptr);
        writeFile(m_work / "init.lua", "");
        fs::current_path(m_work.path());
        // A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.setWriteDir(m_user.dir()));
        // The map is searched at each call, so a test may add or replace downloads at any time. An
        // unknown name gives null, while a known name with no content gives a pointer to an empty
        // string; the messages for "missing.zip" and "empty.zip" depend on that difference.
        g_resources.setDownloadLookup([this](const std::string& name) -> std::shared_ptr<const std::string> {
            auto it = m_downloads.find(name);
            return it == m_downloads.end() ? nullptr : std::make_shared<const std::string>(it->second);
        });
        // The text arrives as a view, so it is copied into m_log.
        g_logger.setOnLog([this](Fw::LogLevel, std::string_view text, int64_t) { m_log.emplace_back(text); });
    }
    void TearDown() override
    {
        // Both callbacks hold a pointer to this fixture and must be gone before it is destroyed.
        g_logger.setOnLog({});
        g_resources.setDownloadLookup({});
        // ExtractionCaps lowers these limits on the shared manager; without the reset they would
        // carry over into later tests.
        g_resources.setArchiveLimits(ResourceManager::ARCHIVE_ENTRY_LIMIT, ResourceManager::ARCHIVE_TOTAL_LIMIT);
        g_resources.terminate();
        // The temporary folders are members and are destroyed after TearDown, so the process has
        // left m_work by then.
        fs::current_path(m_oldCwd);
    }

    // Reads the file at once: changing it afterwards does not change the download. A name used
    // twice keeps the later content.
    void addDownload(const std::string& name, const fs::path& file) { m_downloads[name] = readFile(file); }

    // The messages logged so far (they reach the callback through the dispatcher).
    std::vector<std::string> logged()
    {
        // Without this poll, messages still queued in the dispatcher would be absent from m_log.
        g_dispatcher.poll();
        return m_log;
    }
    // Matches the text anywhere in a message, not just at its start. m_log keeps growing during a
    // test, so a match may stem from an earlier step; cases that must be told apart have the file
    // name in the text.
    bool loggedStartingWith(const std::string& prefix)
    {
        for (const std::string& m : logged())
            if (m.find(prefix) != std::string::npos)
                return true;
        return false;
    }

    // m_work is the current and work directory, m_user the write directory. m_src holds inputs and
    // reference results outside both, so they never show up in listings of the other two.
    TempDir m_work, m_user, m_src;
    fs::path m_oldCwd;
    // Keyed by the name without a leading slash, for example "pack/f.txt".
    std::map<std::string, std::string> m_downloads;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(Update, LzmaFormatsOfTheStandardTools)
{
    const std::string data = sampleData(300000);
    writeFile(m_src / "data.bin", data);
    const std::string in = quote((m_src / "data.bin").string());
    // "-c" sends the result to standard output and leaves data.bin in place, which the later
    // rounds and the checksum comparison need.
    const std::map<std::string, std::string> tools = {
        {"d.xz", "xz -c " + in}, {"d.lzma", "xz --format=lzma -c " + in}, {"d.lz", "lzip -c " + in}};
    for (const auto& [name, command] : tools) {
        SCOPED_TRACE(name);
        sh(command + " > " + quote((m_src / name).string()));
        addDownload(name, m_src / name);
        ASSERT_TRUE(g_resources.writeDownloadedFile(name, "out/" + name + ".bin", true));
        EXPECT_EQ(sha256Of(m_user / ("out/" + name + ".bin")), sha256Of(m_src / "data.bin"));

        // Truncated: refused, nothing written.
        const std::string compressed = readFile(m_src / name);
        // The same key is reused with half of each format's stream, so every format has to detect
        // its own early end.
        m_downloads["cut"] = compressed.substr(0, compressed.size() / 2);
        EXPECT_FALSE(g_resources.writeDownloadedFile("cut", "out/cut.bin", true));
        EXPECT_FALSE(fs::exists(m_user / "out/cut.bin"));
        EXPECT_TRUE(loggedStartingWith("LZMA decompression failed: "));
    }

    // Not compressed at all.
    m_downloads["plain"] = data;
    EXPECT_FALSE(g_resources.writeDownloadedFile("plain", "out/plain.bin", true));
    EXPECT_FALSE(fs::exists(m_user / "out/plain.bin"));
    // Without the flag the bytes are written as they are.
    ASSERT_TRUE(g_resources.writeDownloadedFile("plain", "out/plain.bin", false));
    EXPECT_EQ(readFile(m_user / "out/plain.bin"), data);
}

TEST_F(Update, LzmaMemoryLimit)
{
    // A .lzma header asking for a 4 GiB dictionary: the decoder refuses it
    // instead of reserving the memory, as xz does with the same limit.
    writeFile(m_src / "small", "hello");
    sh("xz --format=lzma -c " + quote((m_src / "small").string()) + " > " + quote((m_src / "big.lzma").string()));
    std::string stream = readFile(m_src / "big.lzma");
    // In a .lzma header, bytes 1 to 4 are the dictionary size, lowest byte first, so four 0xff
    // bytes ask for 4294967295 bytes. The rest of the stream stays as xz wrote it.
    for (int i = 1; i <= 4; ++i)
        stream[i] = '\xff';
    writeFile(m_src / "big.lzma", stream);
    // Checks the altered stream against xz first: "echo $?" turns the exit status into output, and
    // anything but 0 means xz refused it too.
    EXPECT_NE(sh("xz --format=lzma -dc --memlimit=256MiB " + quote((m_src / "big.lzma").string()) +
                 " > /dev/null 2>&1; echo $?"),
              "0\n");
    std::string out;
    EXPECT_FALSE(g_resources.lzmaDecompress(stream, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(loggedStartingWith("LZMA decompression failed: 6")); // LZMA_MEMLIMIT_ERROR
}

TEST_F(Update, LzmaOutputCap)
{
    // The size is part of the file name, so the streams for the cap and for one byte more exist
    // side by side.
    const auto zeros = [&](uint64_t size) {
        const fs::path file = m_src / ("zeros-" + std::to_string(size) + ".xz");
        // The fastest preset: any stream of that many zeros will do.
        sh("head -c " + std::to_string(size) + " /dev/zero | xz -0 -c > " + quote(file.string()));
        return file;
    };
    // Exactly the cap is accepted.
    std::string out;
    EXPECT_TRUE(g_resources.lzmaDecompress(readFile(zeros(ResourceManager::LZMA_OUTPUT_LIMIT)), out));
    EXPECT_EQ(out.size(), ResourceManager::LZMA_OUTPUT_LIMIT);
    // Assigning a fresh string lets the 256 MiB buffer go before the next large stream is made;
    // clear() would usually keep the capacity.
    out = std::string();

    // One byte more is refused and nothing is written.
    addDownload("zeros.xz", zeros(ResourceManager::LZMA_OUTPUT_LIMIT + 1));
    EXPECT_FALSE(g_resources.writeDownloadedFile("zeros.xz", "zeros.bin", true));
    EXPECT_FALSE(fs::exists(m_user / "zeros.bin"));
    EXPECT_TRUE(loggedStartingWith("LZMA decompression output exceeded limit (268435456 bytes)"));
}

TEST_F(Update, DownloadNamesWithFolderPrefix)
{
    m_downloads["pack/f.txt"] = "content";
    // All five spellings must reach the single key "pack/f.txt": a leading slash, a "downloads"
    // folder in front and backslashes make no difference.
    for (const std::string name : {"pack/f.txt", "/pack/f.txt", "downloads/pack/f.txt", "/downloads/pack/f.txt",
                                   "\\downloads\\pack\\f.txt"}) {
        SCOPED_TRACE(name);
        // Removes the previous round's result, so the content read below was written in this
        // round. In the first round there is nothing to remove, which is not an error.
        fs::remove(m_user / "t/f.txt");
        ASSERT_TRUE(g_resources.writeDownloadedFile(name, "/t/f.txt", false));
        EXPECT_EQ(readFile(m_user / "t/f.txt"), "content");
    }
    EXPECT_FALSE(g_resources.writeDownloadedFile("nothing.txt", "t/n.txt", false));
    EXPECT_TRUE(loggedStartingWith("Cannot find downloaded file 'nothing.txt'"));
}

namespace {

// A tree without empty folders (the extraction creates folders only for files).
void makeTree(const fs::path& root)
{
    writeFile(root / "pkg/a.txt", "a");
    writeFile(root / "pkg/data/b.png", sampleData(5000));
    // The explicit length is needed because the first byte is zero, where a plain C string would
    // end.
    writeFile(root / "pkg/data/sub/c.bin", std::string("\0\1\2\3", 4));
    writeFile(root / "pkg/mydata/x.png", "x");
    writeFile(root / "pkg/data.txt", "not the folder");
    writeFile(root / "top.txt", "top");
}

} // namespace

// Extracts three zips, made by different tools, in four modes each, and compares every result with
// what bsdtar extracts from the same archive.
TEST_F(Update, ExtractionMatchesBsdtar)
{
    makeTree(m_src / "tree");
    const std::string tree = quote((m_src / "tree").string());
    const std::map<std::string, std::string> makers = {
        {"zip.zip", "cd " + tree + " && zip -qr %OUT% pkg top.txt"},
        {"bsdtar.zip", "cd " + tree + " && bsdtar --format zip -cf %OUT% pkg top.txt"},
        {"7z.zip", "cd " + tree + " && 7z a -tzip -bd -bso0 %OUT% pkg top.txt"},
    };
    // Pairs the arguments of one extraction with the bsdtar options that should give the same
    // files.
    struct Mode
    {
        std::string subPath;
        bool strip;
        std::string bsdtarArgs;
        std::string keptTopFile; // stripping keeps a top-level file that bsdtar drops
    };
    // With sub-path "data" and strip, "pkg/data/sub/c.bin" becomes "sub/c.bin", just as bsdtar
    // does by dropping two components. Without strip, the sub-path "pkg/data" keeps the full
    // "pkg/data/sub/c.bin".
    const std::vector<Mode> modes = {
        {"", false, "", ""},
        {"", true, "--strip-components 1", "top.txt"},
        {"data", true, "--strip-components 2 pkg/data", ""},
        {"pkg/data", false, "pkg/data", ""},
    };
    for (const auto& [name, maker] : makers) {
        const fs::path archive = m_src / name;
        std::string command = maker;
        // 5 is the length of "%OUT%". The quoted path is absolute in effect for the "cd" in front
        // of it: the archive must land in m_src, not in the tree being packed.
        command.replace(command.find("%OUT%"), 5, quote(archive.string()));
        sh(command);
        addDownload(name, archive);
        for (size_t i = 0; i < modes.size(); ++i) {
            const Mode& mode = modes[i];
            SCOPED_TRACE(name + " mode " + std::to_string(i));
            const std::string target = "ex/" + name + "/" + std::to_string(i);
            ASSERT_TRUE(g_resources.extractDownloadedArchive(name, target, mode.subPath, mode.strip));
            const fs::path ref = m_src / "ref" / name / std::to_string(i);
            // bsdtar's "-C" needs a folder that already exists.
            fs::create_directories(ref);
            sh("bsdtar -xf " + quote(archive.string()) + " -C " + quote(ref.string()) + " " + mode.bsdtarArgs);
            // First confirms that bsdtar dropped the file, then adds it by a second run without
            // stripping, so the reference tree matches the rule that "top.txt" is kept.
            if (!mode.keptTopFile.empty()) {
                EXPECT_FALSE(fs::exists(ref / mode.keptTopFile));
                sh("bsdtar -xf " + quote(archive.string()) + " -C " + quote(ref.string()) + " " + mode.keptTopFile);
            }
            // bsdtar also makes the folders of the entries it skips with strip: compare files.
            EXPECT_EQ(treeFiles(m_user / target), treeFiles(ref));
            EXPECT_EQ(diffTrees(m_user / target, ref), "");
        }
    }
    // The zip alias does the same.
    ASSERT_TRUE(g_resources.extractDownloadedZip("zip.zip", "alias", "", false));
    EXPECT_EQ(diffTrees(m_user / "alias", m_user / "ex/zip.zip/0"), "");
}

TEST_F(Update, HostileEntryNamesAreSkipped)
{
    const fs::path archive = m_src / "hostile.zip";
    writeFile(m_src / "hostile.py", R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for n in ['../a', '/abs', 'a\\b', 'ok.txt', 'x/.', 'q/b/..', '..\\..\\evil', 'C:/drive.txt', './x/../y.txt',
              'x/../../up.txt']:
        z.writestr(n, 'data:' + n)
)");
    sh("/usr/bin/python3 " + quote((m_src / "hostile.py").string()) + " " + quote(archive.string()));
    const std::vector<std::string> names = lines(sh("unzip -Z1 " + quote(archive.string())));
    ASSERT_EQ(names.size(), 10u);
    // Confirms that the zip really holds the backslash and the leading slash; if the writer had
    // changed them, the checks below would prove nothing.
    EXPECT_EQ(names[2], "a\\b");
    EXPECT_EQ(names[1], "/abs");

    addDownload("hostile.zip", archive);
    // The target is two folders deep so that "../a" would land in deep/a, still inside m_user
    // where the listing sees it. Skipped entries do not fail the call: it returns true.
    ASSERT_TRUE(g_resources.extractDownloadedArchive("hostile.zip", "deep/target", "", false));
    // Backslashes count as separators, so "a\b" becomes a/b, and "./x/../y.txt" resolves to y.txt
    // without leaving the target. The other seven names write nothing.
    const std::vector<std::string> kept = {"deep/target/a/b", "deep/target/ok.txt", "deep/target/y.txt"};
    EXPECT_EQ(treeFiles(m_user.path()), kept);
    EXPECT_EQ(readFile(m_user / "deep/target/y.txt"), "data:./x/../y.txt");
    EXPECT_EQ(readFile(m_user / "deep/target/a/b"), "data:a\\b");
    // Where "../a" and "x/../../up.txt" would land next to the target.
    EXPECT_FALSE(fs::exists(m_user / "deep/a"));
    EXPECT_FALSE(fs::exists(m_user / "deep/up.txt"));
    EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(Update, LinksInArchivesAreNotWritten)
{
    writeFile(m_src / "l/real.txt", "real");
    fs::create_symlink("/etc/passwd", m_src / "l/link");
    sh("cd " + quote((m_src / "l").string()) + " && zip -q --symlinks " + quote((m_src / "l.zip").string()) +
       " real.txt link");
    // Makes sure the archive holds a real link entry, whose listing line starts with 'l'. grep
    // exits with 1 when it counts none, hence "|| true".
    ASSERT_EQ(sh("unzip -Z -l " + quote((m_src / "l.zip").string()) + " link | grep -c '^l' || true"), "1\n");
    addDownload("l.zip", m_src / "l.zip");
    ASSERT_TRUE(g_resources.extractDownloadedArchive("l.zip", "l", "", false));
    EXPECT_EQ(treeFiles(m_user / "l"), std::vector<std::string>{"real.txt"});
    // treeFiles lists regular files only and would not show a link, so the link needs its own
    // check.
    EXPECT_FALSE(fs::is_symlink(m_user / "l/link"));
}

TEST_F(Update, BrokenOrRefusedArchives)
{
    // Stored, no extra fields, in this order: the cuts fall where named.
    writeFile(m_src / "c/data/a.txt", "0123456789abcde\n");
    writeFile(m_src / "c/data/b.bin", sampleData(5000));
    writeFile(m_src / "c/top.txt", "top");
    sh("cd " + quote((m_src / "c").string()) + " && zip -q0X " + quote((m_src / "c.zip").string()) +
       " data/a.txt data/b.bin top.txt");
    const std::string whole = readFile(m_src / "c.zip");
    // Python's own zip reader says where each local header starts.
    const std::vector<std::string> at = lines(sh(
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "print(*[i.header_offset for i in z.infolist()], sep='\\n')\" " +
        quote((m_src / "c.zip").string())));
    ASSERT_EQ(at.size(), 3u);
    // With stored data an entry takes 30 header bytes, its name and its content. The first takes
    // 30 + 10 + 16 = 56 bytes, so the second starts at 56; that one takes 30 + 10 + 5000, so the
    // third starts at 5096.
    const size_t second = std::stoul(at[1]), third = std::stoul(at[2]);
    // Damages the last byte of the second entry's four-byte local header signature. The size
    // decides whether the central directory at the end of the zip survives; it must reach past the
    // changed byte.
    const auto brokenSecond = [&](size_t size) {
        std::string bytes = whole.substr(0, size);
        bytes[second + 3] = '\x09';
        return bytes;
    };
    struct Cut
    {
        std::string name, bytes, logged;
    };
    const std::vector<Cut> cuts = {
        {"in-data.zip", whole.substr(0, third - 2500), "Unable to read archive entry 'data/b.bin' from 'in-data.zip': "},
        {"after-first.zip", whole.substr(0, second), "Unable to read archive 'after-first.zip': unknown error"},
        // Without the directory the reader looks for a later header; there is none.
        {"broken-streamed.zip", brokenSecond(third), "Unable to read archive 'broken-streamed.zip': unknown error"},
        {"broken.zip", brokenSecond(whole.size()), "Unable to read archive 'broken.zip': "},
    };
    for (const Cut& cut : cuts) {
        m_downloads[cut.name] = cut.bytes;
        // Starts as true, so a call that throws also fails the EXPECT_FALSE below instead of
        // passing by default.
        bool result = true;
        EXPECT_NO_THROW(result = g_resources.extractDownloadedArchive(cut.name, cut.name, "", false)) << cut.name;
        EXPECT_FALSE(result) << cut.name;
        EXPECT_TRUE(loggedStartingWith(cut.logged)) << cut.name;
        // The entries complete before the fault are kept, whole; nothing half-written stays behind.
        EXPECT_EQ(treeFiles(m_user / cut.name), std::vector<std::string>{"data/a.txt"}) << cut.name;
        EXPECT_EQ(readFile(m_user / cut.name / "data/a.txt"), "0123456789abcde\n") << cut.name;
    }
    EXPECT_EQ(sh("find " + quote(m_user.string()) + " -name '*.part' | wc -l"), "0\n");

    // Entry names that clash with each other's temporary names or folders.
    // Each entry holds its name 40 times; a cut falls 50 bytes into the data of
    // the entry named.
    writeFile(m_src / "clash.py", R"(import sys, zipfile
out, names, cut = sys.argv[1], sys.argv[2].split(','), sys.argv[3]
with zipfile.ZipFile(out, 'w') as z:
    for n in names:
        z.writestr(n, n * 40)
if cut:
    i = zipfile.ZipFile(out).getinfo(cut)
    data = open(out, 'rb').read()
    open(out, 'wb').write(data[:i.header_offset + 30 + len(i.filename.encode()) + 50])
)");
    // An empty cutInside leaves the archive whole, and an empty logged skips the message check.
    struct Clash
    {
        std::string name;
        std::vector<std::string> entries;
        std::string cutInside;
        bool result;
        std::vector<std::string> kept; // sorted
        std::string logged;
    };
    // The first two cases hold a folder shaped like a temporary name: a dot, the name of the other
    // entry, its index and ".part". "sub" is entry 0 and "a" is entry 1, which gives ".sub.0.part"
    // and ".a.1.part".
    const std::vector<Clash> clashes = {
        {"temp-name-folder.zip", {"sub", ".sub.0.part/data"}, "", true, {".sub.0.part/data", "sub"}, ""},
        {"folder-then-temp-name.zip", {".a.1.part/y", "a"}, "", true, {".a.1.part/y", "a"}, ""},
        // The file a comes first: the folder a/b needs fails that entry alone.
        {"file-then-folder.zip", {"x", "a", "y", "a/b"}, "", false, {"a", "x", "y"},
         "Unable to create directory 'clash/file-then-folder.zip/a': path is a file"},
        // a/b is never read whole: no folder is made for it, and what came before stays.
        {"file-then-cut-folder.zip", {"x", "a", "y", "a/b"}, "a/b", false, {"a", "x", "y"},
         "Unable to read archive entry 'a/b' from 'file-then-cut-folder.zip': "},
        // The folder a comes first: the file a fails alone, z after it is still placed.
        {"folder-then-file.zip", {"a/b", "a", "z"}, "", false, {"a/b", "z"},
         "Unable to write files of 'folder-then-file.zip': cannot replace '"},
    };
    // Every file and folder below a folder, relative, sorted.
    const auto treePaths = [](const fs::path& dir) {
        std::vector<std::string> out = lines(sh("find " + quote(dir.string()) + " -mindepth 1 -printf '%P\\n'"));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = treePaths(m_user.path());
    std::set<std::string> clashTree;
    for (const Clash& c : clashes) {
        SCOPED_TRACE(c.name);
        std::string names;
        for (const std::string& e : c.entries)
            names += (names.empty() ? "" : ",") + e;
        sh("/usr/bin/python3 " + quote((m_src / "clash.py").string()) + " " + quote((m_src / c.name).string()) +
           " " + quote(names) + " " + quote(c.cutInside));
        addDownload(c.name, m_src / c.name);
        const std::string target = "clash/" + c.name;
        EXPECT_EQ(g_resources.extractDownloadedArchive(c.name, target, "", false), c.result);
        if (!c.logged.empty()) {
            EXPECT_TRUE(loggedStartingWith(c.logged));
        }
        EXPECT_EQ(treeFiles(m_user / target), c.kept);
        // Each file's data is its own entry name repeated, so content that ended up under a wrong
        // name is detected.
        for (const std::string& k : c.kept) {
            std::string data;
            for (int i = 0; i < 40; ++i)
                data += k;
            EXPECT_EQ(readFile(m_user / target / k), data) << k;
        }
        // Folders only for the files kept.
        std::set<std::string> tree;
        for (const std::string& k : c.kept) {
            tree.insert(k);
            // Adds each parent folder of a kept file: "a/b" contributes "a". A folder made for an
            // entry that failed would be missing here and break the comparison.
            for (size_t slash = k.find('/'); slash != std::string::npos; slash = k.find('/', slash + 1))
                tree.insert(k.substr(0, slash));
        }
        const std::vector<std::string> found = treePaths(m_user / target);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), tree);
        clashTree.insert({"clash", target});
        for (const std::string& t : tree)
            clashTree.insert(target + "/" + t);
    }
    // Nothing else appeared anywhere in the write directory: no temporary file or folder.
    std::set<std::string> after;
    // Keeps only the paths that are new since the clash cases began. binary_search relies on
    // treePaths returning a sorted list.
    for (const std::string& p : treePaths(m_user.path()))
        if (!std::binary_search(before.begin(), before.end(), p))
            after.insert(p);
    EXPECT_EQ(after, clashTree);

    makeTree(m_src / "tree");
    const std::string tree = quote((m_src / "tree").string());
    // Other archive formats are not enabled.
    sh("cd " + tree + " && bsdtar -cf " + quote((m_src / "t.tar").string()) + " pkg");
    sh("cd " + tree + " && 7z a -t7z -bd -bso0 " + quote((m_src / "t.7z").string()) + " pkg");
    for (const std::string name : {"t.tar", "t.7z"}) {
        addDownload(name, m_src / name);
        EXPECT_FALSE(g_resources.extractDownloadedArchive(name, "other", "", false)) << name;
        EXPECT_TRUE(loggedStartingWith("Unable to open downloaded archive '" + name + "'")) << name;
    }
    EXPECT_FALSE(fs::exists(m_user / "other"));

    // Only folders: valid, but nothing to write.
    fs::create_directories(m_src / "dirs/a/b");
    sh("cd " + quote((m_src / "dirs").string()) + " && zip -qr " + quote((m_src / "d.zip").string()) + " a");
    addDownload("d.zip", m_src / "d.zip");
    EXPECT_FALSE(g_resources.extractDownloadedArchive("d.zip", "dirs", "", false));

    m_downloads["empty.zip"] = "";
    EXPECT_FALSE(g_resources.extractDownloadedArchive("empty.zip", "e", "", false));
    EXPECT_TRUE(loggedStartingWith("Downloaded archive 'empty.zip' is empty"));
    EXPECT_FALSE(g_resources.extractDownloadedArchive("missing.zip", "e", "", false));
    EXPECT_TRUE(loggedStartingWith("Cannot find downloaded archive 'missing.zip'"));
}

// With no write directory set, both kinds of write must fail and leave the current directory as it
// was.
TEST_F(Update, NothingIsWrittenWithoutAWriteDirectory)
{
    writeFile(m_src / "z/top.txt", "top");
    sh("cd " + quote((m_src / "z").string()) + " && zip -q " + quote((m_src / "top.zip").string()) + " top.txt");
    addDownload("top.zip", m_src / "top.zip");
    sh("xz -c " + quote((m_src / "z/top.txt").string()) + " > " + quote((m_src / "top.xz").string()));
    addDownload("top.xz", m_src / "top.xz");
    // As a failed switch back from the work directory leaves it.
    ASSERT_TRUE(PHYSFS_setWriteDir(nullptr));
    // A relative name opened without a write directory in front would resolve against the current
    // directory, which is m_work, so that is the place to compare.
    const std::vector<std::string> before = treeFiles(fs::current_path());
    EXPECT_FALSE(g_resources.extractDownloadedArchive("top.zip", "", "", false));
    EXPECT_FALSE(g_resources.writeDownloadedFile("top.xz", "top.bin", true));
    EXPECT_EQ(treeFiles(fs::current_path()), before);
    // treeFiles sees only files; this catches folders made before the write failed. m_work has
    // none to begin with.
    EXPECT_EQ(sh("find " + quote(fs::current_path().string()) + " -mindepth 1 -type d | wc -l"), "0\n");
}

TEST_F(Update, ExtractionCaps)
{
    writeFile(m_src / "c/one.bin", std::string(3000, 'a'));
    writeFile(m_src / "c/two.bin", std::string(3000, 'b'));
    writeFile(m_src / "c/three.bin", std::string(3000, 'c'));
    sh("cd " + quote((m_src / "c").string()) + " && zip -q " + quote((m_src / "c.zip").string()) +
       " one.bin two.bin three.bin");
    addDownload("c.zip", m_src / "c.zip");

    // One byte below the entry size of 3000, with a total far above 9000, so only the limit per
    // entry can refuse.
    g_resources.setArchiveLimits(2999, 1u << 20);
    EXPECT_FALSE(g_resources.extractDownloadedArchive("c.zip", "entry", "", false));
    EXPECT_TRUE(treeFiles(m_user / "entry").empty());

    // Two entries add up to 6000 and fit; the third would reach 9000 and passes the limit of 7000.
    // The call fails, yet the two finished files stay.
    g_resources.setArchiveLimits(3000, 7000);
    EXPECT_FALSE(g_resources.extractDownloadedArchive("c.zip", "total", "", false));
    EXPECT_EQ(treeFiles(m_user / "total").size(), 2u);
    EXPECT_EQ(sh("find " + quote(m_user.string()) + " -name '*.part' | wc -l"), "0\n");

    // Both limits are met exactly, and reaching a limit is allowed.
    g_resources.setArchiveLimits(3000, 9000);
    EXPECT_TRUE(g_resources.extractDownloadedArchive("c.zip", "fits", "", false));
    EXPECT_EQ(treeFiles(m_user / "fits").size(), 3u);
}

// Checks how an entry name turns into a path below the target, without archives or the fixture. An
// empty result means that the entry is not written.
TEST(ArchiveEntryTarget, Filter)
{
    struct Case
    {
        std::string entry, subPath;
        bool strip;
        std::string expected;
    };
    // The sub-path must begin at a path component, so "data" does not match inside "mydata".
    // Stripping removes everything up to and including the sub-path, which leaves ".bak" from
    // "config.ini.bak". "a/../../x.txt" goes down one level and up two, so it is refused, as are
    // names ending in "." or "..".
    const std::vector<Case> cases = {
        {"pkg/data/a.png", "data", true, "a.png"},
        {"pkg/data/a.png", "data", false, "data/a.png"},
        {"pkg/mydata/a.png", "data", true, ""},
        {"a/config.ini.bak", "config.ini", true, ".bak"},
        {"a/config.ini.bak", "config.ini", false, "config.ini.bak"},
        {"root/a/b.txt", "", true, "a/b.txt"},
        {"top.txt", "", true, "top.txt"},
        {"./a/../b.txt", "", false, "b.txt"},
        {"././x.txt", "", false, "x.txt"},
        {"../x.txt", "", false, ""},
        {"a/../../x.txt", "", false, ""},
        {"/abs.txt", "", false, ""},
        {"C:/x.txt", "", false, ""},
        {"a\\b\\c.txt", "\\b", true, "c.txt"},
        {"pkg/data/a.png", "/pkg/data/", true, "a.png"},
        {"pkg/data", "data", true, ""},
        {"pkg/data/", "data", true, ""},
        {"pkg/..", "", false, ""},
        {"a/.", "", false, ""},
        {"a/b/..", "", false, ""},
        {"a/./b.txt", "", false, "a/b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceManager::archiveEntryTarget(c.entry, c.subPath, c.strip), c.expected)
            << c.entry << " | " << c.subPath << " | " << c.strip;
}

TEST_F(Update, Checksums)
{
    writeFile(m_work / "a.txt", sampleData(10000));
    writeFile(m_work / "dir/b.bin", std::string("\0\xff", 2));
    writeFile(m_work / "empty", "");
    writeFile(m_user / "saved.txt", "user file");

    // The first two calls take paths from the root of the search path, with a leading slash; the
    // work directory variant takes a relative one.
    for (const std::string f : {"a.txt", "dir/b.bin", "empty"}) {
        EXPECT_EQ(g_resources.fileChecksum("/" + f), crc32Of(m_work / f)) << f;
        EXPECT_EQ(g_resources.fileSha256("/" + f), sha256Of(m_work / f)) << f;
        EXPECT_EQ(g_resources.fileSha256InWorkDir(f), sha256Of(m_work / f)) << f;
    }
    EXPECT_EQ(g_resources.fileChecksum("/empty"), "0");

    // The cache keeps the first answer; a miss is asked again.
    const std::string first = g_resources.fileChecksum("/a.txt");
    writeFile(m_work / "a.txt", "changed");
    EXPECT_EQ(g_resources.fileChecksum("/a.txt"), first);
    EXPECT_EQ(g_resources.fileChecksum("/later.txt"), "");
    writeFile(m_work / "later.txt", "now here");
    EXPECT_EQ(g_resources.fileChecksum("/later.txt"), crc32Of(m_work / "later.txt"));

    // The full list must reflect the files as they are now: "/a.txt" is expected with the checksum
    // of "changed", although fileChecksum still gives the earlier one.
    const auto all = g_resources.filesChecksums();
    std::map<std::string, std::string> expected;
    for (const std::string& f : treeFiles(m_work.path()))
        expected["/" + f] = crc32Of(m_work / f);
    for (const std::string& f : treeFiles(m_user.path()))
        expected["/" + f] = crc32Of(m_user / f);
    const std::map<std::string, std::string> got(all.begin(), all.end());
    EXPECT_EQ(got, expected);

    EXPECT_EQ(g_resources.selfChecksum(), crc32Of(g_resources.getBinaryPath()));
    // On Linux this link leads to the running program, so the checksum is tied to the real binary
    // and not just to the path that getBinaryPath reports.
    EXPECT_EQ(g_resources.selfChecksum(), crc32Of("/proc/" + std::to_string(getpid()) + "/exe"));

    EXPECT_EQ(g_resources.fileSha256("/missing"), "");
    EXPECT_EQ(g_resources.fileSha256InWorkDir("../outside"), "");
    EXPECT_EQ(g_resources.createArchive(), "");
    EXPECT_TRUE(g_resources.decompressArchive("x").empty());
}

TEST_F(Update, WorkDirOperationsKeepTheSearchPath)
{
    writeFile(m_src / "n.txt", "n");
    sh("cd " + quote(m_src.string()) + " && zip -q " + quote((m_src / "n.zip").string()) + " n.txt");
    addDownload("n.zip", m_src / "n.zip");
    m_downloads["raw.txt"] = "raw";
    const auto before = updateSearchPath();
    // The manager's own list is checked beside PhysFS's, because an operation on the work
    // directory must leave both unchanged.
    const auto ours = g_resources.getSearchPaths();
    ASSERT_EQ(before, (std::vector<std::string>{m_work.dir(), m_user.dir()}));

    EXPECT_TRUE(g_resources.writeFileContentsToWorkDir("made/w.txt", "w"));
    EXPECT_TRUE(g_resources.writeDownloadedFileToWorkDir("raw.txt", "got/raw.txt", false));
    EXPECT_TRUE(g_resources.extractDownloadedArchiveToWorkDir("n.zip", "unz", "", false));
    EXPECT_EQ(readFile(m_work / "made/w.txt"), "w");
    EXPECT_EQ(readFile(m_work / "got/raw.txt"), "raw");
    EXPECT_EQ(readFile(m_work / "unz/n.txt"), "n");
    EXPECT_EQ(updateSearchPath(), before);
    EXPECT_EQ(g_resources.getSearchPaths(), ours);
    EXPECT_EQ(g_resources.getWriteDir(), m_user.dir());

    // Plain writes go to the user's folder again.
    ASSERT_TRUE(g_resources.writeFileContents("after.txt", "x"));
    EXPECT_TRUE(fs::exists(m_user / "after.txt"));
    EXPECT_FALSE(fs::exists(m_work / "after.txt"));

    // A failed operation has to restore the search path as well.
    EXPECT_FALSE(g_resources.writeDownloadedFileToWorkDir("absent", "x", false));
    EXPECT_EQ(updateSearchPath(), before);
}

TEST_F(Update, UpdateFiles)
{
    m_downloads = {{"a/b.lua", "new b"}, {"c.txt", "new c"}};
    writeFile(m_work / "c.txt", "old c");
    const auto before = updateSearchPath();
    // The missing name stands before "/a/b.lua" to show that one absent download does not stop the
    // rest. It still counts in the "3 files" message.
    g_resources.updateFiles({"/c.txt", "/missing.lua", "/a/b.lua"});
    EXPECT_EQ(readFile(m_work / "a/b.lua"), "new b");
    EXPECT_EQ(readFile(m_work / "c.txt"), "new c");
    EXPECT_EQ(updateSearchPath(), before);
    EXPECT_EQ(g_resources.getWriteDir(), m_user.dir());
    const auto log = logged();
    EXPECT_NE(std::find(log.begin(), log.end(), "Updating client, 3 files"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Cannot find file: missing.lua in downloads"), log.end());
    EXPECT_TRUE(treeFiles(m_user.path()).empty());
}

// The file list comes from the server: names that climb out of the work
// directory write nothing, and the names beside them are still written.
TEST_F(Update, UpdateFilesNeverWritesOutsideTheWorkDir)
{
    // The file would land in the parent of m_work, which other programs may share, so its name is
    // built from the name of this test's own folder.
    const std::string escape = m_work.path().filename().string() + "-escape.txt";
    const std::vector<std::string> hostile = {"/../" + escape, "/a/../../" + escape, "/./../" + escape,
                                              "/..\\" + escape};
    // Downloads are stored without the leading slash. Each name has content waiting, so a lookup
    // that finds nothing cannot be the reason why no file appears.
    for (const std::string& name : hostile)
        m_downloads[name.substr(1)] = "outside";
    m_downloads["ok.txt"] = "inside";
    std::vector<std::string> files = hostile;
    // Placed last, so it is written only if the refused names before it do not end the update.
    files.push_back("/ok.txt");
    g_resources.updateFiles(files);
    EXPECT_FALSE(fs::exists(m_work.path().parent_path() / escape));
    EXPECT_EQ(readFile(m_work / "ok.txt"), "inside");
    for (const std::string& f : treeFiles(m_work.path()))
        EXPECT_EQ(f.find("escape"), std::string::npos) << f;
    EXPECT_TRUE(treeFiles(m_user.path()).empty());
}

TEST_F(Update, UpdateExecutableWritesAnExecutableCopy)
{
    m_downloads["bin/Dornavel"] = "#!/bin/sh\necho new\n";
    const SigningKey key;
    g_resources.setUpdateKey(key.publicKey());
    // The signature covers the exact bytes of the download, so the content must be in the map
    // before it is signed; it is served under the same name with ".sig" added.
    m_downloads["bin/Dornavel.sig"] = key.sign(m_downloads["bin/Dornavel"]);
    // The copy's name carries a time in seconds; the readings before and after the call bound it.
    const int64_t before = time(nullptr);
    g_resources.updateExecutable("/bin/Dornavel");
    const int64_t after = time(nullptr);
    const std::string stem = g_resources.getBinaryPath().stem().string();
    std::vector<std::string> copies;
    for (const std::string& f : treeFiles(m_work.path()))
        if (f.rfind(stem + "-", 0) == 0)
            copies.push_back(f);
    ASSERT_EQ(copies.size(), 1u);
    // stoll stops at the first character that is not a digit, so an extension after the number
    // would do no harm.
    const int64_t stamp = std::stoll(copies[0].substr(stem.size() + 1));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(readFile(m_work / copies[0]), m_downloads["bin/Dornavel"]);
    EXPECT_EQ(sh("stat -c %a " + quote((m_work / copies[0]).string())), "755\n");
    const std::vector<std::string> mounted = {m_work.dir(), m_user.dir()};
    EXPECT_EQ(updateSearchPath(), mounted);
}

TEST_F(Update, UpdateExecutableFailuresAreFatal)
{
    // In this style the child process runs the test program again up to the statement, including
    // SetUp, instead of just forking. GoogleTest restores its flags after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A download exists under this name, so the exit must come from the check of the name and not
    // from a failed lookup.
    m_downloads["ab"] = "x";
    EXPECT_EXIT(g_resources.updateExecutable("ab"), ::testing::ExitedWithCode(255), "Invalid executable name");
    EXPECT_EXIT(g_resources.updateExecutable("/nothing.bin"), ::testing::ExitedWithCode(255),
                "Cannot find executable: nothing.bin in downloads");
}
