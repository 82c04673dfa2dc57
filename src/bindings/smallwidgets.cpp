// The small widgets: UIQrCode, UIProgressRect, UISprite and UIParticles, each
// a UIWidget made by its class's create. Their methods come with the
// registrations of their areas.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "ui/uiparticles.h"
#include "ui/uiprogressrect.h"
#include "ui/uiqrcode.h"
#include "ui/uisprite.h"

namespace bindings {

namespace {

template<typename C>
void registerWidget(std::string_view name)
{
    g_lua.registerClass<C, UIWidget>(name);
    creator<C>(name);
}

} // namespace

void registerSmallWidgets()
{
    registerWidget<UIQrCode>("UIQrCode");
    registerWidget<UIProgressRect>("UIProgressRect");
    registerWidget<UISprite>("UISprite");
    registerWidget<UIParticles>("UIParticles");
}

} // namespace bindings
