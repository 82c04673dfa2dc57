// The sound catalogue against an index and banks written by Python's
// protobuf from the asset schema (make_catalog.py).
#include <gtest/gtest.h>

#include "sound/soundcatalog.h"
#include "sound/soundmanager.h"
#include "soundkit.h"
#include "support/paths.h"

using namespace soundkit;

namespace {

// The catalogue gets the address of clientVersion(), so a test changes the version by assigning
// here, even after SetUp(). The variable outlives the fixture, so a test that changes it must put
// it back to 0.
int g_version = 0;
int clientVersion() { return g_version; }

class Catalog : public FileRoot
{
protected:
    void SetUp() override
    {
        FileRoot::SetUp();
        catalog.setClientVersion(&clientVersion);
    }
    // Runs the generator into the fixture's folder. The prefix is handed on as given, so a closing
    // slash is the caller's choice. The function must return void because ASSERT_TRUE leaves it
    // with a plain return.
    void write(const std::string& prefix)
    {
        fs::create_directories(dir / prefix);
        const auto made = dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tests/sound/make_catalog.py",
                                              dvtest::sourceDir() + "/src/assets/proto", dir.string(), prefix});
        ASSERT_TRUE(made.ok()) << made.err;
    }
    SoundCatalog catalog;
};

TEST_F(Catalog, LoadsTheListedBanks)
{
    write("things/");
    // Created before the load, so that the bank failures counted at the end of the test are
    // caught.
    LogCapture log;
    EXPECT_TRUE(catalog.loadClientFiles("/things/"));

    // A repeated sound id keeps the later bank's name, without the folder.
    EXPECT_EQ(catalog.getAudioFileNameById(5), "five-again.ogg");
    EXPECT_EQ(catalog.getAudioFileNameById(7), "seven.ogg");
    EXPECT_EQ(catalog.getAudioFileNameById(8), "");
    // Taken after the lookup of 8, so it also shows that asking for an unknown id adds no entry.
    // The repeated id 5 counts once, beside 7.
    EXPECT_EQ(catalog.soundFiles().size(), 2u);

    // For the other tables the first record wins.
    ASSERT_EQ(catalog.soundEffects().size(), 2u);
    const CatalogSoundEffect& five = catalog.soundEffects().at(5);
    EXPECT_EQ(five.type, 3u);
    EXPECT_FLOAT_EQ(five.pitchMin, 0.75f);
    EXPECT_FLOAT_EQ(five.pitchMax, 1.25f);
    EXPECT_FLOAT_EQ(five.volumeMin, 0.0f);
    EXPECT_FLOAT_EQ(five.volumeMax, 0.5f);
    EXPECT_EQ(five.soundId, 7u);
    // An effect carries either one sound or a list to choose from: effect 5 has soundId 7 and an
    // empty list, effect 6 has soundId 0 and a list of three.
    EXPECT_TRUE(five.randomSoundIds.empty());
    const CatalogSoundEffect& six = catalog.soundEffects().at(6);
    EXPECT_EQ(six.soundId, 0u);
    EXPECT_EQ(six.randomSoundIds, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(six.pitchMax, 0.0f);

    const CatalogAmbienceStream& stream = catalog.ambienceStreams().at(1);
    EXPECT_EQ(stream.loopingSoundId, 5u);
    // Vectors compare in order, so the pairs must come out in the sequence expected here as well
    // as with these values.
    EXPECT_EQ(stream.delayedEffects, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 10}, {6, 20}}));
    const CatalogAmbienceObjectStream& objects = catalog.ambienceObjectStreams().at(2);
    EXPECT_EQ(objects.countedAppearanceTypes, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(objects.soundEffects, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 3}}));
    EXPECT_EQ(catalog.musicTemplates().size(), 2u);
    EXPECT_EQ(catalog.musicTemplates().at(1).soundId, 5u);
    EXPECT_EQ(catalog.musicTemplates().at(1).musicType, 2u);
    EXPECT_EQ(catalog.musicTemplates().at(4).musicType, 3u);

    // The missing and the cut bank are logged; the others still load.
    EXPECT_EQ(log.count("Failed to load soundbank 'missing.dat': "), 1);
    EXPECT_EQ(log.count("Failed to load soundbank 'bad.dat': Couldn't parse appearances lib."), 1);
    // The total equals the two failures named above, so no other bank was refused.
    EXPECT_EQ(log.count("Failed to load soundbank"), 2);

    // Loading again rewrites the names and keeps the first records.
    EXPECT_TRUE(catalog.loadClientFiles("/things/"));
    EXPECT_EQ(catalog.soundEffects().at(5).type, 3u);
}

TEST_F(Catalog, FolderIsAPlainPrefix)
{
    // No closing slash, neither here nor in the call below: a loader that put one in would look
    // for the index in a folder.
    write("flat");
    EXPECT_TRUE(catalog.loadClientFiles("/flat"));
    EXPECT_EQ(catalog.getAudioFileNameById(7), "seven.ogg");
}

TEST_F(Catalog, FailedIndexIsLoggedFromVersion1300)
{
    // Four kinds of odd index: text cut inside a key, a number where the file name belongs, an
    // object whose entry has another type, and an array element that is no object. The third is
    // still readable, so its load succeeds without adding a sound.
    dvtest::writeFile(dir / "cut/catalog-sound.json", R"([{"type": "sounds", "fi)");
    dvtest::writeFile(dir / "odd/catalog-sound.json", R"([{"type": "sounds", "file": 12}])");
    dvtest::writeFile(dir / "other/catalog-sound.json", R"({"a": {"type": "appearances", "file": "x"}})");
    dvtest::writeFile(dir / "notobject/catalog-sound.json", R"([3])");
    struct Case
    {
        std::string folder;
        int version;
        bool result;
        // Separate from result because a missing index fails at 1299 as well, but without a
        // message.
        bool logged;
    } cases[] = {
        {"/missing/", 1299, false, false}, {"/missing/", 1300, false, true}, {"/cut/", 1300, false, true},
        {"/odd/", 1300, false, true},      {"/notobject/", 1300, false, true}, {"/other/", 1300, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + std::to_string(c.version));
        g_version = c.version;
        LogCapture log;
        EXPECT_EQ(catalog.loadClientFiles(c.folder), c.result);
        EXPECT_EQ(log.count("Failed to load '" + c.folder + "' (Sounds): "), c.logged ? 1 : 0);
    }
    g_version = 0;
    // One catalogue went through the six cases, so this covers both the failed loads and the one
    // that returned true.
    EXPECT_TRUE(catalog.soundFiles().empty());
}

// Has no fixture and uses the global manager; the tests above load into their own catalogue, which
// leaves this one empty. A negative id must give an empty name too.
TEST(CatalogLookup, UnknownIdBeforeAnyLoad)
{
    EXPECT_EQ(g_sounds.getAudioFileNameById(5), "");
    EXPECT_EQ(g_sounds.getAudioFileNameById(-1), "");
}

} // namespace
