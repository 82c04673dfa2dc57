#pragma once
// Text to tree (the syntax is described in qvmlparser.cpp), and the variable
// pass that QVMLDocument::parse runs after it.
#include <istream>
#include <string>
#include <unordered_set>
#include <vector>

#include "markup/qvml.h"

class QVMLParser
{
public:
    QVMLParser(QVMLDocumentPtr doc, std::istream& in) : m_doc(std::move(doc)), m_in(in) {}

    // Reads the whole stream into the document; throws QVMLException.
    void parse();

    // Nodes whose tag was written in quotes: taken literally, never variable definitions.
    const std::unordered_set<const QVMLNode*>& literalTags() const { return m_literalTags; }

private:
    bool readLine(std::string& line);
    int getLineDepth(const std::string& line, bool multiline) const;
    void parseLine(const std::string& line);
    void parseNode(std::string_view line);
    std::string readBlock(std::string_view header);
    [[noreturn]] void fail(std::string_view message, int line) const;

    QVMLDocumentPtr m_doc;
    std::istream& m_in;
    int m_currentDepth = 0;
    int m_currentLine = 0;
    // The current parent at each depth, the document first; a null entry is a
    // level that has no node to hang children on.
    std::vector<QVMLNodePtr> m_parents;
    QVMLNodePtr m_previousNode;
    std::unordered_set<const QVMLNode*> m_literalTags;
    // Keeps those nodes alive so that no other node can take their address.
    std::vector<QVMLNodePtr> m_literalNodes;
};

// The text without the blanks around it (classic "C" white space).
std::string_view trimQVML(std::string_view s);

// Replaces `$name` references by the values of `&name` definitions in scope.
void resolveQVMLVariables(QVMLDocument& doc, const std::unordered_set<const QVMLNode*>& literalTags);

// The name as the write directory stores it: '/' separators, no leading '/'.
std::string writeDirRelative(std::string name);

// Writes `data` to `fileName` in the write directory through a temporary file
// renamed over it, so a crash mid-write leaves the old file whole.
bool saveFileReplacing(const std::string& fileName, const std::string& data);
