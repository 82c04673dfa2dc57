// Path rules shared by the update steps.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// True when candidate is root itself or lies below it, after both are made weakly
// canonical (existing parts resolved through symbolic links). Case-sensitive.
// An empty root accepts every candidate.
bool isInsideRoot(const std::filesystem::path& root, const std::filesystem::path& candidate);

// True when something exists at path (links followed); a missing path or a
// missing folder on the way is false, any other status error throws the
// file-system error "exists".
bool existsOrThrow(const std::filesystem::path& path);

// The launcher's own folder outside every client folder: $XDG_STATE_HOME (by
// default ~/.local/state) joined with "Dornavel"; empty without a home folder.
std::filesystem::path launcherStateFolder();
// 16 lower-case hexadecimal digits of the 64-bit FNV-1a hash of the client
// folder's path bytes: the name of what the launcher keeps for that folder.
std::string clientFolderKey(const std::filesystem::path& clientRoot);

// Percent-encodes a manifest path for a download address: letters, digits and
// "-._~/" are kept, every other byte becomes %XX (upper-case hex).
std::string percentEncodePath(std::string_view utf8Path);
