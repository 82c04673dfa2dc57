// libFuzzer target: any bytes read as a node tree or fail with the reader's
// error; no walk goes deeper than the nesting limit, and a tree that reads
// whole, written out again, reads back with the same data and children.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/log/binarytree.h"
#include "base/stdext/exception.h"

namespace {

struct Node
{
    std::vector<uint8_t> data;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
};

std::vector<uint8_t> dataOf(const BinaryTreePtr& tree)
{
    std::vector<uint8_t> bytes;
    tree->seek(0);
    for (;;) {
        try {
            bytes.push_back(tree->getU8());
        } catch (const stdext::exception&) {
            return bytes;
        }
    }
}

// Data reads end in an exception, which is slow: only the first nodes of a
// walk read their data, the rest only their children. Both walks of one input
// visit nodes in the same order, so they read the same nodes' data.
constexpr size_t kNodesWithData = 64;

Node read(const BinaryTreePtr& tree, uint32_t depth, size_t& visited)
{
    if (depth > BinaryTree::MAX_DEPTH)
        std::abort();
    Node node;
    if (visited++ < kNodesWithData) {
        node.data = dataOf(tree);
        // The typed reads stay inside the data.
        tree->seek(0);
        try {
            (void)tree->getString();
            (void)tree->getPoint();
            (void)tree->getU64();
        } catch (const stdext::exception&) {
        }
    }
    for (const BinaryTreePtr& child : tree->getChildren())
        node.children.push_back(read(child, depth + 1, visited));
    return node;
}

void write(const Node& node, std::vector<uint8_t>& out)
{
    out.push_back(BinaryTree::NODE_START);
    for (const uint8_t byte : node.data) {
        if (byte >= BinaryTree::ESCAPE)
            out.push_back(BinaryTree::ESCAPE);
        out.push_back(byte);
    }
    for (const Node& child : node.children)
        write(child, out);
    out.push_back(BinaryTree::NODE_END);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Node root;
    try {
        const auto stream = std::make_shared<FileStream>("fuzz.otb", std::span<const uint8_t>(data, size));
        size_t visited = 0;
        root = read(stream->getBinaryTree(), 0, visited);
    } catch (const stdext::exception&) {
        return 0;
    }
    std::vector<uint8_t> written;
    write(root, written);
    const auto again = std::make_shared<FileStream>("again.otb", written);
    size_t visited = 0;
    if (!(read(again->getBinaryTree(), 0, visited) == root))
        std::abort();
    return 0;
}
