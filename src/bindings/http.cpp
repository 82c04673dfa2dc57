// LoginHttp and g_http: the account login and the scripts' HTTP requests
// and web sockets. Their answers come back as Lua calls on the logic thread.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "net/http.h"
#include "net/loginhttp.h"

namespace {

void registerLoginHttp()
{
    constexpr std::string_view C = "LoginHttp";
    g_lua.registerClass<LoginHttp>(C);
    bindings::creator<LoginHttp>(C);
    bindings::member<LoginHttp, &LoginHttp::httpLogin>(C, "httpLogin");
}

void registerHttp()
{
    constexpr std::string_view T = "g_http";
    constexpr Http* H = &g_http;
    g_lua.createGlobalTable(T);
    bindings::singleton<&Http::setUserAgent, H>(T, "setUserAgent");
    bindings::singleton<&Http::setEnableTimeOutOnReadWrite, H>(T, "setEnableTimeOutOnReadWrite");
    bindings::singleton<&Http::addCustomHeader, H>(T, "addCustomHeader");
    bindings::singleton<&Http::get, H>(T, "get");
    bindings::singleton<&Http::post, H>(T, "post");
    bindings::singleton<&Http::download, H>(T, "download");
    bindings::singleton<&Http::ws, H>(T, "ws");
    bindings::singleton<&Http::wsSend, H>(T, "wsSend");
    bindings::singleton<&Http::wsClose, H>(T, "wsClose"); // false for an id without a socket
    bindings::singleton<&Http::cancel, H>(T, "cancel");
}

} // namespace

namespace bindings {

void registerHttp()
{
    registerLoginHttp();
    ::registerHttp();
}

} // namespace bindings
