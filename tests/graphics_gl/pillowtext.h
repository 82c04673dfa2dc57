#pragma once
// Text as Pillow draws it, to hold the GL pictures of text against: a
// synthetic bitmap font written by tools/make-bitmap-font.py, and the glyph
// cells of a layout composed by compose_text.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glsession.h"
#include "graphics/bitmapfont.h"
#include "markup/qvml.h"
#include "support/paths.h"

namespace gltest {

// The synthetic font `name` written into dir (the resources' search path)
// and loaded; null on failure, reported.
inline std::unique_ptr<BitmapFont> makeFont(const std::filesystem::path& dir, const std::string& name)
{
    int status = 0;
    run("/usr/bin/python3 " + dvtest::sourceDir() + "/tools/make-bitmap-font.py synthetic '" + dir.string() + "' " +
            name + " --spacing 1 2",
        &status);
    EXPECT_EQ(status, 0);
    if (status != 0)
        return nullptr;
    const QVMLDocumentPtr doc = QVMLDocument::parse("/" + name + ".qvfont");
    auto font = std::make_unique<BitmapFont>(name);
    font->load(doc->requireChild("Font"));
    return font;
}

// Pillow's picture of the glyph cells of font `name` (dest and source
// rectangles) in `colour` on opaque black, `size` large: RGBA, top row
// first; empty when the script failed (reported). Only the glyphs that lie
// wholly on the canvas belong in the list.
inline std::vector<uint8_t> pillowComposition(const std::filesystem::path& dir, const std::string& name,
                                              const std::vector<std::pair<Rect, Rect>>& glyphs, const Size& size,
                                              const Color& colour)
{
    const auto listing = dir / (name + "-glyphs.txt");
    std::ofstream out(listing);
    for (const auto& [dest, src] : glyphs)
        out << dest.left() << ' ' << dest.top() << ' ' << dest.right() << ' ' << dest.bottom() << ' ' << src.left()
            << ' ' << src.top() << ' ' << src.right() << ' ' << src.bottom() << '\n';
    out.close();
    const auto wantFile = dir / (name + "-want.rgba");
    int status = 0;
    run("/usr/bin/python3 " + dvtest::sourceDir() + "/tests/graphics_gl/compose_text.py '" +
            (dir / (name + ".png")).string() + "' '" + listing.string() + "' '" + wantFile.string() + "' " +
            std::to_string(size.width()) + " " + std::to_string(size.height()) + " " +
            std::to_string(int(colour.r())) + " " + std::to_string(int(colour.g())) + " " +
            std::to_string(int(colour.b())),
        &status);
    EXPECT_EQ(status, 0) << name;
    return status == 0 ? readRawRgba(wantFile) : std::vector<uint8_t>();
}

} // namespace gltest
