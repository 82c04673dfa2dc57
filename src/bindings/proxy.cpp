// g_proxy: the relay proxies that game connections may travel over.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "net/proxymanager.h"

namespace bindings {

void registerProxy()
{
    constexpr std::string_view T = "g_proxy";
    constexpr ProxyManager* P = &g_proxy;
    g_lua.createGlobalTable(T);
    singleton<&ProxyManager::addProxy, P>(T, "addProxy");
    singleton<&ProxyManager::removeProxy, P>(T, "removeProxy");
    singleton<&ProxyManager::clear, P>(T, "clear");
    singleton<&ProxyManager::setMaxActiveProxies, P>(T, "setMaxActiveProxies");
    singleton<&ProxyManager::getProxies, P>(T, "getProxies");
    singleton<&ProxyManager::getProxiesDebugInfo, P>(T, "getProxiesDebugInfo");
    singleton<&ProxyManager::getPing, P>(T, "getPing");
}

} // namespace bindings
