/*
 * Turns markup text into a document and a node tree into one comparable string, so that a test can
 * check a whole tree at once. parseText feeds a string stream to the parser, and dump walks the
 * result depth first, leaving out the node it starts from. LogCapture holds both standard streams
 * from its construction until its text is first read.
 */
#pragma once
// Shared helpers of the markup tests.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "markup/qvml.h"

namespace qvmltest {

// One line per node: indentation, [tag], '!' unique, '~' null, '=' and the
// stored value with newlines shown as \n.
inline void dumpInto(std::string& out, const QVMLNode& node, int depth)
{
    for (const QVMLNodePtr& child : node.allChildren()) {
        out.append(depth * 2, ' ');
        out += "[" + child->tag() + "]";
        if (child->isUnique())
            out += '!';
        if (child->isNull())
            out += '~';
        out += '=';
        for (char c : child->rawValue()) {
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        out += '\n';
        dumpInto(out, *child, depth + 1);
    }
}

inline std::string dump(const QVMLNodePtr& node)
{
    std::string out;
    dumpInto(out, *node, 0);
    return out;
}

inline QVMLDocumentPtr parseText(const std::string& text, const std::string& source = "test.qvml")
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, source);
}

// Captures what the logger writes while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
    }
    ~LogCapture()
    {
        // GoogleTest allows one capture of a stream at a time, so a capture nobody read is ended
        // here before the next one starts.
        if (!m_done)
            text();
    }
    std::string text()
    {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStdout();
            m_text += testing::internal::GetCapturedStderr();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};

inline int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search goes on behind the whole match: "aa" counts once in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace qvmltest
