#include "app/worldhostforwarding.h"

#include "app/graphicalapplication.h"

bool AppWorldHost::mustOptimize() const { return g_app.mustOptimize(); }
bool AppWorldHost::isForcedEffectOptimization() const { return g_app.isForcedEffectOptimization(); }
bool AppWorldHost::isDrawingTexts() const { return g_app.isDrawingTexts(); }
bool AppWorldHost::isDrawingEffectsOnTop() const { return g_app.isDrawingEffectsOnTop(); }
float AppWorldHost::getStaticTextScale() const { return g_app.getStaticTextScale(); }
float AppWorldHost::getAnimatedTextScale() const { return g_app.getAnimatedTextScale(); }
float AppWorldHost::getCreatureInformationScale() const { return g_app.getCreatureInformationScale(); }
float AppWorldHost::getHUDScale() const { return g_app.getHUDScale(); }

AppWorldHost& appWorldHost()
{
    static AppWorldHost host;
    return host;
}
