/*
 * Turns marked-up text into the text to show plus lists of colour runs and events, and also tidies
 * white space and maps positions across line wrapping. parseColoredText cuts its input at the
 * matches of findColorRun and passes each piece to processEventMarkup with the length of the
 * result so far, so event positions count in the whole shown text. extractEvents is the way for
 * text without colours. Both take their events from an EventScanner, which keeps what it found
 * between calls and so has to be asked at positions that do not go back.
 */
#include "ui/textmarkup.h"

#include <algorithm>
#include <utility>

namespace textmarkup {

namespace {

constexpr std::string_view kOpen = "[text-event]";
constexpr std::string_view kClose = "[/text-event]";
constexpr size_t npos = std::string_view::npos;

} // namespace

// In "{a,b, red}" the '}' is at 9, so the search for the comma runs down from 7 and stops at 4:
// the text is "a,b" and, past the space, the colour is "red".
bool findColorRun(std::string_view s, size_t from, RunMatch& match)
{
    size_t open = s.find('{', from);
    while (open != npos) {
        // Both groups exclude '}', so a match starting here ends at the first '}'.
        const size_t close = s.find('}', open + 1);
        // Without a '}' after this '{' no later one can match either.
        if (close == npos)
            return false;
        // Greedy run text: the last comma that leaves at least one byte of
        // run text before it and one of colour text after it.
        for (size_t c = close >= 2 ? close - 2 : 0; c >= open + 2 && c < close; --c) {
            if (s[c] != ',')
                continue;
            size_t colour = c + 1;
            while (colour < close && s[colour] == ' ')
                ++colour;
            // "{a,  }" comes here: both bytes after the comma are spaces, and the last one becomes
            // the colour.
            if (colour == close)
                colour = close - 1; // the spaces give back one byte to the colour
            match.begin = open;
            match.end = close + 1;
            match.text = s.substr(open + 1, c - open - 1);
            match.color = s.substr(colour, close - colour);
            return true;
        }
        // Every '{' before this '}' ends at the same '}' with fewer commas.
        open = s.find('{', close + 1);
    }
    return false;
}

bool EventScanner::next(size_t from, EventMatch& match)
{
    size_t open = m_s.find(kOpen, from);
    while (open != npos) {
        const size_t inner = open + kOpen.size();
        // The closer found earlier still serves while it lies at or after this opener's inner
        // text. A search that found none stays valid as well, since a later start cannot find one;
        // this is what keeps a text of many openers linear.
        if (!m_closeKnown || (m_close != npos && m_close < inner)) {
            m_close = m_s.find(kClose, inner);
            m_closeKnown = true;
        }
        if (m_close == npos)
            return false;
        if (!m_breakKnown || (m_break != npos && m_break < inner)) {
            m_break = m_s.find_first_of("\r\n", inner);
            m_breakKnown = true;
        }
        if (m_break == npos || m_break > m_close) {
            match.begin = open;
            match.end = m_close + kClose.size();
            match.textBegin = inner;
            match.text = m_s.substr(inner, m_close - inner);
            return true;
        }
        // '.' stops at a line break: no opener before it can reach a closer.
        open = m_s.find(kOpen, m_break + 1);
    }
    return false;
}

bool dropNoUnderlineMark(std::string_view& text)
{
    if (text.empty() || text.front() != '\x01')
        return false;
    text.remove_prefix(1);
    return true;
}

// Works in two passes, because the markers taken out and the events reported can differ. Plain
// search also pairs markers across a line break, so such a pair loses its markers but yields no
// event.
std::string processEventMarkup(std::string_view piece, size_t offset, std::vector<Event>& events)
{
    if (piece.find(kOpen) == npos)
        return std::string(piece);

    // Plain search: the byte ranges the replacement removes, in order.
    std::vector<std::pair<size_t, size_t>> removed;
    for (size_t search = 0;;) {
        const size_t open = piece.find(kOpen, search);
        if (open == npos)
            break;
        const size_t inner = open + kOpen.size();
        const size_t close = piece.find(kClose, inner);
        if (close == npos)
            break;
        const bool mark = inner < close && piece[inner] == '\x01';
        // A leading 0x01 goes out with the opener, so this range may reach one byte into the inner
        // text.
        removed.emplace_back(open, inner + (mark ? 1 : 0));
        removed.emplace_back(close, close + kClose.size());
        search = close + kClose.size();
    }

    std::string out;
    out.reserve(piece.size());
    size_t copied = 0;
    for (const auto& [begin, end] : removed) {
        out.append(piece.substr(copied, begin - copied));
        copied = end;
    }
    out.append(piece.substr(copied));

    // The pattern's events, their positions moved past the removed bytes.
    EventScanner scanner(piece);
    EventMatch match;
    size_t range = 0, removedBefore = 0;
    for (size_t from = 0; scanner.next(from, match); from = match.end) {
        const size_t g = match.textBegin;
        // Counts the bytes removed wholly before the event. In "ab[text-event]cd[/text-event]" the
        // inner text begins at 14 and the range 2 to 14 lies before it, so the event starts at 14
        // - 12 = 2.
        while (range < removed.size() && removed[range].second <= g) {
            removedBefore += removed[range].second - removed[range].first;
            ++range;
        }
        size_t at = g - removedBefore;
        bool kept = true;
        // The event's first byte was itself removed, as with a 0x01 mark, so the event starts
        // where that range was cut out.
        if (range < removed.size() && removed[range].first <= g) {
            at = removed[range].first - removedBefore;
            kept = false;
        }
        std::string_view text = match.text;
        const bool noUnderline = dropNoUnderlineMark(text);
        // Happens when the plain search paired an earlier opener across a line break: the opener
        // matched here is then ordinary inner text and its mark was not removed.
        if (noUnderline && kept)
            ++at; // the mark stays in the shown text; the event starts after it
        const size_t start = offset + at;
        events.push_back({std::string(text), start, start + text.size(), noUnderline});
    }
    return out;
}

// Only matches of the scanner are replaced here, so a pair with a line break inside keeps its
// markers in the result.
std::string extractEvents(std::string_view text, std::vector<Event>& events)
{
    std::string out;
    out.reserve(text.size());
    EventScanner scanner(text);
    EventMatch match;
    size_t from = 0;
    while (scanner.next(from, match)) {
        out.append(text.substr(from, match.begin - from));
        std::string_view inner = match.text;
        const bool noUnderline = dropNoUnderlineMark(inner);
        events.push_back({std::string(inner), out.size(), out.size() + inner.size(), noUnderline});
        out.append(inner);
        from = match.end;
    }
    out.append(text.substr(from));
    return out;
}

} // namespace textmarkup

namespace textmarkup {

void collapseWhiteSpace(std::string& text, bool keepNewlines)
{
    const auto isSpace = [keepNewlines](char c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || (!keepNewlines && c == '\n');
    };
    // Rewrites in place: each byte read writes at most one, so the write position cannot overtake
    // the read position.
    size_t out = 0;
    bool inRun = false;
    for (const char c : text) {
        if (isSpace(c)) {
            if (!inRun)
                text[out++] = ' ';
            inRun = true;
        } else {
            text[out++] = c;
            inRun = false;
        }
    }
    text.resize(out);
    // Kept newlines are not trimmed at the ends either: "  a \n b " becomes "a \n b".
    const char* trimmed = keepNewlines ? " \t\r\f\v" : " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(trimmed);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(trimmed) + 1);
    text.erase(0, first);
}

void stripLeadingNewline(std::string& text)
{
    if (text.starts_with("\r\n"))
        text.erase(0, 2);
    else if (text.starts_with('\n'))
        text.erase(0, 1);
}

} // namespace textmarkup

namespace textmarkup {

std::vector<size_t> mapWrappedPositions(std::string_view source, std::string_view wrapped)
{
    // Walks both texts with one cursor each; an entry is rewritten until its source byte is
    // passed, so the last value holds. "ab cd" wrapped as "ab\ncd" gives 0, 1, 3, 3, 4, 5: the
    // lost space maps to the start of the next line.
    std::vector<size_t> out(source.size() + 1);
    size_t i = 0, j = 0;
    while (i < source.size()) {
        out[i] = std::min(j, wrapped.size());
        if (j >= wrapped.size())
            ++i;
        else if (source[i] == wrapped[j])
            ++i, ++j;
        else if (wrapped[j] == '\n' || wrapped[j] == '-')
            ++j; // put in by the wrapper
        else if (source[i] == ' ')
            ++i; // taken by a line break
        else
            ++i, ++j;
    }
    out[source.size()] = std::min(j, wrapped.size());
    return out;
}

} // namespace textmarkup

namespace textmarkup {

std::string parseColoredText(std::string_view markup, std::vector<Run>& runs, std::vector<Event>& events)
{
    std::string result;
    result.reserve(markup.size());
    // A first guess at the number of runs; the vector grows past it when needed.
    runs.reserve(markup.size() / 20 + 5);
    const auto addPiece = [&](std::string_view piece, bool base, std::string_view color) {
        // Positions are taken before the piece is appended, so they mark its start: "{a,red}b"
        // gives runs at 0 and 1. The colour is a view into `markup`, which therefore has to
        // outlive the runs.
        std::string shown = processEventMarkup(piece, result.size(), events);
        runs.push_back({result.size(), base, color});
        result += shown;
    };
    size_t from = 0;
    RunMatch match;
    while (findColorRun(markup, from, match)) {
        if (match.begin > from)
            addPiece(markup.substr(from, match.begin - from), true, {});
        addPiece(match.text, false, match.color);
        from = match.end;
    }
    if (from < markup.size())
        addPiece(markup.substr(from), true, {});
    return result;
}

} // namespace textmarkup
