/*
 * Computes the uniforms of the map's shader and runs the fade between an old program and a new
 * one. apply records the change and restarts the timer. beforeDraw, called for a composite,
 * advances the fade, uploads the uniforms and sets program and opacity on the painter, which
 * afterDraw then puts back. Programs, times and camera position are shared between threads, so
 * they are touched under m_mutex.
 */
#include "mapview/mapshader.h"

#include <algorithm>

#include "graphics/paintershaderprogram.h"
#include "graphics/paintertarget.h"
#include "graphics/shadermanager.h"

MapShaderUniforms computeMapShaderUniforms(const MapShaderFrame& frame, const Position& shaderCamera)
{
    // A floor change counts as one tile on both axes through dz. With tiles of 32, a width of 576,
    // no centre offset and a camera two tiles east of shaderCamera on the same floor, walkOffset.x
    // is 64 / 576, about 0.11. The y values are negated or flipped because tile rows grow downward
    // while these coordinates grow upward.
    const Position& cam = frame.camera;
    const float width = float(frame.rectDimension.width());
    const float height = float(frame.rectDimension.height());
    const int ts = frame.tileSize;
    const int dz = int(cam.z) - int(shaderCamera.z);
    const Point& vco = frame.virtualCenterOffset;

    MapShaderUniforms u;
    u.zoom = frame.zoom;
    u.walkOffset = PointF(float(ts * (vco.x + cam.x - shaderCamera.x + dz)) / width,
                          float(-(ts * (vco.y + cam.y - shaderCamera.y + dz))) / height);
    const int cx = (frame.src.left() + frame.src.right()) / 2;
    const int cy = (frame.src.top() + frame.src.bottom()) / 2;
    u.centerCoord = PointF(float(cx) / width, 1.0f - float(cy) / height);
    // Both over the height, as the shaders expect.
    u.globalCoord = PointF(float((cam.x - frame.drawDimension.width() / 2) * ts) / height,
                           float((frame.drawDimension.height() / 2 - cam.y) * ts) / height);
    return u;
}

namespace {

void uploadGL(PainterShaderProgram& program, const MapShaderUniforms& u)
{
    program.bind();
    program.setUniformValue(ShaderManager::MAP_ZOOM_UNIFORM, u.zoom);
    program.setUniformValue(ShaderManager::MAP_WALKOFFSET_UNIFORM, u.walkOffset.x, u.walkOffset.y);
    program.setUniformValue(ShaderManager::MAP_CENTER_COORD_UNIFORM, u.centerCoord.x, u.centerCoord.y);
    program.setUniformValue(ShaderManager::MAP_GLOBAL_COORD_UNIFORM, u.globalCoord.x, u.globalCoord.y);
}

} // namespace

MapShader::MapShader() : m_uploader(uploadGL) {}

// A call during a fade-out replaces the waiting program and starts the timer again. A null program
// leaves m_cameraPosition alone, so a shader fading out to nothing keeps its reference point.
void MapShader::apply(const Program& program, float fadeIn, float fadeOut, const Position& camera)
{
    std::lock_guard lock(m_mutex);
    if (fadeOut > 0 && m_shader) {
        m_nextShader = program;
        m_switchDone = false;
    } else {
        m_shader = program;
        m_nextShader.reset();
        m_switchDone = true;
    }
    m_fadeTimer.restart();
    m_fadeInTime = fadeIn;
    m_fadeOutTime = fadeOut;
    if (program)
        m_cameraPosition = camera;
}

void MapShader::beforeDraw(const MapShaderFrame& frame, PainterTarget& painter)
{
    Program shader;
    float opacity = 1.0f;
    Position shaderCamera;
    Uploader uploader;
    {
        std::lock_guard lock(m_mutex);
        if (!m_switchDone && m_fadeOutTime > 0) {
            // The timer counts milliseconds, the fade times seconds: with 0.5 s, 250 ms give 0.5
            // and 600 ms give -0.2, which triggers the switch. The restart lets the fade-in below
            // count from zero in the same frame.
            opacity = 1.0f - float(m_fadeTimer.elapsed()) / 1000.0f / m_fadeOutTime;
            if (opacity < 0) {
                m_shader = m_nextShader;
                m_nextShader.reset();
                m_switchDone = true;
                m_fadeTimer.restart();
            }
        }
        if (m_switchDone && m_shader && m_fadeInTime > 0)
            opacity = std::min(1.0f, float(m_fadeTimer.elapsed()) / 1000.0f / m_fadeInTime);
        // Copied so that the uploader runs without the lock, and the program stays alive while it
        // is used.
        shader = m_shader;
        shaderCamera = m_cameraPosition;
        uploader = m_uploader;
    }
    if (shader) {
        if (uploader)
            uploader(*shader, computeMapShaderUniforms(frame, shaderCamera));
        painter.setShaderProgram(shader.get());
    }
    // The frame in which a fade-out ends comes out below 0.
    painter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
}

void MapShader::afterDraw(PainterTarget& painter)
{
    painter.setShaderProgram(nullptr);
    painter.setOpacity(1.0f);
}

MapShader::Program MapShader::getShader() const
{
    std::lock_guard lock(m_mutex);
    return m_shader;
}

MapShader::Program MapShader::getNextShader() const
{
    std::lock_guard lock(m_mutex);
    return m_nextShader;
}

// True from an apply with a fade-out until the beforeDraw that ends it; a running fade-in does not
// count.
bool MapShader::isSwitching() const
{
    std::lock_guard lock(m_mutex);
    return !m_switchDone;
}

float MapShader::getFadeInTime() const
{
    std::lock_guard lock(m_mutex);
    return m_fadeInTime;
}

float MapShader::getFadeOutTime() const
{
    std::lock_guard lock(m_mutex);
    return m_fadeOutTime;
}

Position MapShader::getShaderCameraPosition() const
{
    std::lock_guard lock(m_mutex);
    return m_cameraPosition;
}

// An empty uploader is accepted: beforeDraw then skips the upload but still sets the program.
void MapShader::setUploader(Uploader uploader)
{
    std::lock_guard lock(m_mutex);
    m_uploader = std::move(uploader);
}
