// The classes Config, Module, Event and ScheduledEvent (after Event, its
// base). Scripts get their objects from g_configs, g_modules and
// g_dispatcher; none has a creator.
#include "base/core/event.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "markup/config.h"
#include "markup/module.h"

namespace {

void registerConfig()
{
    constexpr std::string_view C = "Config";
    g_lua.registerClass<Config>(C);
    bindings::member<Config, &Config::save>(C, "save");
    bindings::member<Config, &Config::setValue>(C, "setValue");
    bindings::member<Config, &Config::setList>(C, "setList");
    bindings::member<Config, &Config::getValue>(C, "getValue");
    bindings::member<Config, &Config::getList>(C, "getList");
    bindings::member<Config, &Config::exists>(C, "exists");
    bindings::member<Config, &Config::remove>(C, "remove");
    bindings::member<Config, &Config::setNode>(C, "setNode");
    bindings::member<Config, &Config::getNode>(C, "getNode");
    bindings::member<Config, &Config::getNodeSize>(C, "getNodeSize");
    bindings::member<Config, &Config::getOrCreateNode>(C, "getOrCreateNode");
    bindings::member<Config, &Config::mergeNode>(C, "mergeNode");
    bindings::member<Config, &Config::getFileName>(C, "getFileName");
    bindings::member<Config, &Config::clear>(C, "clear");
}

void registerModule()
{
    constexpr std::string_view C = "Module";
    g_lua.registerClass<Module>(C);
    bindings::member<Module, &Module::load>(C, "load");
    bindings::member<Module, &Module::unload>(C, "unload");
    bindings::member<Module, &Module::reload>(C, "reload");
    bindings::member<Module, &Module::canReload>(C, "canReload");
    bindings::member<Module, &Module::canUnload>(C, "canUnload");
    bindings::member<Module, &Module::isLoaded>(C, "isLoaded");
    bindings::member<Module, &Module::isReloadable>(C, "isReloadble"); // the scripts' spelling
    bindings::member<Module, &Module::isSandboxed>(C, "isSandboxed");
    bindings::member<Module, &Module::getDescription>(C, "getDescription");
    bindings::member<Module, &Module::getName>(C, "getName");
    bindings::member<Module, &Module::getAuthor>(C, "getAuthor");
    bindings::member<Module, &Module::getWebsite>(C, "getWebsite");
    bindings::member<Module, &Module::getVersion>(C, "getVersion");
    bindings::member<Module, &Module::getSandbox>(C, "getSandbox");
    bindings::member<Module, &Module::isAutoLoad>(C, "isAutoLoad");
    bindings::member<Module, &Module::getAutoLoadPriority>(C, "getAutoLoadPriority");
}

void registerEvents()
{
    constexpr std::string_view E = "Event";
    g_lua.registerClass<Event>(E);
    bindings::member<Event, &Event::cancel>(E, "cancel");
    bindings::member<Event, &Event::execute>(E, "execute"); // virtual: a scheduled event runs its own
    bindings::member<Event, &Event::isCanceled>(E, "isCanceled");
    bindings::member<Event, &Event::isExecuted>(E, "isExecuted");

    constexpr std::string_view S = "ScheduledEvent";
    g_lua.registerClass<ScheduledEvent, Event>(S);
    bindings::member<ScheduledEvent, &ScheduledEvent::nextCycle>(S, "nextCycle");
    bindings::member<ScheduledEvent, &ScheduledEvent::ticks>(S, "ticks");
    bindings::member<ScheduledEvent, &ScheduledEvent::remainingTicks>(S, "remainingTicks");
    bindings::member<ScheduledEvent, &ScheduledEvent::delay>(S, "delay");
    bindings::member<ScheduledEvent, &ScheduledEvent::cyclesExecuted>(S, "cyclesExecuted");
    bindings::member<ScheduledEvent, &ScheduledEvent::maxCycles>(S, "maxCycles");
}

} // namespace

namespace bindings {

void registerCoreClasses()
{
    registerConfig();
    registerModule();
    registerEvents();
}

} // namespace bindings
