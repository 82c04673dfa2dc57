// Settings files through g_configs and config.ini through the INI reader, on
// temporary write directories.
#include "helpers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/resources/resourcemanager.h"
#include "markup/configmanager.h"

namespace fs = std::filesystem;
using qvmltest::countOf;
using qvmltest::LogCapture;

namespace {

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as an empty
// string.
std::string readDisk(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeDisk(const fs::path& path, const std::string& data)
{
    // The temporary stream closes at the end of the statement, so the data is written out before
    // the next line of a test runs. An existing file is overwritten.
    std::ofstream(path, std::ios::binary) << data;
}

// Gives each test its own directory tree, a resource manager that writes into it and an
// initialised ConfigManager. Tests look at files directly through disk(), beside what the configs
// report.
class ConfigFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dvconfig-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so it needs the string's own writable
        // buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = fs::canonical(pattern);
        fs::create_directories(m_dir / "home");
        // Set before the resource manager starts, so that lookups of the home or data directory
        // end up in the temporary tree instead of the user's own.
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "home/.local/share").c_str(), 1);
        fs::create_directories(m_dir / "write");
        g_resources.init(nullptr);
        // The directory has to exist by now; it is made just above.
        ASSERT_TRUE(g_resources.setWriteDir((m_dir / "write").string()));
        m_configs.init();
    }
    void TearDown() override
    {
        // Configs go first: terminate() saves the settings, which still needs the write directory.
        m_configs.terminate();
        g_resources.terminate();
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Pass names without a leading slash: joining an absolute path would discard the directory in
    // front of it. The configs, in contrast, are addressed as "/name".
    fs::path disk(const std::string& name) const { return m_dir / "write" / name; }

    fs::path m_dir;
    ConfigManager m_configs;
};

TEST_F(ConfigFiles, SettingsCreatedOnFirstSave)
{
    // Null tells that there was no file to read, yet the settings object exists afterwards and
    // carries the name for the first save.
    EXPECT_EQ(m_configs.loadSettings("/settings.qvml"), nullptr);
    const ConfigPtr settings = m_configs.getSettings();
    EXPECT_EQ(settings->getFileName(), "/settings.qvml");
    EXPECT_FALSE(fs::exists(disk("settings.qvml")));
    settings->setValue("volume", "80");
    settings->setValue("name", "  spaced: \"x\"  ");
    settings->setList("servers", {"a", "b"});
    m_configs.saveSettings();
    ASSERT_TRUE(fs::exists(disk("settings.qvml")));
    // The temporary file used for writing must be gone after a successful save.
    EXPECT_FALSE(fs::exists(disk("settings.qvml.tmp")));

    const std::string text = readDisk(disk("settings.qvml"));
    EXPECT_NE(text.find("servers:\n  - a\n  - b\n"), std::string::npos) << text;

    // A second manager has nothing in memory, so the values below can come only from the file. The
    // name checks that blanks at both ends, a colon and quotes survive the trip.
    ConfigManager other;
    other.init();
    const ConfigPtr again = other.loadSettings("/settings.qvml");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getValue("volume"), "80");
    EXPECT_EQ(again->getValue("name"), "  spaced: \"x\"  ");
    EXPECT_EQ(again->getList("servers"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(again->getNodeSize("servers"), 2);
    EXPECT_TRUE(again->getNode("servers")->isUnique());
}

TEST_F(ConfigFiles, EmptyValuesAndListsRemoveKeys)
{
    const ConfigPtr c = m_configs.getSettings();
    c->setValue("k", "v");
    EXPECT_TRUE(c->exists("k"));
    // Setting an empty value removes the key, so an empty value and a missing key can't be told
    // apart through getValue.
    c->setValue("k", "");
    EXPECT_FALSE(c->exists("k"));
    EXPECT_EQ(c->getValue("k"), "");
    c->setList("l", {"x"});
    c->setList("l", {});
    EXPECT_FALSE(c->exists("l"));
    EXPECT_TRUE(c->getList("l").empty());
    EXPECT_EQ(c->getNodeSize("l"), 0);
    c->setValue("a", "1");
    c->setValue("a", "2");
    // The second value replaced the first, and k and l left nothing behind, so one child remains.
    EXPECT_EQ(c->getDocument()->size(), 1);
    c->remove("a");
    EXPECT_FALSE(c->exists("a"));
}

TEST_F(ConfigFiles, NodesAreCopiedIn)
{
    writeDisk(disk("opts.qvml"), "x: 1\n");
    const ConfigPtr c = m_configs.load("/opts.qvml");
    ASSERT_NE(c, nullptr);
    const QVMLDocumentPtr src = qvmltest::parseText("w:\n  a: 1\n  b: 2\n");
    // The copy is stored under the key given here; the source's own tag, w, is not used.
    c->setNode("win", src->childAt(0));
    EXPECT_EQ(c->getNodeSize("win"), 2);
    EXPECT_TRUE(c->getNode("win")->isUnique());
    // Merging keeps a, overwrites b (2 becomes 3) and appends c, giving three children.
    c->mergeNode("win", qvmltest::parseText("w:\n  b: 3\n  c: 4\n")->childAt(0));
    EXPECT_EQ(qvmltest::dump(c->getNode("win")), "[a]!=1\n[b]!=3\n[c]!=4\n");
    // Emptying the source must not reach the stored node, which keeps its three children.
    src->childAt(0)->clearChildren();
    EXPECT_EQ(c->getNodeSize("win"), 3);

    const QVMLNodePtr def = qvmltest::parseText("d:\n  z: 9\n")->childAt(0);
    // The caller gets its own default node back, while the config stores a copy: clearing def
    // below leaves the stored node with its one child.
    EXPECT_EQ(c->getOrCreateNode("fresh", def), def);
    // The new node is already on disk, though the test has not called save().
    EXPECT_NE(readDisk(disk("opts.qvml")).find("fresh:\n  z: 9"), std::string::npos);
    def->clearChildren();
    EXPECT_EQ(c->getNodeSize("fresh"), 1);
    // With neither a stored node nor a default there is nothing to create.
    EXPECT_EQ(c->getOrCreateNode("missing", nullptr), nullptr);
    // An existing key wins over the default, so x keeps its value from the file.
    EXPECT_EQ(c->getOrCreateNode("x", def)->rawValue(), "1");
}

TEST_F(ConfigFiles, LoadOnceCreateAndUnload)
{
    writeDisk(disk("a.qvml"), "k: first\n");
    const ConfigPtr a = m_configs.load("/a.qvml");
    ASSERT_NE(a, nullptr);
    // The file changes behind the loaded config. A second load must return the same object with
    // the old value rather than read again.
    writeDisk(disk("a.qvml"), "k: second\n");
    EXPECT_EQ(m_configs.load("/a.qvml"), a);
    EXPECT_EQ(a->getValue("k"), "first");
    EXPECT_EQ(m_configs.get("/a.qvml"), a);
    // Names are matched as given: without the slash it is another name.
    EXPECT_EQ(m_configs.get("a.qvml"), nullptr);

    EXPECT_EQ(m_configs.load("/missing.qvml"), nullptr);
    const ConfigPtr created = m_configs.create("/new.qvml");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(fs::exists(disk("new.qvml")));
    // A new file holds an empty document, which is written as a single line end.
    EXPECT_EQ(readDisk(disk("new.qvml")), "\n");
    EXPECT_EQ(m_configs.create("/new.qvml"), created);

    EXPECT_TRUE(m_configs.unload("/a.qvml"));
    // The test's pointer keeps the object alive after unloading, but its document is gone.
    EXPECT_FALSE(a->isLoaded());
    EXPECT_FALSE(m_configs.unload("/a.qvml"));
    EXPECT_EQ(m_configs.get("/a.qvml"), nullptr);
    // Without a document the operations do nothing.
    a->setValue("k", "v");
    EXPECT_EQ(a->getValue("k"), "");
    EXPECT_FALSE(a->save());
    EXPECT_FALSE(a->unload());
}

TEST_F(ConfigFiles, EmptyNameIsRefused)
{
    LogCapture log;
    EXPECT_EQ(m_configs.load(""), nullptr);
    EXPECT_EQ(m_configs.loadSettings(""), nullptr);
    EXPECT_EQ(countOf(log.text(), "Must provide a configuration file to load."), 2);
}

TEST_F(ConfigFiles, UnreadableSettingsAreKeptAsBackup)
{
    const std::string broken = "a: 1\n   b: 2\n";
    writeDisk(disk("settings.qvml"), broken);
    {
        LogCapture log;
        EXPECT_EQ(m_configs.loadSettings("/settings.qvml"), nullptr);
        EXPECT_EQ(countOf(log.text(), "Unable to parse configuration file '/settings.qvml': QVML error in "
                                      "'/settings.qvml' at line 2: must indent every 2 spaces"),
                  1)
            << log.text();
    }
    // The failed load still leaves usable settings, which start out empty.
    m_configs.getSettings()->setValue("fresh", "yes");
    m_configs.saveSettings();
    // Saving must first put the unreadable file aside, or the user's text would be overwritten.
    EXPECT_EQ(readDisk(disk("settings.qvml.bak")), broken);
    EXPECT_EQ(readDisk(disk("settings.qvml")), "fresh: yes\n");
    // Only the first save moves the broken file aside.
    m_configs.getSettings()->setValue("fresh", "again");
    // If this save made a backup as well, the .bak file would hold "fresh: yes" and the broken
    // text would be lost.
    m_configs.saveSettings();
    EXPECT_EQ(readDisk(disk("settings.qvml.bak")), broken);
}

TEST_F(ConfigFiles, CreateKeepsUnreadableFile)
{
    writeDisk(disk("c.qvml"), "\tbad\n");
    LogCapture log;
    const ConfigPtr c = m_configs.create("/c.qvml");
    ASSERT_NE(c, nullptr);
    // One create() call reports the parse error twice. The file is then kept as .bak and an empty
    // document takes its place.
    EXPECT_EQ(countOf(log.text(), "Unable to parse configuration file '/c.qvml'"), 2);
    EXPECT_EQ(readDisk(disk("c.qvml.bak")), "\tbad\n");
    EXPECT_EQ(readDisk(disk("c.qvml")), "\n");
}

TEST_F(ConfigFiles, SaveReplacesFileWhole)
{
    const ConfigPtr c = m_configs.create("/r.qvml");
    struct stat before {};
    // The inode number identifies the file itself, so comparing it before and after the save tells
    // a replaced file from one rewritten in place.
    ASSERT_EQ(stat(disk("r.qvml").c_str(), &before), 0);
    c->setValue("k", "v");
    ASSERT_TRUE(c->save());
    struct stat after {};
    ASSERT_EQ(stat(disk("r.qvml").c_str(), &after), 0);
    // A new file took the old one's place: a reader never sees half of it.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(readDisk(disk("r.qvml")), "k: v\n");
    EXPECT_FALSE(fs::exists(disk("r.qvml.tmp")));

    // A target that cannot be replaced fails without touching it.
    fs::create_directories(disk("dir.qvml/inner"));
    const ConfigPtr d = std::make_shared<Config>();
    // The result is ignored: load() is needed for the name that save() writes to.
    d->load("/dir.qvml");
    d->setValue("k", "v");
    LogCapture log;
    EXPECT_FALSE(d->save());
    EXPECT_TRUE(fs::is_directory(disk("dir.qvml/inner")));
    // A failed save also cleans up its temporary file.
    EXPECT_FALSE(fs::exists(disk("dir.qvml.tmp")));
}

// What keeps a save from its place: its temporary file cannot be written,
// or the file cannot be replaced. Either loss is told in one wording, once
// for the file however often it is saved, and again after a save succeeds.
struct SaveObstacle
{
    const char* name;
    const char* folder; // made in the write directory, under the file's name
};

// The first row blocks the temporary name, the second the final one. The inner folder keeps the
// blocking directory from being empty, so a plain remove can't clear it away.
const SaveObstacle SAVE_OBSTACLES[] = {
    {"the temporary file cannot be written", "lost.qvml.tmp/inner"},
    {"the file cannot be replaced", "lost.qvml/inner"},
};

TEST_F(ConfigFiles, ALostSaveIsToldOnceUntilASaveSucceeds)
{
    for (const SaveObstacle& obstacle : SAVE_OBSTACLES) {
        SCOPED_TRACE(obstacle.name);
        const ConfigPtr c = std::make_shared<Config>();
        // The file doesn't exist yet; the config still takes the name and accepts values.
        c->load("/lost.qvml");
        c->setValue("k", "v");
        const std::string line = "Unable to save file '/lost.qvml': ";
        // The parent of "inner" is the blocking directory itself, so removing it clears the whole
        // obstacle.
        const fs::path folder = disk(obstacle.folder).parent_path();
        std::string text;
        {
            LogCapture log;
            fs::create_directories(disk(obstacle.folder));
            // Three failures in a row may add only one message.
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(c->save());
            fs::remove_all(folder);
            // The success in between makes the next failure worth telling again.
            EXPECT_TRUE(c->save());
            // The saved file has to go first, since the second obstacle needs a directory of the
            // same name.
            fs::remove(disk("lost.qvml"));
            fs::create_directories(disk(obstacle.folder));
            EXPECT_FALSE(c->save());
            EXPECT_FALSE(c->save());
            fs::remove_all(folder);
            text = log.text();
        }
        // Five failed saves give two messages: one for the first three, one for the two after the
        // success.
        EXPECT_EQ(countOf(text, line), 2) << text;
        EXPECT_EQ(countOf(text, "; what it was to hold is lost\n"), 2) << text;
        // The failed replacement must not add a message in a wording of its own.
        EXPECT_EQ(countOf(text, "Unable to replace"), 0) << text;
        ASSERT_TRUE(c->save());
        EXPECT_EQ(readDisk(disk("lost.qvml")), "k: v\n");
        // Leaves the name free for the next obstacle.
        fs::remove(disk("lost.qvml"));
    }
}

TEST_F(ConfigFiles, TerminateSavesSettings)
{
    m_configs.loadSettings("/s.qvml");
    m_configs.getSettings()->setValue("k", "v");
    writeDisk(disk("o.qvml"), "x: 1\n");
    const ConfigPtr other = m_configs.load("/o.qvml");
    other->setValue("x", "changed");
    // Only the settings are saved: the change to the other config is dropped and its file keeps x:
    // 1. TearDown calls terminate() again, so a second call has to be harmless.
    m_configs.terminate();
    EXPECT_EQ(readDisk(disk("s.qvml")), "k: v\n");
    EXPECT_EQ(readDisk(disk("o.qvml")), "x: 1\n");
    EXPECT_EQ(m_configs.getSettings(), nullptr);
    EXPECT_FALSE(other->isLoaded());
}

TEST_F(ConfigFiles, DocumentFilesThroughResources)
{
    writeDisk(disk("doc.qvml"), "a: 1\n  b: x\n");
    const QVMLDocumentPtr doc = QVMLDocument::parse("/doc.qvml");
    EXPECT_EQ(doc->source(), "/doc.qvml");
    EXPECT_EQ(doc->childAt(0)->childAt(0)->source(), "/doc.qvml:2");

    writeDisk(disk("empty.qvml"), "");
    try {
        QVMLDocument::parse("/empty.qvml");
        // Reached only if parse() did not throw.
        FAIL();
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in '/empty.qvml': cannot read from input stream");
    }
    try {
        QVMLDocument::parse("/missing.qvml");
        FAIL();
    } catch (const QVMLException&) {
        FAIL() << "a missing file is the resource manager's error";
    } catch (const stdext::exception& e) {
        EXPECT_NE(std::string(e.what()).find("/missing.qvml"), std::string::npos) << e.what();
    }

    // Saving under another name also makes that name the document's source.
    EXPECT_TRUE(doc->save("/saved.qvml"));
    EXPECT_EQ(doc->source(), "/saved.qvml");
    EXPECT_EQ(readDisk(disk("saved.qvml")), "a: 1\n  b: x\n");
}

// ---- config.ini ----

struct IniCase
{
    // Becomes part of the test's name, so it must be unique among the rows and made of letters,
    // digits or underscores.
    const char* name;
    const char* ini;
    int maxAtlas;
    int mapAtlas;
    int foregroundAtlas;
    const char* widgetFont;
};

class PublicConfigIni : public ConfigFiles, public testing::WithParamInterface<IniCase> {};

TEST_P(PublicConfigIni, Reads)
{
    const IniCase& c = GetParam();
    writeDisk(disk("config.ini"), c.ini);
    // A new manager for each row, so values not named in the file show the defaults.
    ConfigManager configs;
    LogCapture log;
    configs.loadPublicConfig("/config.ini");
    // Bad numbers, values out of range and broken lines must all pass without a message.
    EXPECT_EQ(log.text(), "");
    const PublicConfig& pc = configs.getPublicConfig();
    EXPECT_EQ(pc.graphics.maxAtlasSize, c.maxAtlas);
    EXPECT_EQ(pc.graphics.mapAtlasSize, c.mapAtlas);
    EXPECT_EQ(pc.graphics.foregroundAtlasSize, c.foregroundAtlas);
    EXPECT_EQ(pc.font.widget, c.widgetFont);
}

// The Empty row shows the defaults: 8192, 0 and 2048. Numbers follow C prefixes, so 010 is 8, 0100
// is 64 and 0x4000 is 16384. Leading digits are enough (512px gives 512), while text without
// digits keeps the default. maxAtlasSize stays within 2048 and 65535, so 1024 and -1 both give
// 2048; the other two sizes end at 32767 and -32768. A broken line doesn't stop the lines after it
// from being read.
const IniCase iniCases[] = {
    {"Empty", "", 8192, 0, 2048, ""},
    {"Decimal", "[graphics]\nmaxAtlasSize=4096\nmapAtlasSize=1024\n", 4096, 1024, 2048, ""},
    {"FloorAt2048", "[graphics]\nmaxAtlasSize=1024\n", 2048, 0, 2048, ""},
    {"Hexadecimal", "[graphics]\nmaxAtlasSize=0x4000\n", 16384, 0, 2048, ""},
    {"Octal", "[graphics]\nmapAtlasSize=010\nforegroundAtlasSize=0100\n", 8192, 8, 64, ""},
    {"CaseInsensitive", "[GRAPHICS]\nMAXATLASSIZE=4096\n[Font]\nWidget=verdana-11px\n", 4096, 0, 2048, "verdana-11px"},
    {"NotANumberKeepsDefault", "[graphics]\nmapAtlasSize=big\nforegroundAtlasSize= 512px\n", 8192, 0, 512, ""},
    {"NegativeFloors", "[graphics]\nmaxAtlasSize=-1\n", 2048, 0, 2048, ""},
    {"OutOfRangeClamps", "[graphics]\nmaxAtlasSize=70000\nmapAtlasSize=40000\nforegroundAtlasSize=-40000\n", 65535,
     32767, -32768, ""},
    {"SyntaxErrorKeepsReadValues", "[graphics]\nmaxAtlasSize=4096\nthis line is broken\nmapAtlasSize=256\n", 4096,
     256, 2048, ""},
    {"InlineComment", "[font]\nwidget=sans ; the default\n", 8192, 0, 2048, "sans"},
};

INSTANTIATE_TEST_SUITE_P(Ini, PublicConfigIni, testing::ValuesIn(iniCases),
                         [](const testing::TestParamInfo<IniCase>& info) { return info.param.name; });

TEST_F(ConfigFiles, PublicConfigFonts)
{
    // Each key gets a different letter, so two fields filled from each other's key would show.
    writeDisk(disk("config.ini"),
              "[font]\nwidget=a\nstatic-text=b\nanimated-text=c\ncreature-text=d\nitem-count=e\n");
    ConfigManager configs;
    configs.loadPublicConfig("/config.ini");
    const PublicConfig::Font& f = configs.getPublicConfig().font;
    EXPECT_EQ(f.widget, "a");
    EXPECT_EQ(f.staticText, "b");
    EXPECT_EQ(f.animatedText, "c");
    EXPECT_EQ(f.creatureText, "d");
    EXPECT_EQ(f.itemCount, "e");
}

TEST_F(ConfigFiles, PublicConfigMissingKeepsDefaults)
{
    ConfigManager configs;
    LogCapture log;
    configs.loadPublicConfig("/config.ini");
    // Unlike a file with bad content, a missing one is reported, once, and the defaults stay.
    EXPECT_EQ(countOf(log.text(), "Failed to parse public config '/config.ini': unable to open file"), 1) << log.text();
    EXPECT_EQ(configs.getPublicConfig().graphics.maxAtlasSize, 8192);
    EXPECT_EQ(configs.getPublicConfig().graphics.foregroundAtlasSize, 2048);
}

} // namespace
