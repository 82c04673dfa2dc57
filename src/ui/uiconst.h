/*
 * Defines plain integer constants and holds no state. The enumerations are unscoped, so their
 * values convert to integers and can be combined or tested with bit operators. Widget states,
 * alignments and properties are bit sets, while focus reasons, focus policies and anchor edges are
 * consecutive numbers to be compared whole.
 */
#pragma once
// The small codes the widget toolkit shares: widget states, focus reasons,
// alignment bits, anchor edges, event listeners and the property flag word.
#include <cstdint>

namespace Fw {

// Doubling from ActiveState while below LastWidgetState visits each state bit, so a new state must
// push that end value up. InvalidState has all bits set and would match any mask test.
enum WidgetState : int32_t {
    InvalidState = -1,
    DefaultState = 0,
    ActiveState = 1,
    FocusState = 2,
    HoverState = 4,
    PressedState = 8,
    DisabledState = 16,
    CheckedState = 32,
    OnState = 64,
    FirstState = 128,
    MiddleState = 256,
    LastState = 512,
    AlternateState = 1024,
    DraggingState = 2048,
    HiddenState = 4096,
    MobileState = 8192,
    LastWidgetState = 16384,
};

enum FocusReason : uint8_t {
    MouseFocusReason = 0,
    KeyboardFocusReason = 1,
    ActiveFocusReason = 2,
};

enum AutoFocusPolicy : uint8_t {
    AutoFocusNone = 0,
    AutoFocusFirst = 1,
    AutoFocusLast = 2,
};

// The named pairs are two bits joined: AlignTopLeft is 4 | 1 = 5. A nonzero & with a pair
// therefore means that at least one of its bits is set, not both.
enum AlignmentFlag : uint32_t {
    AlignNone = 0,
    AlignLeft = 1,
    AlignRight = 2,
    AlignTop = 4,
    AlignBottom = 8,
    AlignHorizontalCenter = 16,
    AlignVerticalCenter = 32,
    AlignTopLeft = AlignTop | AlignLeft,
    AlignTopRight = AlignTop | AlignRight,
    AlignBottomLeft = AlignBottom | AlignLeft,
    AlignBottomRight = AlignBottom | AlignRight,
    AlignLeftCenter = AlignLeft | AlignVerticalCenter,
    AlignRightCenter = AlignRight | AlignVerticalCenter,
    AlignTopCenter = AlignTop | AlignHorizontalCenter,
    AlignBottomCenter = AlignBottom | AlignHorizontalCenter,
    AlignCenter = AlignHorizontalCenter | AlignVerticalCenter,
};

// Not bits: AnchorLeft is 3, which equals AnchorTop | AnchorBottom.
enum AnchorEdge : uint8_t {
    AnchorNone = 0,
    AnchorTop = 1,
    AnchorBottom = 2,
    AnchorLeft = 3,
    AnchorRight = 4,
    AnchorVerticalCenter = 5,
    AnchorHorizontalCenter = 6,
};

enum WidgetEvents : uint8_t {
    EventNone = 0,
    EventTextClick = 1,
    EventTextHover = 2,
};

} // namespace Fw

// Bits of a widget's property flag word.
namespace WidgetProp {
enum : uint64_t {
    textWrap = 0x1,
    textVerticalAutoResize = 0x2,
    textHorizontalAutoResize = 0x4,
    textUpperCase = 0x8,
    enabledFlag = 0x10,
    visibleFlag = 0x20,
    focusableFlag = 0x40,
    fixedSize = 0x80,
    phantom = 0x100,
    draggable = 0x200,
    destroyedFlag = 0x400,
    clipping = 0x800,
    customIdFlag = 0x1000,
    geometryChangePending = 0x2000,
    movePending = 0x4000,
    styleApplying = 0x8000,
    styleUpdatePending = 0x10000,
    firstOnStyle = 0x20000,
    imageBordered = 0x40000,
    imageFixedRatio = 0x80000,
    imageRepeated = 0x100000,
    imageSmooth = 0x200000,
    imageAutoResize = 0x400000,
    imageIndividualAnimation = 0x800000,
    childIndexStatesPending = 0x1000000,
    updateSuspendPending = 0x2000000,
    htmlRefreshScheduled = 0x4000000,
    flexRefreshScheduled = 0x8000000,
};
} // namespace WidgetProp

// The deferred HTML tasks a widget schedules.
namespace HtmlTask {
// Each value equals a scheduled bit in WidgetProp: layoutUpdate matches htmlRefreshScheduled,
// flexRefresh matches flexRefreshScheduled.
enum : uint32_t {
    layoutUpdate = 0x4000000,
    flexRefresh = 0x8000000,
};
} // namespace HtmlTask
