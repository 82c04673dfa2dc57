/*
 * Turns CSS selector text into compound lists and answers the value tests that matching needs.
 * Text passes through splitSelectorList, then parseSelector for each piece, which on a cache miss
 * runs parsePiece to cut it into tokens and parseCompound and parseAttribute to read each token.
 * The readers share a cursor passed by reference and accept malformed text without reporting an
 * error. matchesAttributeValue and matchesNth work apart from the parser, on plain values. The
 * cache and the parse counter are process-wide state without a lock, so parseSelector calls must
 * not overlap between threads.
 */
#include "html/htmlselector.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace {

// Runtime-built selectors would otherwise grow the cache for the whole run.
constexpr size_t kSelectorCacheLimit = 4096;
// Counts cache misses only; a text parsed again after the cache was emptied counts again.
uint64_t g_parses = 0;

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes a tag, class or id name may hold. Anything else, including a backslash or a non-ASCII
// byte, ends the name.
bool isNameByte(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

void lowerAscii(std::string& s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// Leaves the cursor on the first byte that is not part of the name. When there is no name byte at
// the cursor, the result is empty and the cursor does not move.
std::string nameRun(std::string_view t, size_t& i)
{
    const size_t start = i;
    while (i < t.size() && isNameByte(t[i]))
        ++i;
    return std::string(t.substr(start, i - start));
}

// Called before the callers look at the depths, so an opening bracket already counts as inside and
// its closing one as outside.
void adjustDepths(char c, int& paren, int& bracket)
{
    if (c == '(')
        ++paren;
    else if (c == ')')
        --paren;
    else if (c == '[')
        ++bracket;
    else if (c == ']')
        --bracket;
}

// The position in the table plus one is the AttributeSelector::Operator value, so the table must
// keep the enum's order: "~=" sits at index 1 and gives 2, which is Word. An empty or unknown
// operator falls back to Presence.
int32_t operatorNumber(std::string_view op)
{
    static constexpr std::string_view names[] = {"=", "~=", "^=", "$=", "*=", "|="};
    for (int32_t i = 0; i < 6; ++i)
        if (op == names[i])
            return i + 1;
    return AttributeSelector::Presence;
}

// Expects the cursor just behind '[' and leaves it behind the closing ']', or at the end of the
// text when there is none. For "[Type = text ]" it stores the name "type", the operator Equals and
// the value "text".
void parseAttribute(std::string_view t, size_t& i, CompoundSelector& compound)
{
    const size_t n = t.size();
    const auto skipSpace = [&] {
        while (i < n && isCSpace(t[i]))
            ++i;
    };
    skipSpace();
    const size_t start = i;
    while (i < n && !isCSpace(t[i]) && !std::strchr("]=~^$*|", t[i]))
        ++i;
    AttributeSelector attribute;
    attribute.name = std::string(t.substr(start, i - start));
    lowerAscii(attribute.name);
    skipSpace();
    if (i < n && std::strchr("=~^$*|", t[i])) {
        std::string_view op;
        // The two-byte form is tried first so that "~=" is taken whole. A lone '~' consumes
        // nothing and leaves the operator empty, which becomes Presence.
        if (i + 1 < n && t[i + 1] == '=') {
            op = t.substr(i, 2);
            i += 2;
        } else if (t[i] == '=') {
            op = t.substr(i, 1);
            ++i;
        }
        attribute.op = operatorNumber(op);
        skipSpace();
        if (i < n && (t[i] == '"' || t[i] == '\'')) {
            const char quote = t[i++];
            // A missing closing quote gives npos; the minimum turns that into "the rest of the
            // text" and keeps the cursor within bounds.
            const size_t end = std::min(t.find(quote, i), n);
            attribute.value = std::string(t.substr(i, end - i));
            i = end < n ? end + 1 : n;
        } else {
            // An unquoted value runs up to ']', so inner spaces stay and only the trailing ones
            // are cut.
            const size_t end = std::min(t.find(']', i), n);
            std::string_view value = t.substr(i, end - i);
            while (!value.empty() && isCSpace(value.back()))
                value.remove_suffix(1);
            attribute.value = std::string(value);
            i = end;
        }
    }
    // An operator that was not recognised may still have read a value; a presence test must not
    // carry it.
    if (attribute.op == AttributeSelector::Presence)
        attribute.value.clear();
    // Whatever stands between the value and the bracket is skipped, such as the flag in [type="a"
    // i].
    const size_t close = t.find(']', i);
    i = close == std::string_view::npos ? n : close + 1;
    compound.attributes.push_back(std::move(attribute));
}

// Reads one token without combinators. "DIV.Big#top" gives the tag "div", the class "Big" and the
// id "top": tag and attribute names are lowered, classes and ids keep their case.
CompoundSelector parseCompound(std::string_view t, int32_t combinator)
{
    CompoundSelector compound;
    compound.combinator = combinator;
    size_t i = 0;
    if (!t.empty() && t[0] == '*') {
        i = 1;
    } else if (!t.empty() && isAsciiLetter(t[0])) {
        compound.tag = nameRun(t, i);
        lowerAscii(compound.tag);
    }
    // Each round consumes at least one byte, so unknown characters are passed over and the loop
    // ends on any input.
    while (i < t.size()) {
        const char c = t[i++];
        if (c == '.') {
            std::string name = nameRun(t, i);
            if (!name.empty())
                compound.classes.push_back(std::move(name));
        } else if (c == '#') {
            compound.id = nameRun(t, i);
        } else if (c == '[') {
            parseAttribute(t, i, compound);
        } else if (c == ':') {
            // The pseudo-class keeps its argument as raw text: "li:nth-child(2n+1):hover" gives
            // "nth-child(2n+1)" and "hover".
            const size_t end = std::min(t.find(':', i), t.size());
            compound.pseudoClasses.emplace_back(t.substr(i, end - i));
            i = end;
        }
    }
    return compound;
}

// First cuts the piece into compounds and combinator signs, then pairs them. "ul > li a" becomes
// the tokens ul, >, li, a and ends as a (Descendant), li (Child), ul (Descendant).
ParsedSelector parsePiece(std::string_view piece)
{
    std::vector<std::string> tokens;
    std::string token;
    int paren = 0, bracket = 0;
    const auto end = [&] {
        if (!token.empty())
            tokens.push_back(std::move(token));
        // A moved-from string has an unspecified value, so it is emptied before it collects the
        // next token.
        token.clear();
    };
    for (const char c : piece) {
        adjustDepths(c, paren, bracket);
        // Inside brackets, spaces and the combinator signs are ordinary text, which keeps
        // ":nth-child(2n + 1)" and "[rel ~= x]" in one token.
        if (paren != 0 || bracket != 0) {
            token += c;
        } else if (isCSpace(c)) {
            end();
        } else if (c == '>' || c == '+' || c == '~') {
            end();
            tokens.emplace_back(1, c);
        } else {
            token += c;
        }
    }
    end();
    ParsedSelector out;
    // The combinator for the next compound. It falls back to Descendant after each compound,
    // because a plain space leaves no token behind.
    int32_t pending = CompoundSelector::Descendant;
    for (const auto& t : tokens) {
        if (t == ">" || t == "+" || t == "~") {
            pending = t == ">" ? CompoundSelector::Child : t == "+" ? CompoundSelector::NextSibling : CompoundSelector::FollowingSibling;
            continue;
        }
        out.push_back(parseCompound(t, pending));
        pending = CompoundSelector::Descendant;
    }
    // After the reversal each combinator links its compound to the following element of the list.
    std::reverse(out.begin(), out.end());
    return out;
}

// The standard text-to-int32 conversion; none when no digit is read or out of range.
std::optional<int64_t> toInt32(const std::string& text)
{
    char* end = nullptr;
    // strtoll sets errno on failure but does not reset it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

// Commas inside brackets do not split: "a, b:not(c,d)" gives "a" and " b:not(c,d)", with the
// leading space kept.
std::vector<std::string> splitSelectorList(std::string_view list)
{
    std::vector<std::string> pieces;
    std::string piece;
    int paren = 0, bracket = 0;
    for (const char c : list) {
        adjustDepths(c, paren, bracket);
        if (c == ',' && paren == 0 && bracket == 0) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

// The key is the exact text, so "a" and " a" are parsed and stored separately. Callers share one
// immutable list per text.
ParsedSelectorPtr parseSelector(std::string_view piece)
{
    static std::unordered_map<std::string, ParsedSelectorPtr> cache;
    const std::string key(piece);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    ++g_parses;
    if (cache.size() >= kSelectorCacheLimit)
        cache.clear(); // holders keep their parsed lists alive
    auto parsed = std::make_shared<const ParsedSelector>(parsePiece(piece));
    cache.emplace(key, parsed);
    return parsed;
}

uint64_t selectorParseCount()
{
    return g_parses;
}

// Compares case-sensitively and sees only the value, so whether the attribute exists must be
// settled by the caller.
bool matchesAttributeValue(std::string_view value, int32_t op, std::string_view expected)
{
    switch (op) {
    case AttributeSelector::Equals:
        return value == expected;
    case AttributeSelector::Word: {
        size_t i = 0;
        while (i < value.size()) {
            while (i < value.size() && isCSpace(value[i]))
                ++i;
            const size_t start = i;
            while (i < value.size() && !isCSpace(value[i]))
                ++i;
            // Only whole words count: "big  red" holds "big" and "red", and an expected text with
            // a space in it equals neither.
            if (i > start && value.substr(start, i - start) == expected)
                return true;
        }
        return false;
    }
    case AttributeSelector::Prefix:
        return value.starts_with(expected);
    case AttributeSelector::Suffix:
        return value.ends_with(expected);
    case AttributeSelector::Contains:
        return value.find(expected) != std::string_view::npos;
    case AttributeSelector::DashPrefix:
        // The length test comes before the index and keeps it in range. "en" accepts "en" and
        // "en-US" but not "english".
        return value == expected ||
               (expected.size() < value.size() && value.starts_with(expected) && value[expected.size()] == '-');
    default:
        return true;
    }
}

// Solves index = a*k + b for a whole k of zero or more. "2n + 1" gives a = 2 and b = 1; index 5
// leaves 4, which is k = 2, so it matches. Spaces and case are removed first.
bool matchesNth(int64_t index, std::string_view expression)
{
    std::string e;
    for (char c : expression)
        if (!isCSpace(c))
            e += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (e == "odd")
        return index % 2 == 1;
    if (e == "even")
        return index % 2 == 0;
    // "even" contains an 'n' itself, so the two keywords have to be handled before this search.
    const size_t n = e.find('n');
    if (n == std::string::npos) {
        const auto value = toInt32(e);
        return value && index == *value;
    }
    const std::string aText = e.substr(0, n), bText = e.substr(n + 1);
    // A missing number before 'n' means one: "n" and "+n" give 1, "-n" gives -1.
    std::optional<int64_t> a = aText.empty() || aText == "+" ? 1 : aText == "-" ? -1 : toInt32(aText);
    std::optional<int64_t> b = bText.empty() ? 0 : toInt32(bText);
    if (!a || !b)
        return false;
    // A zero step would divide by zero below; "0n+3" simply means index 3.
    if (*a == 0)
        return index == *b;
    const int64_t diff = index - *b;
    // The sign test stops the series at k = 0. For "-n+3", index 2 gives -1 / -1 = 1 and matches,
    // while index 4 gives 1 / -1 = -1 and does not.
    return diff % *a == 0 && diff / *a >= 0;
}
