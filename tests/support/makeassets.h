#pragma once
// The one generator of asset fixtures, tools/make-assets.py, as the tests call it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dvtest {

// Runs tools/make-assets.py with the arguments and the standard input, and
// throws std::runtime_error with its standard error when it does not succeed.
std::string makeAssets(const std::vector<std::string>& args, const std::string& input = {});

// The text as a JSON string, quotes included: how the text forms of
// records go into make-assets.py's descriptions.
std::string jsonQuoted(std::string_view text);

// A catalog folder holding one appearances file made from its text form.
void makeAppearancesFolder(const std::filesystem::path& folder, std::string_view appearances);

} // namespace dvtest
