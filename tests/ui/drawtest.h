#pragma once
// A widget tree over the real draw pools, replayed into a recording painter:
// a test records the interface pool from a widget, lets the pool commit and
// replay it, and reads back every rectangle the painter got with its state.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/poolrecorders.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "uitest.h"

// A texture with a GL name and a size but no GL object, for headless draws.
class FakeTexture : public Texture
{
public:
    FakeTexture(uint32_t name, const Size& size)
    {
        setupSize(size);
        assignId(name);
    }
};

// One rectangle as the painter drew it.
struct Drawn
{
    Rect dest, src; // src stays null for a fill
    uint32_t color = 0;
    float opacity = 1.0f;
    uint32_t texture = 0;
    const Texture* tex = nullptr; // only from recordObjects
    Rect clip;
    Matrix3 transform;
};

inline Rect coordsRect(int l, int t, int r, int b)
{
    Rect rect;
    rect.setCoords(l, t, r, b);
    return rect;
}

inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "{" << r.left() << "," << r.top() << "," << r.right() << "," << r.bottom() << "}";
}

class DrawTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<RecordingFrameBuffer>(fbLog, 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        // Every replay draws the whole frame: the tests read all its draws.
        uiPool().setTrackDamage(false);
        takeRepaint();
    }
    void TearDown() override
    {
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        UITest::TearDown();
    }

    DrawPool& uiPool() { return *g_drawPool.get(DrawPoolType::FOREGROUND_UI); }

    // Records one frame of the interface pool from `widget` (the root by
    // default, with the screen as visible rectangle), replays it and returns
    // every rectangle drawn, in drawing order.
    std::vector<Drawn> record(const UIWidgetPtr& widget = nullptr)
    {
        const UIWidgetPtr w = widget ? widget : root;
        painter.calls.clear();
        uiPool().repaint(); // commit even an unchanged frame
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [&] { w->draw(w->getRect(), DrawPoolType::FOREGROUND_UI); });
        g_drawPool.draw();
        std::vector<Drawn> out;
        for (const PainterCall& call : painter.calls) {
            for (size_t i = 0; i + 12 <= call.vertexData.size(); i += 12) {
                Drawn d;
                d.dest = quad(call.vertexData, i);
                if (call.texCoords.size() >= i + 12)
                    d.src = quad(call.texCoords, i);
                d.color = call.color;
                d.opacity = call.opacity;
                d.texture = call.textureId;
                d.clip = call.clip;
                d.transform = call.transform;
                out.push_back(d);
            }
        }
        return out;
    }

    // Records like record() but reads the pool's own lists (draw order by
    // draw order) instead of replaying them: textures loaded from files wait
    // for a GL upload that a headless replay cannot do.
    std::vector<Drawn> recordObjects(const UIWidgetPtr& widget = nullptr)
    {
        const UIWidgetPtr w = widget ? widget : root;
        DrawPool& pool = uiPool();
        DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_UI);
        pool.resetState();
        w->draw(w->getRect(), DrawPoolType::FOREGROUND_UI);
        std::vector<Drawn> out;
        for (int order = 0; order < DrawPool::DRAW_ORDERS; ++order) {
            for (const DrawObject& object : pool.getObjects(order)) {
                if (!object.coords)
                    continue;
                std::vector<float> v(object.coords->getVertexArray(),
                                     object.coords->getVertexArray() + object.coords->getVertices().size());
                std::vector<float> t(object.coords->getTextureCoordArray(),
                                     object.coords->getTextureCoordArray() + object.coords->getTextureCoords().size());
                for (size_t i = 0; i + 12 <= v.size(); i += 12) {
                    Drawn d;
                    d.dest = quad(v, i);
                    if (t.size() >= i + 12)
                        d.src = quad(t, i);
                    d.color = object.state.color.rgba();
                    d.opacity = object.state.opacity;
                    d.tex = object.state.texture.get();
                    d.texture = object.state.textureId;
                    d.clip = object.state.clipRect;
                    d.transform = object.state.transform;
                    out.push_back(d);
                }
            }
        }
        // Committed and taken at once, so nothing is ever replayed.
        pool.repaint();
        pool.release();
        pool.takeFrame();
        DrawPoolManager::resetCurrentType();
        return out;
    }

    // True when something asked the interface pool for a repaint since the
    // last call; the request is consumed.
    bool takeRepaint()
    {
        const bool asked = uiPool().canRepaint();
        if (asked) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, {});
            g_drawPool.draw();
        }
        return asked;
    }

    static std::vector<Rect> dests(const std::vector<Drawn>& drawn)
    {
        std::vector<Rect> out;
        for (const Drawn& d : drawn)
            out.push_back(d.dest);
        return out;
    }

    RecordingPainter painter;
    std::vector<std::string> fbLog;

private:
    // A rectangle back from the six points of two triangles (exclusive far edges).
    static Rect quad(const std::vector<float>& v, size_t i)
    {
        float l = v[i], t = v[i + 1], r = v[i], b = v[i + 1];
        for (size_t k = i; k < i + 12; k += 2) {
            l = std::min(l, v[k]);
            r = std::max(r, v[k]);
            t = std::min(t, v[k + 1]);
            b = std::max(b, v[k + 1]);
        }
        return coordsRect(int(l), int(t), int(r) - 1, int(b) - 1);
    }
};
