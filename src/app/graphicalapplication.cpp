#include "app/graphicalapplication.h"

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include "base/window/platformwindow.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "app/optimize.h"
#include "app/client.h"
#include "game/game.h"
#include "graphics/drawpoolmanager.h"
#include "base/stdext/time.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/mouse.h"
#include "graphics/painter.h"
#include "graphics/particlemanager.h"
#include "graphics/resourcecollector.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "graphics/windowpicture.h"
#include "html/htmllayout.h"
#include "html/htmlmanager.h"
#include "assets/thingtypetexturesource.h"
#include "lua/luainterface.h"
#include "sound/soundmanager.h"
#include "ui/uimanager.h"
#include "world/creatures/creature.h"
#include "world/map/map.h"

GraphicalApplication g_app;

namespace {

constexpr DrawPoolType UNTAKEN_CHECK_ORDER[] = {DrawPoolType::MAP, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP,
                                                DrawPoolType::CREATURE_OVERLAY, DrawPoolType::FOREGROUND_UI};

// What the screen shows where no pool draws.
constexpr Color SCREEN_BACKGROUND(0x20, 0x40, 0x60);

// The whole drawing area in the screen's colour; the frames drawn over it
// then sit at its top-left, whatever size each was laid out for. The area's
// height is the one GL has for this frame: the window's record may not have
// the server's resize yet.
void clearScreen()
{
    g_painter->resetClipRect();
    g_painter->setSurfaceHeight(g_window.beginFrame(SCREEN_BACKGROUND).height());
}

// An escaping exception ends the run cleanly instead of leaving the other
// loop waiting for a stop that never comes.
template<typename Pass>
bool guardedPass(const char* loop, Pass&& pass)
{
    try {
        pass();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unhandled exception in the {} loop, stopping: {}", loop, e.what());
    } catch (...) {
        g_logger.error("Unhandled exception in the {} loop, stopping", loop);
    }
    return false;
}

} // namespace

GraphicalApplication::GraphicalApplication() = default;

GraphicalApplication::~GraphicalApplication()
{
    m_drawEvents.reset();
}

void GraphicalApplication::init(std::vector<std::string>& args, ApplicationContext* context)
{
    Application::init(args, context);

    uint8_t spriteSize = 0;
    if (auto* graphical = dynamic_cast<GraphicalApplicationContext*>(m_context.get())) {
        m_drawEvents = graphical->getDrawEvents();
        spriteSize = graphical->getSpriteSize();
    }

    installWindowPictureLoader();
    g_window.init();
    g_window.hide();
    g_window.setTitleBarColor(Color(0, 0, 0, 255));

    g_window.setOnResize([this](const Size& size) {
        if (isRunning())
            g_dispatcher.addEvent([this, size] { resize(size); });
        else
            resize(size);
    });
    g_window.setOnInputEvent([this](const InputEvent& event) {
        if (isRunning())
            g_dispatcher.addEvent([this, event] { inputEvent(event); });
        else
            inputEvent(event);
    });
    g_window.setOnClose([this] { g_dispatcher.addEvent([this] { close(); }); });

    g_ui.init();
    g_graphics.init();
    // The game layer starts and ends the shader registry; until it exists the
    // application does, so programs die while GL can still delete them.
    g_shaders.init();
    g_drawPool.init(spriteSize);
    ResourceCollector::setThingSource(&thingTypeTextureSource());
    resize(g_window.getSize());
    g_sounds.init();

    m_processingFrameCounter.resetFrameTime();
    m_graphicFrameCounter.resetFrameTime();
}

void GraphicalApplication::deinit()
{
    g_window.hide();
    Application::deinit();
}

void GraphicalApplication::stopMotion()
{
    // The followed creature's glide posts itself every pass and ends with its
    // step, which a clock that no longer moves never ends. Copied: a stop
    // runs Lua, which may reach the table.
    std::vector<CreaturePtr> creatures;
    creatures.reserve(g_map.getKnownCreatures().size());
    for (const auto& [id, creature] : g_map.getKnownCreatures())
        creatures.push_back(creature);
    for (const CreaturePtr& creature : creatures)
        creature->stopWalking();
}

void GraphicalApplication::terminate()
{
    g_particles.terminate();
    g_html.terminate();
    clearHtmlLayoutQueue(); // lets go of the widgets still waiting for a layout
    g_ui.terminate();

    Application::terminate();
    m_terminated = false;

    g_sounds.terminate();
    g_mouse.terminate();
    ResourceCollector::setThingSource(nullptr);
    g_shaders.terminate();
    g_drawPool.terminate();
    g_graphics.terminate();
    g_window.terminate();

    m_terminated = true;
}

void GraphicalApplication::close()
{
    m_onInputEvent = true;
    Application::close();
    m_onInputEvent = false;
}

void GraphicalApplication::resize(const Size& size)
{
    const float density = g_window.getDisplayDensity();
    g_graphics.resize(size);

    m_onInputEvent = true;
    const Size interfaceSize(static_cast<int>(size.width() / density), static_cast<int>(size.height() / density));
    g_ui.resize(interfaceSize);
    m_onInputEvent = false;

    // The pool's frame buffer is GL, on the main thread: made there the first
    // time, then resized as the first frame laid out at the new size is
    // taken (resized before, it would hold no frame of its size meanwhile).
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI);
    if (!pool)
        return;
    pool->setFrameBufferSize(interfaceSize);
    g_renderDispatcher.addEvent([interfaceSize] {
        DrawPool* ui = g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        if (ui && !ui->hasFrameBuffer())
            ui->resize(interfaceSize);
    });
}

void GraphicalApplication::inputEvent(const InputEvent& event)
{
    m_onInputEvent = true;
    g_ui.handleInputEvent(event);
    m_onInputEvent = false;
}

bool GraphicalApplication::isLoadingAsyncTexture() const
{
    return m_loadingAsyncTexture || (m_drawEvents && m_drawEvents->isLoadingAsyncTexture());
}

void GraphicalApplication::setLoadingAsyncTexture(bool on)
{
    m_loadingAsyncTexture = on || (m_drawEvents && m_drawEvents->mustLoadAsyncTexture());
    if (m_drawEvents)
        m_drawEvents->onLoadingAsyncTextureChanged(m_loadingAsyncTexture);
}

bool GraphicalApplication::mustOptimize() const
{
    return ::mustOptimize(m_optimize, getMaxFps(), getFps());
}

float GraphicalApplication::getHUDScale() const
{
    return g_window.getDisplayDensity();
}

void GraphicalApplication::setHUDScale(float scale)
{
    if (g_window.getDisplayDensity() != scale) {
        g_window.setDisplayDensity(scale);
        g_window.displayDensityChanged();
    }
    resize(g_graphics.getViewportSize());
}

bool GraphicalApplication::isScaled() const
{
    return !(g_window.getDisplayDensity() == 1.0f);
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_drawEvents)
        m_drawEvents->doMapScreenshot(fileName);
}

void GraphicalApplication::mainPoll()
{
    ScopedStat mainPoll(1, "MainPoll");
    {
        ScopedStat s(1, "ClockUpdate");
        g_clock.update();
    }
    {
        ScopedStat s(1, "DispatcherPoll");
        g_renderDispatcher.poll();
    }
    {
        ScopedStat s(1, "WindowPoll");
        g_window.poll();
    }
    {
        ScopedStat s(1, "TexturePoll");
        g_textures.poll();
    }
}

void GraphicalApplication::poll()
{
    ResourceCollector::poll();

    // A termination signal only left a flag: its close runs here, on the
    // thread that owns Lua.
    if (takeExitSignal())
        close();
    // Without a display there is nothing to play on: not a close the scripts may refuse.
    if (g_window.isDisplayLost() && !isStopping())
        exit();

    Application::poll();
    g_sounds.poll();
    g_particles.poll();
    if (!g_window.isVisible())
        g_mapTextDispatcher.poll();
}

bool GraphicalApplication::canRecordFrame() const
{
    if (m_drawEvents && !m_drawEvents->canDraw(DrawPoolType::MAP))
        return false;
    for (const DrawPoolType type : UNTAKEN_CHECK_ORDER)
        if (g_drawPool.isEnabled(type) && g_drawPool.hasFrame(type))
            return false;
    return true;
}

void GraphicalApplication::recordFrame()
{
    const bool online = g_game.isOnline();
    if (m_drawEvents) {
        if (online) {
            ScopedStat s(2, "DrawPreload");
            m_drawEvents->preLoad();
        } else {
            m_drawEvents->preLoad(); // only lets go of the last run's map widget
        }
    }

    bool interfaceNeedsRecording;
    if (!g_drawPool.isEnabled(DrawPoolType::FOREGROUND_UI) || g_drawPool.hasFrame(DrawPoolType::FOREGROUND_UI))
        interfaceNeedsRecording = false;
    else
        interfaceNeedsRecording = !m_drawEvents || m_drawEvents->canDraw(DrawPoolType::FOREGROUND_UI);

    if (!online) {
        if (interfaceNeedsRecording)
            recordInterface();
        return;
    }
    if (!canRecordFrame())
        return;

    std::vector<ThreadPool::Future<void>> tasks;
    if (interfaceNeedsRecording) {
        tasks.push_back(g_threadPool.submit([this] { recordInterface(); }));
    }
    if (m_drawEvents) {
        for (const auto& [type, name] : {std::pair{DrawPoolType::LIGHT, "DrawLight"},
                                         std::pair{DrawPoolType::FOREGROUND_MAP, "DrawForegroundMap"}}) {
            if (!m_drawEvents->canDraw(type))
                continue;
            tasks.push_back(g_threadPool.submit([events = m_drawEvents, type = type, name = name] {
                ScopedStat s(2, name);
                events->draw(type);
            }));
        }
        ScopedStat s(2, "DrawMap");
        m_drawEvents->draw(DrawPoolType::MAP);
    }
    for (auto& task : tasks)
        task.wait(); // a failed task keeps its exception; the pass goes on
}

void GraphicalApplication::recordInterface()
{
    ScopedStat s(2, "DrawForegroundUI");
    g_ui.render(DrawPoolType::FOREGROUND_UI);
}

void GraphicalApplication::logicLoop()
{
    g_luaThreadIndex = currentThreadIndex();
    g_dispatcherThreadIndex = currentThreadIndex();

    while (!isStopping()) {
        const bool ok = guardedPass("logic", [this] {
            poll();
            if (!g_window.isVisible()) {
                stdext::millisleep(10);
                return;
            }
            recordFrame();
            m_processingFrameCounter.update();
        });
        if (!ok)
            m_stopping = true;
    }
}

void GraphicalApplication::run()
{
    mainPoll();
    poll();
    g_window.show();
    mainPoll();
    poll();

    raiseAppEvent("onRun");

    auto logic = g_threadPool.submit([this] { logicLoop(); });
    m_running = true;

    if (!isStopping()) {
        for (;;) {
            const bool ok = guardedPass("drawing", [this] {
                mainPoll();
                if (g_window.isVisible() && !g_window.isDisplayLost()) {
                    {
                        ScopedStat s(2, "DrawPool");
                        clearScreen();
                        g_drawPool.draw();
                    }
                    if (!m_pendingScreenshots.empty())
                        takeScreenshots();
                    {
                        ScopedStat s(2, "SwapBuffers");
                        g_window.swapBuffers();
                    }
                    if (m_graphicFrameCounter.update()) {
                        adjustProcessingLimit(m_processingFrameCounter, m_graphicFrameCounter, g_window.isVerticalSync());
                        const uint16_t fps = m_graphicFrameCounter.getFps();
                        g_dispatcher.addEvent([fps] { raiseAppEvent("onFps", fps); });
                    }
                } else {
                    stdext::millisleep(10);
                }
            });
            if (!ok)
                m_stopping = true;
            if (isStopping())
                break;
        }
    }

    if (!logic.valid())
        throw std::future_error(std::future_errc::no_state);
    logic.wait();

    m_running = false;
    m_stopping = false;
    g_luaThreadIndex = -1;
    g_dispatcherThreadIndex = -1;
}

void GraphicalApplication::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = "screenshot.png";
    // The pixels are read on the main thread right after the next frame is
    // drawn and before it is swapped: the back buffer then holds exactly it.
    g_renderDispatcher.addEvent([this, fileName] { m_pendingScreenshots.push_back(fileName); });
}

void GraphicalApplication::takeScreenshots()
{
    std::vector<std::string> names;
    names.swap(m_pendingScreenshots);
    for (const std::string& name : names)
        takeScreenshot(name);
}

void GraphicalApplication::takeScreenshot(const std::string& fileName)
{
    const Size size = g_drawPool.getScreenSize(); // what was just drawn
    const int width = std::max(0, size.width()), height = std::max(0, size.height());
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4, 0);
    if (width > 0 && height > 0) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        // The frame sits at the drawing area's top-left.
        glReadPixels(0, g_painter->getViewportY(), width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    }
    g_threadPool.detach([width, height, pixels, fileName] {
        try {
            screenshotPixels(width, height, pixels->data());
            Image image(Size(width, height), 4, pixels->data());
            image.savePNG(fileName);
        } catch (const std::exception& e) {
            g_logger.error("Can't do screenshot: {}", e.what());
        }
    });
}

void screenshotPixels(int width, int height, uint8_t* rgba)
{
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* top = rgba + size_t(i) * stride;
        uint8_t* bottom = rgba + size_t(height - 1 - i) * stride;
        std::copy(top, top + stride, row.data());
        std::copy(bottom, bottom + stride, top);
        std::copy(row.data(), row.data() + stride, bottom);
    }
    for (size_t i = 3; i < stride * height; i += 4)
        rgba[i] = 255;
}
