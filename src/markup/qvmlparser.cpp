#include "markup/qvmlparser.h"

#include <fmt/format.h>

#include "base/stdext/string.h"

// Syntax, one node a line, two blanks of indentation per level:
//   tag: value      unique node          tag        non-unique node
//   tag:            unique, empty value  - value    untagged (list) item
//   tag: ~          null node            tag: [a, b] unique node with items a and b
//   tag: | / |- / |+  followed by deeper lines: a multi-line value
//   "a:b": value    a quoted tag, taken literally (escapes as in quoted values)
//   // or #        a comment line
// Web addresses ("http://host:80/x: value") keep their colons in the tag.

namespace {

// The end of a quoted text that starts at s[0]: the index of its closing quote,
// or npos. A backslash escapes the character after it.
size_t closingQuote(std::string_view s)
{
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string_view trimQVML(std::string_view s)
{
    while (!s.empty() && stdext::is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && stdext::is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

void QVMLParser::fail(std::string_view message, int line) const
{
    throw QVMLException(m_doc, message, line);
}

bool QVMLParser::readLine(std::string& line)
{
    line.clear();
    if (!std::getline(m_in, line) && line.empty())
        return false;
    ++m_currentLine;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int QVMLParser::getLineDepth(const std::string& line, bool multiline) const
{
    if (trimQVML(line).empty())
        return 0;
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    const int depth = static_cast<int>(blanks / 2);
    if (!multiline || depth <= m_currentDepth) {
        if (blanks < line.size() && line[blanks] == '\t')
            fail("indentation with tabs are not allowed", m_currentLine);
        if (blanks % 2 != 0)
            fail("must indent every 2 spaces", m_currentLine);
    }
    return depth;
}

void QVMLParser::parse()
{
    if (!m_in.good())
        fail("cannot read from input stream", -1);
    m_parents.assign(1, m_doc);
    std::string line;
    while (readLine(line))
        parseLine(line);
}

void QVMLParser::parseLine(const std::string& line)
{
    const int depth = getLineDepth(line, false);
    const std::string_view text = trimQVML(line);
    if (text.empty() || text.starts_with("//") || text.starts_with("#"))
        return;

    if (depth == m_currentDepth + 1) {
        m_parents.push_back(m_previousNode);
    } else if (depth < m_currentDepth) {
        m_parents.resize(m_parents.size() - (m_currentDepth - depth));
    } else if (depth != m_currentDepth) {
        fail("invalid indentation depth, are you indenting correctly?", m_currentLine);
    }
    m_currentDepth = depth;
    parseNode(text);
}

void QVMLParser::parseNode(std::string_view line)
{
    const int nodeLine = m_currentLine;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);

    std::string tag;
    std::string value;
    bool hasSeparator = false;
    bool literalTag = false;

    size_t quoteEnd = std::string_view::npos;
    std::string_view afterQuote;
    if (!line.empty() && line.front() == '"') {
        quoteEnd = closingQuote(line);
        if (quoteEnd != std::string_view::npos) {
            afterQuote = line.substr(quoteEnd + 1);
            while (!afterQuote.empty() && (afterQuote.front() == ' ' || afterQuote.front() == '\t'))
                afterQuote.remove_prefix(1);
            if (!afterQuote.empty() && afterQuote.front() != ':')
                quoteEnd = std::string_view::npos;
        }
    }

    const bool webAddress = (line.starts_with("http://") && line.size() >= 7) ||
                            (line.starts_with("https://") && line.size() >= 8);
    if (quoteEnd != std::string_view::npos) {
        literalTag = true;
        tag = QVMLNode::decodeValue(line.substr(0, quoteEnd + 1));
        if (!afterQuote.empty()) {
            hasSeparator = true;
            value = std::string(trimQVML(afterQuote.substr(1)));
        }
    } else if (webAddress && line.back() == ':') {
        tag = std::string(trimQVML(line.substr(0, line.size() - 1)));
        hasSeparator = true;
    } else {
        size_t separator = std::string_view::npos;
        if (webAddress) {
            const size_t from = line.find("://") + 3;
            separator = line.find(": ", from);
            if (separator == std::string_view::npos)
                separator = line.find(":\t", from);
        } else {
            separator = line.find(':');
        }
        if (line.front() == '-') {
            value = std::string(trimQVML(line.substr(1)));
            hasSeparator = value.find(':') != std::string::npos;
        } else if (separator == std::string_view::npos) {
            tag = std::string(trimQVML(line));
        } else {
            tag = std::string(trimQVML(line.substr(0, separator)));
            value = std::string(trimQVML(line.substr(separator + 1)));
            hasSeparator = true;
        }
    }

    if (value == "|" || value == "|-" || value == "|+")
        value = readBlock(value);

    if (const QVMLNodePtr& parent = m_parents.back())
        parent->prefetchChild(tag);
    const QVMLNodePtr node = QVMLNode::create(std::move(tag), hasSeparator);
    node->setSource(m_doc->source() + ":" + std::to_string(nodeLine));
    if (value == "~") {
        node->setNull(true);
    } else if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        const std::string_view items = std::string_view(value).substr(1, value.size() - 2);
        size_t start = 0;
        while (start <= items.size()) {
            size_t end = items.find(',', start);
            if (end == std::string_view::npos)
                end = items.size();
            if (end > start)
                node->writeItem(trimQVML(items.substr(start, end - start)));
            start = end + 1;
        }
    } else {
        node->setRawValue(std::move(value));
    }

    const QVMLNodePtr& parent = m_parents.back();
    if (!parent)
        fail(fmt::format("orphaned node detected (indentation error?): '{}'", node->tag()), nodeLine);
    if (literalTag) {
        m_literalTags.insert(node.get());
        m_literalNodes.push_back(node);
    }
    parent->addChild(node);
    m_previousNode = node;
}

std::string QVMLParser::readBlock(std::string_view header)
{
    std::string text;
    std::string line;
    const size_t cut = static_cast<size_t>(m_currentDepth + 1) * 2;
    std::streampos position = m_in.tellg();
    while (readLine(line)) {
        const int depth = getLineDepth(line, true);
        if (depth > m_currentDepth) {
            text.append(line, cut);
        } else if (!trimQVML(line).empty()) {
            // The next node: read it again as a node line.
            m_in.clear();
            m_in.seekg(position);
            --m_currentLine;
            break;
        }
        text += '\n';
        if (m_in.eof())
            break;
        position = m_in.tellg();
    }
    if (header != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (header == "|")
            text += '\n';
    }
    return text;
}
