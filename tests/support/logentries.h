#pragma once
// The entries of a log file as the client's file sink writes them:
// "[YYYY-MM-DD hh:mm:ss.mmm] [level] text", the text running on over the
// lines that do not start another entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dvtest {

struct LogFileEntry
{
    int64_t millis; // the stamp, in milliseconds of its date and time as they stand
    std::string level;
    std::string text;
    size_t bytes; // what the entry takes in the file, its line ends included
};

std::vector<LogFileEntry> logEntries(const std::string& file);

// The sum of the numbers that start the entries whose text holds `marker`
// after them; `lines` counts those entries.
uint64_t countedIn(const std::vector<LogFileEntry>& entries, std::string_view marker, size_t* lines = nullptr);

} // namespace dvtest
