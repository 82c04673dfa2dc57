// The widget class. The application's root widget reaches Lua as a UIWidget,
// so the class is registered before the widget manager starts.
#include "base/core/luaobject.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

namespace bindings {

void registerUIWidget() { g_lua.registerClass<UIWidget>("UIWidget"); }

} // namespace bindings
