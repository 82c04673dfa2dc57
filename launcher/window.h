// The launcher window's geometry, hit test and pixel work, kept free of X11 so
// that they can be checked on their own. The window itself is in window.cpp.
#pragma once

#include <cstdint>
#include <vector>

// A rectangle that holds its left and top edges but not its right and bottom ones.
struct UiRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const UiRect&) const = default;
};

struct UiWorkArea
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Window position and size: 0.36 of the work width, at most 650 pixels at 96
// dpi, at least 420, the picture's aspect ratio, at most 0.9 of the work
// height, centred in the work area.
UiWorkArea launcherWindowPlacement(const UiWorkArea& work, int32_t dpi, int32_t imageWidth, int32_t imageHeight);

struct UiButtonSet
{
    bool retry = false, play = false, close = false;
};

struct UiButtonRects
{
    UiRect retry, play, close; // empty while hidden
};

UiButtonRects launcherButtonRects(int32_t width, int32_t height, UiButtonSet shown);

enum class LauncherHit : int32_t { PassThrough = 1, Drag = 2, Retry = 3, Play = 4, Close = 5 };

// Classifies a point in window coordinates: a shown button, then any pixel whose
// alpha in the last pushed frame is above 17 (drag), else pass-through. An empty
// mask (no frame yet) counts as opaque.
LauncherHit hitTestLauncher(int32_t x, int32_t y, int32_t width, int32_t height, UiButtonSet shown,
                            const UiButtonRects& rects, const std::vector<uint8_t>& alphaMask);

// Pixels are 32-bit words 0xAARRGGBB, premultiplied (cairo's ARGB32); stride in words.
// Makes the dark surround of an opaque picture transparent: a flood fill from the
// border through pixels whose largest colour value is 13 or less. Pictures 7
// pixels wide or high or smaller are left as they are.
void maskImageBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

// Scales a composed frame by the window's global opacity into out (premultiplied,
// as the screen takes it) and records each pixel's final alpha in alphaMask.
void applyWindowAlpha(const uint32_t* frame, int32_t width, int32_t height, int32_t stride, float windowAlpha,
                      uint32_t* out, std::vector<uint8_t>& alphaMask);

// Horizontal runs of pixels whose alpha is above 17, row by row: the window's
// shape when nothing composites it, and its input region when something does.
std::vector<UiRect> opaqueRuns(const std::vector<uint8_t>& alphaMask, int32_t width, int32_t height);

struct UiParticle
{
    float x, y, vx, vy, age, life, size;
    uint8_t red, green, blue;
};

constexpr int kUiParticleCount = 48;
void initUiParticles(UiParticle (&particles)[kUiParticleCount]);
// One frame's step; returns the particle's alpha for this frame.
int32_t stepUiParticle(UiParticle& particle);
