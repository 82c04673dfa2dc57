#pragma once
// Light views without GL: a texture backend that records what the main
// thread asks of the light map's texture, a painter that also keeps the
// composition modes, and draw pools around them in which a test records a
// light frame and replays it as the drawing loop would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drawpoolmanager.h"
#include "graphics/lightview.h"
#include "graphics/texture.h"
#include "poolrecorders.h"

namespace lightkit {

// "create WxH", "resize WxH", "upload WxH" per call; the last uploaded bytes.
class RecordingLightTextures : public LightTextureBackend
{
public:
    std::shared_ptr<Texture> create(const Size& size) override
    {
        calls.push_back("create " + text(size));
        auto texture = std::make_shared<Texture>();
        texture->setupSize(size);
        return texture;
    }
    void resize(Texture& texture, const Size& size) override
    {
        calls.push_back("resize " + text(size));
        texture.setupSize(size);
    }
    void upload(Texture& texture, const uint8_t* rgba) override
    {
        calls.push_back("upload " + text(texture.getSize()));
        lastUpload.assign(rgba, rgba + size_t(texture.getSize().area()) * 4);
        ++uploads;
    }

    std::vector<std::string> calls;
    std::vector<uint8_t> lastUpload;
    int uploads = 0;

private:
    static std::string text(const Size& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
};

class ModePainter : public RecordingPainter
{
public:
    void setCompositionMode(CompositionMode mode) override { modes.push_back(mode); }
    std::vector<CompositionMode> modes;
};

class LightPools : public testing::Test
{
protected:
    void SetUp() override
    {
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<RecordingFrameBuffer>(frameBufferLog, 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        LightView::setTextureBackend(&textures);
    }
    void TearDown() override
    {
        LightView::setTextureBackend(nullptr);
        DrawPoolManager::resetCurrentType();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
    }
    static DrawPool& lightPool() { return *g_drawPool.get(DrawPoolType::LIGHT); }

    // The light pass of one frame as the widget records it, without the replay.
    void record(LightView& view, const std::function<void()>& lights, const Rect& src = Rect(0, 0, 160, 128),
                const Rect& dest = Rect(0, 0, 160, 128))
    {
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            view.clearSources();
            lights();
            view.draw(dest, src);
        });
    }
    // Recorded and replayed on this (the main) thread.
    void frame(LightView& view, const std::function<void()>& lights, const Rect& src = Rect(0, 0, 160, 128),
               const Rect& dest = Rect(0, 0, 160, 128))
    {
        record(view, lights, src, dest);
        painter.calls.clear();
        painter.modes.clear();
        g_drawPool.drawPool(DrawPoolType::LIGHT);
    }

    std::vector<std::string> frameBufferLog;
    ModePainter painter;
    RecordingLightTextures textures;
};

} // namespace lightkit
