#include <gtest/gtest.h>

#include <vector>

#include "app/graphicalapplication.h"

// Rows arrive bottom-up with any alpha; the file wants them top-down, opaque.
TEST(Screenshot, PixelsAreFlippedAndOpaque)
{
    struct Case { int width, height; };
    for (const Case c : {Case{3, 1}, Case{2, 2}, Case{3, 3}, Case{1, 4}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t* p = &pixels[(size_t(y) * c.width + x) * 4];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = 7;
                p[3] = uint8_t(x + y); // anything but opaque
            }
        screenshotPixels(c.width, c.height, pixels.data());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * c.width + x) * 4];
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], c.height - 1 - y);
                EXPECT_EQ(p[2], 7);
                EXPECT_EQ(p[3], 255);
            }
    }
}
