// Shared fixtures of the launcher tests: temporary folders, files, commands and
// manifests signed with the test key by openssl.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lt {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed with its content.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& p) const { return m_path / p; }

private:
    fs::path m_path;
};

void writeFile(const fs::path& path, std::string_view bytes);
std::string readFile(const fs::path& path);
// Runs a shell command line; returns its standard output. Fails the test on a non-zero status.
std::string run(const std::string& command);
std::string quote(const fs::path& p);
// Signs file with the private key and writes the raw 64-byte signature to sig.
void opensslSign(const fs::path& key, const fs::path& file, const fs::path& sig);
// The lower-case digest as sha256sum prints it.
std::string sha256sum(const fs::path& file);

} // namespace lt
