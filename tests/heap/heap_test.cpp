// What the process keeps of freed memory under the heap settings of
// stdext::retain_freed_heap: a large transient buffer goes back to the system
// whichever thread built and freed it, while the many small blocks a load
// frees stay for the next load.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/stdext/heap.h"
#include "net/boundedjson.h"

namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * long(sysconf(_SC_PAGESIZE) / 1024);
}

// As a login answer arrives and is parsed: a text grown by appends to 4 MB,
// then copied once.
void transientAnswer()
{
    std::string body;
    const std::string chunk(16384, 'x');
    while (body.size() < 4'000'000)
        body.append(chunk);
    std::string parsed = body;
    std::memset(parsed.data(), 'y', parsed.size());
}

// As a load builds its nodes: 40 MiB in blocks of 4 KiB.
void smallBlocks()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 10240; ++i) {
        blocks.emplace_back(new char[4096]);
        std::memset(blocks.back().get(), 1, 4096);
    }
}

// As a login service's answer of many small values arrives: 65,000
// characters in 4 MB, under the client's 4 MiB cap.
const std::string& manyCharacters()
{
    static const std::string text = [] {
        std::string json = R"({"session":"0123","playdata":{"worlds":[{"id":0,"name":"World"}],"characters":[)";
        for (int i = 0; i < 65000; ++i)
            json += (i ? "," : "") + std::string(R"({"name":"Character )") + std::to_string(i) +
                    R"(","worldid":0,"level":8,"vocation":"N"})";
        return json + "]}}";
    }();
    return text;
}

// As the login reads one on a worker: the tree built, read and freed.
void readAnswer()
{
    ParsedJson answer;
    answer.parse(manyCharacters());
    if (!answer.document || (*answer.document)["playdata"]["characters"].size() != 65000)
        std::abort();
    answer.release();
}

// As a worker records frames of a game: 30 MB in blocks past the thread
// cache's sizes, freed in the order they were made, so that they end at
// the top of its arena.
void recordFrames()
{
    std::vector<char*> blocks;
    blocks.reserve(15000);
    for (int i = 0; i < 15000; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(2000)));
        std::memset(blocks.back(), 1, 2000);
    }
    for (char* block : blocks)
        std::free(block);
}

// Each of `threads` long-lived threads, as the thread pool's workers are,
// does `work` once while all of them are alive, so each has an arena of its
// own. The resident growth in KiB after the work is freed, with every thread
// still alive; with `release`, once another thread has released the freed
// heap and each of them has followed.
long growthAfter(int threads, void (*work)(), bool release = false)
{
    std::barrier started(threads + 1), go(threads + 1), done(threads + 1), released(threads + 1),
        followed(threads + 1), leave(threads + 1);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            started.arrive_and_wait();
            go.arrive_and_wait();
            work();
            done.arrive_and_wait();
            released.arrive_and_wait();
            // As a worker does after its next task.
            if (release)
                stdext::follow_heap_release();
            followed.arrive_and_wait();
            leave.arrive_and_wait();
        });
    started.arrive_and_wait();
    const long before = residentKiB();
    go.arrive_and_wait();
    done.arrive_and_wait();
    // As a game's end does on the logic thread.
    if (release)
        stdext::release_freed_heap();
    released.arrive_and_wait();
    followed.arrive_and_wait();
    const long after = residentKiB();
    leave.arrive_and_wait();
    for (auto& thread : pool)
        thread.join();
    return after - before;
}

// As a game's creatures and texts are freed at its end while the blocks
// around them live on: 40 MiB in blocks of 16 KiB, every other one freed, the
// free pages then handed back.
std::vector<std::unique_ptr<char[]>> s_survivors;
void scatteredThenReleased()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2560; ++i) {
        blocks.emplace_back(new char[16384]);
        std::memset(blocks.back().get(), 1, 16384);
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        s_survivors.push_back(std::move(blocks[i]));
    blocks.clear();
    stdext::release_freed_heap();
}

} // namespace

TEST(Heap, AGamesScatteredBlocksGoBackWhenItEnds)
{
    ASSERT_TRUE(stdext::retain_freed_heap());
    const long growth = growthAfter(1, scatteredThenReleased);
    s_survivors.clear();
    RecordProperty("keptKiB", std::to_string(growth));
    // The 20 MiB still alive, and a page or so of each 16 KiB freed between
    // them (where a block's header lies): all 40 MiB kept without the release.
    EXPECT_LT(growth, 30 * 1024) << "KiB kept of 40 MiB, half of it freed in scattered 16 KiB blocks";
}

TEST(Heap, ALargeTransientBufferGoesBackFromEveryThread)
{
    ASSERT_TRUE(stdext::retain_freed_heap());
    // Twelve workers: the thread pool's most.
    const long growth = growthAfter(12, transientAnswer);
    RecordProperty("keptKiB", std::to_string(growth));
    // Each answer peaks at about 16 MB (the grown text, its last growth step
    // and the copy): kept, that is 190 MB.
    EXPECT_LT(growth, 24 * 1024) << "KiB kept after 12 threads built and freed 4 MB answers";
}

TEST(Heap, TheSmallBlocksOfALoadStayForTheNext)
{
    ASSERT_TRUE(stdext::retain_freed_heap());
    const long growth = growthAfter(1, smallBlocks);
    RecordProperty("keptKiB", std::to_string(growth));
    EXPECT_GT(growth, 32 * 1024) << "KiB kept of 40 MiB freed in 4 KiB blocks";
}

TEST(Heap, ALoginAnswerOfManySmallValuesGoesBackOnceRead)
{
    ASSERT_TRUE(stdext::retain_freed_heap());
    manyCharacters();
    // Twelve workers, each reading one answer: kept, each tree's 30 MB or
    // more stayed in its worker's arena, 400 MB in all.
    const long growth = growthAfter(12, readAnswer);
    RecordProperty("keptKiB", std::to_string(growth));
    EXPECT_LT(growth, 24 * 1024) << "KiB kept after 12 threads read answers of 65,000 characters";
}

TEST(Heap, WhatAWorkerFreedGoesBackAfterAGamesEnd)
{
    ASSERT_TRUE(stdext::retain_freed_heap());
    // The top of each worker's arena, which malloc_trim leaves: kept, 30 MB
    // a worker.
    const long growth = growthAfter(4, recordFrames, true);
    RecordProperty("keptKiB", std::to_string(growth));
    EXPECT_LT(growth, 16 * 1024) << "KiB kept after 4 threads recorded and freed 30 MB each";
}
