// The widget layouts. A layout made by a class's create only knows its
// parent widget; the widget's setLayout installs it.
#include <lua.hpp>

#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uihorizontallayout.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"

namespace bindings {

namespace {

template<typename L>
std::shared_ptr<L> makeLayout(const UIWidgetPtr& parent)
{
    return std::make_shared<L>(parent);
}

// A layout class Lua makes with L.create(parent).
template<typename L, typename Base>
void registerCreatableLayout(std::string_view name)
{
    g_lua.registerClass<L, Base>(name);
    staticFunction<L, &makeLayout<L>>(name, "create");
}

void registerLayoutBase()
{
    constexpr std::string_view C = "UILayout";
    using T = UILayout;
    g_lua.registerClass<UILayout>(C);
    member<T, &T::update>(C, "update");
    member<T, &T::updateLater>(C, "updateLater");
    member<T, &T::applyStyle>(C, "applyStyle");
    member<T, &T::addWidget>(C, "addWidget");
    member<T, &T::removeWidget>(C, "removeWidget");
    member<T, &T::disableUpdates>(C, "disableUpdates");
    member<T, &T::enableUpdates>(C, "enableUpdates");
    member<T, &T::setParent>(C, "setParent");
    member<T, &T::getParentWidget>(C, "getParentWidget");
    member<T, &T::isUpdateDisabled>(C, "isUpdateDisabled");
    member<T, &T::isUpdating>(C, "isUpdating");
    member<T, &T::isUIAnchorLayout>(C, "isUIAnchorLayout");
    member<T, &T::isUIBoxLayout>(C, "isUIBoxLayout");
    member<T, &T::isUIHorizontalLayout>(C, "isUIHorizontalLayout");
    member<T, &T::isUIVerticalLayout>(C, "isUIVerticalLayout");
    member<T, &T::isUIGridLayout>(C, "isUIGridLayout");
}

void registerBoxLayouts()
{
    {
        constexpr std::string_view C = "UIBoxLayout";
        using T = UIBoxLayout;
        g_lua.registerClass<UIBoxLayout, UILayout>(C);
        member<T, &T::setSpacing>(C, "setSpacing");
        member<T, &T::setFitChildren>(C, "setFitChildren");
    }
    {
        constexpr std::string_view C = "UIVerticalLayout";
        using T = UIVerticalLayout;
        registerCreatableLayout<T, UIBoxLayout>(C);
        member<T, &T::setAlignBottom>(C, "setAlignBottom");
        member<T, &T::isAlignBottom>(C, "isAlignBottom");
    }
    {
        constexpr std::string_view C = "UIHorizontalLayout";
        using T = UIHorizontalLayout;
        registerCreatableLayout<T, UIBoxLayout>(C);
        member<T, &T::setAlignRight>(C, "setAlignRight");
    }
}

void registerGridLayout()
{
    constexpr std::string_view C = "UIGridLayout";
    using T = UIGridLayout;
    registerCreatableLayout<T, UILayout>(C);
    member<T, &T::setCellSize>(C, "setCellSize");
    member<T, &T::setCellWidth>(C, "setCellWidth");
    member<T, &T::setCellHeight>(C, "setCellHeight");
    member<T, &T::setCellSpacing>(C, "setCellSpacing");
    member<T, &T::setFlow>(C, "setFlow");
    member<T, &T::setNumColumns>(C, "setNumColumns");
    member<T, &T::setNumLines>(C, "setNumLines");
    member<T, &T::getNumColumns>(C, "getNumColumns");
    member<T, &T::getNumLines>(C, "getNumLines");
    member<T, &T::getCellSize>(C, "getCellSize");
    member<T, &T::getCellSpacing>(C, "getCellSpacing");
    // Bound again here as the very function of UILayout's table, so the two
    // lookups cannot answer differently.
    lua_State* L = g_lua.getLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, "UIGridLayout");
    lua_getfield(L, LUA_GLOBALSINDEX, "UILayout");
    lua_getfield(L, -1, "isUIGridLayout");
    lua_setfield(L, -3, "isUIGridLayout");
    lua_pop(L, 2);
    record(C, "isUIGridLayout", Kind::Member, 0, luaKind<bool>());
}

void registerAnchorLayout()
{
    constexpr std::string_view C = "UIAnchorLayout";
    using T = UIAnchorLayout;
    registerCreatableLayout<T, UILayout>(C);
    member<T, &T::removeAnchors>(C, "removeAnchors");
    member<T, &T::centerIn>(C, "centerIn");
    member<T, &T::fill>(C, "fill");
}

} // namespace

void registerLayouts()
{
    registerLayoutBase();
    registerBoxLayouts();
    registerGridLayout();
    registerAnchorLayout();
}

} // namespace bindings
