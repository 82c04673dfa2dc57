// g_ui: styles, widget files and the input owners of the widget tree.
#include "base/log/logger.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace bindings {

void registerUIManager()
{
    constexpr std::string_view T = "g_ui";
    g_lua.createGlobalTable(T);
    singleton<&UIManager::clearStyles, &g_ui>(T, "clearStyles");
    singleton<&UIManager::importStyle, &g_ui>(T, "importStyle");
    singleton<&UIManager::getStyle, &g_ui>(T, "getStyle");
    singleton<&UIManager::getStyleName, &g_ui>(T, "getStyleName");
    singleton<&UIManager::getStyleClass, &g_ui>(T, "getStyleClass");
    singleton<&UIManager::loadUI, &g_ui>(T, "loadUI");
    singleton<&UIManager::loadUIFromString, &g_ui>(T, "loadUIFromString");
    singleton<&UIManager::displayUI, &g_ui>(T, "displayUI");
    singleton<&UIManager::createWidget, &g_ui>(T, "createWidget");
    // The manager throws for a bad node (its own callers catch); scripts get nil.
    tableLambda(T, "createWidgetFromQVML", [](const QVMLNodePtr& node, const UIWidgetPtr& parent) -> UIWidgetPtr {
        try {
            return g_ui.createWidgetFromQVML(node, parent);
        } catch (const std::exception& e) {
            g_logger.error("Failed to create widget from a node: {}", e.what());
            return nullptr;
        }
    });
    singleton<&UIManager::getRootWidget, &g_ui>(T, "getRootWidget");
    singleton<&UIManager::getDraggingWidget, &g_ui>(T, "getDraggingWidget");
    singleton<&UIManager::getPressedWidget, &g_ui>(T, "getPressedWidget");
    singleton<&UIManager::setDebugBoxesDrawing, &g_ui>(T, "setDebugBoxesDrawing");
    singleton<&UIManager::isDrawingDebugBoxes, &g_ui>(T, "isDrawingDebugBoxes");
    singleton<&UIManager::isMouseGrabbed, &g_ui>(T, "isMouseGrabbed");
    singleton<&UIManager::isKeyboardGrabbed, &g_ui>(T, "isKeyboardGrabbed");
}

} // namespace bindings
