#include "net/boundedjson.h"

#include <stdexcept>

nlohmann::json parseBoundedJson(std::string_view text)
{
    // One pass: the tree is built as the text is read, and a container that
    // would open past the bound ends the parse with what was built so far,
    // which is no deeper than the bound.
    const nlohmann::json::parser_callback_t boundDepth = [](int depth, nlohmann::json::parse_event_t event,
                                                             nlohmann::json&) {
        // `depth` counts the containers around the one that opens.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= MaxJsonDepth)
            throw std::runtime_error("JSON nested deeper than allowed");
        return true;
    };
    return nlohmann::json::parse(text, boundDepth); // a parse error throws here
}
