#pragma once
// The code blocks of one README section read as the cases of small work
// directories. A block's info string is "<language> <case> <file>": the file
// "log" holds lines that must be logged, "not-in-log" lines that must not be,
// any other name a file of the case; a block without a case is prose.
// The rows "| kind | number | meaning |" of a section's tables are read too.
#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dvtest {

struct ReadmeCase
{
    std::vector<std::pair<std::string, std::string>> files; // in the README's order
    std::vector<std::string> expected, unexpected;
};

inline std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The cases of the section whose heading is "## <heading>"; none when it is missing.
inline std::map<std::string, ReadmeCase> readmeCases(const std::string& readme, const std::string& heading)
{
    const size_t start = readme.find("\n## " + heading + "\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream in(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::map<std::string, ReadmeCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("```") || line.size() == 3)
            continue;
        std::istringstream info(line.substr(3));
        std::string language, name, file, body;
        info >> language >> name >> file;
        for (std::string inner; std::getline(in, inner) && inner != "```";)
            body += inner + "\n";
        if (file.empty())
            continue;
        ReadmeCase& c = cases[name];
        if (file == "log")
            c.expected = nonEmptyLines(body);
        else if (file == "not-in-log")
            c.unexpected = nonEmptyLines(body);
        else
            c.files.emplace_back(file, body);
    }
    return cases;
}

struct ReadmeTableRow
{
    std::string kind;
    int value = 0;
    std::string meaning;
};

// The three-cell rows whose middle cell is a number, from the line "<heading>"
// up to the next heading of its level or above; none when it is missing.
inline std::vector<ReadmeTableRow> readmeTableRows(const std::string& readme, const std::string& heading)
{
    const size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return {};
    const size_t depth = heading.find(' ');
    size_t end = std::string::npos;
    for (size_t at = readme.find("\n#", start + 1); at != std::string::npos && end == std::string::npos;
         at = readme.find("\n#", at + 1)) {
        const size_t hashes = readme.find_first_not_of('#', at + 1) - (at + 1);
        if (hashes <= depth && readme.compare(at + 1 + hashes, 1, " ") == 0)
            end = at;
    }
    std::vector<ReadmeTableRow> rows;
    std::istringstream in(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || !line.starts_with("| ") || !line.ends_with(" |"))
            continue;
        std::vector<std::string> cells;
        const std::string inner = line.substr(2, line.size() - 4);
        for (size_t at = 0;;) {
            const size_t bar = inner.find(" | ", at);
            cells.push_back(inner.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 3;
        }
        const std::string& number = cells.size() == 3 ? cells[1] : std::string();
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        rows.push_back({cells[0], std::stoi(number), cells[2]});
    }
    return rows;
}

} // namespace dvtest
