#pragma once
// A picture as the window uses it for icons and cursors: straight RGBA frames.
// Decoding image files belongs to the graphics layer above; it lends the
// window a loader at start-up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WindowPicture
{
    struct Frame
    {
        int width = 0;
        int height = 0;
        int channels = 4;
        std::vector<uint8_t> pixels; // width * height * channels bytes
        int delay = 0;               // milliseconds, for animated cursors
    };
    std::vector<Frame> frames; // one for a still picture

    int channels() const { return frames.empty() ? 0 : frames.front().channels; }
};

// Reads a picture through the virtual file system; nothing when the file
// cannot be read or decoded.
using WindowPictureLoader = std::optional<WindowPicture> (*)(const std::string& file);
