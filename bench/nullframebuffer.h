#pragma once
// A frame buffer that does nothing, so the draw pools record and replay
// without GL in the benchmarks.
#include <utility>

#include "graphics/framebuffer.h"

class NullFrameBuffer : public FrameBuffer
{
public:
    NullFrameBuffer() : FrameBuffer(Headless{}) {}
    bool resize(const Size& size) override { return std::exchange(m_size, size) != size; }
    void bind() override {}
    void release() override {}
    void draw() override {}
    void prepare(const Rect&, const Rect&, const Color&, FlipDirection) override {}
    Size getSize() const override { return m_size; }

private:
    Size m_size{-1, -1};
};
