/*
 * Saves and loads PNG files through the resource manager and compares them with what is really on
 * disk. The temporary folder is both written to and searched, so "/shot.png" and dir / "shot.png"
 * are the same file, and a test can create it from either side.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "support/support.h"

using namespace dvtest;
namespace fs = std::filesystem;

namespace {

// Image files through the resource manager over a temporary folder that is
// both the write directory and the search path.
class ImageFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("test_graphics");
        ASSERT_TRUE(g_resources.setWriteDir(dir.string()));
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    }
    void TearDown() override
    {
        g_resources.terminate();
    }
    // Created before SetUp runs and removed after TearDown has terminated the resource manager.
    const TempDir dir{"imagefile"};
};

TEST_F(ImageFile, SavedFileReadsBackThroughPillowAndLoad)
{
    Image image(Size(7, 5));
    // A fixed seed gives the same picture on every run; alpha is random too, so colours under
    // partly transparent pixels must survive.
    std::mt19937 rng(3);
    for (auto& b : image.getPixels())
        b = uint8_t(rng());
    image.savePNG("/shot.png");
    // Pillow is an independent decoder: an error shared by savePNG and load would cancel out in a
    // plain round trip.
    const CommandResult pillow = run("/usr/bin/python3 -c " +
                                     quote("import sys\nfrom PIL import Image\n"
                                           "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())") +
                                     " " + quote(dir / "shot.png"));
    ASSERT_TRUE(pillow.ok()) << pillow.err;
    EXPECT_EQ(pillow.out, std::string(image.getPixels().begin(), image.getPixels().end()));

    // load finds the file with or without the extension.
    for (const char* name : {"/shot", "/shot.png"}) {
        SCOPED_TRACE(name);
        ImagePtr loaded = Image::load(name);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getSize(), image.getSize());
        EXPECT_EQ(loaded->getPixels(), image.getPixels());
    }
}

TEST_F(ImageFile, BadFilesGiveNullAndMissingOnesThrow)
{
    writeFile(dir / "empty.png", "");
    writeFile(dir / "text.png", "hello, not a picture");
    std::string png;
    {
        Image small(Size(4, 4));
        small.savePNG("/small.png");
        png = readFile(dir / "small.png");
    }
    // Begins like a valid PNG, so the decoder gets further than with the plain text before it
    // fails.
    writeFile(dir / "cut.png", png.substr(0, png.size() / 2));
    for (const char* name : {"/empty", "/text.png", "/cut"}) {
        SCOPED_TRACE(name);
        ImagePtr image;
        EXPECT_NO_THROW(image = Image::load(name));
        EXPECT_EQ(image, nullptr);
    }
    // Callers have two outcomes to handle: null for content that cannot be decoded, an exception
    // for a file that is not there.
    EXPECT_THROW(Image::load("/missing"), stdext::exception);
}

TEST_F(ImageFile, SavingAnEmptyImageThrows)
{
    // A zero height may be constructed, but it leaves no pixels to encode.
    Image empty(Size(0, 3));
    try {
        empty.savePNG("/empty.png");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to save PNG: invalid image");
    }
    // The image is valid here, so the exception comes from the path.
    EXPECT_THROW(Image(Size(2, 2)).savePNG("/no/such/folder/x.png"), stdext::exception);
}

} // namespace
