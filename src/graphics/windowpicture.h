#pragma once
// Images as the window takes them for icons and cursors.
#include "base/window/windowpicture.h"

class Image;

// Every frame of an animated image, or the image itself.
WindowPicture toWindowPicture(const Image& image);
// Lends the window the image decoder; called once at start-up.
void installWindowPictureLoader();
