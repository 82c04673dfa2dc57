// Nesting depth of node-tree files: a bounded depth reads, a deeper one is
// refused with the reader's error instead of running the stack out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log/binarytree.h"
#include "base/stdext/exception.h"

namespace {

// A root holding a chain of `levels` nested nodes, each with one data byte,
// then the root's own data byte 7 after the chain.
std::vector<uint8_t> chain(size_t levels)
{
    std::vector<uint8_t> bytes{0xFE};
    for (size_t i = 0; i < levels; ++i) {
        bytes.push_back(0xFE);
        bytes.push_back(uint8_t(i % 200));
    }
    bytes.insert(bytes.end(), levels, 0xFF);
    bytes.push_back(7);
    bytes.push_back(0xFF);
    return bytes;
}

BinaryTreePtr rootOf(const std::vector<uint8_t>& bytes)
{
    return std::make_shared<FileStream>("deep", bytes)->getBinaryTree();
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

constexpr const char* kTooDeep = "BinaryTree: nodes nested too deep";

} // namespace

TEST(BinaryTreeDepth, DeepestAllowedChainReadsWhole)
{
    auto root = rootOf(chain(BinaryTree::MAX_DEPTH));
    EXPECT_EQ(root->getU8(), 7);
    // Walking down the chain reaches its last node, which has no children.
    BinaryTreePtr node = root;
    for (uint32_t level = 0; level < BinaryTree::MAX_DEPTH; ++level) {
        const std::vector<BinaryTreePtr> children = node->getChildren();
        ASSERT_EQ(children.size(), 1u) << "level " << level;
        node = children[0];
        EXPECT_EQ(node->getU8(), level % 200);
    }
    EXPECT_TRUE(node->getChildren().empty());
}

TEST(BinaryTreeDepth, OneLevelTooDeepIsRefused)
{
    const std::vector<uint8_t> bytes = chain(BinaryTree::MAX_DEPTH + 1);
    EXPECT_EQ(errorOf([&] { rootOf(bytes)->getU8(); }), kTooDeep);
    EXPECT_EQ(errorOf([&] { rootOf(bytes)->getChildren(); }), kTooDeep);
}

TEST(BinaryTreeDepth, LongRunOfNodeStartsIsRefusedWithoutDeepRecursion)
{
    // Far more node starts than any stack holds frames for: an unbounded
    // recursive reader crashes here.
    std::vector<uint8_t> bytes(4u << 20, 0xFE);
    for (const auto& read : std::vector<std::function<void(const BinaryTreePtr&)>>{
             [](const BinaryTreePtr& t) { t->getU8(); },
             [](const BinaryTreePtr& t) { t->skip(0); },
             [](const BinaryTreePtr& t) { t->getChildren(); },
         })
        EXPECT_EQ(errorOf([&] { read(rootOf(bytes)); }), kTooDeep);
}
