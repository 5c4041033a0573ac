#include "engine/render/Bands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

namespace eng::bands {
namespace {

class Pool {
public:
    void run(int count, int helpers, const std::function<void(int)>& job) {
        helpers = std::min({helpers, count - 1, int(kMaxTakers) - 1});
        if (refused_) helpers = std::min(helpers, int(threads_.size()));
        if (helpers <= 0) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        job_ = &job;
        // Each taker's own stretch of jobs, the same from run to run: a helper paints the
        // same rows frame after frame, which its cache still holds.
        takers_ = helpers + 1;
        for (int p = 0; p < takers_; ++p)
            ranges_[size_t(p)].store(pack(count * p / takers_, count * (p + 1) / takers_), std::memory_order_relaxed);
        active_.store(helpers, std::memory_order_relaxed);
        ++generation_;
        // Only this run's helpers are woken, each on its own: a pool grown by a photo's
        // run would otherwise wake all of its threads for a frame's three (and they would
        // crowd one lock before the first could start).
        for (int h = 1; h <= std::min(helpers, int(threads_.size())); ++h) call(h);
        // Helpers not started yet are started now, with the job already out: each starts
        // on it as soon as it runs, instead of all waiting for the last to be made.
        if (int made = start(helpers); made < helpers) active_.fetch_sub(helpers - made, std::memory_order_relaxed);
        work(0, job);
        // The helpers are finishing their last jobs (a band takes tens of microseconds):
        // wait for them awake for a while, as going to sleep and being woken again can
        // cost more than the wait on a machine whose idle processors doze.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
        for (int i = 0; active_.load(std::memory_order_acquire) != 0; ++i) {
            pause();
            if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
        }
        std::unique_lock<std::mutex> lock(doneLock_);
        done_.wait(lock, [this] { return active_.load(std::memory_order_acquire) == 0; });
        job_ = nullptr;
    }

private:
    static constexpr int kSpinMicros = 2000;
    static constexpr size_t kMaxTakers = 16;

    // Where one helper sleeps between runs: the run it is called to, once it is called.
    struct Slot {
        std::mutex m;
        std::condition_variable cv;
        uint64_t called = 0;
    };

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    void call(int helper) {
        Slot& s = slots_[size_t(helper)];
        {
            std::lock_guard<std::mutex> lock(s.m);
            s.called = generation_;
        }
        s.cv.notify_one();
    }

    // Answers how many helpers there are (fewer where threads cannot be made, as in a
    // browser build without them: there the first refusal is the answer for good, rather
    // than an exception thrown and caught at every run). A helper made now is called to
    // the run that is out.
    int start(int helpers) {
        while (int(threads_.size()) < helpers && !refused_) {
            const int self = int(threads_.size()) + 1;  // the taker this helper always is
            call(self);
            try {
                threads_.emplace_back([this, self] { loop(self); });
            } catch (const std::system_error&) {
                refused_ = true;
                break;
            }
            threads_.back().detach();  // the pool lives as long as the process
        }
        return std::min(helpers, int(threads_.size()));
    }

    static uint64_t pack(int begin, int end) { return uint64_t(uint32_t(begin)) << 32 | uint32_t(end); }

    // Takes the first job of one's own stretch; when it is empty, the last of another's
    // (so that an owner woken late still finds its first rows).
    void work(int self, const std::function<void(int)>& job) {
        for (;;) {
            int i = take(self, true);
            for (int k = 1; i < 0 && k < takers_; ++k) i = take((self + k) % takers_, false);
            if (i < 0) return;
            job(i);
        }
    }

    int take(int p, bool front) {
        std::atomic<uint64_t>& r = ranges_[size_t(p)];
        uint64_t v = r.load(std::memory_order_relaxed);
        for (;;) {
            int begin = int(v >> 32), end = int(uint32_t(v));
            if (begin >= end) return -1;
            uint64_t next = front ? pack(begin + 1, end) : pack(begin, end - 1);
            if (r.compare_exchange_weak(v, next, std::memory_order_relaxed)) return front ? begin : end - 1;
        }
    }

    void loop(int self) {
        Slot& s = slots_[size_t(self)];
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(s.m);
                s.cv.wait(lock, [&] { return s.called != seen; });
                seen = s.called;
            }
            // The slot's lock orders this after the caller's writes of the run.
            work(self, *job_);
            if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(doneLock_);
                done_.notify_one();
            }
        }
    }

    std::array<Slot, kMaxTakers> slots_;
    std::mutex doneLock_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;  // the caller's alone (one caller at a time)
    bool refused_ = false;  // the system would not start a thread
    const std::function<void(int)>* job_ = nullptr;
    std::atomic<int> active_{0};  // helpers still working on this run
    uint64_t generation_ = 0;
    int takers_ = 1;  // this run's: the caller and its helpers
    std::array<std::atomic<uint64_t>, kMaxTakers> ranges_{};  // each taker's [begin, end), packed
};

Pool* g_pool = nullptr;  // never destroyed: its threads may outlive main
std::mutex g_callers;    // one caller at a time: the pool has one job slot

}  // namespace

void run(int count, int helpers, const std::function<void(int)>& job) {
    static std::once_flag once;
    std::call_once(once, [] {
        g_pool = new Pool();
        // A forked child has none of the workers: it starts a pool of its own.
        pthread_atfork(nullptr, nullptr, [] {
            new (&g_callers) std::mutex();
            g_pool = new Pool();
        });
    });
    std::lock_guard<std::mutex> lock(g_callers);
    g_pool->run(count, helpers, job);
}

int photoHelpers() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;
#else
    unsigned n = std::thread::hardware_concurrency();
    return n > 1 ? int(n) - 1 : 0;
#endif
}

int defaultHelpers() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads to share bands with: a frame cut into bands would only walk its draw
    // list once a band on the one thread there is.
    return 0;
#else
    // The caller and its helpers are up to half the processors (the rest is left to the
    // decode-ahead threads, the window's own and the system), and three helpers where
    // there are four. On a machine of fifteen, six helpers draw chapter 2's busiest frame
    // in about 0.65 ms instead of 1.0 with three, and a seventh made every frame measured
    // 0-11 % slower (more threads contend for the caches than a frame can use).
    unsigned n = std::thread::hardware_concurrency();
    return n >= 4 ? int(std::clamp(n / 2, 4u, 8u)) - 1 : n >= 2 ? 1 : 0;
#endif
}

}  // namespace eng::bands
