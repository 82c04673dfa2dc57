/*
 * Drives the node-tree reader and writer over in-memory streams, where 0xFE opens a node, 0xFF
 * closes it and 0xFD marks the next byte as plain data. The reader tests feed hand-written bytes
 * and check values, positions and exact error texts. The writer test compares the raw output with
 * expected bytes, then reads those same bytes back, so both directions are held to one format.
 */
#include <gtest/gtest.h>

#include "base/log/binarytree.h"
#include "base/stdext/exception.h"

namespace {

FileStreamPtr memory(std::vector<uint8_t> bytes) { return std::make_shared<FileStream>("tree", bytes); }

// A writer over a writeable stream in memory mode, without a file behind it.
FileStreamPtr sink()
{
    auto s = std::make_shared<FileStream>("out", nullptr, true);
    s->loadToMemory();
    return s;
}

std::vector<uint8_t> bytesOf(const FileStreamPtr& s)
{
    // Writing leaves the position at the end, so rewind before reading the whole stream.
    s->seek(0);
    std::vector<uint8_t> out(s->size());
    s->read(out.data(), 1, static_cast<uint32_t>(out.size()));
    return out;
}

std::string treeErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

TEST(BinaryTree, EscapedBytesAreData)
{
    // 0xFD turns the inner 0xFE into data and the last 0xFF closes the root, leaving one data
    // byte; the second read therefore throws.
    auto root = memory({0xFE, 0xFD, 0xFE, 0xFF})->getBinaryTree();
    EXPECT_EQ(root->getU8(), 0xFE);
    EXPECT_EQ(treeErrorOf([&] { root->getU8(); }), "BinaryTree: getU8 failed");
}

TEST(BinaryTree, NestedNodesAndDataAfterAChild)
{
    // root: 1, child A (2, grandchild (3), 4), 5, child B (6)
    auto root = memory({0xFE, 1, 0xFE, 2, 0xFE, 3, 0xFF, 4, 0xFF, 5, 0xFE, 6, 0xFF, 0xFF})->getBinaryTree();
    const std::vector<BinaryTreePtr> children = root->getChildren();
    ASSERT_EQ(children.size(), 2u);
    // The root's data is 1 and 5 joined across child A, and fetching the children first has not
    // moved its read position.
    EXPECT_EQ(root->getU8(), 1);
    EXPECT_EQ(root->getU8(), 5);
    EXPECT_EQ(treeErrorOf([&] { root->getU8(); }), "BinaryTree: getU8 failed");
    // Nodes of one stream may be read in any order.
    EXPECT_EQ(children[1]->getU8(), 6);
    EXPECT_EQ(children[0]->getU8(), 2);
    EXPECT_EQ(children[0]->getU8(), 4);
    const std::vector<BinaryTreePtr> grand = children[0]->getChildren();
    ASSERT_EQ(grand.size(), 1u);
    EXPECT_EQ(grand[0]->getU8(), 3);
    EXPECT_TRUE(grand[0]->getChildren().empty());
}

TEST(BinaryTree, GettersSeekAndStrings)
{
    auto root = memory({0xFE, 0x03, 0x00, 'a', 'b', 'c', 0x34, 0x12, 0xFF})->getBinaryTree();
    EXPECT_EQ(root->getString(), "abc");
    EXPECT_EQ(root->getU16(), 0x1234);
    root->seek(0);
    // Little-endian over 03 00 'a' 'b', that is 0x03, 0x00, 0x61, 0x62.
    EXPECT_EQ(root->getU32(), 0x62610003u);
    // The node holds seven data bytes, so 7 is a valid end position while 8 is refused. The failed
    // read leaves the position at 7.
    root->seek(7);
    EXPECT_EQ(treeErrorOf([&] { root->getU8(); }), "BinaryTree: getU8 failed");
    EXPECT_EQ(root->tell(), 7u);
    EXPECT_EQ(treeErrorOf([&] { root->seek(8); }), "BinaryTree: seek failed");
    EXPECT_EQ(treeErrorOf([&] { root->getU64(); }), "BinaryTree: getU64 failed");
    // An explicit length reads no prefix, so start past the two length bytes.
    root->seek(2);
    EXPECT_EQ(root->getString(3), "abc");
    root->seek(0);
    EXPECT_EQ(root->getPoint(), Point(3, 0));

    auto shortString = memory({0xFE, 0x03, 0x00, 'a', 'b', 0xFF})->getBinaryTree();
    EXPECT_EQ(treeErrorOf([&] { shortString->getString(); }),
              "BinaryTree: getString failed: string length exceeded buffer size.");
    // A failed string read also gives back the two length bytes it had consumed.
    EXPECT_EQ(shortString->tell(), 0u);
}

TEST(BinaryTree, TruncatedFileThrows)
{
    auto root = memory({0xFE, 1, 0xFE, 2})->getBinaryTree();
    // Byte 1 is present, yet even the first read fails because the node's closing 0xFF is missing.
    // The second call must throw again rather than report an empty node.
    EXPECT_EQ(treeErrorOf([&] { root->getU8(); }), "in file 'tree': read failed");
    EXPECT_EQ(treeErrorOf([&] { root->getChildren(); }), "in file 'tree': read failed");
    EXPECT_THROW(memory({0xFE, 0xFD})->getBinaryTree()->getU8(), stdext::exception);
}

TEST(BinaryTreeWriter, EscapesAndReadsBack)
{
    auto out = sink();
    {
        BinaryTreeWriter w(out);
        w.addU8(0xFF);
        // Stored low byte first as FE FD, and each byte needs its own escape: FD FE FD FD.
        w.addU16(0xFDFE);
        w.startNode();
        w.addU32(0x01FF02FE);
        // The length prefix is 3, counting the bytes before escaping, though four follow it in the
        // stream.
        w.addString("x\xFFy");
        w.endNode();
        w.addPos(0x1234, 0xFF01, 7);
        w.addPoint(Point(9, 0xFD));
        // Closes the root, which the constructor opened: startNode was called only once.
        w.endNode();
    }
    const std::vector<uint8_t> expected{
        0xFE, 0x00, 0xFD, 0xFF, 0xFD, 0xFE, 0xFD, 0xFD,              // root, type 0, data
        0xFE, 0x00, 0xFD, 0xFE, 0x02, 0xFD, 0xFF, 0x01,              // child, type 0, u32
        0x03, 0x00, 'x', 0xFD, 0xFF, 'y', 0xFF,                      // string, end child
        0x34, 0x12, 0x01, 0xFD, 0xFF, 0x07, 0x09, 0xFD, 0xFD, 0xFF}; // pos, point, end root
    EXPECT_EQ(bytesOf(out), expected);

    auto in = std::make_shared<FileStream>("in", expected);
    auto root = in->getBinaryTree();
    EXPECT_EQ(root->getU8(), 0); // the node type the writer leads with
    EXPECT_EQ(root->getU8(), 0xFF);
    EXPECT_EQ(root->getU16(), 0xFDFE);
    EXPECT_EQ(root->getU16(), 0x1234);
    EXPECT_EQ(root->getU16(), 0xFF01);
    EXPECT_EQ(root->getU8(), 7);
    EXPECT_EQ(root->getPoint(), Point(9, 0xFD));
    auto children = root->getChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getU8(), 0);
    EXPECT_EQ(children[0]->getU32(), 0x01FF02FEu);
    EXPECT_EQ(children[0]->getString(), "x\xFFy");

    // 65536 is one more than the 16-bit length prefix can hold.
    BinaryTreeWriter tooLong(sink());
    EXPECT_EQ(treeErrorOf([&] { tooLong.addString(std::string(65536, 'a')); }), "too long string");
}
