#pragma once
// Scanners for the two kinds of text markup: colour runs "{text, colour}"
// and events "[text-event]text[/text-event]". They find the same matches as
// the ECMAScript patterns \{([^\}]+),[ ]*([^\}]+)\} and
// \[text-event\](.*?)\[/text-event\], in linear time and without recursion,
// since chat and server texts of any size reach them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textmarkup {

struct RunMatch
{
    size_t begin = 0, end = 0; // the whole match, end exclusive
    std::string_view text, color;
};

// The leftmost colour run in `s` at or after `from`.
bool findColorRun(std::string_view s, size_t from, RunMatch& match);

struct EventMatch
{
    size_t begin = 0, end = 0; // the whole match, end exclusive
    size_t textBegin = 0;
    std::string_view text;
};

// Successive event matches over one text, left to right; remembers where the
// next closing marker and line break lie so that a text full of openers stays
// linear.
class EventScanner
{
public:
    explicit EventScanner(std::string_view s) : m_s(s) {}
    bool next(size_t from, EventMatch& match);

private:
    std::string_view m_s;
    size_t m_close = 0, m_break = 0;
    bool m_closeKnown = false, m_breakKnown = false;
};

struct Event
{
    std::string text;
    size_t start = 0, end = 0;
    bool noUnderline = false;
};

// The event text without a leading 0x01 byte; true when it had one.
bool dropNoUnderlineMark(std::string_view& text);

// `piece` with each "[text-event]...[/text-event]" found by plain search
// replaced by its inner text (without a leading 0x01); the pattern's events
// are appended with positions in the result plus `offset`.
std::string processEventMarkup(std::string_view piece, size_t offset, std::vector<Event>& events);

// The whole text with every pattern match replaced by its inner text; the
// events are appended with positions in the result.
std::string extractEvents(std::string_view text, std::vector<Event>& events);

} // namespace textmarkup

namespace textmarkup {

// HTML white space: each run of ' ', '\t', '\v', '\f', '\r' (and '\n' unless
// `keepNewlines`) becomes one space, then the ends are trimmed.
void collapseWhiteSpace(std::string& text, bool keepNewlines);
// Drops one leading "\r\n" or "\n".
void stripLeadingNewline(std::string& text);

} // namespace textmarkup

namespace textmarkup {

// For every position 0..size of `source`, its position in `wrapped`, the
// same text with line breaks and hyphens put in and spaces taken out at the
// breaks.
std::vector<size_t> mapWrappedPositions(std::string_view source, std::string_view wrapped);

} // namespace textmarkup

namespace textmarkup {

struct Run
{
    size_t position = 0; // in the result
    bool base = true;    // outside any colour markup
    std::string_view color; // the colour text, when not base
};

// Colour markup taken out of `markup`: the shown text, its runs in order
// and the events of every piece.
std::string parseColoredText(std::string_view markup, std::vector<Run>& runs, std::vector<Event>& events);

} // namespace textmarkup
