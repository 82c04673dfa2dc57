#include "support/makeassets.h"

#include <stdexcept>

#include "support/command.h"

namespace dvtest {

std::string makeAssets(const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> argv{"/usr/bin/python3", std::string(DV_SOURCE_DIR) + "/tools/make-assets.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.input = input;
    const CommandResult done = runProgram(argv, options);
    if (!done.ok())
        throw std::runtime_error("make-assets.py failed: " + done.err);
    return done.out;
}

} // namespace dvtest
