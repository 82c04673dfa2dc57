/*
 * Reads and writes a tree of nodes in a byte stream, where marker bytes open and close a node and
 * an escape byte precedes data that looks like a marker. A reader node remembers only where its
 * content starts; its own bytes are unescaped into a buffer on first use, and getChildren() scans
 * for its direct children without reading their data. All nodes share one stream, so each scan
 * first seeks to its own start. The writer opens the root in its constructor, and the caller
 * closes each node, the root included, with endNode().
 */
#include "base/log/binarytree.h"

#include <cstring>

#include "base/stdext/exception.h"

BinaryTree::BinaryTree(const FileStreamPtr& stream) : m_stream(stream), m_startPos(stream->tell()) {}

void BinaryTree::skipNodes()
{
    // A loop with a counter, not recursion: a run of node starts in a file
    // must not be able to exhaust the stack.
    uint32_t depth = 1;
    // Entered just after a node start, hence depth 1, and left just behind the matching end.
    while (depth > 0) {
        switch (m_stream->getU8()) {
            case NODE_START:
                if (++depth > MAX_DEPTH)
                    throw stdext::exception("BinaryTree: nodes nested too deep");
                break;
            case NODE_END: --depth; break;
            // The byte after an escape is data and is dropped unseen; counted as a marker, it
            // would upset the depth.
            case ESCAPE: m_stream->getU8(); break;
            default: break;
        }
    }
}

void BinaryTree::unserialize()
{
    // This value marks a node whose data has not been read yet; from then on m_pos is an offset
    // into the buffer.
    if (m_pos != 0xFFFFFFFF)
        return;
    m_stream->seek(m_startPos);
    std::vector<uint8_t> buffer;
    for (;;) {
        const uint8_t byte = m_stream->getU8();
        if (byte == NODE_END)
            break;
        // Only this node's own bytes are collected, and those on both sides of a child join up: 1,
        // a child, then 2 gives a buffer of 1, 2.
        if (byte == NODE_START)
            skipNodes();
        else if (byte == ESCAPE)
            buffer.push_back(m_stream->getU8());
        else
            buffer.push_back(byte);
    }
    // Only a complete read is kept: a truncated file throws above and the
    // next call starts over.
    m_buffer = std::move(buffer);
    m_pos = 0;
}

std::vector<BinaryTreePtr> BinaryTree::getChildren()
{
    std::vector<BinaryTreePtr> children;
    m_stream->seek(m_startPos);
    for (;;) {
        const uint8_t byte = m_stream->getU8();
        if (byte == NODE_END)
            break;
        if (byte == NODE_START) {
            // The constructor takes the stream's current position as the child's start, so the
            // child must be made before skipNodes() moves on.
            children.push_back(std::make_shared<BinaryTree>(m_stream));
            skipNodes();
        } else if (byte == ESCAPE) {
            m_stream->getU8();
        }
    }
    return children;
}

void BinaryTree::seek(uint32_t pos)
{
    unserialize();
    // A position equal to the size is allowed: it is the end, where nothing is left to read.
    if (pos > m_buffer.size())
        throw stdext::exception("BinaryTree: seek failed");
    m_pos = pos;
}

void BinaryTree::skip(uint32_t len)
{
    unserialize();
    seek(m_pos + len);
}

template<typename T>
T BinaryTree::get(const char* failure)
{
    unserialize();
    // m_pos never exceeds the buffer size, so the subtraction can't wrap. A failed read leaves
    // m_pos where it was.
    if (m_buffer.size() - m_pos < sizeof(T))
        throw stdext::exception(std::string_view(failure));
    T value;
    std::memcpy(&value, m_buffer.data() + m_pos, sizeof(T));
    m_pos += sizeof(T);
    return value;
}

uint8_t BinaryTree::getU8() { return get<uint8_t>("BinaryTree: getU8 failed"); }
uint16_t BinaryTree::getU16() { return get<uint16_t>("BinaryTree: getU16 failed"); }
uint32_t BinaryTree::getU32() { return get<uint32_t>("BinaryTree: getU32 failed"); }
uint64_t BinaryTree::getU64() { return get<uint64_t>("BinaryTree: getU64 failed"); }

// A len of 0 means that a two-byte length comes first in the data; a 3-character text then moves
// m_pos by 5. If the text is cut short, m_pos goes back to before that length.
std::string BinaryTree::getString(uint16_t len)
{
    unserialize();
    const uint32_t start = m_pos;
    size_t length = len;
    if (length == 0) {
        if (m_buffer.size() - m_pos < 2)
            throw stdext::exception("BinaryTree: getString failed: string length exceeded buffer size.");
        uint16_t prefix;
        std::memcpy(&prefix, m_buffer.data() + m_pos, 2);
        m_pos += 2;
        length = prefix;
    }
    if (m_buffer.size() - m_pos < length) {
        m_pos = start;
        throw stdext::exception("BinaryTree: getString failed: string length exceeded buffer size.");
    }
    std::string text(reinterpret_cast<const char*>(m_buffer.data() + m_pos), length);
    m_pos += static_cast<uint32_t>(length);
    return text;
}

Point BinaryTree::getPoint()
{
    unserialize();
    // Both bytes are checked up front, so a failure doesn't use up the first one.
    if (m_buffer.size() - m_pos < 2)
        throw stdext::exception("BinaryTree: getU8 failed");
    // Two statements, because the order in which call arguments are evaluated is not fixed, and x
    // comes first in the data.
    const int x = getU8();
    const int y = getU8();
    return Point(x, y);
}

BinaryTreeWriter::BinaryTreeWriter(const FileStreamPtr& stream) : m_stream(stream)
{
    startNode();
}

void BinaryTreeWriter::startNode()
{
    m_stream->addU8(BinaryTree::NODE_START);
    // Each node's data thus begins with a 0 byte, which a reader gets back as the first one.
    addU8(0);
}

void BinaryTreeWriter::endNode()
{
    m_stream->addU8(BinaryTree::NODE_END);
}

void BinaryTreeWriter::write(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        // Escaping works byte by byte, so a number that happens to contain marker values takes
        // more room in the stream: two such bytes become four.
        if (byte == BinaryTree::ESCAPE || byte == BinaryTree::NODE_START || byte == BinaryTree::NODE_END)
            m_stream->addU8(BinaryTree::ESCAPE);
        m_stream->addU8(byte);
    }
}

void BinaryTreeWriter::addU8(uint8_t v) { write(&v, 1); }

void BinaryTreeWriter::addU16(uint16_t v)
{
    const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
    write(bytes, 2);
}

void BinaryTreeWriter::addU32(uint32_t v)
{
    // Low byte first: 0x01020304 is written as 04 03 02 01.
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    write(bytes, 4);
}

void BinaryTreeWriter::addString(std::string_view s)
{
    // The length must fit its two-byte prefix. It counts the characters before escaping, as the
    // reader counts them after unescaping.
    if (s.size() > 0xFFFF)
        throw stdext::exception("too long string");
    addU16(static_cast<uint16_t>(s.size()));
    write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void BinaryTreeWriter::addPos(uint16_t x, uint16_t y, uint8_t z)
{
    addU16(x);
    addU16(y);
    addU8(z);
}

void BinaryTreeWriter::addPoint(const Point& p)
{
    // Coordinates have to lie in 0 to 255, the range that getPoint() can give back.
    addU8(static_cast<uint8_t>(p.x));
    addU8(static_cast<uint8_t>(p.y));
}
