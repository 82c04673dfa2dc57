/*
 * Parses CSS text into a StyleSheet. The text passes through in stages: comments are stripped, the
 * rest is cut into blocks, and a block with selectors becomes a rule with parsed declarations.
 * Selectors are taken apart twice, once to collect their dynamic state conditions and once to
 * build a base selector without them, so structure stands apart from state. Malformed input is not
 * reported; the scanners read on to the end of the text or drop the piece they cannot use.
 * Recursion through at-rules and logical pseudo-classes is bounded by kMaxCssNesting.
 */
#include "html/cssdetail.h"

#include <algorithm>
#include <array>

#include "base/stdext/string.h"

namespace css {
namespace {

using detail::splitSelectorList;

// Names found here become state conditions and are left out of the base selector; structural names
// go the opposite way. A pseudo-class that is neither of these nor logical, such as visited,
// vanishes from both.
constexpr std::array<std::string_view, 10> kStateNames = {
    "hover", "focus", "active", "focus-visible", "focus-within", "checked", "disabled", "enabled", "pressed", "dragging"};
constexpr std::array<std::string_view, 9> kStructuralNames = {"first-child", "last-child", "only-child", "first-of-type",
                                                              "last-of-type", "only-of-type", "empty", "root", "scope"};
constexpr std::array<std::string_view, 4> kNthNames = {"nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type"};

// The cast matters where char is signed: UTF-8 bytes above 127 would be negative and count as
// spaces.
bool isSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string_view trimmed(std::string_view s) { return stdext::trimmed(s, isSpace); }

std::string lowered(std::string_view s)
{
    std::string out(s);
    // ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
    // unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

template<size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isStateName(std::string_view name) { return contains(kStateNames, name); }

bool isNthName(std::string_view name)
{
    return std::any_of(kNthNames.begin(), kNthNames.end(), [&](std::string_view n) { return name.starts_with(n); });
}

bool isStructuralName(std::string_view name) { return contains(kStructuralNames, name) || isNthName(name); }

// From the byte after an opening quote to the byte after the closing one (or
// the end); a backslash takes the next byte literally.
size_t skipQuoted(std::string_view s, size_t i, char quote)
{
    while (i < s.size()) {
        if (s[i] == '\\')
            i += 2;
        else if (s[i++] == quote)
            return i;
    }
    // A backslash as the last byte moves i past the end, which stops the loop; returning the size
    // keeps the result within the text for callers that cut with it.
    return s.size();
}

// From the byte after an opening bracket to the byte after its match (or the
// end, closed left false), nested brackets counted and quoted strings skipped.
size_t skipBracketed(std::string_view s, size_t i, char open, char close, bool* closed = nullptr)
{
    int depth = 1;
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"' || c == '\'')
            i = skipQuoted(s, i, c);
        else if (c == open)
            ++depth;
        else if (c == close && --depth == 0) {
            if (closed)
                *closed = true;
            return i;
        }
    }
    return s.size();
}

// The end of the body opened by the brace before start: the index of the
// matching closing brace, or the end of the text.
size_t matchBrace(std::string_view s, size_t start)
{
    // Unlike skipBracketed this returns the index of the closing brace itself, which splitBlocks
    // needs to cut the body.
    int depth = 1;
    size_t i = start;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = skipQuoted(s, i + 1, c);
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && depth-- == 1)
            return i;
        ++i;
    }
    return s.size();
}

// A pseudo-class after its ':': the folded name and, when "(" follows, the
// argument; i ends after the whole pseudo-class.
struct PseudoClass
{
    std::string name;
    bool hasArgument = false;
    std::string_view argument;
};

PseudoClass readPseudoClass(std::string_view s, size_t& i)
{
    PseudoClass p;
    const size_t start = i;
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    p.name = lowered(s.substr(start, i - start));
    if (i < s.size() && s[i] == '(') {
        p.hasArgument = true;
        const size_t open = i + 1;
        bool closed = false;
        i = skipBracketed(s, open, '(', ')', &closed);
        // Without a closing bracket the argument runs to the end. In "not(.a)" open is 4 and i
        // ends at 7, so the argument is the 2 characters before index 6.
        p.argument = s.substr(open, (closed ? i - 1 : s.size()) - open);
    }
    return p;
}

void skipName(std::string_view s, size_t& i)
{
    while (i < s.size() && isNameChar(s[i]))
        ++i;
}

bool isLogicalName(std::string_view name) { return name == "not" || name == "is" || name == "has" || name == "where"; }

// The base of a logical pseudo-class's argument: each piece's own base, the
// empty and universal ones left out.
std::string logicalArgumentBase(std::string_view argument, int depth)
{
    std::string joined;
    for (const std::string& piece : splitSelectorList(argument)) {
        // The view from trimmed points into the temporary string that baseSelector returns, so it
        // is copied into base within the same statement.
        const std::string base(trimmed(detail::baseSelector(piece, depth + 1)));
        // baseSelector gives * for a piece made only of states. Keeping it would turn :not(:hover)
        // into :not(*), which matches nothing.
        if (base.empty() || base == "*")
            continue;
        if (!joined.empty())
            joined += ',';
        joined += base;
    }
    return joined;
}

} // namespace

namespace detail {

std::string stripComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find("/*", i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos)
            break;
        i = close + 2;
    }
    return out;
}

std::vector<RawBlock> splitBlocks(std::string_view text)
{
    std::vector<RawBlock> blocks;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        RawBlock block;
        size_t open;
        if (text[pos] == '@') {
            // Whichever comes first decides the kind of at-rule: a brace opens a body, a semicolon
            // ends a statement.
            open = text.find_first_of("{;", pos);
            if (open == std::string_view::npos)
                break;
            if (text[open] == ';') { // a statement such as an import: dropped
                pos = open + 1;
                continue;
            }
            block.atRule = true;
            block.prelude = std::string(trimmed(text.substr(pos, open - pos)));
        } else {
            open = text.find('{', pos);
            if (open == std::string_view::npos)
                break;
            block.selectorText = std::string(text.substr(pos, open - pos));
        }
        const size_t close = matchBrace(text, open + 1);
        // For an unclosed block close is the text's size, so the body takes everything left and
        // the next pass ends the loop.
        block.body = std::string(text.substr(open + 1, close - open - 1));
        blocks.push_back(std::move(block));
        pos = close + 1;
    }
    return blocks;
}

void processBlocks(const std::vector<RawBlock>& blocks, StyleSheet& sheet, int depth)
{
    for (const RawBlock& block : blocks) {
        // Rules inside land in the sheet at the at-rule's place. A body with declarations alone
        // holds no brace and so adds no rule.
        if (block.atRule) {
            // The prelude is not evaluated: the rules inside apply unconditionally.
            if (depth < kMaxCssNesting)
                processBlocks(splitBlocks(block.body), sheet, depth + 1);
            continue;
        }
        const std::vector<std::string> pieces = splitSelectorList(block.selectorText);
        if (pieces.empty())
            continue;
        Rule rule;
        for (const std::string& piece : pieces) {
            // stateConditions and selectors are filled together, so index n of one belongs to
            // index n of the other: "a:hover, b" gives the selectors a and b, with hover listed
            // for the first and an empty list for the second.
            collectStateConditions(piece, rule.stateConditions.emplace_back(), false);
            std::string base(trimmed(baseSelector(piece)));
            rule.selectors.push_back(base.empty() ? "*" : std::move(base));
        }
        rule.declarations = parseDeclarations(block.body);
        sheet.rules.push_back(std::move(rule));
    }
}

std::vector<std::string> splitSelectorList(std::string_view text)
{
    std::vector<std::string> pieces;
    std::string current;
    int paren = 0, bracket = 0, brace = 0;
    const auto finish = [&] {
        const std::string_view piece = trimmed(current);
        if (!piece.empty())
            pieces.emplace_back(piece);
        current.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = skipQuoted(text, i + 1, c);
            current.append(text.substr(i, std::min(end, text.size()) - i));
            i = end;
            continue;
        }
        ++i;
        switch (c) {
        case '(': ++paren; break;
        case ')': --paren; break;
        case '[': ++bracket; break;
        case ']': --bracket; break;
        case '{': ++brace; break;
        case '}': --brace; break;
        case ',':
            // Commas inside brackets belong to the piece: ":is(a, b), c" is two pieces, not three.
            // Empty pieces vanish in finish, so "a,,b" is two as well.
            if (paren == 0 && bracket == 0 && brace == 0) {
                finish();
                continue;
            }
            break;
        default: break;
        }
        current += c;
    }
    finish();
    return pieces;
}

void collectStateConditions(std::string_view s, std::vector<StateCondition>& list, bool negated, int depth)
{
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            // Quoted strings and attribute brackets are stepped over, so a colon inside them
            // starts no pseudo-class.
            i = skipQuoted(s, i + 1, c);
        } else if (c == '[') {
            i = skipBracketed(s, i + 1, '[', ']');
        } else if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            i += 2;
            skipName(s, i);
        } else if (c == ':') {
            ++i;
            // This moves i past the argument as well, so the loop advances even when the nesting
            // limit skips the content. "button:hover:not(:disabled)" yields hover as it stands and
            // disabled as negated.
            const PseudoClass p = readPseudoClass(s, i);
            if (p.hasArgument && isLogicalName(p.name)) {
                if (depth >= kMaxCssNesting)
                    continue;
                for (const std::string& piece : splitSelectorList(p.argument))
                    collectStateConditions(piece, list, negated || p.name == "not", depth + 1);
            } else if (isStateName(p.name)) {
                list.push_back({p.name, negated});
            }
        } else {
            ++i;
        }
    }
}

std::string baseSelector(std::string_view s, int depth)
{
    // "li:first-child:hover::before" becomes "li:first-child", and "li:not(.a, :disabled)" becomes
    // "li:not(.a)", its disabled part being left to collectStateConditions.
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'' || c == '[') {
            const size_t end = c == '[' ? skipBracketed(s, i + 1, '[', ']') : skipQuoted(s, i + 1, c);
            out.append(s.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            i += 2;
            skipName(s, i);
        } else if (c == ':') {
            const size_t start = i++;
            const PseudoClass p = readPseudoClass(s, i);
            if (p.hasArgument && isLogicalName(p.name)) {
                if (depth >= kMaxCssNesting) {
                    // Too deep to look into: left whole for the matcher, whose own
                    // nesting limit makes it match nothing.
                    out.append(s.substr(start, i - start));
                    continue;
                }
                // If the pieces held nothing but states, joined is empty and the whole
                // pseudo-class is left out, so no empty brackets reach the base.
                const std::string joined = logicalArgumentBase(p.argument, depth);
                if (!trimmed(joined).empty())
                    out.append(":").append(p.name).append("(").append(joined).append(")");
            } else if (p.hasArgument) {
                if (isNthName(p.name))
                    out.append(":").append(p.name).append("(").append(p.argument).append(")");
            } else if (isStructuralName(p.name)) {
                out.append(":").append(p.name);
            }
        } else {
            out += c;
            ++i;
        }
    }
    const std::string_view base = trimmed(out);
    // A selector of state alone, such as :hover, still needs something to match, hence the
    // universal selector.
    return base.empty() ? "*" : std::string(base);
}

std::vector<Declaration> parseDeclarations(std::string_view body)
{
    std::vector<Declaration> declarations;
    size_t pos = 0;
    const auto skipPastSemicolon = [&](size_t from) {
        const size_t semi = body.find(';', from);
        pos = semi == std::string_view::npos ? body.size() : semi + 1;
    };
    while (pos < body.size()) {
        while (pos < body.size() && isSpace(body[pos]))
            ++pos;
        if (pos >= body.size())
            break;
        const size_t start = pos;
        size_t end = body.find_first_of(":;{}", start);
        if (end == std::string_view::npos)
            end = body.size();
        std::string property = lowered(trimmed(body.substr(start, end - start)));
        // Recovery drops everything up to the next semicolon: in "color; width: 2px" the first
        // name ends at ';' and only width is kept. The size test must come before body[end] is
        // read.
        if (property.empty() || end == body.size() || body[end] != ':') {
            skipPastSemicolon(start);
            continue;
        }
        // The value ends at the first ';' outside strings and brackets.
        size_t i = end + 1;
        // In "url(a;b); color: red" the first semicolon lies inside brackets and stays in the
        // value; the second ends it.
        int paren = 0, bracket = 0, brace = 0;
        while (i < body.size()) {
            const char c = body[i];
            if (c == '"' || c == '\'') {
                i = skipQuoted(body, i + 1, c);
                continue;
            }
            if (c == ';' && paren == 0 && bracket == 0 && brace == 0)
                break;
            paren += (c == '(') - (c == ')');
            bracket += (c == '[') - (c == ']');
            brace += (c == '{') - (c == '}');
            ++i;
        }
        const size_t valueEnd = std::min(i, body.size());
        pos = valueEnd + 1;
        Declaration d;
        std::string_view value = trimmed(body.substr(end + 1, valueEnd - end - 1));
        constexpr std::string_view suffix = "!important";
        if (value.size() >= suffix.size() && lowered(value.substr(value.size() - suffix.size())) == suffix) {
            d.important = true;
            // rfind meets the suffix's own '!', so "red !IMPORTANT" leaves red, and a '!' earlier
            // in the value stays.
            value = trimmed(value.substr(0, value.rfind('!')));
        }
        d.value = std::string(value);
        // Custom properties lose their dashes, so --gap and gap end up under the same name.
        if (property.starts_with("--"))
            property.erase(0, 2);
        d.property = std::move(property);
        declarations.push_back(std::move(d));
    }
    return declarations;
}

} // namespace detail

StyleSheet parse(std::string_view text)
{
    StyleSheet sheet;
    // Comments go first because the later scanners do not recognise them; a brace or quote inside
    // one would upset their matching.
    const std::string stripped = detail::stripComments(text);
    detail::processBlocks(detail::splitBlocks(stripped), sheet);
    return sheet;
}

} // namespace css
