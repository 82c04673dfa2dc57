/*
 * Checks the update state file, from writing a manifest's generation, version, digest and file
 * list to reading them back, and the clean-up of leftovers in a client folder. The writer is held
 * to exact bytes and to an outside JSON parser, so that an error shared by the project's own
 * writer and reader would still be noticed. The reader is then given damaged files, for which it
 * returns a record marked invalid, except for an oversized integer, which throws.
 */
#include "helpers.h"

#include "launcher/state.h"

#include <gtest/gtest.h>

using namespace lt;

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Fills in only what these tests look for in the state file; the entries carry a path but no
// digest or size.
UpdateManifest sampleManifest(std::vector<std::string> paths)
{
    UpdateManifest m;
    m.generation = 12;
    m.minimumGeneration = 3;
    m.version = "1.4";
    m.manifestSha256 = kDigest;
    for (std::string& p : paths) {
        ManifestEntry e;
        e.path = std::move(p);
        m.files.push_back(std::move(e));
    }
    return m;
}

} // namespace

TEST(StateFile, GoldenBytes)
{
    TempDir dir;
    const fs::path path = updateStatePath(dir.path());
    ASSERT_TRUE(writeUpdateState(path, sampleManifest({"Dornavel", "data/things.dat"})));
    EXPECT_EQ(readFile(path),
              "{\n"
              "  \"generation\": 12,\n"
              "  \"minimumGeneration\": 3,\n"
              "  \"version\": \"1.4\",\n"
              "  \"manifestSha256\": \"" + kDigest + "\",\n"
              "  \"files\": [\n"
              "    \"Dornavel\",\n"
              "    \"data/things.dat\"\n"
              "  ]\n"
              "}\n");

    // Writes over the longer file from above, so the exact comparison also shows that nothing of
    // the old content remains.
    ASSERT_TRUE(writeUpdateState(path, sampleManifest({})));
    EXPECT_EQ(readFile(path),
              "{\n"
              "  \"generation\": 12,\n"
              "  \"minimumGeneration\": 3,\n"
              "  \"version\": \"1.4\",\n"
              "  \"manifestSha256\": \"" + kDigest + "\",\n"
              "  \"files\": []\n"
              "}\n");
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(StateFile, EveryTextIsEscapedAndReadsBack)
{
    TempDir dir;
    const fs::path path = updateStatePath(dir.path());
    UpdateManifest m = sampleManifest({"q\"uote", "back\\slash", "line\nfeed", "ctl\x01", "\xc3\xa7/x"});
    m.version = "v\"1\\\t";
    ASSERT_TRUE(writeUpdateState(path, m));

    // Python's json module is the outside judge of the file's form.
    const std::string dump = run("/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\"));"
                                 " print(json.dumps([d[\"version\"], d[\"files\"], d[\"generation\"], d[\"minimumGeneration\"]]))' "
                                 + quote(path));
    EXPECT_EQ(dump, "[\"v\\\"1\\\\\\t\", [\"q\\\"uote\", \"back\\\\slash\", \"line\\nfeed\", \"ctl\\u0001\", \"\\u00e7/x\"], 12, 3]\n");

    const UpdateState s = readUpdateState(path);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.generation, 12);
    EXPECT_EQ(s.minimumGeneration, 3);
    EXPECT_EQ(s.version, m.version);
    EXPECT_EQ(s.manifestSha256, kDigest);
    EXPECT_EQ(s.files, (std::vector<std::string>{"q\"uote", "back\\slash", "line\nfeed", "ctl\x01", "\xc3\xa7/x"}));
}

TEST(StateFile, ReadingAndValidity)
{
    TempDir dir;
    const fs::path path = dir / "state.json";
    struct Case { std::string text; bool valid; int32_t generation; };
    // A valid state needs a generation above 0 and a digest of 64 hex digits, in either letter
    // case. The generation read is reported even when the state is invalid, as the 63-digit row
    // shows. 4294967301 is 2^32 + 5, so its low 32 bits are 5. Text that is not complete JSON
    // yields -1.
    const Case cases[] = {
        {"{\"generation\": 5, \"manifestSha256\": \"" + kDigest.substr(1) + "\"}", false, 5},
        {"{\"generation\": 0, \"manifestSha256\": \"" + kDigest + "\"}", false, 0},
        {"{\"generation\": 5, \"manifestSha256\": \"" + std::string(64, 'F') + "\"}", true, 5},
        {"{\"generation\": 4294967301, \"manifestSha256\": \"" + kDigest + "\"}", true, 5}, // low 32 bits
        {"", false, -1},
        {"{\"generation\": 5, \"manifestSha256\": \"" + kDigest + "\"", false, -1}, // cut short
        {"not json", false, -1},
    };
    for (const Case& c : cases) {
        writeFile(path, c.text);
        const UpdateState s = readUpdateState(path);
        EXPECT_EQ(s.valid, c.valid) << c.text;
        EXPECT_EQ(s.generation, c.generation) << c.text;
    }
    // A missing file is no error: it gives the same defaults as an unreadable one, with a minimum
    // generation of 1.
    const UpdateState missing = readUpdateState(dir / "none.json");
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(missing.generation, -1);
    EXPECT_EQ(missing.minimumGeneration, 1);
    EXPECT_TRUE(missing.files.empty());

    writeFile(path, "{\"generation\": 99999999999999999999}");
    // Unlike 4294967301, this number does not fit in 64 bits, so there is nothing to narrow and
    // the reader throws.
    EXPECT_THROW(readUpdateState(path), std::out_of_range);
}

TEST(StateFile, ReadWholeFile)
{
    TempDir dir;
    // Starts non-empty so that reading an empty file has to clear it.
    std::string out = "x";
    writeFile(dir / "empty", "");
    EXPECT_TRUE(readWholeFile(dir / "empty", out));
    EXPECT_EQ(out, "");
    // The length is given because of the NUL. The bytes must come back unchanged, with no line-end
    // conversion.
    writeFile(dir / "bin", std::string("a\0\r\n\xff", 5));
    EXPECT_TRUE(readWholeFile(dir / "bin", out));
    EXPECT_EQ(out, std::string("a\0\r\n\xff", 5));
    EXPECT_FALSE(readWholeFile(dir / "missing", out));
}

TEST(StateFile, CleanStrayFiles)
{
    TempDir dir;
    const fs::path root = dir.path();
    struct Case { const char* path; bool kept; };
    // In data and modules a ".tmp" file goes only if the file it was made for lies beside it. In
    // the root it goes by a fixed list of names, original or not, which is why "other.tmp" stays.
    const Case cases[] = {
        {"data/x.png", true},
        {"data/x.png.tmp", false},      // its original exists
        {"data/y.png.tmp", true},       // no original
        {"data/x.png.TMP", true},       // letter case counts
        {"data/sub/z.png", true},
        {"data/sub/z.png.tmp", true},   // sub-folders are not entered
        {"modules/m.lua", true},
        {"modules/m.lua.tmp", false},
        {"Dornavel.tmp", false},        // removed whether or not Dornavel exists
        {"DornavelLauncher.tmp", false},
        {"init.lua.tmp", false},
        {"config.ini.tmp", false},
        {"cacert.pem.tmp", false},
        {"other.tmp", true},
        {"init.lua", true},
        {"config.ini", true},
        {".dornavel-update-state.json", false},
        {".dornavel-write-probe", false},
        {".update-backup/a/b", false},
    };
    // Every file is created before the clean-up runs, since the fate of "data/x.png.tmp" depends
    // on "data/x.png" being there.
    for (const Case& c : cases)
        writeFile(root / c.path, "x");
    cleanStrayFiles(root);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(root / c.path), c.kept) << c.path;
    // The row above covers only the file inside; the folder itself must go too.
    EXPECT_FALSE(fs::exists(root / ".update-backup"));
}
