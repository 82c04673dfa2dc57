// The signed manifest: its record, its rules and the address splitter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ManifestEntry
{
    std::string path;                 // as written in the manifest (after unescaping)
    std::filesystem::path widePath;   // the relative path below the client root
    int64_t size = 0;
    bool hasSize = false;             // the size is checked only when the manifest gives it
    std::string sha256;               // lower case
};

struct UpdateManifest
{
    int schema = 0;
    std::string channel;
    std::string version;
    int32_t generation = 0;
    int32_t minimumGeneration = 1;
    std::string createdAt;
    std::string manifestSha256;
    std::vector<ManifestEntry> files;
};

inline constexpr int32_t kMaxGeneration = 100000000;
inline constexpr size_t kMaxManifestEntries = 40000;
inline constexpr int64_t kMaxEntrySize = 209715200;

// Validates the manifest bytes; false with the first failing rule's text in error.
bool parseManifest(std::string_view bytes, UpdateManifest& out, std::string& error);

// A manifest path as a relative path: "\" becomes "/", leading separators and
// empty or "." segments are dropped. Empty when nothing is left.
std::filesystem::path toRelativeWidePath(std::string_view utf8Path);
bool isSafeRelativePath(const std::filesystem::path& relative);

// Splits an https address (RFC 3986 authority: no user information, port 1..65535).
bool splitHttpsUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path);
