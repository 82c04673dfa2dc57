// One interface-pool frame recorded from a tree of 2,000 widgets whose
// geometry does not change (background, border and a cached image each),
// against a loop adding the same primitives straight to the pool.
#include <benchmark/benchmark.h>

#include <functional>
#include <sstream>
#include <vector>

#include "nullframebuffer.h"
#include "base/stdext/base64.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/png.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

namespace {

constexpr int WIDGETS = 2000;

// A 16 x 16 RGBA image with each byte 0x80, as PNG and then base64. The widgets take this string
// as their image source, and Scene decodes the same one for the plain loop.
std::string pngData()
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
    std::ostringstream out;
    encodePNG(out, 16, 16, pixels.data());
    return stdext::base64_encode(out.str());
}

// Fifty cells to a row, 20 apart and 18 wide and high, so neighbours leave a gap of 2. Cell 1234
// is in column 34, row 24, at (680, 480); the last row starts at y = 780, inside the 1000 x 1000
// root.
Rect cell(int i) { return Rect((i % 50) * 20, (i / 50) * 20, 18, 18); }
const Color background(40, 60, 80, 255), border(200, 200, 200, 255);

// Holds the input of both sides: the widget tree, and the texture and coordinates that draw the
// same images at the same cells.
struct Scene
{
    Scene()
    {
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        root = std::make_shared<UIWidget>();
        root->setRect(Rect(0, 0, 1000, 1000));
        const std::string data = pngData();
        for (int i = 0; i < WIDGETS; ++i) {
            auto w = std::make_shared<UIWidget>();
            w->setRect(cell(i));
            w->setBackgroundColor(background);
            w->setBorderWidth(1);
            w->setBorderColor(border);
            w->setImageSource(data, true);
            root->addChild(w);
        }
        std::istringstream in(stdext::base64_decode(data).value());
        texture = g_textures.loadTexture(in);
        // Built ahead, one buffer per cell, so that the plain loop is timed for adding primitives
        // and not for making their geometry.
        for (int i = 0; i < WIDGETS; ++i) {
            coords.push_back(std::make_shared<CoordsBuffer>());
            coords.back()->addRect(cell(i), Rect(0, 0, 16, 16));
        }
    }
    UIWidgetPtr root;
    TexturePtr texture;
    std::vector<CoordsBufferPtr> coords;
};

// Both benchmarks share one scene; it is built on the first call, which they make before their
// timed loops.
Scene& scene()
{
    static Scene s;
    return s;
}

// Both sides record through this wrapper, so the pool's own cost per frame is in both results and
// the difference comes from record.
void frame(const std::function<void()>& record)
{
    g_drawPool.get(DrawPoolType::FOREGROUND_UI)->repaint();
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, record);
    g_drawPool.get(DrawPoolType::FOREGROUND_UI)->takeFrame();
}

void BM_WidgetTree(benchmark::State& state)
{
    Scene& s = scene();
    const auto record = [&] { s.root->draw(s.root->getRect(), DrawPoolType::FOREGROUND_UI); };
    frame(record); // builds the image caches
    for (auto _ : state)
        frame(record);
}
BENCHMARK(BM_WidgetTree)->Unit(benchmark::kMicrosecond);

void BM_PlainPrimitives(benchmark::State& state)
{
    Scene& s = scene();
    // The same adds the widgets make, per widget: fill, image, four strips.
    const auto record = [&] {
        // Six adds per cell make 12,000 per frame.
        for (int i = 0; i < WIDGETS; ++i) {
            const Rect r = cell(i);
            g_drawPool.addFilledRect(r, background);
            g_drawPool.addTexturedCoordsBuffer(s.texture, s.coords[size_t(i)]);
            // The strips run along the cell's own edges in the order top, right, bottom, left;
            // each corner belongs to two of them.
            Rect strip;
            strip.setCoords(r.left(), r.top(), r.right(), r.top());
            g_drawPool.addFilledRect(strip, border);
            strip.setCoords(r.right(), r.top(), r.right(), r.bottom());
            g_drawPool.addFilledRect(strip, border);
            strip.setCoords(r.left(), r.bottom(), r.right(), r.bottom());
            g_drawPool.addFilledRect(strip, border);
            strip.setCoords(r.left(), r.top(), r.left(), r.bottom());
            g_drawPool.addFilledRect(strip, border);
        }
    };
    // One untimed frame first, as in BM_WidgetTree, so neither side is timed on its first
    // recording.
    frame(record);
    for (auto _ : state)
        frame(record);
}
BENCHMARK(BM_PlainPrimitives)->Unit(benchmark::kMicrosecond);

} // namespace
