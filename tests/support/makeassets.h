#pragma once
// The one generator of asset fixtures, tools/make-assets.py, as the tests call it.
#include <string>
#include <vector>

namespace dvtest {

// Runs tools/make-assets.py with the arguments and the standard input, and
// throws std::runtime_error with its standard error when it does not succeed.
std::string makeAssets(const std::vector<std::string>& args, const std::string& input = {});

} // namespace dvtest
