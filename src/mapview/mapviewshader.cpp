// The map view's shader: the change asked for on the logic thread and
// applied by the drawing loop, and the callbacks around the composite of
// the map pool's frame buffer.
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "mapview/mapview.h"

void MapView::setShader(const std::string& name, float fadeIn, float fadeOut)
{
    const MapShader::Program program = g_shaders.getShader(name);
    if (program == m_mapShader->getShader())
        return;
    // The camera is read here, on its own thread, rather than by the event.
    const Position camera = getCameraPosition();
    const std::weak_ptr<MapShader> weak = m_mapShader;
    g_renderDispatcher.addEvent([weak, program, fadeIn, fadeOut, camera] {
        if (const auto shader = weak.lock())
            shader->apply(program, fadeIn, fadeOut, camera);
    });
}

void MapView::registerEvents()
{
    DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    if (!pool)
        return;
    MapShaderFrame frame;
    frame.camera = m_placement.camera;
    frame.src = m_placement.srcRect;
    frame.rectDimension = m_rectDimension;
    frame.drawDimension = m_drawDimension;
    frame.virtualCenterOffset = m_virtualCenterOffset;
    frame.tileSize = m_tileSize;
    frame.zoom = m_placement.scaleFactor;
    const std::weak_ptr<MapShader> weak = m_mapShader;
    pool->addAction([pool, weak, frame] {
        pool->setBeforeComposite([weak, frame] {
            PainterTarget& painter = g_drawPool.getPainterTarget();
            if (const auto shader = weak.lock())
                shader->beforeDraw(frame, painter);
            else
                MapShader::afterDraw(painter); // the view is gone: plainly
        });
        pool->setAfterComposite([] { MapShader::afterDraw(g_drawPool.getPainterTarget()); });
    });
}
