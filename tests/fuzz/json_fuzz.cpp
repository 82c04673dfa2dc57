// libFuzzer target: any bytes parse into a tree or fail cleanly, and what
// parses is written out again and reads back into the same tree.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "launcher/json.h"

namespace {

// Appends the value to out depth first and without whitespace, so one tree gives one text. An
// object holding the array 1, 2 under the key a comes out as {"a":[1,2]}.
void write(const JsonValue& v, std::string& out)
{
    switch (v.type) {
        case JsonValue::Type::Null: out += "null"; break;
        case JsonValue::Type::Bool: out += v.boolean ? "true" : "false"; break;
        // The number's kept text goes out unconverted: 1e2 stays 1e2 and does not become 100,
        // which same() would report as a difference.
        case JsonValue::Type::Number: out += v.text; break;
        case JsonValue::Type::String: out += '"' + jsonEscape(v.text) + '"'; break;
        case JsonValue::Type::Array:
            out += '[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i)
                    out += ',';
                write(v.items[i], out);
            }
            out += ']';
            break;
        case JsonValue::Type::Object:
            out += '{';
            for (size_t i = 0; i < v.members.size(); ++i) {
                if (i)
                    out += ',';
                out += '"' + jsonEscape(v.members[i].key) + "\":";
                write(v.members[i].value, out);
            }
            out += '}';
            break;
    }
}

// Compares every field whatever the type, and order counts: {"a":1,"b":2} is not the same as
// {"b":2,"a":1}. The size checks come first because the loops index b by a's sizes.
bool same(const JsonValue& a, const JsonValue& b)
{
    if (a.type != b.type || a.boolean != b.boolean || a.text != b.text || a.items.size() != b.items.size() ||
        a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i]))
            return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].key != b.members[i].key || !same(a.members[i].value, b.members[i].value))
            return false;
    return true;
}

// The lookups the manifest and state readers make, on every member name.
void lookUpEveryMember(const JsonValue& object)
{
    for (const JsonMember& member : object.members) {
        const JsonValue* found = object.find(member.key);
        // Compares addresses, so an equal value held by another member does not pass.
        if (found != &member.value)
            std::abort(); // keys are unique, so the lookup finds this member
        int64_t integer = 0;
        std::string text;
        std::vector<std::string> list;
        try {
            // Only a number without fraction or exponent is an integer.
            if (jsonFindInteger(object, member.key, integer) &&
                (member.value.type != JsonValue::Type::Number || member.value.text.find_first_of(".eE") != std::string::npos))
                std::abort();
        } catch (const std::out_of_range&) {
        }
        if (jsonFindString(object, member.key, text) && (member.value.type != JsonValue::Type::String || text != member.value.text))
            std::abort();
        // The result is ignored on purpose: whether the lookup succeeds or refuses, no empty
        // string may be left in the list.
        jsonFindStringArray(object, member.key, list);
        for (const std::string& item : list)
            if (item.empty())
                std::abort();
        lookUpEveryMember(member.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    std::string error;
    if (!parseJson(text, value, &error)) {
        if (error.empty())
            std::abort(); // a refusal says why
        return 0;
    }
    lookUpEveryMember(value);
    std::string written;
    write(value, written);
    JsonValue again;
    // The order matters: same() runs only once the written text has parsed, so it never judges a
    // half-filled tree.
    if (!parseJson(written, again, &error) || !same(value, again))
        std::abort();
    // Equal trees must also give equal bytes. This catches a field that write() puts out but
    // same() fails to compare.
    std::string rewritten;
    write(again, rewritten);
    if (rewritten != written)
        std::abort();
    return 0;
}
