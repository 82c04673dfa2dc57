#pragma once
// The code blocks of one README section read as the cases of small work
// directories. A block's info string is "<language> <case> <file>": the file
// "log" holds lines that must be logged, "not-in-log" lines that must not be,
// any other name a file of the case; a block without a case is prose.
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

} // namespace dvtest
