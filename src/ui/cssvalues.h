#pragma once
// CSS box values that widgets built from HTML carry: display, position,
// overflow, float, the length records and the flex values.
#include <cstdint>

enum class DisplayType : uint8_t {
    None = 0,
    Block = 1,
    Inline = 2,
    InlineBlock = 3,
    Flex = 4,
    InlineFlex = 5,
    Grid = 6,
    InlineGrid = 7,
    Table = 8,
    TableRowGroup = 9,
    TableHeaderGroup = 10,
    TableFooterGroup = 11,
    TableRow = 12,
    TableCell = 13,
    TableColumnGroup = 14,
    TableColumn = 15,
    TableCaption = 16,
    ListItem = 17,
    RunIn = 18,
    Contents = 19,
    Initial = 20,
    Inherit = 21,
};

enum class OverflowType : uint8_t { Visible = 0, Hidden = 1, Scroll = 2, Auto = 3, Clip = 4 };
enum class PositionType : uint8_t { Static = 0, Absolute = 1, Relative = 2 };
enum class FloatType : uint8_t { None = 0, Left = 1, Right = 2, InlineStart = 3, InlineEnd = 4 };
enum class ClearType : uint8_t { None = 0, Left = 1, Right = 2, Both = 3, InlineStart = 4, InlineEnd = 5 };
enum class CssUnit : uint8_t { Auto = 0, FitContent = 1, Pixels = 2, Em = 3, Percent = 4 };
using SizeUnit = CssUnit;

// A CSS length and the pixel value it resolved to in a layout generation
// (the stamp); `changed` asks for it to be resolved again.
struct CssLength
{
    SizeUnit unit = SizeUnit::Auto;
    int32_t value = 0;
    int32_t resolved = -1; // -1: not resolved
    int32_t stamp = 0;
    bool changed = false;

    void setResolved(int32_t pixels, int32_t at) { resolved = pixels; stamp = at; changed = false; }
    bool isPending(SizeUnit u, int32_t at) const { return changed && unit == u && stamp != at; }
};

// One edge offset (top, right, bottom, left) of a positioned widget.
using CssEdge = CssLength;

struct FlexContainer
{
    uint8_t direction = 0;
    uint8_t wrap = 0;
    uint8_t justifyContent = 0;
    uint8_t alignItems = 0;
    uint8_t alignContent = 0;
    int32_t rowGap = 0;
    int32_t columnGap = 0;
};

struct FlexItem
{
    int32_t order = 0;
    float grow = 0.0f;
    float shrink = 1.0f;
    SizeUnit basisUnit = SizeUnit::Auto;
    float basis = 0.0f;
    uint8_t alignSelf = 0;
};

// Everything the flex engine reads of a widget, kept twice: the live values
// and the copy saved for the flex pass.
struct CssBox
{
    // First: every setRect reads and writes them.
    CssLength width{SizeUnit::Pixels};
    CssLength height{SizeUnit::Pixels};
    DisplayType display = DisplayType::Inline;
    DisplayType savedDisplay = DisplayType::Inline;
    PositionType position = PositionType::Static;
    OverflowType overflow = OverflowType::Hidden;
    FloatType floatType = FloatType::None;
    ClearType clear = ClearType::None;
    uint8_t justifyItems = 0;
    uint32_t placement = 0;
    CssLength lineHeight;
    CssEdge top, right, bottom, left;
    FlexContainer flexContainer;
    FlexItem flexItem;
};

// The copy saveFlexBox takes.
struct FlexBoxSnapshot
{
    DisplayType display = DisplayType::Inline;
    PositionType position = PositionType::Static;
    FlexContainer flexContainer;
    FlexItem flexItem;
    CssLength width{SizeUnit::Pixels};
    CssLength height{SizeUnit::Pixels};
    int32_t minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
    bool autoMarginTop = false, autoMarginBottom = false, autoMarginLeft = false, autoMarginRight = false;
};
