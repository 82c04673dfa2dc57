#include "launcher/json.h"

#include <charconv>
#include <stdexcept>
#include <unordered_set>

namespace {

constexpr int kMaxDepth = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 (no overlong forms,
// no surrogates, nothing above U+10FFFF).
size_t utf8SequenceLength(std::string_view s, size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    size_t len;
    uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return 0;
    return len;
}

bool readHex4(std::string_view s, size_t i, uint32_t& out)
{
    if (i + 4 > s.size())
        return false;
    out = 0;
    for (size_t k = 0; k < 4; ++k) {
        const int v = hexValue(s[i + k]);
        if (v < 0)
            return false;
        out = (out << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    bool parseDocument(JsonValue& out)
    {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        if (m_pos != m_text.size())
            return fail("unexpected bytes after the value");
        return true;
    }

    std::string error() const { return m_error + " at byte " + std::to_string(m_pos); }

private:
    bool fail(const char* what)
    {
        if (m_error.empty())
            m_error = what;
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return fail("invalid literal");
        m_pos += word.size();
        return true;
    }

    bool parseValue(JsonValue& out, int depth)
    {
        if (m_pos >= m_text.size())
            return fail("unexpected end of text");
        const char c = m_text[m_pos];
        switch (c) {
        case '{': return parseObject(out, depth + 1);
        case '[': return parseArray(out, depth + 1);
        case '"': out.type = JsonValue::Type::String; return parseString(out.text);
        case 't': out.type = JsonValue::Type::Bool; out.boolean = true; return literal("true");
        case 'f': out.type = JsonValue::Type::Bool; out.boolean = false; return literal("false");
        case 'n': out.type = JsonValue::Type::Null; return literal("null");
        default:
            if (c == '-' || isDigit(c))
                return parseNumber(out);
            return fail("unexpected character");
        }
    }

    bool parseNumber(JsonValue& out)
    {
        const size_t start = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
            return fail("invalid number");
        if (m_text[m_pos] == '0')
            ++m_pos;
        else
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
                return fail("invalid number");
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
                return fail("invalid number");
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
        }
        out.type = JsonValue::Type::Number;
        out.text.assign(m_text.substr(start, m_pos - start));
        return true;
    }

    bool parseString(std::string& out)
    {
        ++m_pos; // opening quote
        const size_t start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                if (!jsonUnescape(m_text.substr(start, m_pos - start), out))
                    return fail("invalid string");
                ++m_pos;
                return true;
            }
            m_pos += (c == '\\') ? 2 : 1;
        }
        m_pos = m_text.size();
        return fail("unterminated string");
    }

    // Small objects are searched in place; larger ones through a set of their keys.
    static bool isRepeatedKey(const std::vector<JsonMember>& members,
                              std::unordered_set<std::string>& index, const std::string& key)
    {
        constexpr size_t kLinear = 16;
        if (members.size() < kLinear) {
            for (const auto& member : members)
                if (member.key == key)
                    return true;
            return false;
        }
        if (index.empty())
            for (const auto& member : members)
                index.insert(member.key);
        return !index.insert(key).second;
    }

    bool parseArray(JsonValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return fail("nesting too deep");
        out.type = JsonValue::Type::Array;
        ++m_pos;
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            out.items.emplace_back();
            if (!parseValue(out.items.back(), depth))
                return false;
            skipSpace();
            if (m_pos >= m_text.size())
                return fail("unterminated array");
            if (m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool parseObject(JsonValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return fail("nesting too deep");
        out.type = JsonValue::Type::Object;
        ++m_pos;
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        std::unordered_set<std::string> keys; // used once an object grows past a few members
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("expected a key");
            std::string key;
            if (!parseString(key))
                return false;
            if (isRepeatedKey(out.members, keys, key))
                return fail("repeated key");
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return fail("expected ':'");
            ++m_pos;
            skipSpace();
            out.members.push_back({std::move(key), JsonValue{}});
            if (!parseValue(out.members.back().value, depth))
                return false;
            skipSpace();
            if (m_pos >= m_text.size())
                return fail("unterminated object");
            if (m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

} // namespace

const JsonValue* JsonValue::find(std::string_view key) const
{
    if (type != Type::Object)
        return nullptr;
    for (const JsonMember& member : members)
        if (member.key == key)
            return &member.value;
    return nullptr;
}

bool parseJson(std::string_view text, JsonValue& out, std::string* error)
{
    Parser parser(text);
    JsonValue value;
    if (!parser.parseDocument(value)) {
        if (error)
            *error = parser.error();
        return false;
    }
    out = std::move(value);
    return true;
}

bool jsonUnescape(std::string_view raw, std::string& out)
{
    std::string result;
    result.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20)
            return false;
        if (c != '\\') {
            const size_t len = utf8SequenceLength(raw, i);
            if (len == 0)
                return false;
            result.append(raw.substr(i, len));
            i += len;
            continue;
        }
        if (i + 1 >= raw.size())
            return false;
        const char e = raw[i + 1];
        i += 2;
        switch (e) {
        case '"': result += '"'; break;
        case '\\': result += '\\'; break;
        case '/': result += '/'; break;
        case 'b': result += '\b'; break;
        case 'f': result += '\f'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 't': result += '\t'; break;
        case 'u': {
            uint32_t cp;
            if (!readHex4(raw, i, cp))
                return false;
            i += 4;
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low;
                if (i + 2 > raw.size() || raw[i] != '\\' || raw[i + 1] != 'u' || !readHex4(raw, i + 2, low)
                    || low < 0xDC00 || low > 0xDFFF)
                    return false;
                i += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(result, cp);
            break;
        }
        default:
            return false;
        }
    }
    out = std::move(result);
    return true;
}

std::string jsonEscape(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += digits[c >> 4];
                out += digits[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

bool jsonFindInteger(const JsonValue& object, std::string_view key, int64_t& out)
{
    const JsonValue* v = object.find(key);
    if (!v || v->type != JsonValue::Type::Number)
        return false;
    const std::string& t = v->text;
    if (t.find_first_of(".eE") != std::string::npos)
        return false;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range("stoll argument out of range");
    if (ec != std::errc() || end != t.data() + t.size())
        return false;
    out = value;
    return true;
}

bool jsonFindString(const JsonValue& object, std::string_view key, std::string& out)
{
    const JsonValue* v = object.find(key);
    if (!v || v->type != JsonValue::Type::String)
        return false;
    out = v->text;
    return true;
}

void jsonFindStringArray(const JsonValue& object, std::string_view key, std::vector<std::string>& list)
{
    const JsonValue* v = object.find(key);
    if (!v || v->type != JsonValue::Type::Array)
        return;
    for (const JsonValue& item : v->items)
        if (item.type == JsonValue::Type::String && !item.text.empty())
            list.push_back(item.text);
}
