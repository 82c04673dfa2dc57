// The own character's walking: predictions and the server's answers to
// them, the held last frame, the time-out, canWalk, refused steps, and
// auto-walks over the real path finder with a test that answers each step
// like the server.
#include <gtest/gtest.h>

#include "localplayerkit.h"

namespace {

// Tests move time on with run(), play the server's moves with serverMove(), and set the limits and
// the ping through host(). At speed 1000 a step lasts 150 ms.
class LocalPlayerWalk : public localplayerkit::PlayerWorld
{
protected:
    // Speed 65535 gives steps of one beat (50 ms) that end held while the
    // server has not answered (no ping measured yet).
    void fast() { player->setSpeed(65535); }
};

} // namespace

// Repeats one step six times, since a prediction left in the queue would block the next round's
// canWalk().
TEST_F(LocalPlayerWalk, TheServersAnswerPopsEachPredictionSoWalkingGoesOn)
{
    listen(*player, {"onWalkFinish"});
    Position at = home;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        // A step's last pixel comes just after its 150 ms.
        run(160);
        ASSERT_TRUE(player->canWalk());
        // The prediction moves getPosition() at once, while getServerPosition() stays one square
        // behind until the server answers.
        player->preWalk(Plx::East);
        at = at.translated(1, 0);
        EXPECT_EQ(player->getPosition(), at);
        EXPECT_EQ(player->getServerPosition(), at.translated(-1, 0));
        EXPECT_FALSE(player->canWalk());
        // The answer comes before any time has passed, so the step is still being shown. It is
        // finished by the run(160) of the next round, or by the one after the loop.
        serverMove(at);
        EXPECT_EQ(player->getPreWalkingSize(), 0u);
        EXPECT_EQ(player->getPosition(), at);
        // A confirmed prediction must not start a server walk too, or the same square would be
        // walked twice.
        EXPECT_FALSE(player->isServerWalking());
    }
    run(160);
    EXPECT_FALSE(player->isWalking());
    EXPECT_TRUE(player->canWalk());
    // Six steps give six events. An answer that arrives while the step is still running adds none
    // of its own.
    EXPECT_EQ(takeEvents(), "onWalkFinish; onWalkFinish; onWalkFinish; onWalkFinish; onWalkFinish; onWalkFinish");
}

TEST_F(LocalPlayerWalk, EdgeCases)
{
    struct Case
    {
        const char* name;
        // What a case does is kept apart from what it checks. An ASSERT that fails inside one of
        // these functions leaves just that function, so the check and the clean-up still run.
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"max steps 0: a second step waits for the server",
         [&] {
             fast();
             host().walkMaxSteps = 0;
             player->preWalk(Plx::North);
             // 60 ms outlast the 50 ms step, so from here on the step is held on its last frame.
             run(60);
         },
         [&] {
             EXPECT_TRUE(player->isHoldingPreWalkVisual());
             EXPECT_FALSE(player->canWalk());
         }},
        {"max steps 2: two queued, a third refused",
         [&] {
             fast();
             host().walkMaxSteps = 2;
             player->preWalk(Plx::North);
             run(60);
             // The first step is held and one of two places is taken, so a second step may start.
             // The third is refused because both are taken, although the second is held as well.
             ASSERT_TRUE(player->canWalk());
             player->preWalk(Plx::North);
             run(60);
         },
         [&] {
             EXPECT_EQ(player->getPreWalkingSize(), 2u);
             EXPECT_FALSE(player->canWalk());
             EXPECT_EQ(player->getPosition(), home.translated(0, -2));
         }},
        {"a server move to the oldest prediction keeps the newer",
         [&] {
             fast();
             host().walkMaxSteps = 3;
             player->preWalk(Plx::East);
             run(60);
             player->preWalk(Plx::South);
             run(60);
             // The server confirms the step east while the step south is still open. The shown
             // position stays at the end of the queue, (1, 1), and the server's is (1, 0).
             serverMove(home.translated(1, 0));
         },
         [&] {
             EXPECT_EQ(player->getPreWalkingSize(), 1u);
             EXPECT_EQ(player->getPosition(), home.translated(1, 1));
             EXPECT_EQ(player->getServerPosition(), home.translated(1, 0));
             EXPECT_FALSE(player->isServerWalking());
         }},
        {"a bare position change to the oldest prediction confirms it",
         [&] {
             host().walkMaxSteps = 2;
             fast();
             player->preWalk(Plx::East);
             run(60);
             player->preWalk(Plx::East);
             // The position is set directly, with no move on the map. It equals the oldest
             // prediction, so that one is removed and the newer one still decides getPosition().
             player->setPosition(home.translated(1, 0));
         },
         [&] {
             EXPECT_EQ(player->getPreWalkingSize(), 1u);
             EXPECT_EQ(player->getPosition(), home.translated(2, 0));
             // A dropped prediction raises this counter. The 400 ms below outlast the 300 ms
             // time-out, so an unchanged counter shows that the time-out was disarmed together
             // with the last prediction.
             const int resets = host().stepAnswerTimeResets;
             player->setPosition(home.translated(2, 0));
             EXPECT_FALSE(player->isPreWalking());
             // Nothing is left for the time-out to drop.
             run(400);
             EXPECT_EQ(host().stepAnswerTimeResets, resets);
         }},
        {"a server move elsewhere starts a server walk",
         [&] {
             player->preWalk(Plx::East);
             // The predicted square was (1, 0) but the server says (0, 1). The prediction is
             // thrown away and the server's step is shown instead, with its full 150 ms.
             serverMove(home.translated(0, 1));
         },
         [&] {
             EXPECT_FALSE(player->isPreWalking());
             EXPECT_EQ(player->getPosition(), home.translated(0, 1));
             EXPECT_TRUE(player->isServerWalking());
             EXPECT_EQ(player->getLastStepToPosition(), home.translated(0, 1));
             run(160);
             EXPECT_FALSE(player->isServerWalking());
         }},
        {"auto-walk to the own predicted position",
         [&] {
             player->preWalk(Plx::West);
             // The destination is where the player already stands by its own prediction. The call
             // succeeds without asking for a walk, taking the lock or touching the prediction.
             EXPECT_TRUE(player->autoWalk(home.translated(-1, 0)));
         },
         [&] {
             EXPECT_FALSE(player->isAutoWalking());
             EXPECT_FALSE(player->isWalkLocked());
             EXPECT_TRUE(host().walks.empty());
             EXPECT_EQ(player->getPreWalkingSize(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        c.check();
        // The cases share one player, so speed, step limit, lock and place are all put back here.
        // Putting the player on the map again returns it to home, and the 200 ms let a running
        // step end.
        player->resetPreWalk();
        player->stopWalking();
        player->unlockWalk();
        player->setSpeed(1000);
        host().walkMaxSteps = 1;
        host().walks.clear();
        g_map.removeThing(player);
        g_map.addThing(player, home);
        run(200);
        // The next case counts its squares from home, so a clean-up that failed ends the test
        // here.
        ASSERT_FALSE(player->isPreWalking());
        ASSERT_EQ(player->getPosition(), home);
    }
}

TEST_F(LocalPlayerWalk, CanWalk)
{
    // The player was made at 0: a step's time has passed since.
    run(200);
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        bool ignoreLock;
        bool expected;
    };
    // Ignoring the lock helps against the lock alone: a dead player still cannot walk. The lock is
    // over exactly at its end, so lockWalk(100) no longer holds after run(100).
    const Case cases[] = {
        {"standing", [] {}, false, true},
        {"dead", [&] { player->setHealthPercent(0); }, false, false},
        {"dead, lock ignored", [&] { player->setHealthPercent(0); }, true, false},
        {"locked", [&] { player->lockWalk(100); }, false, false},
        {"locked, lock ignored", [&] { player->lockWalk(100); }, true, true},
        {"lock expired", [&] { player->lockWalk(100); run(100); }, false, true},
        {"a server step half done", [&] { serverMove(home.translated(1, 0)); run(75); }, false, false},
        {"a server step done", [&] { serverMove(home.translated(1, 0)); run(160); }, false, true},
        {"a server step half done, auto-walking",
         [&] {
             // A server step half done blocks walking in the earlier case, but not while an
             // auto-walk is on. The lock is ignored here because starting the auto-walk's search
             // takes it.
             serverMove(home.translated(1, 0));
             player->autoWalk(home.translated(5, 5));
             run(75);
         },
         true, true},
        {"a prediction running, max steps 2",
         [&] {
             host().walkMaxSteps = 2;
             player->preWalk(Plx::North);
             // One millisecond before the end of the 150 ms the step is still running. A free
             // place in the queue does not help until the step has been shown in full.
             run(149);
         },
         false, false},
        {"a prediction held, max steps 2",
         [&] {
             fast();
             host().walkMaxSteps = 2;
             player->preWalk(Plx::North);
             // Exactly at 50 ms the step counts as held, and with one of two places taken the next
             // one may start. With a limit of 1 the same moment gives false.
             run(50);
         },
         false, true},
        {"a prediction held, max steps 1",
         [&] {
             fast();
             player->preWalk(Plx::North);
             run(50);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        EXPECT_EQ(player->canWalk(c.ignoreLock), c.expected);
        // The path search of the auto-walk runs on another thread. Its result is taken in before
        // the auto-walk is stopped, or it could still arrive during the next case.
        g_threadPool.wait();
        g_dispatcher.poll();
        player->stopAutoWalk();
        player->resetPreWalk();
        player->stopWalking();
        player->unlockWalk();
        player->setHealthPercent(100);
        player->setSpeed(1000);
        host().walkMaxSteps = 1;
        g_map.removeThing(player);
        g_map.addThing(player, home);
        run(300);
    }
}

TEST_F(LocalPlayerWalk, HoldingAtTopSpeedFollowsThePing)
{
    struct Case
    {
        int ping;
        bool held;
    };
    // A step of 50 ms: held while no ping is known or the ping outlasts it.
    const Case cases[] = {{-1, true}, {0, true}, {30, false}, {50, false}, {51, true}, {400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ping);
        fast();
        host().ping = c.ping;
        player->preWalk(Plx::South);
        run(60);
        // A held step still counts as pending and as walking, so all three follow the same column.
        EXPECT_EQ(player->isHoldingPreWalkVisual(), c.held);
        EXPECT_EQ(player->isPreWalkPending(), c.held);
        EXPECT_EQ(player->isWalking(), c.held);
        player->resetPreWalk();
        g_map.removeThing(player);
        g_map.addThing(player, home);
        run(60);
    }
    // An ordinary speed never holds.
    host().ping = -1;
    player->setSpeed(1000);
    player->preWalk(Plx::South);
    // Past the 150 ms of the step, with the ping unknown and no answer from the server, the walk
    // simply ends.
    run(160);
    EXPECT_FALSE(player->isHoldingPreWalkVisual());
    EXPECT_FALSE(player->isWalking());
}

// Counts the events for each way a step can end, since listeners get one call for each event and
// some ways raise two.
TEST_F(LocalPlayerWalk, WalkFinishIsRaisedOnEachWayOut)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* events;
    };
    listen(*player, {"onWalkFinish"});
    const Case cases[] = {
        {"a step ends", [&] { player->preWalk(Plx::East); run(160); }, "onWalkFinish"},
        {"a held step confirmed: the release and the confirmation",
         [&] {
             fast();
             // The step is held after 50 ms without an event. The confirmation then raises two.
             player->preWalk(Plx::East);
             run(60);
             ASSERT_TRUE(player->isHoldingPreWalkVisual());
             serverMove(home.translated(1, 0));
         },
         "onWalkFinish; onWalkFinish"},
        {"a held step timed out",
         [&] {
             fast();
             player->preWalk(Plx::East);
             run(60);
             ASSERT_TRUE(player->isHoldingPreWalkVisual());
             // The time-out of a 50 ms step is 300 ms, counted from its start, so it has passed by
             // now.
             run(300);
         },
         "onWalkFinish"},
        {"a held step overtaken by a server move elsewhere, then the server's step",
         [&] {
             fast();
             player->preWalk(Plx::East);
             run(60);
             // Dropping the held step raises the first event, and the end of the server's own 50
             // ms step, within the run(60) below, raises the second.
             serverMove(home.translated(0, 1));
             run(60);
         },
         "onWalkFinish; onWalkFinish"},
        {"a step stopped", [&] { player->preWalk(Plx::East); run(20); player->stopWalking(); }, "onWalkFinish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(takeEvents(), c.events);
        EXPECT_FALSE(player->isHoldingPreWalkVisual());
        player->resetPreWalk();
        player->stopWalking();
        player->setSpeed(1000);
        g_map.removeThing(player);
        g_map.addThing(player, home);
        run(400);
        // The clean-up may raise events as well. They are taken out so that they are not counted
        // for the next case.
        takeEvents();
    }
}

TEST_F(LocalPlayerWalk, AnUnconfirmedStepIsDroppedAfterItsTimeOut)
{
    struct Case
    {
        uint16_t speed;
        int ping;
        int timeout;
    };
    // Steps of 150 and 600 ms (speeds 1000 and 250 over ground speed 150).
    const Case cases[] = {{1000, -1, 300}, {1000, 0, 300}, {250, 50, 700}, {1000, 400, 500}, {1000, 2000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        player->setSpeed(c.speed);
        host().ping = c.ping;
        // The counter is not cleared between cases, so the test compares with its value before the
        // step.
        const int resets = host().stepAnswerTimeResets;
        player->preWalk(Plx::North);
        // Stopping one millisecond short and then adding it pins the time-out to the exact
        // millisecond.
        run(c.timeout - 1);
        EXPECT_TRUE(player->isPreWalking());
        run(1);
        EXPECT_FALSE(player->isPreWalking());
        // Without its prediction the player is back where the server has it.
        EXPECT_EQ(player->getPosition(), home);
        EXPECT_EQ(host().stepAnswerTimeResets, resets + 1);
        run(1000);
    }
    // Confirmed in time, nothing is dropped later and nothing reset.
    host().ping = -1;
    player->setSpeed(1000);
    const int resets = host().stepAnswerTimeResets;
    player->preWalk(Plx::North);
    serverMove(home.translated(0, -1));
    player->preWalk(Plx::North);
    // The second step has its own 300 ms. At 299 it is still open, and the answer below comes just
    // in time.
    run(299);
    EXPECT_EQ(player->getPreWalkingSize(), 1u);
    serverMove(home.translated(0, -2));
    run(1000);
    EXPECT_EQ(host().stepAnswerTimeResets, resets);
    EXPECT_EQ(player->getPosition(), home.translated(0, -2));

    // A confirmation that leaves newer predictions keeps their time-out.
    fast();
    host().walkMaxSteps = 2;
    player->preWalk(Plx::East);
    run(60);
    player->preWalk(Plx::East);
    // This confirms the older of two steps. The newer one never gets an answer and must still time
    // out, which leaves the player on the confirmed square with the counter one higher.
    serverMove(home.translated(1, -2));
    ASSERT_EQ(player->getPreWalkingSize(), 1u);
    run(1000);
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_EQ(player->getPosition(), home.translated(1, -2));
    EXPECT_EQ(host().stepAnswerTimeResets, resets + 1);
}

TEST_F(LocalPlayerWalk, ARefusedStep)
{
    listen(*player, {"onCancelWalk"});
    struct Case
    {
        const char* name;
        // With a count of 1 the refusal is taken as the reply to a stop the client sent itself.
        // Nothing is raised or locked then, and the prediction stays.
        int keyboardStops;
        Plx::Direction direction;
        const char* events;
        Plx::Direction facing;
        bool locked;
    };
    const Case cases[] = {
        {"east", 0, Plx::East, "onCancelWalk 1", Plx::East, true},
        {"no direction: facing the refused step", 0, Plx::InvalidDirection, "onCancelWalk 8", Plx::North, true},
        {"the answer to our keyboard stop", 1, Plx::East, "", Plx::North, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player starts out facing south so that a turn can be seen: the prediction turns it
        // north, and a refusal with a direction turns it on to that one. InvalidDirection, printed
        // as 8, leaves it north.
        player->setDirection(Plx::South);
        host().keyboardWalkStops = c.keyboardStops;
        const int resets = host().stepAnswerTimeResets;
        player->preWalk(Plx::North);
        run(20);
        player->cancelWalk(c.direction);
        EXPECT_EQ(takeEvents(), c.events);
        EXPECT_EQ(player->getDirection(), c.facing);
        EXPECT_EQ(player->isWalkLocked(), c.locked);
        // The prediction goes at once through its time-out.
        EXPECT_EQ(player->isPreWalking(), !c.locked);
        EXPECT_EQ(player->isWalking(), !c.locked);
        EXPECT_EQ(host().stepAnswerTimeResets, resets + (c.locked ? 1 : 0));
        if (c.locked) {
            // The lock of a refused step lasts 250 ms: 249 are not enough, one more ends it.
            run(249);
            EXPECT_TRUE(player->isWalkLocked());
            run(1);
            EXPECT_FALSE(player->isWalkLocked());
        }
        player->resetPreWalk();
        player->stopWalking();
        run(400);
    }
    // No auto-walk was on, so none of these refusals sent a stop to the server.
    EXPECT_EQ(host().stops, 0);
}

TEST_F(LocalPlayerWalk, ARefusedAutoWalkIsRetriedFourTimesInARow)
{
    listen(*player, {"onCancelWalk"});
    const Position far = home.translated(6, 0);
    player->autoWalk(far);
    // The path is searched on another thread, so the test has to wait until the auto-walk has been
    // sent.
    ASSERT_TRUE(pollUntil([&] { return !host().autoWalks.empty(); }));
    // Refusals 1 to 4 are kept quiet and lead to a new attempt. The fifth gives up, raises
    // onCancelWalk and ends the auto-walk. A stop is sent on each refusal, the last included.
    for (int refusal = 1; refusal <= 5; ++refusal) {
        SCOPED_TRACE(refusal);
        player->cancelWalk(Plx::East);
        EXPECT_EQ(host().stops, refusal);
        if (refusal == 5) {
            EXPECT_EQ(takeEvents(), "onCancelWalk 1");
            EXPECT_FALSE(player->isAutoWalking());
            break;
        }
        EXPECT_EQ(takeEvents(), "");
        EXPECT_EQ(player->getAutoWalkRetries(), refusal);
        const size_t sent = host().autoWalks.size();
        // The next attempt is due after 200 ms. At 199 the test also waits for the worker and
        // takes in its results, so a search started too early would be noticed.
        run(199);
        g_threadPool.wait();
        g_dispatcher.poll();
        EXPECT_EQ(host().autoWalks.size(), sent);
        run(1);
        ASSERT_TRUE(pollUntil([&] { return host().autoWalks.size() == sent + 1; }));
    }
    // A server move starts the count again.
    player->autoWalk(far);
    // The refusal is counted first, so that the server's move has something to set back to 0.
    player->cancelWalk(Plx::East);
    serverMove(home.translated(1, 0));
    EXPECT_EQ(player->getAutoWalkRetries(), 0);
}

TEST_F(LocalPlayerWalk, TheNeighbourShortcut)
{
    struct Case
    {
        const char* name;
        Position destination;
        bool walkAnswer;
        bool retry;
        // How often the direct walk was asked for. A refused one counts too, so a case can have
        // both a walk and a search.
        size_t walks;
        bool searched;
    };
    const Position bare = home.translated(-1, -1);
    // The square next to the player loses its tile, so being a neighbour is not enough for the
    // direct walk.
    g_map.cleanTile(bare);
    const Position east = home.translated(1, 0);
    const Case cases[] = {
        {"a neighbour walks directly", east, true, false, 1, false},
        {"a diagonal neighbour", home.translated(-1, 1), true, false, 1, false},
        {"a refused walk searches", east, false, false, 1, true},
        {"a retry searches", east, true, true, 0, true},
        {"two squares away searches", home.translated(2, 0), true, false, 0, true},
        {"another floor searches", home.translated(1, 0, -1), true, false, 0, true},
        {"a neighbour without a tile searches", bare, true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().walkAnswer = c.walkAnswer;
        host().walks.clear();
        // The call answers true whether it walked directly or started a search, so the result
        // alone does not tell the two apart.
        EXPECT_TRUE(player->autoWalk(c.destination, c.retry));
        EXPECT_EQ(player->isAutoWalking(), c.searched);
        // A search takes the lock on the first attempt but not on a retry, and a direct walk does
        // not take it at all.
        EXPECT_EQ(player->isWalkLocked(), c.searched && !c.retry);
        // An ASSERT, because the line below reads the first entry of the list.
        ASSERT_EQ(host().walks.size(), c.walks);
        if (c.walks)
            EXPECT_EQ(host().walks[0], getDirectionFromPos(home, c.destination));
        // A search still running is let finish before the clean-up, so that its result does not
        // reach the next case.
        g_threadPool.wait();
        g_dispatcher.poll();
        player->stopAutoWalk();
        player->unlockWalk();
        host().autoWalks.clear();
    }
}

TEST_F(LocalPlayerWalk, ACreatureSteppingOntoThePredictionCancelsIt)
{
    // Every view the map lists hears of it, not only the client's own.
    const std::vector<std::shared_ptr<localplayerkit::NotedView>> views = {
        std::make_shared<localplayerkit::NotedView>(), std::make_shared<localplayerkit::NotedView>()};
    for (const auto& view : views)
        g_map.addMapView(view);
    listen(*player, {"onCancelWalk"});
    const Position ahead = home.translated(1, 0);
    for (const bool passable : {true, false}) {
        SCOPED_TRACE(passable);
        auto monster = std::make_shared<Monster>();
        monster->setId(50);
        monster->setOutfit(look(1, 0, ThingCategoryCreature), false);
        // This flag decides the outcome: a creature that can be walked through leaves the
        // prediction alone, one that cannot cancels it.
        monster->setPassable(passable);
        g_map.addThing(monster, ahead);
        // The monster is also entered as walking on the tile, in addition to standing there.
        g_map.getTile(ahead)->addWalkingCreature(monster);
        for (const auto& view : views)
            view->updates.clear();
        // The step's first update looks at the square ahead.
        player->preWalk(Plx::East);
        if (passable) {
            EXPECT_EQ(takeEvents(), "");
            EXPECT_TRUE(player->isPreWalking());
        } else {
            // No direction comes with this refusal, so the event carries 8, the number of
            // InvalidDirection. The lock is taken as for a refusal by the server.
            EXPECT_EQ(takeEvents(), "onCancelWalk 8");
            EXPECT_FALSE(player->isPreWalking());
            EXPECT_TRUE(player->isWalkLocked());
        }
        for (const auto& view : views) {
            if (passable) {
                EXPECT_TRUE(view->updates.empty());
                continue;
            }
            EXPECT_EQ(view->updates.size(), 1u);
            // The entry is read just below, so an empty list is skipped. An ASSERT would leave the
            // test at once, before the views are taken off the map.
            if (view->updates.empty())
                continue;
            EXPECT_EQ(view->updates[0].position, ahead);
            EXPECT_EQ(view->updates[0].thing, player);
            EXPECT_EQ(view->updates[0].operation, MapViewBase::TileCleaned);
        }
        g_map.getTile(ahead)->removeWalkingCreature(monster);
        g_map.removeThing(monster);
        player->resetPreWalk();
        player->stopWalking();
        player->unlockWalk();
        run(400);
    }
    for (const auto& view : views)
        g_map.removeMapView(view);
}

TEST_F(LocalPlayerWalk, SightEndsOneSquareInsideTheAwareRange)
{
    // Aware range left 8, top 6 around the player's square.
    struct Case
    {
        int dx, dy, dz;
        bool seen;
    };
    // With 8 squares to the left and 6 to the top, the last ones seen are 7 and 5. The other
    // floors are not seen even right above or below the player.
    const Case cases[] = {{0, 0, 0, true},  {7, 0, 0, true},  {-7, 0, 0, true}, {8, 0, 0, false}, {-8, 0, 0, false},
                          {0, 5, 0, true},  {0, -5, 0, true}, {0, 6, 0, false}, {0, -6, 0, false}, {7, 5, 0, true},
                          {0, 0, 1, false}, {0, 0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << "," << c.dz);
        EXPECT_EQ(player->hasSight(home.translated(c.dx, c.dy, c.dz)), c.seen);
    }
    // Measured from where the server has the player, not its prediction.
    player->preWalk(Plx::East);
    EXPECT_FALSE(player->hasSight(home.translated(-8, 0)));
    EXPECT_TRUE(player->hasSight(home.translated(-7, 0)));
}

TEST_F(LocalPlayerWalk, TheRetimeStateFollowsAServerStepAtOnce)
{
    serverMove(home.translated(1, 0));
    run(75);
    // The step is half done, at 75 of 150 ms. The 50 ms added below make 125, still inside the
    // step, so an update must give another offset.
    const Point before = player->getWalkOffset();
    // The clock moves on without a pass: only an update moves the offset.
    at(g_clock.millis() + 50);
    // 0x10 does not contain the bit 0x20 and updates nothing. 0x30 adds that bit and moves the
    // offset at once.
    player->setStates(0x10);
    EXPECT_EQ(player->getWalkOffset(), before);
    player->setStates(0x30);
    EXPECT_NE(player->getWalkOffset(), before);
}

TEST_F(LocalPlayerWalk, DeathStopsThePredictionAndLocks)
{
    player->preWalk(Plx::East);
    run(20);
    // A health percent of 0 alone already makes canWalk() false, as the CanWalk cases show.
    player->setHealthPercent(0);
    player->setHealth(0, 100);
    EXPECT_FALSE(player->isWalking());
    EXPECT_TRUE(player->isWalkLocked());
    // The lock ends after 250 ms, as after a refused step. The player still cannot walk then,
    // because it is dead.
    run(250);
    EXPECT_FALSE(player->isWalkLocked());
    EXPECT_FALSE(player->canWalk());
}

TEST_F(LocalPlayerWalk, ASpeedChangeRetimesTheTimeOut)
{
    // 150 ms steps: a time-out of 300 ms; at speed 250 a step lasts 600 ms
    // and the time-out becomes 700 ms from the change.
    player->preWalk(Plx::North);
    run(100);
    // 100 ms have gone by, and the new 700 ms start here. Counted from the start of the step the
    // prediction lasts 800 ms.
    player->setSpeed(250);
    run(699);
    EXPECT_TRUE(player->isPreWalking());
    run(1);
    EXPECT_FALSE(player->isPreWalking());
    // Without predictions a speed change arms nothing.
    const int resets = host().stepAnswerTimeResets;
    player->setSpeed(1000);
    run(1000);
    EXPECT_EQ(host().stepAnswerTimeResets, resets);
}

TEST_F(LocalPlayerWalk, TheFollowedPlayersStepsLengthenWithTheQueue)
{
    fast();
    host().walkMaxSteps = 3;
    player->setCameraFollowed(true);
    // Steps of 50 ms, and 10 ms for each queued step, at least one.
    const uint16_t base = player->getStepDuration();
    EXPECT_EQ(base, 60);
    player->preWalk(Plx::North);
    EXPECT_EQ(player->getStepDuration(), 60);
    run(70);
    ASSERT_TRUE(player->isHoldingPreWalkVisual());
    player->preWalk(Plx::North);
    EXPECT_EQ(player->getStepDuration(), 70);
    // The second step lasts 70 ms, so 80 are needed to finish it. All of this stays below the 300
    // ms after which an unanswered step is dropped.
    run(80);
    player->preWalk(Plx::North);
    EXPECT_EQ(player->getStepDuration(), 80);
    // The three steps are still queued, yet the duration returns to 50: the queue counts just
    // while the camera follows the player.
    player->setCameraFollowed(false);
    EXPECT_EQ(player->getStepDuration(), 50);
}
