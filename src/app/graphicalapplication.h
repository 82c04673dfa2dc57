/*
 * Runs the client as two loops that share this object. After init, run polls both sides twice on
 * the main thread around showing the window, then submits logicLoop to a pool worker and keeps
 * drawing on the main thread until isStopping, when it waits for the worker. The logic side polls
 * and records frames into the draw pools, and the main side draws them and swaps buffers. Work
 * crosses over only by events: g_dispatcher carries input and resizes to the logic side,
 * g_renderDispatcher carries GL work back.
 */
#pragma once
#include <atomic>
// The client application: the window, the draw hooks of the game layer, and
// the two loops (drawing on the main thread, logic on a pool worker).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "base/core/clock.h"
#include "base/core/framecounter.h"
#include "graphics/drawpooltype.h"
#include "base/stdext/geometry.h"

struct InputEvent;

// The game layer's draw hooks, in slot order.
class ApplicationDrawEvents
{
public:
    virtual ~ApplicationDrawEvents() = default;
    // Called at the start of every recordFrame, offline too, before any draw.
    virtual void preLoad() = 0;
    // MAP is drawn on the logic thread while LIGHT and FOREGROUND_MAP may run on pool workers, so
    // calls for different types can overlap.
    virtual void draw(DrawPoolType type) = 0;
    // While online, false for MAP holds back the whole frame, the interface included.
    virtual bool canDraw(DrawPoolType type) const = 0;
    virtual bool isLoadingAsyncTexture() = 0;
    virtual bool mustLoadAsyncTexture() = 0;
    // Told the resulting value on every setLoadingAsyncTexture, even when nothing changed.
    virtual void onLoadingAsyncTextureChanged(bool loadingAsync) = 0;
    virtual void doMapScreenshot(std::string fileName) = 0;
};
using ApplicationDrawEventsPtr = std::shared_ptr<ApplicationDrawEvents>;

// init finds this by dynamic_cast; with any other context there are no draw hooks and the sprite
// size passed on is 0.
class GraphicalApplicationContext : public ApplicationContext
{
public:
    GraphicalApplicationContext(uint8_t spriteSize, ApplicationDrawEventsPtr drawEvents)
        : m_spriteSize(spriteSize), m_drawEvents(std::move(drawEvents)) {}
    uint8_t getSpriteSize() const { return m_spriteSize; }
    const ApplicationDrawEventsPtr& getDrawEvents() const { return m_drawEvents; }

private:
    uint8_t m_spriteSize;
    ApplicationDrawEventsPtr m_drawEvents;
};

class GraphicalApplication : public Application
{
public:
    GraphicalApplication();
    ~GraphicalApplication() override;

    void init(std::vector<std::string>& args, ApplicationContext* context) override;
    void deinit() override;
    // Widgets and particles go before the base class ends, GL users after it, and the window last.
    void terminate() override;
    void run() override;
    void poll() override;
    void close() override;

    // The main thread's pass of services.
    void mainPoll();
    // False while an enabled pool still holds a frame the main thread has not taken, so recording
    // never gets ahead of drawing.
    bool canRecordFrame() const;

    // True during resize and close as well as during input.
    bool isOnInputEvent() const { return m_onInputEvent; }

    void optimize(bool optimize) { m_optimize = optimize; }
    bool isOptimized() const { return m_optimize; }
    // Short of frame rate (app/optimize.h).
    bool mustOptimize() const;
    void forceEffectOptimization(bool force) { m_forceEffectOptimization = force; }
    bool isForcedEffectOptimization() const { return m_forceEffectOptimization; }
    void setDrawEffectOnTop(bool onTop) { m_drawEffectOnTop = onTop; }
    bool isDrawingEffectsOnTop() const { return m_drawEffectOnTop; }
    void setDrawTexts(bool drawTexts) { m_drawTexts = drawTexts; }
    bool isDrawingTexts() const { return m_drawTexts; }
    bool isLoadingAsyncTexture() const;
    // Turning it off has no effect while the hooks' mustLoadAsyncTexture answers true.
    void setLoadingAsyncTexture(bool on);

    void setCreatureInformationScale(float scale) { m_creatureInformationScale = scale; }
    float getCreatureInformationScale() const { return m_creatureInformationScale; }
    void setAnimatedTextScale(float scale) { m_animatedTextScale = scale; }
    float getAnimatedTextScale() const { return m_animatedTextScale; }
    void setStaticTextScale(float scale) { m_staticTextScale = scale; }
    float getStaticTextScale() const { return m_staticTextScale; }

    float getHUDScale() const;
    // The scale is the window's display density: a 1280x720 viewport at 2.0 lays the interface out
    // at 640x360. The layout is redone even when the scale is unchanged.
    void setHUDScale(float scale);
    bool isScaled() const;
    bool isEncrypted() const { return false; }

    uint16_t getFps() const { return m_graphicFrameCounter.getFps(); }
    uint16_t getGraphicsFps() const { return m_graphicFrameCounter.getFps(); }
    // Counts logic passes made while the window is visible, not frames drawn.
    uint16_t getProcessingFps() const { return m_processingFrameCounter.getFps(); }
    uint16_t getMaxFps() const { return m_graphicFrameCounter.getMaxFps(); }
    uint16_t getTargetFps() const { return m_graphicFrameCounter.getTargetFps(); }
    void setMaxFps(uint16_t fps) { m_graphicFrameCounter.setMaxFps(fps); }
    void setTargetFps(uint16_t fps) { m_graphicFrameCounter.setTargetFps(fps); }
    void resetTargetFps() { m_graphicFrameCounter.resetTargetFps(); }

    // Saves what the window shows as a PNG file, on a worker.
    void doScreenshot(std::string fileName);
    void doMapScreenshot(std::string fileName);

    const ApplicationDrawEventsPtr& getDrawEvents() const { return m_drawEvents; }

protected:
    void stopMotion() override;
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);

private:
    void logicLoop();
    void recordFrame();
    void recordInterface();
    void takeScreenshots();
    void takeScreenshot(const std::string& fileName);

    bool m_onInputEvent = false;
    bool m_optimize = true;
    bool m_forceEffectOptimization = true;
    bool m_drawEffectOnTop = false;
    bool m_drawTexts = true;
    bool m_loadingAsyncTexture = false;
    float m_creatureInformationScale = 1.0f;
    float m_animatedTextScale = 1.0f;
    float m_staticTextScale = 1.0f;
    FrameCounter m_processingFrameCounter;
    FrameCounter m_graphicFrameCounter;
    // Null without a graphical context, so each use tests it first.
    ApplicationDrawEventsPtr m_drawEvents;
    std::vector<std::string> m_pendingScreenshots; // main thread only
};

extern GraphicalApplication g_app;

// Turns the pixels read from the frame buffer (rows bottom-up) into the
// upright, opaque picture a screenshot file holds.
void screenshotPixels(int width, int height, uint8_t* rgba);
