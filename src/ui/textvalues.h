#pragma once
// The text part of a widget: the text, what is drawn of it, coloured runs,
// clickable event regions and the CSS wrapping words.
#include <cstdint>
#include <string>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "ui/declarations.h"
#include "ui/uiconst.h"

// A stretch of text in one colour: from byte `start` to the next run.
struct TextColorRun
{
    uint32_t start = 0;
    Color color;
};

// A clickable or hoverable piece of text and where it was drawn.
struct TextEvent
{
    std::string text;
    uint32_t start = 0; // byte range in the shown text
    uint32_t length = 0;
    std::vector<Rect> rects;
};

enum class WordBreak : uint8_t { Normal = 0, BreakAll = 1, KeepAll = 2 };
enum class OverflowWrap : uint8_t { Normal = 0, BreakWord = 1, Anywhere = 2 };
enum class Hyphens : uint8_t { None = 0, Manual = 1, Auto = 2 };
enum class WhiteSpace : uint8_t { Normal = 0, NoWrap = 1, Pre = 2, PreWrap = 3, PreLine = 4, BreakSpaces = 5 };

struct TextWrapOptions
{
    WordBreak wordBreak = WordBreak::Normal;
    OverflowWrap overflowWrap = OverflowWrap::Normal;
    Hyphens hyphens = Hyphens::Manual;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
};

struct UITextValues
{
    Size textSize;
    TextWrapOptions wrap;
    std::string text;
    std::string drawnText;
    uint32_t textAlign = Fw::AlignCenter;
    Point textOffset;
    std::string overflowCharacter = "...";
    BitmapFontPtr font;
    std::string ttfFile, ttfName;
    int32_t ttfSize = 0;
    std::vector<TextColorRun> colorRuns;
    Color baseRunColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<TextEvent> events;
    std::vector<Rect> glyphRects;
    float fontScale = 1.0f;
    uint16_t overflowLength = 0;
    CoordsBufferPtr coords;
    CoordsBufferPtr eventUnderline;
};
