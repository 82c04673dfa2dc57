/*
 * Exercises FileStream over real files opened through PhysFS and over byte vectors, checking that
 * file mode and memory mode read and write the same bytes. The fixture gives each test a fresh
 * temporary folder that is both PhysFS's write directory and a mounted search path, so a file
 * written through openWrite can be read back through openRead. Expected bytes come from outside
 * the class: Python packs the reference, and put writes raw input with the standard library.
 * Failures are compared as text, which streamErrorOf takes from the thrown exception.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <physfs.h>

#include "base/log/binarytree.h"
#include "base/log/filestream.h"
#include "base/stdext/exception.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian bytes of the typed values below, packed by Python's struct.
std::vector<uint8_t> pythonPacked()
{
    // The '<' in the format means little-endian without padding, so the numbers take
    // 1+2+4+8+1+2+4+8 = 30 bytes. The strings follow as a 16-bit length and the raw bytes: 2+5 for
    // the first and 2 for the empty one, 39 bytes in all.
    FILE* pipe = ::popen("/usr/bin/python3 -c \"import struct,sys; sys.stdout.buffer.write("
                         "struct.pack('<BHIQbhiqH', 0xAB, 0xBEEF, 0xDEADBEEF, 0x0123456789ABCDEF, -5, -1234, -123456789, "
                         "-1234567890123456789, 5) + b'h\\xc3\\xa9lo' + struct.pack('<H', 0))\"",
                         "r");
    std::vector<uint8_t> out;
    // An empty result stands for a failed launch; the round trip test asserts that the reference
    // is not empty before comparing with it.
    if (!pipe)
        return out;
    // Kept as int so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
        out.push_back(static_cast<uint8_t>(c));
    ::pclose(pipe);
    return out;
}

// The order, widths and values must match both pythonPacked and checkAll; a value added here has
// to be added in those two as well.
void addAll(FileStream& s)
{
    s.addU8(0xAB);
    s.addU16(0xBEEF);
    s.addU32(0xDEADBEEF);
    s.addU64(0x0123456789ABCDEFull);
    s.addI8(-5);
    s.addI16(-1234);
    s.addI32(-123456789);
    s.addI64(-1234567890123456789ll);
    s.addString("h\xc3\xa9lo");
    s.addString("");
}

void checkAll(FileStream& s)
{
    EXPECT_EQ(s.getU8(), 0xAB);
    EXPECT_EQ(s.getU16(), 0xBEEF);
    EXPECT_EQ(s.getU32(), 0xDEADBEEFu);
    EXPECT_EQ(s.getU64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(s.getI8(), -5);
    EXPECT_EQ(s.getI16(), -1234);
    EXPECT_EQ(s.getI32(), -123456789);
    EXPECT_EQ(s.getI64(), -1234567890123456789ll);
    EXPECT_EQ(s.getString(), "h\xc3\xa9lo");
    EXPECT_EQ(s.getString(), "");
    // Reaching the end shows that the reads consumed exactly what was written, with no bytes left
    // over.
    EXPECT_TRUE(s.eof());
}

// Returns a fixed text when nothing is thrown, so a missing error shows up as a plain mismatch in
// the caller's comparison. Exceptions of other types pass through and fail the test.
std::string streamErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

class FileStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep test processes running side by side out of each other's
        // folders. The folder has to exist before PhysFS can take it as write directory or mount
        // it.
        dir = fs::temp_directory_path() / ("dv_fs_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        ASSERT_NE(PHYSFS_init("test_log"), 0);
        ASSERT_NE(PHYSFS_setWriteDir(dir.c_str()), 0);
        ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0);
    }
    void TearDown() override
    {
        PHYSFS_deinit();
        // The error_code overload reports a failed removal there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    FileStreamPtr openWrite(const char* name) { return std::make_shared<FileStream>(name, PHYSFS_openWrite(name), true); }
    FileStreamPtr openRead(const char* name) { return std::make_shared<FileStream>(name, PHYSFS_openRead(name), false); }
    void put(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it for reading.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    fs::path dir;
};

} // namespace

TEST_F(FileStreamTest, TypedValuesRoundTripInBothModes)
{
    const std::vector<uint8_t> reference = pythonPacked();
    ASSERT_FALSE(reference.empty());

    // File mode: every add goes straight to the handle.
    {
        auto out = openWrite("file.bin");
        addAll(*out);
        out->flush();
        out->close();
    }
    EXPECT_EQ(readBytes(dir / "file.bin"), reference);

    // Memory mode: the adds collect in memory and one flush writes them.
    {
        auto out = openWrite("memory.bin");
        out->loadToMemory();
        addAll(*out);
        // The file exists since openWrite, but stays empty while the values are held in memory.
        EXPECT_TRUE(readBytes(dir / "memory.bin").empty());
        out->flush();
        out->close();
    }
    EXPECT_EQ(readBytes(dir / "memory.bin"), reference);

    auto fileMode = openRead("file.bin");
    checkAll(*fileMode);
    auto memoryMode = openRead("memory.bin");
    memoryMode->loadToMemory();
    EXPECT_TRUE(memoryMode->isInMemory());
    checkAll(*memoryMode);
    FileStream fromBytes("bytes", reference);
    checkAll(fromBytes);
}

TEST_F(FileStreamTest, TruncatedFileRaisesInsteadOfZeroFilling)
{
    put("short.bin", {1, 2, 3});
    auto file = openRead("short.bin");
    const std::string fileError = streamErrorOf([&] { file->getU32(); });
    // rfind with position 0 is a starts-with test. In file mode further text follows the colon, so
    // just the prefix is fixed; the memory mode message is compared whole.
    EXPECT_EQ(fileError.rfind("in file 'short.bin': read failed: ", 0), 0u) << fileError;

    auto memory = openRead("short.bin");
    memory->loadToMemory();
    EXPECT_EQ(streamErrorOf([&] { memory->getU32(); }), "in file 'short.bin': read failed");
    // A failed read in memory mode must not move the position. The next read therefore starts at
    // the first byte and takes 1 and 2 as 0x0201.
    EXPECT_EQ(memory->tell(), 0u);
    EXPECT_EQ(memory->getU16(), 0x0201);

    // A string whose bytes run past the end, in both modes.
    put("string.bin", {5, 0, 'a', 'b'});
    // The prefix {5, 0} announces five bytes but two follow. In memory mode the position must
    // return to before the prefix, not stay behind it.
    auto fileString = openRead("string.bin");
    EXPECT_EQ(streamErrorOf([&] { fileString->getString(); }).rfind("in file 'string.bin': read failed: ", 0), 0u);
    auto memoryString = openRead("string.bin");
    memoryString->loadToMemory();
    EXPECT_EQ(streamErrorOf([&] { memoryString->getString(); }), "in file 'string.bin': [FileStream::getString] - Read failed");
    EXPECT_EQ(memoryString->tell(), 0u);
}

TEST_F(FileStreamTest, MemoryModeEdges)
{
    std::vector<uint8_t> ten(10, 0x11);
    FileStream s("ten", ten);
    s.seek(s.size());
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(streamErrorOf([&] { s.seek(s.size() + 1); }), "in file 'ten': seek failed");
    EXPECT_EQ(s.tell(), 10u);
    s.seek(0);
    uint32_t items[3] = {};
    // Ten bytes hold two whole items of four, so read returns 2 and stops at 8, leaving two bytes.
    // Skipping 3 from there would pass the end and fails; skipping 2 lands exactly on it.
    EXPECT_EQ(s.read(items, 4, 3), 2);
    EXPECT_EQ(s.tell(), 8u);
    EXPECT_EQ(items[1], 0x11111111u);
    EXPECT_EQ(streamErrorOf([&] { s.skip(3); }), "in file 'ten': seek failed");
    s.skip(2);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(streamErrorOf([&] { s.flush(); }), "in file 'ten': filestream is not writeable");
}

TEST_F(FileStreamTest, StringLengthLimit)
{
    struct Row { uint16_t length; bool ok; };
    for (const Row row : {Row{8191, true}, Row{8192, false}, Row{65535, false}}) {
        // Low byte first: 8191 is 0x1FFF and becomes FF 1F. The full payload is supplied below, so
        // a refusal comes from the length limit and not from missing bytes.
        std::vector<uint8_t> bytes{uint8_t(row.length), uint8_t(row.length >> 8)};
        bytes.resize(2 + size_t(row.length), 'x');
        FileStream s("long", bytes);
        if (row.ok) {
            EXPECT_EQ(s.getString().size(), row.length);
        } else {
            EXPECT_EQ(streamErrorOf([&] { s.getString(); }),
                      "in file 'long': [FileStream::getString] - Read failed because string is too big");
            EXPECT_EQ(s.tell(), 0u);
        }
    }
}

TEST_F(FileStreamTest, LoadToMemoryContinuesFromTheFilePosition)
{
    put("abc.bin", {10, 20, 30, 40});
    auto s = openRead("abc.bin");
    EXPECT_EQ(s->getU8(), 10);
    EXPECT_EQ(s->getU8(), 20);
    s->loadToMemory();
    // Two bytes were consumed in file mode; the loaded buffer still covers the whole file, and
    // reading goes on at offset 2.
    EXPECT_EQ(s->tell(), 2u);
    EXPECT_EQ(s->size(), 4u);
    EXPECT_EQ(s->getU8(), 30);
}

TEST_F(FileStreamTest, CloseWithoutFlushWritesNothingFromMemory)
{
    auto out = openWrite("unflushed.bin");
    out->loadToMemory();
    out->addU32(0x01020304);
    out->close();
    EXPECT_TRUE(fs::exists(dir / "unflushed.bin"));
    EXPECT_TRUE(readBytes(dir / "unflushed.bin").empty());
}

TEST_F(FileStreamTest, NodeMarkersAndBinaryTreeStart)
{
    auto out = openWrite("nodes.bin");
    out->startNode(7);
    out->endNode();
    out->close();
    // A node start writes 254 and the type, a node end 255.
    EXPECT_EQ(readBytes(dir / "nodes.bin"), (std::vector<uint8_t>{254, 7, 255}));

    // The byte 0x41 is 65, not the start marker 254, and the error names the value found.
    auto plain = std::make_shared<FileStream>("plain", std::vector<uint8_t>{0x41});
    EXPECT_EQ(streamErrorOf([&] { plain->getBinaryTree(); }), "failed to read node start (getBinaryTree): 65");
}

TEST_F(FileStreamTest, StreamOutlivingTheFileSystemDoesNotTouchItsHandle)
{
    put("kept.bin", {1});
    auto s = openRead("kept.bin");
    PHYSFS_deinit(); // closes every handle itself
    // Destroying the stream now must not close a handle PhysFS has already released. PhysFS is
    // started again afterwards so that TearDown has something to shut down.
    s.reset();
    ASSERT_NE(PHYSFS_init("test_log"), 0);
}
