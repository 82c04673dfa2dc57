// The small widgets UIQrCode, UIProgressRect and UISprite, each a UIWidget
// made by its class's create. The QR code's members come here; the other
// two get theirs with the game layer's registration.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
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
    constexpr std::string_view C = "UIQrCode";
    using T = UIQrCode;
    registerWidget<UIQrCode>(C);
    member<T, &T::getCode>(C, "getCode");
    member<T, &T::getCodeBorder>(C, "getCodeBorder");
    // Text and border: a call with the text alone draws no border.
    member<T, &T::setCode>(C, "setCode");
    member<T, &T::setCodeBorder>(C, "setCodeBorder");

    registerWidget<UIProgressRect>("UIProgressRect");
    registerWidget<UISprite>("UISprite");
}

} // namespace bindings
