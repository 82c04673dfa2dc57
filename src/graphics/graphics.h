#pragma once
// g_graphics brings the graphics layer up once the window's GL context is
// current on the main thread (GLEW, blending, pixel alignment, the painter)
// and keeps the facts about the GL implementation that the rest relies on.
#include <atomic>
#include <string>

#include "base/stdext/geometry.h"

class Graphics
{
public:
    // Main thread, with the window's context current. GLEW failing is fatal.
    void init();
    void terminate();
    // The size of the window's drawing area: the logic thread's and the
    // recording side's. Each recorded frame carries it to the drawing loop,
    // which sets the GL viewport from there.
    void resize(const Size& size) { m_viewportSize = size; }

    // Read by GPU objects' destructors on any thread: while false they post
    // no GL deletion (the names go with the context).
    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    const std::string& getVendor() const { return m_vendor; }
    const std::string& getRenderer() const { return m_renderer; }
    const std::string& getVersion() const { return m_version; }
    const std::string& getExtensions() const { return m_extensions; }
    int getMaxTextureSize() const { return m_maxTextureSize; }
    const Size& getViewportSize() const { return m_viewportSize; }
    // The string GL gives for a name (GL_VENDOR ...), empty when it gives none.
    static std::string getGLString(unsigned int name);

    // Points the core frame buffer and mipmap entry points at the EXT ones
    // when GLEW reports the EXT frame buffer extension but not the ARB one.
    // init() calls it after glewInit; returns whether it aliased.
    static bool aliasFrameBufferExtension();

private:
    std::atomic<bool> m_initialized{false};
    std::string m_vendor;
    std::string m_renderer;
    std::string m_version;
    std::string m_extensions;
    int m_maxTextureSize = -1;
    Size m_viewportSize;
};

extern Graphics g_graphics;
