// Tasks handed to the main thread (network completions, a capture): run at the start of
// the next frame, in the order they were queued. post() may be called from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
public:
    void post(std::function<void()> fn);
    // Runs what was queued before the call; tasks queued by those wait for the next run.
    void run();
    // Drops every queued task without running it.
    void clear();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace eng
