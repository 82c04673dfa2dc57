// The application's side of the world's host: the must-optimise rule and the
// forwarding of the application's values.
#include <gtest/gtest.h>

#include "app/graphicalapplication.h"
#include "app/optimize.h"
#include "app/worldhostforwarding.h"
#include "game/game.h"
#include "world/things/container.h"
#include "world/things/item.h"

TEST(MustOptimize, RateBelowTheCapAndBelow58)
{
    struct Row
    {
        bool optimize;
        uint16_t maxFps, fps;
        bool expected;
    } const rows[] = {
        {true, 300, 57, true}, {true, 300, 58, false}, {true, 30, 45, false}, {true, 30, 30, true},
        {true, 0, 20, false},  {true, 0, 0, false},    {false, 300, 20, false}, {true, 60, 0, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(mustOptimize(row.optimize, row.maxFps, row.fps), row.expected)
            << row.optimize << " cap " << row.maxFps << " rate " << row.fps;
}

TEST(AppWorldHost, AnswersWithTheApplicationsValues)
{
    WorldHost& host = appWorldHost();
    g_app.setDrawTexts(false);
    g_app.setDrawEffectOnTop(true);
    g_app.forceEffectOptimization(false);
    g_app.setAnimatedTextScale(1.5f);
    g_app.setStaticTextScale(0.5f);
    g_app.setCreatureInformationScale(2.0f);
    EXPECT_FALSE(host.isDrawingTexts());
    EXPECT_TRUE(host.isDrawingEffectsOnTop());
    EXPECT_FALSE(host.isForcedEffectOptimization());
    EXPECT_EQ(host.getAnimatedTextScale(), 1.5f);
    EXPECT_EQ(host.getStaticTextScale(), 0.5f);
    EXPECT_EQ(host.getCreatureInformationScale(), 2.0f);
    g_app.setMaxFps(0);
    EXPECT_FALSE(host.mustOptimize()) << "no cap, no optimising";
    g_app.setMaxFps(300);
    EXPECT_EQ(host.mustOptimize(), g_app.getFps() < 58);
    g_app.optimize(false);
    EXPECT_FALSE(host.mustOptimize());
    g_app.setDrawTexts(true);
    g_app.setDrawEffectOnTop(false);
    g_app.forceEffectOptimization(true);
    g_app.optimize(true);
    g_app.setMaxFps(0);
}

TEST(AppWorldHost, AnswersWithTheGamesValues)
{
    WorldHost& host = appWorldHost();
    // A game without a run.
    EXPECT_EQ(host.getLocalPlayer(), nullptr);
    EXPECT_EQ(host.getPing(), -1);
    EXPECT_EQ(host.getServerBeat(), 50);
    g_game.setServerBeat(75);
    g_game.setWalkMaxSteps(3);
    g_game.setSpeedCoefficients({857.36, 261.29, -4795.01});
    EXPECT_EQ(host.getServerBeat(), 75);
    EXPECT_EQ(host.getWalkMaxSteps(), 3);
    const WorldHost::SpeedCoefficients c = host.getSpeedCoefficients();
    EXPECT_EQ(c.a, 857.36);
    EXPECT_EQ(c.b, 261.29);
    EXPECT_EQ(c.c, -4795.01);
    // The game's start and end set the application's target rate.
    host.setTargetFps(0);
    EXPECT_EQ(g_app.getTargetFps(), 0);
    host.setTargetFps(60);
    EXPECT_EQ(host.getTargetFps(), 60);
    g_game.setServerBeat(50);
    g_game.setWalkMaxSteps(1);
    g_game.setSpeedCoefficients({});
}

TEST(AppWorldHost, AsksTheGameForContainersTargetsAndTheTileCallback)
{
    WorldHost& host = appWorldHost();
    EXPECT_EQ(host.getAttackingCreature(), nullptr);
    EXPECT_EQ(host.getFollowingCreature(), nullptr);
    g_game.processOpenContainer(4, Item::create(1), "bag", 8, false, {}, true, false, 0, 0);
    const ContainerPtr bag = g_game.getContainer(4);
    ASSERT_TRUE(bag);
    EXPECT_EQ(host.getContainer(4), bag);
    EXPECT_EQ(host.getContainer(3), nullptr);
    g_game.processCloseContainer(4);
    EXPECT_EQ(host.getContainer(4), nullptr);
    for (const bool on : {true, false}) {
        g_game.enableTileThingLuaCallback(on);
        EXPECT_EQ(host.isTileThingLuaCallbackEnabled(), on);
    }
}
