#pragma once
// TrueType tests: DejaVu fonts copied into a temporary search path, the
// freetype-py / Pillow oracle (ttf_oracle.py), the log lines of a call, and
// read access to a texture's pending atlas image.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "fontfixture.h"
#include "support/paths.h"

namespace ttftest {

inline const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/";

// Error lines logged while it lives (the logger hands them over through
// the logic-thread dispatcher).
class LogLines
{
public:
    LogLines()
    {
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogError)
                lines.emplace_back(text);
        });
    }
    ~LogLines() { g_logger.setOnLog(nullptr); }
    bool has(std::string_view text)
    {
        g_dispatcher.poll();
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string all()
    {
        g_dispatcher.poll();
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }
    std::vector<std::string> lines;
};

// The image a texture keeps for its upload (read through a member pointer
// named in a derived class, so no texture is built for it).
struct TexturePeek : Texture
{
    static const ImagePtr& image(const Texture& texture) { return texture.*(&TexturePeek::m_image); }
};
inline const ImagePtr& pendingImage(const Texture& texture) { return TexturePeek::image(texture); }

inline std::string oracleScript() { return dvtest::sourceDir() + "/tests/graphics/ttf_oracle.py"; }

// ttf_oracle.py glyphs: metrics, coverage and (with a stroke) composite cells.
inline nlohmann::json oracleGlyphs(const std::string& font, int size, int stroke = 0, const Color& colour = Color())
{
    const std::string command = "/usr/bin/python3 " + dvtest::quote(oracleScript()) + " glyphs " + dvtest::quote(font) +
                                " " + std::to_string(size) + " " + std::to_string(stroke) + " " +
                                std::to_string(colour.r()) + " " + std::to_string(colour.g()) + " " +
                                std::to_string(colour.b()) + " " + std::to_string(colour.a());
    const dvtest::CommandResult out = dvtest::run(command);
    EXPECT_TRUE(out.ok()) << out.err;
    return out.ok() ? nlohmann::json::parse(out.out) : nlohmann::json();
}

// ttf_oracle.py zero-space / low-ascender: an edited copy of a font.
inline void oracleEdit(const std::string& how, const std::string& src, const std::filesystem::path& dst,
                       const std::string& extra = "")
{
    const dvtest::CommandResult out = dvtest::run("/usr/bin/python3 " + dvtest::quote(oracleScript()) + " " + how +
                                                  " " + dvtest::quote(src) + " " + dvtest::quote(dst.string()) + " " +
                                                  extra);
    ASSERT_TRUE(out.ok()) << out.err;
}

inline std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    return bytes;
}

// A search path with the fonts copied in (and a "data/fonts/ttf" folder).
class TTFFolder : public fonttest::FontFolder
{
public:
    void copy(const std::string& dejavuFile, const std::string& as)
    {
        std::filesystem::create_directories((path() / as).parent_path());
        std::filesystem::copy_file(DEJAVU + dejavuFile, path() / as, std::filesystem::copy_options::overwrite_existing);
    }
};

} // namespace ttftest
