#pragma once
// The framework's Lua registration, one function per area, run in this order
// by registerFramework (from Application::registerLuaFunctions): a class after
// its base, and g_app created by registerApplication before
// registerGraphicalApplication adds to it. Every name is listed in
// bindings/manifest.tsv.
namespace bindings {

void registerFramework();

void registerGlobalFunctions();
void registerPlatform();
void registerApplication();
void registerCrypt();
void registerClock();
void registerConfigs();
void registerLogger();
void registerHttp();
void registerModules();
void registerDispatcher();
void registerResources();
void registerStats();
void registerProxy();
void registerCoreClasses();
void registerGraphicalApplication();
void registerUIWidget();
void registerSmallWidgets();
void registerTextEdit();
void registerNetwork();

} // namespace bindings
