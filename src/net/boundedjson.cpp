#include "net/boundedjson.h"

#include <stdexcept>

#include "base/stdext/heap.h"

namespace {

// Only counts the nesting; everything else is accepted and dropped.
class DepthCheck : public nlohmann::json_sax<nlohmann::json>
{
public:
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter()
    {
        tooDeep = ++m_depth > MaxJsonDepth;
        return !tooDeep;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }
    int m_depth = 0;
};

} // namespace

nlohmann::json parseBoundedJson(std::string_view text)
{
    DepthCheck check;
    nlohmann::json::sax_parse(text, &check);
    if (check.tooDeep)
        throw std::runtime_error("JSON nested deeper than allowed");
    return nlohmann::json::parse(text); // a parse error throws here
}

std::optional<nlohmann::json> tryParseBoundedJson(std::string_view text)
{
    try {
        return parseBoundedJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ParsedJson::parse(std::string_view text)
{
    m_parsed = true;
    document = tryParseBoundedJson(text);
}

void ParsedJson::release()
{
    // A parse that failed half-way built and freed a tree too.
    if (!m_parsed)
        return;
    m_parsed = false;
    document.reset();
    stdext::release_freed_heap();
}
