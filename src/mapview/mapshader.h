#pragma once
// The shader a map view composites its frame buffer through, with the fade
// from the old program to the new one. The logic thread asks for a change
// and reads the programs; the main thread applies changes and runs the
// callbacks around the composite. Both go through one mutex. The callbacks
// hold this state, not the view, so a view that is gone frees nothing on
// the main thread, and they draw plainly then.
#include <functional>
#include <memory>
#include <mutex>

#include "base/core/clock.h"
#include "base/core/position.h"
#include "base/stdext/geometry.h"

class PainterShaderProgram;
class PainterTarget;

// What the uniforms are computed from, captured when the frame was recorded.
struct MapShaderFrame
{
    Position camera;
    Rect src;            // the part of the frame buffer shown
    Rect rectDimension;  // the whole frame buffer
    Size drawDimension;
    Point virtualCenterOffset;
    uint16_t tileSize = 0;
    float zoom = 1.0f;   // the map pool's scale factor
};

struct MapShaderUniforms
{
    float zoom;
    PointF walkOffset;
    PointF centerCoord;
    PointF globalCoord;
};
// shaderCamera: where the camera was when the shader was set.
MapShaderUniforms computeMapShaderUniforms(const MapShaderFrame& frame, const Position& shaderCamera);

class MapShader
{
public:
    using Program = std::shared_ptr<PainterShaderProgram>;
    // Binds the program and uploads the uniforms; GL unless a test sets another.
    using Uploader = std::function<void(PainterShaderProgram&, const MapShaderUniforms&)>;

    MapShader();

    // Main thread: a fade-out runs first when one is asked for and a shader is set.
    void apply(const Program& program, float fadeIn, float fadeOut, const Position& camera);
    // Main thread, around the composite of the map pool's frame buffer.
    void beforeDraw(const MapShaderFrame& frame, PainterTarget& painter);
    static void afterDraw(PainterTarget& painter);

    // Any thread.
    Program getShader() const;
    Program getNextShader() const;
    bool isSwitching() const;
    float getFadeInTime() const;
    float getFadeOutTime() const;
    Position getShaderCameraPosition() const;
    void setUploader(Uploader uploader);

private:
    mutable std::mutex m_mutex;
    Program m_shader, m_nextShader;
    bool m_switchDone = true;
    float m_fadeInTime = 0;  // seconds
    float m_fadeOutTime = 0; // seconds
    Stopwatch m_fadeTimer;
    Position m_cameraPosition;
    Uploader m_uploader;
};
