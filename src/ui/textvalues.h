#pragma once
// The text part of a widget: the text, what is drawn of it, coloured runs,
// clickable event regions and the CSS wrapping words.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/bitmapfont.h"
#include "graphics/textwrapoptions.h"
#include "ui/cssvalues.h"
#include "ui/declarations.h"
#include "ui/uiconst.h"

struct AtlasRegion;

// A stretch of text in one colour: from byte `start` to the next run.
struct TextColorRun
{
    uint32_t start = 0;
    Color color;
};

// A clickable or hoverable piece of text and where it was drawn, one
// rectangle per line it covers.
struct TextEvent
{
    std::string text;
    uint32_t start = 0; // byte range in `text` of the widget
    uint32_t length = 0;
    bool noUnderline = false;
    std::vector<Rect> rects;
};

struct UITextValues
{
    Rect cacheRect; // the screen rect the coordinates were built for
    Rect cacheShown; // and the part of the pool that could show then
    Size textSize{-1, -1};
    Size htmlTextSize{-1, -1};
    TextWrapOptions wrap; // wrap.lang is the "text-lang" value
    std::vector<Point> glyphPositions;
    std::vector<Rect> glyphRects;
    std::string text;
    std::string drawnText;
    uint32_t textAlign = Fw::AlignCenter;
    Point textOffset;
    std::string overflowCharacter = "...";
    BitmapFontPtr font;
    std::vector<TextColorRun> colorRuns;
    ColorRuns drawColorRuns; // positions in drawnText
    uint32_t drawnRunsColor = 0; // the widget colour drawColorRuns were built with
    Color baseRunColor{1.0f, 1.0f, 1.0f, 1.0f};
    CoordsBufferPtr coords;
    ColorCoords colorCoords;
    std::vector<TextEvent> events;
    float fontScale = 1.0f;
    uint16_t overflowLength = 0;
    CoordsBufferPtr eventUnderline;
    int32_t ttfStrokeWidth = 0;
    Color ttfStrokeColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::string ttfFile, ttfName;
    int32_t ttfSize = 0;
    const AtlasRegion* atlasRegion = nullptr;
};

// CSS lengths: "auto", "fit-content", and a number with "px", "em" or "%"
// (a bare number is pixels). Case-sensitive.
SizeUnit getSizeUnit(std::string_view text);
std::string stripSizeUnit(std::string_view text);

// The wrap option words; an unknown word gives the default.
uint32_t parseWordBreak(std::string_view word);
uint32_t parseOverflowWrap(std::string_view word);
uint32_t parseHyphens(std::string_view word);
