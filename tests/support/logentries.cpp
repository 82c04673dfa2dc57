/*
 * Splits a log's text into entries at the lines that open with a stamp, and sums the counts that
 * start entry texts. A line without a stamp joins the entry before it, so logEntries() must go
 * through the file in order.
 */
#include "support/logentries.h"

#include <cctype>

namespace dvtest {

namespace {

bool digits(std::string_view s, size_t at, size_t n)
{
    for (size_t i = at; i < at + n; ++i)
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Checks neither bounds nor characters; stamp() calls it after digits() has accepted the same
// ranges.
int number(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day last: January 1970 belongs to 1969.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// "[YYYY-MM-DD hh:mm:ss.mmm] [" at the start of a line: the stamp's milliseconds.
bool stamp(std::string_view line, int64_t& millis)
{
    if (line.size() < 28 || line[0] != '[' || line[5] != '-' || line[8] != '-' || line[11] != ' ' ||
        line[14] != ':' || line[17] != ':' || line[20] != '.' || line[24] != ']' || line[26] != '[' ||
        !digits(line, 1, 4) || !digits(line, 6, 2) || !digits(line, 9, 2) || !digits(line, 12, 2) ||
        !digits(line, 15, 2) || !digits(line, 18, 2) || !digits(line, 21, 3))
        return false;
    const int64_t days = daysFromCivil(number(line, 1, 4), number(line, 6, 2), number(line, 9, 2));
    const int64_t seconds = days * 86400 + number(line, 12, 2) * 3600 + number(line, 15, 2) * 60 + number(line, 18, 2);
    millis = seconds * 1000 + number(line, 21, 3);
    return true;
}

} // namespace

std::vector<LogFileEntry> logEntries(const std::string& file)
{
    std::vector<LogFileEntry> out;
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        end = end == std::string::npos ? file.size() : end + 1;
        const std::string_view line(file.data() + at, end - at);
        // The text loses its '\n', while `line` keeps it for the byte count.
        const std::string_view text = line.substr(0, line.size() - (line.back() == '\n'));
        int64_t millis = 0;
        // The search starts at the level, past the "] " that closes the stamp, which would
        // otherwise match first.
        const size_t close = stamp(text, millis) ? text.find("] ", 27) : std::string_view::npos;
        if (close != std::string_view::npos) {
            out.push_back({millis, std::string(text.substr(27, close - 27)), std::string(text.substr(close + 2)),
                           line.size()});
        } else if (!out.empty()) {
            // Lines ahead of the first entry have nothing to join and are dropped.
            out.back().text.append("\n").append(text);
            out.back().bytes += line.size();
        }
        at = end;
    }
    return out;
}

// With the marker " dropped", the text "12 dropped" adds 12. A marker at position 0 has no number
// before it and is passed over. `lines` is added to, not reset, so the caller sets its start
// value.
uint64_t countedIn(const std::vector<LogFileEntry>& entries, std::string_view marker, size_t* lines)
{
    uint64_t sum = 0;
    for (const LogFileEntry& e : entries)
        if (const size_t at = e.text.find(marker); at != std::string::npos && at > 0 && digits(e.text, 0, at)) {
            sum += std::stoull(e.text.substr(0, at));
            if (lines)
                ++*lines;
        }
    return sum;
}

} // namespace dvtest
