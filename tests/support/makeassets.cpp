/*
 * Runs the make-assets.py tool for tests, feeding it text on standard input and turning a failed
 * run into an exception that carries the tool's error output.
 */
#include "support/makeassets.h"

#include <stdexcept>

#include "support/command.h"
#include "support/paths.h"

namespace dvtest {

std::string makeAssets(const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> argv{"/usr/bin/python3", dvtest::sourceDir() + "/tools/make-assets.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.input = input;
    const CommandResult done = runProgram(argv, options);
    if (!done.ok())
        throw std::runtime_error("make-assets.py failed: " + done.err);
    return done.out;
}

std::string jsonQuoted(std::string_view text)
{
    std::string out = "\"";
    // A line break becomes the two characters \n and a quote becomes \", so text of several lines
    // fits in one JSON string.
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

void makeAppearancesFolder(const std::filesystem::path& folder, std::string_view appearances)
{
    // The catalog and the protos entry name the same app.dat, so the two must change together.
    makeAssets({"folder", folder.string(), "-"},
               R"({"catalog": [{"type": "appearances", "file": "app.dat"}],
                   "protos": [{"schema": "appearances", "file": "app.dat", "text": )" +
                   jsonQuoted(appearances) + "}]}");
}

} // namespace dvtest
