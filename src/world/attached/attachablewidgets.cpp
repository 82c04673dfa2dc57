// The widgets that float over a map object, parented to the map widget and
// registered with the map, which keeps them over their owner.
#include <algorithm>

#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"
#include "world/attached/attachableobject.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {
// Registering and removing the callback must use the same key.
constexpr const char* DestroyCallback = "attached-widget-destroy";
}

bool AttachableObject::hasAttachedWidget(const UIWidgetPtr& widget) const
{
    const auto& list = getAttachedWidgets();
    return std::find(list.begin(), list.end(), widget) != list.end();
}

UIWidgetPtr AttachableObject::getAttachedWidgetById(const std::string& id) const
{
    for (const auto& widget : getAttachedWidgets())
        if (widget->getId() == id)
            return widget;
    return nullptr;
}

const std::vector<UIWidgetPtr>& AttachableObject::getAttachedWidgets() const
{
    static const std::vector<UIWidgetPtr> none;
    return m_data ? m_data->attachedWidgets : none;
}

// A widget belongs to one owner at a time: null or a repeat on this owner is ignored silently,
// while one the map already holds is logged and refused.
void AttachableObject::attachWidget(const UIWidgetPtr& widget)
{
    if (!widget || hasAttachedWidget(widget))
        return;
    if (g_map.isWidgetAttached(widget)) {
        g_logger.error("Failed to attach widget {}, this widget is already attached to map.", widget->getId());
        return;
    }
    widget->setDraggable(false);
    widget->setParent(worldHost().getMapWidget());
    // Listed and registered with the map before onAttached runs, so the handler can already find
    // or detach it.
    data().attachedWidgets.push_back(widget);
    const AttachableObjectPtr owner = self();
    g_map.addAttachedWidget(widget, owner);
    widget->callLuaField("onAttached", asLuaObject());
    // Weak: the widget must not keep its owner alive.
    std::weak_ptr<AttachableObject> weakOwner = owner;
    // The callback is stored in the widget itself, so a strong pointer here would be a cycle that
    // keeps the widget alive.
    std::weak_ptr<UIWidget> weakWidget = widget;
    widget->addOnDestroyCallback(DestroyCallback, [weakOwner, weakWidget] {
        const auto owner = weakOwner.lock();
        const auto widget = weakWidget.lock();
        if (owner && widget)
            owner->detachWidget(widget);
    });
}

// The widget leaves the list and loses its destroy callback before onDetached runs. A handler that
// detaches or destroys it therefore does not start a second detach.
bool AttachableObject::detachWidget(const UIWidgetPtr& widget)
{
    if (!widget || !hasAttachedWidget(widget))
        return false;
    auto& list = m_data->attachedWidgets;
    list.erase(std::remove(list.begin(), list.end(), widget), list.end());
    widget->removeOnDestroyCallback(DestroyCallback);
    widget->callLuaField("onDetached", asLuaObject());
    g_map.removeAttachedWidget(widget);
    return true;
}

// Removes the first widget with this id. Here the map lets go of the widget before onDetached
// runs, while detachWidget does that after the handler.
bool AttachableObject::detachWidgetById(const std::string& id)
{
    const UIWidgetPtr widget = getAttachedWidgetById(id);
    if (!widget)
        return false;
    auto& list = m_data->attachedWidgets;
    // The lookup above succeeded, so the data block exists and the search cannot miss. The local
    // pointer keeps the widget alive after the erase.
    list.erase(std::find(list.begin(), list.end(), widget));
    g_map.removeAttachedWidget(widget);
    widget->removeOnDestroyCallback(DestroyCallback);
    widget->callLuaField("onDetached", asLuaObject());
    return true;
}

void AttachableObject::clearAttachedWidgets(bool callEvent)
{
    if (!m_data)
        return;
    // Handlers see an empty list and may attach new widgets, which stay. The destructor passes
    // false for `callEvent`, because the owner can then no longer be given to Lua.
    const auto list = std::move(m_data->attachedWidgets);
    m_data->attachedWidgets.clear();
    for (const auto& widget : list) {
        g_map.removeAttachedWidget(widget);
        widget->removeOnDestroyCallback(DestroyCallback);
        if (callEvent)
            widget->callLuaField("onDetached", asLuaObject());
    }
}
