/*
 * Checks the status record that a worker thread fills and the window side reads, both through the
 * one object launcherUi returns. The setters store something only while its ready flag is set, so
 * the first test sets the flag and clears it at the end, which the second relies on.
 */
#include "launcher/ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The worker writes the shared record while the window side reads it.
TEST(LauncherUi, WorkerUpdatesAreSeenWholeByTheReader)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        ui.ready = true;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(i);
            setUiStatus("title " + n, "detail " + n);
            setUiProgress(i, 2000);
            setUiButtons(i % 2 == 0, false, true);
        }
        startUiFadeOut();
        done = true;
    });
    size_t reads = 0;
    while (!done) {
        // Held for one pass only, so the lock is free between reads.
        std::lock_guard guard(ui.lock);
        // Title and detail are always written together.
        if (ui.statusTitle.rfind("title ", 0) == 0) {
            // Cuts off "title " and "detail ", leaving the two numbers to compare.
            EXPECT_EQ(ui.statusTitle.substr(6), ui.statusDetail.substr(7));
        }
        EXPECT_GE(ui.progressTotal, 1);
        ++reads;
    }
    worker.join();
    std::lock_guard guard(ui.lock);
    EXPECT_EQ(ui.statusTitle, "title 1999");
    EXPECT_EQ(ui.progressDone, 1999);
    EXPECT_TRUE(ui.fading);
    // Guards against a run in which the loop checked nothing.
    EXPECT_GT(reads, 0u);
    ui.ready = false;
}

TEST(LauncherUi, WithoutWindowNothingIsStored)
{
    LauncherUi& ui = launcherUi();
    setUiStatus("ignored", "ignored");
    setUiProgress(5, 0);
    std::lock_guard guard(ui.lock);
    EXPECT_NE(ui.statusTitle, "ignored");
    EXPECT_NE(ui.progressDone, 5);
}
