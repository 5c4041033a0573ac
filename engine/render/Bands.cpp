#include "engine/render/Bands.h"

#include <algorithm>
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
        helpers = std::min(helpers, count - 1);
        if (helpers > 0) helpers = start(helpers);
        if (helpers <= 0) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &job;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            active_ = helpers;
            invited_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        work(job, count);
        // The helpers are finishing their last jobs (a band takes tens of microseconds):
        // wait for them awake for a while, as going to sleep and being woken again can
        // cost more than the wait on a machine whose idle processors doze.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
        for (int i = 0; active_.load(std::memory_order_acquire) != 0; ++i) {
            pause();
            if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
        }
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return active_.load(std::memory_order_relaxed) == 0; });
        job_ = nullptr;
    }

private:
    static constexpr int kSpinMicros = 2000;

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // Answers how many helpers there are (fewer where threads cannot be made, as in a
    // browser build without them: there the first refusal is the answer for good, rather
    // than an exception thrown and caught at every run).
    int start(int helpers) {
        while (int(threads_.size()) < helpers && !refused_) {
            try {
                threads_.emplace_back([this] { loop(); });
            } catch (const std::system_error&) {
                refused_ = true;
                break;
            }
            threads_.back().detach();  // the pool lives as long as the process
        }
        return std::min(helpers, int(threads_.size()));
    }

    void work(const std::function<void(int)>& job, int count) {
        for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) job(i);
    }

    void loop() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen && invited_ > 0; });
            seen = generation_;
            --invited_;
            const std::function<void(int)>* job = job_;
            int count = count_;
            lock.unlock();
            work(*job, count);
            lock.lock();
            if (active_.fetch_sub(1, std::memory_order_release) == 1) done_.notify_one();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    bool refused_ = false;  // the system would not start a thread
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    std::atomic<int> active_{0};  // helpers still working on this generation
    int invited_ = 0;  // helpers still to join this generation
    uint64_t generation_ = 0;
    std::atomic<int> next_{0};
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

int defaultHelpers() {
    unsigned n = std::thread::hardware_concurrency();
    return n >= 4 ? 3 : n >= 2 ? 1 : 0;
}

}  // namespace eng::bands
