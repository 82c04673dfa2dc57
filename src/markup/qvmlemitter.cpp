#include "markup/qvmlemitter.h"

#include <algorithm>

#include "base/stdext/string.h"

namespace {

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    out += '"';
}

// A web-address tag that the parser splits back exactly as written.
bool isPlainWebTag(std::string_view tag)
{
    const bool web = (tag.starts_with("http://") && tag.size() >= 7) || (tag.starts_with("https://") && tag.size() >= 8);
    if (!web || tag.back() == ':')
        return false;
    const std::string_view rest = tag.substr(tag.find("://") + 3);
    return rest.find(": ") == std::string_view::npos && rest.find(":\t") == std::string_view::npos;
}

// Tags that would read back as something else: a list item, a comment, a
// variable definition, a quoted tag, a split at ':', or a trimmed or broken line.
bool tagNeedsQuotes(std::string_view tag)
{
    if (stdext::is_space(tag.front()) || stdext::is_space(tag.back()))
        return true;
    if (tag.find_first_of("\n\r") != std::string_view::npos)
        return true;
    if (tag.front() == '-' || tag.front() == '&' || tag.front() == '"' || tag.front() == '#' || tag.starts_with("//"))
        return true;
    return tag.find(':') != std::string_view::npos && !isPlainWebTag(tag);
}

// Values on one line that would read back as something else: trimmed blanks,
// the null marker, a list, a block header, a variable reference, a quoted text.
bool valueNeedsQuotes(std::string_view value)
{
    if (stdext::is_space(value.front()) || stdext::is_space(value.back()))
        return true;
    if (value == "~" || value == "|" || value == "|-" || value == "|+")
        return true;
    if (value.front() == '[' && value.back() == ']')
        return true;
    if (value.front() == '$' || (value.front() == '"' && value.back() == '"'))
        return true;
    return value.find('\n') != std::string_view::npos;
}

// A multi-line value that a block gives back exactly: no carriage return, no
// line of blanks only (blank lines read as empty), nothing that the variable
// pass or the value reader would take for a reference, a list or a quoted text.
bool fitsBlock(std::string_view value)
{
    if (value.find('\r') != std::string_view::npos)
        return false;
    const size_t first = std::find_if_not(value.begin(), value.end(), stdext::is_space) - value.begin();
    if (first < value.size() && value[first] == '$')
        return false;
    if ((value.front() == '"' && value.back() == '"') || (value.front() == '[' && value.back() == ']'))
        return false;
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find('\n', start);
        if (end == std::string_view::npos)
            end = value.size();
        const std::string_view line = value.substr(start, end - start);
        if (!line.empty() && std::all_of(line.begin(), line.end(), stdext::is_space))
            return false;
        start = end + 1;
    }
    return true;
}

void indent(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

void emit(std::string& out, const QVMLNode& node, int depth)
{
    if (depth >= 0) {
        indent(out, depth);
        const std::string value = node.value<std::string>();
        std::string text;
        if (node.isNull()) {
            text = " ~";
        } else if (!value.empty()) {
            text = ' ';
            const bool multiline = value.find('\n') != std::string::npos;
            if (multiline && node.size() == 0 && fitsBlock(value)) {
                if (value.size() >= 2 && value.ends_with("\n\n"))
                    text += "|+";
                else if (value.back() == '\n')
                    text += '|';
                else
                    text += "|-";
                size_t start = 0;
                while (start < value.size()) {
                    size_t end = value.find('\n', start);
                    if (end == std::string::npos)
                        end = value.size();
                    text += '\n';
                    indent(text, depth + 1);
                    text.append(value, start, end - start);
                    start = end + 1;
                }
            } else if (valueNeedsQuotes(value)) {
                appendQuoted(text, value);
            } else {
                text += value;
            }
        }
        if (!node.tag().empty()) {
            // A web-address line ending in ':' reads as a tag alone.
            if (tagNeedsQuotes(node.tag()) || (text.ends_with(':') && isPlainWebTag(node.tag())))
                appendQuoted(out, node.tag());
            else
                out += node.tag();
            if (!node.rawValue().empty() || node.isUnique() || node.isNull())
                out += ':';
        } else {
            out += '-';
        }
        out += text;
    }
    bool first = true;
    for (const QVMLNodePtr& child : node.allChildren()) {
        if (!(first && depth == -1))
            out += '\n';
        first = false;
        emit(out, *child, depth + 1);
    }
}

} // namespace

std::string QVMLEmitter::emitNode(const QVMLNodePtr& node, int depth)
{
    std::string out;
    emit(out, *node, depth);
    return out;
}
