// Sprite sheets made by tools/make-assets.py (Pillow draws the picture,
// ImageMagick writes the bitmap, xz compresses it), read back through
// g_spriteAppearances and compared with ImageMagick's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "assetkit.h"
#include "assets/sheetlist.h"
#include "assets/spriteappearances.h"
#include "assets/spritesheetfile.h"
#include "base/stdext/exception.h"
#include "graphics/image.h"

namespace {

using assetkit::makeAssets;

// Generated once: the picture, its ImageMagick pixels and the sheet variants.
struct SheetFiles
{
    // Lives as long as the one static SheetFiles, so the sheets stay on disk while tests use them.
    dvtest::TempDir dir{"sheets"};
    std::string expected; // RGBA, top row first, magenta made transparent

    SheetFiles()
    {
        const std::string png = (dir / "sheet.png").string();
        makeAssets({"draw-sheet", png, "7"});
        expected = assetkit::rgbaOf(png);
        // The same key that the loader applies: exactly 255,0,255 turns into four zero bytes,
        // whatever its alpha, while 254,0,255 stays. The casts are needed because char may be
        // signed and 255 would then never match.
        for (size_t i = 0; i + 4 <= expected.size(); i += 4)
            if (uint8_t(expected[i]) == 255 && expected[i + 1] == 0 && uint8_t(expected[i + 2]) == 255)
                std::memset(&expected[i], 0, 4);
        // The first string is the file name, the rest are passed to the script as they are. In
        // "short.sheet" 122 is where a bmp4's pixels begin and 1536 = 384 * 4 is one row, so 383
        // of 384 rows are there: 588410 bytes. "header.sheet" stops at 12, inside the four-byte
        // pixel offset that starts at byte 10.
        const std::vector<std::vector<std::string>> variants{
            {"bmp3.sheet", "bmp3"},
            {"bmp4.sheet", "bmp4", "padding=0"},
            {"bmp5.sheet", "bmp5"},
            {"offset123.sheet", "bmp4", "offset=123"},
            {"cut.sheet", "bmp4", "cut=4000"},
            {"dict.sheet", "bmp4", "dict=0xFFFFFFFF"},
            {"short.sheet", "bmp4", "short=" + std::to_string(122 + 383 * 1536)},
            {"header.sheet", "bmp4", "short=12"},
        };
        for (const auto& v : variants) {
            std::vector<std::string> args{"sheet", (dir / v[0]).string(), png};
            args.insert(args.end(), v.begin() + 1, v.end());
            makeAssets(args);
        }
    }
};

// The static is built at the first call and then shared by the tests, as running the external
// tools for each one would be slow. Tests must therefore leave its directory unchanged.
SheetFiles& files()
{
    static SheetFiles f;
    return f;
}

class SpriteSheets : public ::testing::Test
{
protected:
    // Does the generation before the suite's first test, not in the middle of one.
    static void SetUpTestSuite() { files(); }
    void SetUp() override
    {
        // The shared sheets are mounted before a test asks for one, and "/" makes the bare names
        // used with add() resolve there.
        resources.mount(files().dir.string());
        g_spriteAppearances.init();
        g_spriteAppearances.setPath("/");
    }
    void TearDown() override { g_spriteAppearances.terminate(); }

    // Registers the sheet for the ids first to last, both included. The returned pointer is the
    // registered object itself, so a test can watch its loadState and pixels.
    SpriteSheetPtr add(int first, int last, int type, const std::string& file)
    {
        auto sheet = std::make_shared<SpriteSheet>(first, last, type, file);
        g_spriteAppearances.addSpriteSheet(sheet);
        return sheet;
    }

    assetkit::Resources resources;
};

// The pixels of one cell of the expected picture.
std::string expectedCell(int column, int row, int width, int height)
{
    // The picture is 384 pixels wide with 4 bytes each, and a cell is gathered row by row. Cell
    // (1, 1) of 32 x 32 starts at (32 * 384 + 32) * 4 = 49280.
    std::string out;
    for (int y = 0; y < height; ++y)
        out += files().expected.substr(((row * height + y) * 384 + column * width) * 4, width * 4);
    return out;
}

std::string sheetBytesOf(const ImagePtr& image)
{
    return std::string(image->getPixels().begin(), image->getPixels().end());
}

TEST(SpriteSheetTypes, SizesColumnsAndCapacity)
{
    // Columns are 384 / width and capacity is columns times 384 / height: type 1 has 12 columns
    // and 6 rows, so 72. The last three types, 36, -1 and 1000, lie outside the known ones and
    // fall back to 32 x 32.
    struct Row { int type, width, height, columns, capacity; };
    const Row rows[] = {
        {0, 32, 32, 12, 144}, {1, 32, 64, 12, 72}, {2, 64, 32, 6, 72}, {3, 64, 64, 6, 36},
        {4, 32, 96, 12, 48}, {7, 32, 384, 12, 12}, {8, 64, 96, 6, 24}, {11, 64, 384, 6, 6},
        {12, 96, 32, 4, 48}, {17, 96, 384, 4, 4}, {18, 128, 32, 3, 36}, {23, 128, 384, 3, 3},
        {24, 192, 32, 2, 24}, {29, 192, 384, 2, 2}, {30, 384, 32, 1, 12}, {34, 384, 192, 1, 2},
        {35, 384, 384, 1, 1}, {36, 32, 32, 12, 144}, {-1, 32, 32, 12, 144}, {1000, 32, 32, 12, 144},
    };
    for (const Row& r : rows) {
        const SpriteSheet sheet(1, 1, r.type, "x");
        EXPECT_EQ(sheet.getSpriteSize(), Size(r.width, r.height)) << r.type;
        EXPECT_EQ(sheet.getColumns(), r.columns) << r.type;
        EXPECT_EQ(sheet.getSpritesCount(), r.capacity) << r.type;
    }
}

TEST_F(SpriteSheets, PixelsEqualImageMagickForBothHeaderForms)
{
    for (const char* file : {"bmp3.sheet", "bmp4.sheet"}) {
        SCOPED_TRACE(file);
        // Drops the sheet of the round before, which covers the same ids 100 to 243.
        g_spriteAppearances.unload();
        const SpriteSheetPtr sheet = add(100, 243, 0, file);
        ASSERT_TRUE(g_spriteAppearances.loadSpriteSheet(sheet));
        EXPECT_EQ(sheet->loadState.load(), SpriteSheet::Loaded);
        // The key colour is already gone in this buffer, so it is replaced at loading and not when
        // a sprite is cut.
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sheet->pixels.get()), SpriteSheet::PIXEL_BYTES)
                    == files().expected);
    }
}

TEST_F(SpriteSheets, CuttingSpritesAndTheTransparencyMark)
{
    add(100, 243, 0, "bmp4.sheet");
    struct Case { int id, column, row; bool marked; };
    // The cell follows from id minus first id: 243 - 100 = 143 = 11 * 12 + 11, so row 11, column
    // 11. The first two rows fix the limit of the mark: four transparent pixels do not set it,
    // five do.
    const Case cases[] = {
        {100, 0, 0, false}, // four transparent pixels
        {101, 1, 0, true},  // four and one magenta
        {102, 2, 0, false}, // 254,0,255 and alpha 128 stay as they are
        {112, 0, 1, false}, // first id + columns: the second row
        {243, 11, 11, false},
    };
    for (const Case& c : cases) {
        bool isLoading = false;
        const ImagePtr image = g_spriteAppearances.getSpriteImage(c.id, isLoading);
        ASSERT_TRUE(image) << c.id;
        EXPECT_FALSE(isLoading);
        EXPECT_EQ(image->getSize(), Size(32, 32));
        EXPECT_TRUE(sheetBytesOf(image) == expectedCell(c.column, c.row, 32, 32)) << c.id;
        EXPECT_EQ(image->hasTransparentPixel(), c.marked) << c.id;
    }
    EXPECT_EQ(g_spriteAppearances.getDecodeCount() >= 1, true);
}

TEST_F(SpriteSheets, LargerTypesAndTheOneSpriteSheet)
{
    add(1, 1, 35, "bmp3.sheet");
    add(2, 5, 22, "bmp4.sheet"); // 128 x 192: three columns, two rows
    ImagePtr whole = g_spriteAppearances.getSpriteImage(1);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(sheetBytesOf(whole) == files().expected);
    // Id 5 is the fourth of the sheet, index 3. With three columns that is row 1, column 0.
    ImagePtr fourth = g_spriteAppearances.getSpriteImage(5);
    ASSERT_TRUE(fourth);
    EXPECT_TRUE(sheetBytesOf(fourth) == expectedCell(0, 1, 128, 192));
}

TEST_F(SpriteSheets, OutOfCapacityIdIsLoggedAndGivesNothing)
{
    // The range claims 191 ids, but a type 35 sheet has room for one. The lookup finds the sheet
    // for id 11, and the cut then refuses offset 1.
    add(10, 200, 35, "bmp4.sheet");
    assetkit::LogCapture log;
    EXPECT_FALSE(g_spriteAppearances.getSpriteImage(11));
    EXPECT_TRUE(log.contains("Sprite id 11 is out of bounds for sheet bmp4.sheet (offset 1, max 1)"));
}

TEST_F(SpriteSheets, BrokenFilesFailWithTheirTextAndStayRetryable)
{
    struct Case { const char* file; const char* text; };
    const Case cases[] = {
        {"bmp5.sheet", "sprite sheet image offset out of bounds"},
        {"offset123.sheet", "sprite sheet image offset out of bounds"},
        {"cut.sheet", "LZMA decompression failed"},
        // Whole streams that end inside the pixels or before the pixel offset.
        {"short.sheet", "LZMA decompression failed"},
        {"header.sheet", "LZMA decompression failed"},
    };
    for (const Case& c : cases) {
        // A good sheet first, so this thread's buffer holds a whole bitmap.
        g_spriteAppearances.unload();
        // A stream that ends early has to fail even now, when the leftover bytes of this good
        // bitmap could fill the gap and make the result look complete.
        ASSERT_TRUE(g_spriteAppearances.loadSpriteSheet(add(1, 144, 0, "bmp4.sheet")));
        g_spriteAppearances.unload();
        const SpriteSheetPtr sheet = add(1, 144, 0, c.file);
        assetkit::LogCapture log;
        // Starts as true to prove that a failed request sets it to false, so a caller does not
        // wait for an image that will not come.
        bool isLoading = true;
        EXPECT_FALSE(g_spriteAppearances.getSpriteImage(1, isLoading)) << c.file;
        EXPECT_FALSE(isLoading);
        // A failure puts the state back and leaves no half-filled pixels. That is what lets the
        // next request try again.
        EXPECT_EQ(sheet->loadState.load(), SpriteSheet::NotLoaded);
        EXPECT_FALSE(sheet->pixels);
        EXPECT_TRUE(log.contains(std::string("Failed to load single sprite sheet '") + c.file + "': " + c.text))
            << c.file;
        // Tried again on the next request.
        const uint64_t before = g_spriteAppearances.getDecodeCount();
        EXPECT_FALSE(g_spriteAppearances.getSpriteImage(1));
        // The counter includes attempts that fail, so one more shows that the file was really read
        // again.
        EXPECT_EQ(g_spriteAppearances.getDecodeCount(), before + 1);
    }
}

TEST_F(SpriteSheets, MissingFileIsSilentAndRetried)
{
    // The file does not exist yet. The same registered sheet object must work once it does,
    // without being added again.
    const SpriteSheetPtr sheet = add(1, 144, 0, "later.sheet");
    {
        assetkit::LogCapture log;
        EXPECT_FALSE(g_spriteAppearances.getSpriteImage(1));
        EXPECT_TRUE(log.errors().empty());
        EXPECT_EQ(sheet->loadState.load(), SpriteSheet::NotLoaded);
    }
    // Goes into this test's own directory, not the shared one, where it would be found by later
    // tests.
    std::filesystem::copy_file(files().dir / "bmp4.sheet", resources.dir() / "later.sheet");
    const ImagePtr image = g_spriteAppearances.getSpriteImage(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sheetBytesOf(image) == expectedCell(0, 0, 32, 32));
}

TEST_F(SpriteSheets, HugeDictionarySizeDecodesWithinTheCap)
{
    // The decoder refuses any allocation above 8 MiB; the header asks for 4 GiB.
    const SpriteSheetPtr sheet = add(1, 144, 0, "dict.sheet");
    assetkit::LogCapture log;
    // The whole bitmap has 122 + 384 * 1536 = 589946 bytes. Matches cannot reach back further than
    // the output so far, so a dictionary far smaller than the header asks for is enough.
    ASSERT_TRUE(g_spriteAppearances.loadSpriteSheet(sheet)) << (log.errors().empty() ? "" : log.errors()[0]);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sheet->pixels.get()), SpriteSheet::PIXEL_BYTES)
                == files().expected);
}

TEST(SpriteSheetFile, HeaderFraming)
{
    // Padding, marker, a varint of up to 10 bytes, properties 0x5D (lc 3, lp 0, pb 2).
    std::vector<uint8_t> file{0, 0, 1, 2, 3, 4, 5, 0x80, 0x80, 0x01, 0x5D, 0, 0, 1, 0};
    // The eight bytes after the properties and dictionary size are the size field, here all 0xFF.
    file.resize(file.size() + 8, 0xFF);
    const auto header = spritesheetfile::readHeader(file);
    EXPECT_EQ(header.options.lc, 3u);
    EXPECT_EQ(header.options.lp, 0u);
    // 0x5D is 93 = (2 * 5 + 0) * 9 + 3, which is pb 2, lp 0, lc 3.
    EXPECT_EQ(header.options.pb, 2u);
    // Little-endian: 0, 0, 1, 0 is 0x00010000.
    EXPECT_EQ(header.options.dict_size, 65536u);
    // 2 padding + 5 marker + 3 varint + 1 properties + 4 dictionary + 8 size = 23 bytes. The data
    // starts right behind them, which is the end of this file.
    EXPECT_EQ(header.dataOffset, file.size());

    std::vector<uint8_t> longVarint{1, 2, 3, 4, 5};
    // Ten bytes that all say "more follows". The zeros after them would end the varint at its
    // eleventh byte and leave enough to read on, so it is the length limit that throws.
    longVarint.insert(longVarint.end(), 10, 0x80);
    longVarint.resize(longVarint.size() + 20, 0);
    EXPECT_THROW(spritesheetfile::readHeader(longVarint), stdext::exception);
    // Ends after two of the four dictionary bytes.
    const std::vector<uint8_t> shortFile{0, 0, 1, 2, 3, 4, 5, 0x10, 0x5D, 0, 0};
    try {
        spritesheetfile::readHeader(shortFile);
        ADD_FAILURE();
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "read failed");
    }
}

// The lookup against a scan of the list in order, overlapping ranges included.
TEST_F(SpriteSheets, LookupAnswersAsTheScanInListOrder)
{
    // A fixed seed gives the same ranges in each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < 600; ++i) {
        const int first = int(rng() % 20000) + 1;
        // The last id is first - 10 to first + 289, so some ranges end before they start and must
        // match nothing. The types from -2 to 37 include unknown ones.
        add(first, first + int(rng() % 300) - 10, int(rng() % 40) - 2, "none");
    }
    add(50, 60, 0, "a");
    add(55, 70, 0, "b"); // 55..60 stays with "a"
    const auto list = g_spriteAppearances.sheets();
    // The plain reference: the first sheet in list order whose range holds the id wins.
    const auto scan = [&](int id) -> SpriteSheetPtr {
        for (const auto& s : list->sheets())
            if (s->firstId <= id && id <= s->lastId)
                return s;
        return nullptr;
    };
    bool isLoading = false;
    EXPECT_FALSE(g_spriteAppearances.getSheetBySpriteId(0, isLoading, false));
    // The ranges lie between 1 and 20289 at the widest, so the loop also asks below the first and
    // above the last.
    for (int id = -5; id < 21000; ++id)
        ASSERT_EQ(g_spriteAppearances.getSheetBySpriteId(id, isLoading, false), id == 0 ? nullptr : scan(id)) << id;
    add(1, 100000, 0, "late"); // a later sheet fills only the gaps
    for (int id = 1; id < 21000; id += 7) {
        const SpriteSheetPtr want = scan(id);
        EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(id, isLoading, false)->file, want ? want->file : "late");
    }
}

TEST_F(SpriteSheets, TwoThreadsOnOneUnloadedSheetDecodeOnce)
{
    for (int round = 0; round < 4; ++round) {
        // A new, unloaded sheet per round; once decoded it could not show the race again.
        g_spriteAppearances.unload();
        add(1, 144, 0, "bmp4.sheet");
        const uint64_t before = g_spriteAppearances.getDecodeCount();
        std::atomic<int> ready{0};
        ImagePtr images[2];
        auto ask = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) {}
            // Ids 1 and 14. The second has index 13, which is column 1, row 1 in 12 columns.
            images[i] = g_spriteAppearances.getSpriteImage(1 + i * 13);
        };
        std::thread a(ask, 0), b(ask, 1);
        a.join();
        b.join();
        // One decode and two images: the thread that comes second gets its sprite from the first
        // one's work, not a null.
        EXPECT_EQ(g_spriteAppearances.getDecodeCount(), before + 1);
        ASSERT_TRUE(images[0] && images[1]);
        EXPECT_TRUE(sheetBytesOf(images[1]) == expectedCell(1, 1, 32, 32));
    }
}

TEST_F(SpriteSheets, UnloadWhileOtherThreadsCutSprites)
{
    add(1, 144, 0, "bmp4.sheet");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // Id 4 is index 3: column 3 of the first row.
    const std::string want = expectedCell(3, 0, 32, 32);
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Between unload() and add() no sheet covers id 4, so null is accepted. An image
                // that is returned must be whole, even if its sheet was unloaded while it was
                // being cut.
                if (const ImagePtr image = g_spriteAppearances.getSpriteImage(4))
                    wrong += sheetBytesOf(image) != want;
            }
        });
    for (int i = 0; i < 20; ++i) {
        g_spriteAppearances.unload();
        add(1, 144, 0, "bmp4.sheet");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
