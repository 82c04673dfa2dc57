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
void registerWindow();
void registerMouse();
void registerGraphics();
void registerTextures();
void registerUIManager();
void registerHtmlManager();
void registerFonts();
void registerParticleManager();
void registerShaders();
void registerUIWidget();
void registerLayouts();
void registerTextEdit();
void registerSmallWidgets();
void registerShaderPrograms();
void registerParticles();
void registerNetwork();
void registerSound();

} // namespace bindings
