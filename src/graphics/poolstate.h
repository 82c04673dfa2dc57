#pragma once
// One drawing state of a draw pool, and one recorded draw.
#include <functional>
#include <memory>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/coordsbuffer.h"
#include "graphics/matrix3.h"

class DrawPool;
class PainterShaderProgram;
class PainterTarget;
class Texture;

constexpr uint32_t BLEND_FUNC_ADD = 0x8006; // GL_FUNC_ADD

struct PoolState
{
    Matrix3 transform;
    float opacity = 1.0f;
    int compositionMode = 0;
    uint32_t blendEquation = BLEND_FUNC_ADD;
    Rect clipRect{0, 0, -1, -1};
    PainterShaderProgram* shaderProgram = nullptr;
    std::function<void()> action;
    Color color = Color::white;
    std::shared_ptr<Texture> texture;
    uint32_t textureId = 0;
    uint16_t textureMatrixId = 0;
    uint64_t hash = 0;

    // Main thread: the state onto the painter.
    void execute(PainterTarget& painter, const DrawPool& pool) const;
};

struct DrawObject
{
    std::function<void()> action; // when set, drawing runs it and nothing else
    CoordsBufferPtr coords;
    PoolState state;
};
