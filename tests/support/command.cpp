/*
 * Runs programs for tests through Process and returns their output and how they ended. The shell
 * variants all pass through runProgram(), so the time-out is handled in one place.
 */
#include "support/command.h"

#include <csignal>
#include <stdexcept>

#include "support/process.h"

namespace dvtest {

CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    Process process(argv, options);
    if (auto result = process.wait(options.timeout))
        return *result;
    CommandResult result = process.stop(SIGKILL);
    result.timedOut = true;
    return result;
}

CommandResult run(const std::string& shellCommand, const RunOptions& options)
{
    return runProgram({"/bin/sh", "-c", shellCommand}, options);
}

std::string sh(const std::string& shellCommand)
{
    CommandResult result = run(shellCommand);
    // A signal appears as a negative number in the message: exit status 3 gives 3, an end by
    // SIGKILL gives -9.
    if (!result.ok())
        throw std::runtime_error("command failed (" + std::to_string(result.exited ? result.status : -result.signal)
                                 + "): " + shellCommand + "\n" + result.err);
    return std::move(result.out);
}

std::string quote(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        // The quote is closed, an escaped one added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    // A final '\n' adds no empty line, but inner ones stay: "a\n\nb\n" gives "a", "" and "b".
    while (!text.empty()) {
        const size_t end = text.find('\n');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

} // namespace dvtest
