#pragma once
// The framework's Lua registration, one function per area, run in this order
// by registerFramework (from Application::registerLuaFunctions): a class after
// its base, and g_app created by registerApplication before
// registerGraphicalApplication adds to it. The game's registration,
// registerGame, runs after it (its classes derive from LuaObject, Protocol
// and UIWidget). Every name is listed in bindings/manifest.tsv.
namespace bindings {

void registerFramework();
void registerGame();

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

// The game's areas, in registerGame's order: the singleton tables, the global
// functions, then each class with its base before it, its members and create
// right after its row.
void registerAssetSingletons();
void registerMapSingletons();
void registerGameSingleton();
void registerGameCompanions();
void registerGameGlobals();
void registerProtocolGame();
void registerThings();
void registerCreatures(); // from registerThings, right after Thing
void registerThingType();
void registerItems();       // Item, Effect, Missile
void registerThingKinds();
void registerPaperdolls();
void registerTexts();       // StaticText, AnimatedText
void registerPlayers();
void registerTiles();
void registerGameWidgets();

} // namespace bindings
