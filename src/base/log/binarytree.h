#pragma once
// Reader and writer of node-tree files: nodes of data bytes and child nodes,
// with 0xFE/0xFF as node start/end and 0xFD escaping a data byte.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/filestream.h"
#include "base/stdext/geometry.h"

class BinaryTree : public std::enable_shared_from_this<BinaryTree>
{
public:
    enum : uint8_t { ESCAPE = 0xFD, NODE_START = 0xFE, NODE_END = 0xFF };
    // Levels of nodes a node may hold below itself; deeper files are refused,
    // so callers that walk the tree recursively stay within a bounded stack.
    static constexpr uint32_t MAX_DEPTH = 256;

    explicit BinaryTree(const FileStreamPtr& stream);

    std::vector<BinaryTreePtr> getChildren();
    void seek(uint32_t pos);
    void skip(uint32_t len);
    uint32_t tell() const { return m_pos; }

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    uint64_t getU64();
    std::string getString(uint16_t len = 0);
    Point getPoint();

private:
    void unserialize();
    void skipNodes();
    template<typename T> T get(const char* failure);

    FileStreamPtr m_stream;
    std::vector<uint8_t> m_buffer;
    uint32_t m_pos = 0xFFFFFFFF;
    uint32_t m_startPos;
};

class BinaryTreeWriter
{
public:
    // Begins the root node.
    explicit BinaryTreeWriter(const FileStreamPtr& stream);

    // A node start followed by one data byte 0, the node's type.
    void startNode();
    void endNode();
    void addU8(uint8_t v);
    void addU16(uint16_t v);
    void addU32(uint32_t v);
    void addString(std::string_view s);
    void addPos(uint16_t x, uint16_t y, uint8_t z);
    void addPoint(const Point& p);
    void write(const uint8_t* data, size_t size);

private:
    FileStreamPtr m_stream;
};
