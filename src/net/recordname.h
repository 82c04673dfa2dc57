#pragma once
// Packet records live in the folder "records" of the current directory; a
// record name is a plain file name there.
#include <filesystem>
#include <optional>
#include <string_view>

// The record's path, or nothing (with one error line) when the name is empty,
// "." or "..", or holds '/' or NUL.
std::optional<std::filesystem::path> recordPath(std::string_view name);
