#pragma once
// Whole-file reads and writes.
#include <filesystem>
#include <string>
#include <string_view>

namespace dvtest {

// The bytes of the file; empty when it is missing or unreadable.
std::string readFile(const std::filesystem::path& path);
// Writes the bytes, making the parent folders; throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace dvtest
