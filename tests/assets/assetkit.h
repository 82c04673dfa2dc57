#pragma once
// Shared by the sprite and thing-type tests: the fixture generator, a folder
// mounted as the resource search path, and a capture of logged errors.
#include <mutex>
#include <string>
#include <vector>

#include "support/support.h"

namespace assetkit {

using dvtest::makeAssets;

// The pixels of a picture as ImageMagick reads them: RGBA, rows top first.
std::string rgbaOf(const std::string& png);

// g_resources over one temporary folder (search path and write folder).
class Resources
{
public:
    Resources();
    ~Resources();
    const dvtest::TempDir& dir() const { return m_dir; }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Adds another folder to the search path.
    void mount(const std::string& folder) const;

private:
    dvtest::TempDir m_dir{"assets"};
};

// Error messages logged while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> errors() const;
    bool contains(const std::string& text) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_errors;
};

} // namespace assetkit
