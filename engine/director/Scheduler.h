// The scheduler calls timed callbacks on the frame clock and runs the action manager.
// Tasks handed to the main thread (network completions) go to the engine's queue
// (MainThreadQueue), which the director runs at the start of the next frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/scene/NodeRuntime.h"

namespace eng {

class Scheduler : public NodeTimers {
public:
    using Callback = std::function<void(float dt)>;

    // Calls fn every `interval` s (0 = every frame) `repeat` extra times (-1 = forever)
    // after an initial `delay`, for as long as target is not paused. A second schedule of
    // the same (target, key) replaces the first.
    void schedule(Callback fn, void* target, const std::string& key, float interval, int repeat,
                  float delay, bool paused) override;
    void unschedule(void* target, const std::string& key) override;
    void unscheduleAllForTarget(void* target) override;
    bool isScheduled(void* target, const std::string& key) const;
    void pauseTarget(void* target) override;
    void resumeTarget(void* target) override;

    // Thread-safe: queue fn to run on the main thread at the next frame (the engine's
    // main-thread queue).
    static void performInMainThread(std::function<void()> fn);
    // Runs the queued main-thread tasks (the director does this at the top of a frame).
    static void runMainThreadTasks();

    // Drops every timer without running it (a reset).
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
};

}  // namespace eng
