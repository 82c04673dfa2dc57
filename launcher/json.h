// The launcher's small JSON reader: a strict parser into a tree and the key
// lookups that the manifest and state readers use on an object's own members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue
{
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    std::string text; // a number's token as written, or a string's decoded bytes
    std::vector<JsonValue> items;
    std::vector<JsonMember> members; // in document order

    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    bool isString() const { return type == Type::String; }
    // The member named key of an object, or null (object keys are unique).
    const JsonValue* find(std::string_view key) const;
};

// A named struct, not a std::pair: a pair of the still incomplete JsonValue
// does not compile with every standard library.
struct JsonMember
{
    std::string key;
    JsonValue value;
};

// Parses a whole RFC 8259 text (UTF-8, no trailing bytes, nesting at most 64 deep,
// no repeated key within an object). On failure returns false and, when error is
// given, describes the first fault with its byte offset.
bool parseJson(std::string_view text, JsonValue& out, std::string* error = nullptr);

// Resolves the escapes of a raw string value (the bytes between its quotes),
// \uXXXX with surrogate pairs included. False on a malformed escape, a lone
// surrogate, a raw control character or bytes that are not UTF-8.
bool jsonUnescape(std::string_view raw, std::string& out);

// Escapes text for a JSON string value: quote, backslash and every control byte.
std::string jsonEscape(std::string_view text);

// Lookups on the members of an object; the output is written only on success.
// An integer member outside the signed 64-bit range throws std::out_of_range
// ("stoll argument out of range"); a number with a fraction or an exponent is
// not an integer and the lookup fails.
bool jsonFindInteger(const JsonValue& object, std::string_view key, int64_t& out);
bool jsonFindString(const JsonValue& object, std::string_view key, std::string& out);
// Appends the non-empty strings of the array member key; other values are skipped.
void jsonFindStringArray(const JsonValue& object, std::string_view key, std::vector<std::string>& list);
