/*
 * Copies decoded images into the plain frames the platform window takes, and hands the window a
 * function that loads a picture from a file name, or nothing when decoding fails.
 */
#include "graphics/windowpicture.h"

#include "base/window/platformwindow.h"
#include "graphics/image.h"

namespace {

WindowPicture::Frame toFrame(const Image& image, int delay)
{
    WindowPicture::Frame frame;
    frame.width = image.getWidth();
    frame.height = image.getHeight();
    frame.channels = image.getBpp();
    frame.pixels = image.getPixels();
    frame.delay = delay;
    return frame;
}

std::optional<WindowPicture> loadPicture(const std::string& file)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return std::nullopt;
    return toWindowPicture(*image);
}

} // namespace

WindowPicture toWindowPicture(const Image& image)
{
    WindowPicture picture;
    // An image without a frame list becomes one frame with delay 0; listed frames without an image
    // are skipped.
    if (image.getFrames().empty())
        picture.frames.push_back(toFrame(image, 0));
    for (const ImageFrame& frame : image.getFrames())
        if (frame.image)
            picture.frames.push_back(toFrame(*frame.image, frame.delay));
    return picture;
}

void installWindowPictureLoader() { PlatformWindow::setPictureLoader(&loadPicture); }
