// Cancels from another thread, terminate and the worker's completions all at
// once (run under ThreadSanitizer too): every operation completes at most
// once, and the client starts again cleanly afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/core/dispatcher.h"
#include "httpevents.h"
#include "httpworld.h"
#include "net/http.h"
#include "support/support.h"

using namespace dvtest;
using namespace httptest;
using namespace std::chrono_literals;

TEST(HttpRaceTest, CancelTerminateAndCompletionsRace)
{
    HttpWorld world;
    WsPeer peer("echo");
    TempDir work("httprace");
    WorkDir cwd(work.path());
    world.installBundle(work.path());
    HttpEvents events;
    std::vector<int> all;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        g_http.init();
        std::vector<int> ids;
        // Twelve transfers, of which i % 4 makes three slow gets, three downloads and six small
        // gets; with the web socket added below, each round has 13 ids.
        for (int i = 0; i < 12; ++i)
            ids.push_back(i % 4 == 0 ? g_http.get(world.http("/slow/big.bin"), 5)
                                     : i % 4 == 1 ? g_http.download(world.https("/files/a.png"), "/r" + std::to_string(i), 5)
                                                  : g_http.get(world.http("/files/hello.txt"), 5));
        ids.push_back(g_http.ws(peer.url(), 5));
        std::atomic<bool> stop{false};
        // Reads ids without a lock, which works because the list is complete before the thread
        // starts and stays unchanged until the join.
        std::thread canceller([&] {
            for (std::size_t i = 0; !stop; i = (i + 1) % ids.size()) {
                g_http.cancel(ids[i]);
                // Goes on sending to the web socket even after the round has cancelled it, so
                // sends meet a closing socket too.
                g_http.wsSend(ids.back(), "x");
                std::this_thread::yield();
            }
        });
        // Waits 0, 15, 30 and 45 ms, so that terminate meets the transfers at a different stage in
        // each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 * round));
        g_dispatcher.poll();
        // The canceller is stopped only after terminate returns, so its calls overlap the whole
        // shutdown. The join must come before ids and stop go out of scope.
        g_http.terminate();
        stop = true;
        canceller.join();
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::this_thread::sleep_for(100ms);
    for (int id : all) {
        // None is accepted as well as one, since an operation may be cut off before it completes.
        // Ids of all rounds are checked together, so this also relies on ids not repeating after a
        // restart.
        EXPECT_LE(events.of(id, "onGet").size() + events.of(id, "onDownload").size(), 1u) << id;
        EXPECT_LE(events.of(id, "onWsClose").size() + events.of(id, "onWsError").size(), 1u) << id;
    }
    g_http.init();
    const int id = g_http.get(world.http("/files/hello.txt"), 5);
    EXPECT_EQ(events.one(id, "onGet").args.at(3), "hello from nginx\n");
    g_http.terminate();
}
