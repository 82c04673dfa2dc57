#pragma once
// The client's window as the X server holds it, read with XGetImage, and
// the map panel found in it by its one-pixel black outline.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace dvtest {

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, top row first

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool empty() const { return pixels.empty(); }
};

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

inline int channelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

inline Picture crop(const Picture& p, const Box& box)
{
    Picture out{box.w, box.h, {}};
    out.pixels.reserve(size_t(box.w) * size_t(box.h));
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            out.pixels.push_back(p.at(x, y));
    return out;
}

// The window's pixels as the X server holds them.
class WindowPictures
{
public:
    explicit WindowPictures(const std::string& id) : m_display(XOpenDisplay(nullptr)), m_window(std::stoul(id)) {}
    ~WindowPictures()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    WindowPictures(const WindowPictures&) = delete;
    WindowPictures& operator=(const WindowPictures&) = delete;

    Picture grab() const
    {
        XWindowAttributes attributes;
        if (!m_display || !XGetWindowAttributes(m_display, m_window, &attributes))
            return {};
        return grab({0, 0, attributes.width, attributes.height});
    }
    // Only that part of the window: a smaller read, for pictures taken
    // many times a second.
    Picture grab(const Box& area) const
    {
        if (!m_display || area.empty())
            return {};
        XImage* image = XGetImage(m_display, m_window, area.x, area.y, unsigned(area.w), unsigned(area.h), AllPlanes,
                                  ZPixmap);
        if (!image)
            return {};
        Picture p{area.w, area.h, {}};
        p.pixels.reserve(size_t(p.width) * size_t(p.height));
        // The 24-bit TrueColor screen's pixels read as they lie, XGetPixel
        // for any other layout.
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
            for (int x = 0; x < p.width; ++x)
                p.pixels.push_back((direct ? row[x] : uint32_t(XGetPixel(image, x, y))) & 0xFFFFFF);
        }
        XDestroyImage(image);
        return p;
    }

private:
    Display* m_display;
    Window m_window;
};

// The map rectangle inside the panel's one-pixel black outline; empty when
// the window shows none. Only that outline is pure black: the interface
// around it is drawn on a dark blue.
inline Box mapBox(const Picture& p)
{
    if (p.empty())
        return {};
    const int cx = p.width / 2;
    int top = -1;
    for (int y = 0; y < p.height && top < 0; ++y)
        if (p.at(cx, y) == 0)
            top = y;
    if (top < 0)
        return {};
    int left = cx, right = cx, bottom = top;
    while (left > 0 && p.at(left - 1, top) == 0)
        --left;
    while (right + 1 < p.width && p.at(right + 1, top) == 0)
        ++right;
    while (bottom + 1 < p.height && p.at(left, bottom + 1) == 0)
        ++bottom;
    if (right - left < 32 || bottom - top < 32)
        return {};
    return {left + 1, top + 1, right - left - 1, bottom - top - 1};
}

} // namespace dvtest
