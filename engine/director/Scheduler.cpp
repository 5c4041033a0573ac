/*
 * Keeps timers in one list, told apart by target and key, and steps them on the frame clock ahead
 * of the actions. An update adds dt to each timer that is not paused and calls its callback once
 * the elapsed time reaches the due length. Callbacks may schedule or remove timers meanwhile, so
 * removal during an update only marks an entry.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"

namespace eng {

void Scheduler::schedule(Callback fn, void* target, const std::string& key, float interval,
                         int repeat, float delay, bool paused) {
    unschedule(target, key);
    timers_.push_back(Timer{target, key, std::move(fn), std::max(interval, 0.f), repeat,
                            std::max(delay, 0.f), 0.f, false, paused, false});
}

void Scheduler::unschedule(void* target, const std::string& key) {
    for (auto& t : timers_)
        if (!t.removed && t.target == target && t.key == key) t.removed = true;
    // Erasing during an update would shift the entries its index loop is walking, so marked timers
    // wait for the end of it.
    if (!updating_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t.removed; }),
                      timers_.end());
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& t : timers_)
        if (t.target == target) t.removed = true;
    if (!updating_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t.removed; }),
                      timers_.end());
}

bool Scheduler::isScheduled(void* target, const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return !t.removed && t.target == target && t.key == key;
    });
}

void Scheduler::pauseTarget(void* target) {
    for (auto& t : timers_)
        if (t.target == target) t.paused = true;
}

void Scheduler::resumeTarget(void* target) {
    for (auto& t : timers_)
        if (t.target == target) t.paused = false;
}

void Scheduler::performInMainThread(std::function<void()> fn) { Engine::get().mainThread().post(std::move(fn)); }

void Scheduler::runMainThreadTasks() { Engine::get().mainThread().run(); }

void Scheduler::clear() {
    // Swapped out first: destroying a callback may release a node that unschedules itself.
    std::vector<Timer> timers;
    timers.swap(timers_);
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Timers scheduled by a callback of this update start with the next one.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (timers_[i].removed || timers_[i].paused) continue;
        Timer& t = timers_[i];
        t.elapsed += dt;
        // A delay sets only the first call, and a zero delay falls back to the interval: delay 2
        // with interval 0.5 is due at 2 s, 2.5 s and 3 s.
        float due = t.firstDone ? t.interval : (t.delay > 0.f ? t.delay : t.interval);
        if (t.elapsed + 1e-6f < due) continue;
        t.elapsed = 0.f;
        t.firstDone = true;
        // With repeat 2 there are three calls, made at 2, 1 and 0; the one at 0 is the last. A
        // negative repeat is not counted down.
        bool last = t.repeat == 0;
        if (t.repeat > 0) --t.repeat;
        Callback fn = t.fn;  // the callback may schedule more timers (reallocating the list)
        // Marked before the call, so a callback that schedules the same key again adds a fresh
        // timer this mark does not touch.
        if (last) timers_[i].removed = true;
        fn(due > 0.f ? due : dt);
    }
    updating_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t.removed; }),
                  timers_.end());
    actions_.update(dt);
}

}  // namespace eng
