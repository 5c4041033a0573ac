// The scheduler calls timed callbacks on the frame clock and runs the action manager.
// It also holds the queue of tasks handed to the main thread (network completions),
// which are run at the start of the next frame, in the order they were queued.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/action/ActionManager.h"

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;

    // Calls fn every `interval` s (0 = every frame) `repeat` extra times (-1 = forever)
    // after an initial `delay`, for as long as target is not paused. A second schedule of
    // the same (target, key) replaces the first.
    void schedule(Callback fn, void* target, const std::string& key, float interval, int repeat,
                  float delay, bool paused);
    void unschedule(void* target, const std::string& key);
    void unscheduleAllForTarget(void* target);
    bool isScheduled(void* target, const std::string& key) const;
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Thread-safe: queue fn to run on the main thread at the next frame.
    void performInMainThread(std::function<void()> fn);
    // Runs the queued main-thread tasks (the director does this at the top of a frame).
    void runMainThreadTasks();

    // Drops every timer and queued task without running them (director reset).
    void clear();

    // One frame: timers, then actions.
    void update(float dt);

    ActionManager& actionManager() { return actions_; }

private:
    struct Timer {
        void* target;
        std::string key;
        Callback fn;
        float interval;
        int repeat;       // extra calls left after the first; -1 forever
        float delay;
        float elapsed = 0.f;
        bool firstDone = false;
        bool paused;
        bool removed = false;
    };

    std::vector<Timer> timers_;
    bool updating_ = false;
    ActionManager actions_;

    std::mutex taskMutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace eng
