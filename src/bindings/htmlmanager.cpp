// g_html: HTML documents of the modules, by id.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "html/htmlmanager.h"
#include "ui/uiwidget.h"

namespace bindings {

void registerHtmlManager()
{
    constexpr std::string_view T = "g_html";
    g_lua.createGlobalTable(T);
    singleton<&HtmlManager::load, &g_html>(T, "load");
    singleton<&HtmlManager::destroy, &g_html>(T, "destroy");
    singleton<&HtmlManager::addGlobalStyle, &g_html>(T, "addGlobalStyle");
    singleton<&HtmlManager::getRootWidget, &g_html>(T, "getRootWidget");
    singleton<&HtmlManager::createWidgetFromHTML, &g_html>(T, "createWidgetFromHTML");
}

} // namespace bindings
