// The band pool: every job of a run is done once, whatever the number of jobs and of
// helpers, run after run (each helper starts from its own stretch and then takes from the
// others'; the first runs of a process start their helpers while the job is out), and a
// run returns only when all its jobs are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/render/Bands.h"

namespace {

TEST(BandPool, EveryJobRunsOnceWhateverTheJobsAndHelpers) {
    struct Case {
        int jobs, helpers;
    };
    const Case cases[] = {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {7, 3}, {16, 3}, {17, 1}, {5, 7}, {64, 7}, {40, 20}};
    for (int round = 0; round < 50; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.helpers << " helpers, round " << round);
            std::vector<std::atomic<int>> done(size_t(c.jobs));
            eng::bands::run(c.jobs, c.helpers, [&](int i) {
                ASSERT_GE(i, 0);
                ASSERT_LT(i, c.jobs);
                // Uneven jobs, so that the takers run out of their own at different times.
                if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
                done[size_t(i)].fetch_add(1);
            });
            for (int i = 0; i < c.jobs; ++i) ASSERT_EQ(done[size_t(i)].load(), 1) << "job " << i;
        }
}

TEST(BandPool, AJobHeldUpIsWaitedFor) {
    std::atomic<bool> slowDone{false};
    eng::bands::run(8, 3, [&](int i) {
        if (i == 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            slowDone = true;
        }
    });
    EXPECT_TRUE(slowDone.load());
}

// A photo's run grows the pool to a thread a processor; a frame's next run on three
// helpers is still shared by four threads at most, not by every thread the pool has.
TEST(BandPool, ARunUsesAtMostItsHelpersAfterABiggerRunGrewThePool) {
    eng::bands::run(15, 14, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    for (int round = 0; round < 20; ++round) {
        std::mutex m;
        std::set<std::thread::id> takers;
        eng::bands::run(64, 3, [&](int) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            std::lock_guard<std::mutex> lock(m);
            takers.insert(std::this_thread::get_id());
        });
        ASSERT_LE(takers.size(), 4u) << "round " << round;
    }
}

}  // namespace
