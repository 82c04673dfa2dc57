// Staged files: a process killed (SIGKILL) at any moment while it replaces a
// batch of files leaves each target whole, old or new, never a mix.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/resources/stagedfiles.h"

namespace fs = std::filesystem;

namespace {

// Version v of file i: its size and every byte depend on both.
size_t contentSize(int i, int v) { return size_t(1000 + (i * 7919 + v * 104729) % 60000); }
std::string content(int i, int v) { return std::string(contentSize(i, v), char('a' + (i + v) % 26)); }

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr int Files = 40;

// Writes versions 1, 2, ... of every file in batches until killed.
[[noreturn]] void replaceForever(const fs::path& dir)
{
    for (int v = 1;; ++v) {
        StagedFiles staged(dir);
        for (int i = 0; i < Files; ++i) {
            const std::string data = content(i, v);
            if (!staged.open(std::to_string(i)) || !staged.write(data.data(), data.size()) || !staged.finish())
                _exit(2);
        }
        if (!staged.commit())
            _exit(3);
    }
}

TEST(StagedFiles, KilledMidBatchLeavesOnlyWholeFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("dv-staged-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < Files; ++i)
            std::ofstream(dir / std::to_string(i), std::ios::binary) << content(i, 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            replaceForever(dir);
        usleep(useconds_t(3000 + round * 7000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        for (int i = 0; i < Files; ++i) {
            const std::string got = readAll(dir / std::to_string(i));
            bool whole = false;
            for (int v = 0; v < 100000 && !whole; ++v)
                whole = got.size() == contentSize(i, v) && got == content(i, v);
            ASSERT_TRUE(whole) << "file " << i << " round " << round << " holds " << got.size() << " bytes of no version";
        }
        // Temporary files of the killed batch may stay; they never carry a target's name.
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.front() == '.')
                fs::remove_all(e.path());
        }
    }
    fs::remove_all(dir);
}

TEST(StagedFiles, AbandonedAndUncommittedFilesLeaveNoTrace)
{
    const fs::path dir = fs::temp_directory_path() / ("dv-staged2-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "keep") << "old";
    {
        StagedFiles staged(dir);
        ASSERT_TRUE(staged.open("keep"));
        ASSERT_TRUE(staged.write("new", 3));
        ASSERT_TRUE(staged.finish());
        ASSERT_TRUE(staged.open("other"));
        ASSERT_TRUE(staged.write("x", 1));
        // Destroyed without commit.
    }
    EXPECT_EQ(readAll(dir / "keep"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    {
        StagedFiles staged(dir);
        ASSERT_TRUE(staged.open("keep"));
        ASSERT_TRUE(staged.write("first", 5));
        ASSERT_TRUE(staged.finish());
        ASSERT_TRUE(staged.open("keep")); // the same target twice: the later wins
        ASSERT_TRUE(staged.write("second", 6));
        ASSERT_TRUE(staged.finish());
        ASSERT_TRUE(staged.commit());
    }
    EXPECT_EQ(readAll(dir / "keep"), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(StagedFiles(dir / "no-such-folder").open("f"));
    fs::remove_all(dir);
}

TEST(StagedFiles, TargetsNamedLikeTemporaryFiles)
{
    // Names an archive may carry beside "y": its temporary names, and "y" again.
    const std::vector<std::vector<std::string>> batches = {
        {".y.1.part", "y"}, {".y.2.part", ".y.3.part", "y"}, {".y.1.part", "y", "y"}, {"y", ".y.0.part", "y"}};
    for (const auto& names : batches) {
        const fs::path dir = fs::temp_directory_path() / ("dv-staged3-" + std::to_string(getpid()));
        fs::create_directories(dir);
        StagedFiles staged(dir);
        std::map<std::string, std::string> expected; // the last of each name wins
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string data = names[i] + " #" + std::to_string(i);
            ASSERT_TRUE(staged.open(names[i]));
            ASSERT_TRUE(staged.write(data.data(), data.size()));
            ASSERT_TRUE(staged.finish());
            expected[names[i]] = data;
        }
        EXPECT_TRUE(staged.commit()) << staged.error();
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(dir))
            found[e.path().filename().string()] = readAll(e.path());
        EXPECT_EQ(found, expected);
        fs::remove_all(dir);
    }
}

} // namespace

namespace {

// Every file and folder below `dir`, links as links, relative.
std::map<std::string, std::string> tree(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).generic_string();
        out[name] = e.is_symlink() ? "link" : e.is_directory() ? "folder" : readAll(e.path());
    }
    return out;
}

// The resource manager's rule: a folder on the way that is not a folder
// itself (a file, a link) fails the file.
bool makeOwnFolders(const fs::path& root, const fs::path& folder)
{
    fs::path at = root;
    for (const fs::path& part : folder) {
        at /= part;
        const fs::file_status status = fs::symlink_status(at);
        if (status.type() == fs::file_type::not_found)
            fs::create_directory(at);
        else if (!fs::is_directory(status))
            return false;
    }
    return true;
}

} // namespace

// A folder of the tree that is a link to a folder elsewhere (outside the
// tree, or inside it): no temporary file is made or left there, no file is
// moved through it, and a file of the link's name replaces the link itself.
TEST(StagedFiles, NothingGoesThroughALink)
{
    const struct
    {
        const char* what;
        bool inside;                    // the link leads to a folder of the tree
        std::vector<std::string> names; // each file holds its name
        bool folders;                   // commit makes folders as the resource manager does
        std::map<std::string, std::string> left; // the tree after the commit, besides the link's target
    } cases[] = {
        {"a file below the link, then one in its place", false, {"a/z", "a"}, true, {{"a", "a"}}},
        {"the same, the link leading inside", true, {"a/z", "a"}, true, {{"a", "a"}, {"in", "folder"}}},
        {"a file below the link alone", false, {"a/z"}, true, {{"a", "link"}}},
        {"a file below the link, no folders made", false, {"a/z", "b"}, false, {{"a", "link"}, {"b", "b"}}},
        {"deeper, below a folder of the tree", false, {"d/a/z", "d/a"}, true,
         {{"d", "folder"}, {"d/a", "d/a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = fs::temp_directory_path() / ("dv-staged4-" + std::to_string(getpid()));
        const fs::path dir = base / "tree", outside = base / "outside";
        fs::create_directories(outside);
        const fs::path target = c.inside ? dir / "in" : outside;
        fs::create_directories(target);
        const std::string linkName = c.names.front().substr(0, c.names.front().rfind('/'));
        fs::create_directories((dir / linkName).parent_path());
        fs::create_directory_symlink(target, dir / linkName);
        {
            StagedFiles staged(dir);
            for (const std::string& name : c.names) {
                ASSERT_TRUE(staged.open(name)) << staged.error();
                ASSERT_TRUE(staged.write(name.data(), name.size()));
                ASSERT_TRUE(staged.finish());
            }
            EXPECT_TRUE(fs::is_empty(target)) << "staged in the link's target";
            const bool committed = c.folders ? staged.commit([&](const fs::path& f) { return makeOwnFolders(dir, f); })
                                             : staged.commit();
            EXPECT_FALSE(committed);
            if (!c.folders)
                EXPECT_NE(staged.error().find("is a link"), std::string::npos) << staged.error();
        }
        EXPECT_TRUE(fs::is_empty(target)) << "left in the link's target: " << fs::directory_iterator(target)->path();
        EXPECT_EQ(tree(dir), c.left);
        fs::remove_all(base);
    }
}
