#pragma once
// Rasterises the codes 32..255 of a TrueType or OpenType file at one pixel
// size into a BitmapFont: one white RGBA atlas of 16 x 16 cells, optionally
// with an outline in a stroke colour under every glyph. Loads run on the
// logic thread, one at a time; the FreeType handle is shared without a lock.
#include <memory>
#include <string>

#include "base/stdext/color.h"

class BitmapFont;
struct FT_LibraryRec_;

class TTFLoader
{
public:
    // Largest accepted pixel size; larger ones fail like sizes FreeType refuses.
    static constexpr int MAX_PIXEL_SIZE = 1024;

    static void init();
    static void terminate();
    static bool isInitialized() { return s_library != nullptr; }

    // Null after logging the reason. A stroke width of 0 or less draws no
    // stroke. The texture is uploaded when a draw pool first binds it.
    static std::shared_ptr<BitmapFont> load(const std::string& file, int pixelSize, int strokeWidth,
                                            const Color& strokeColor);

private:
    static FT_LibraryRec_* s_library;
};
