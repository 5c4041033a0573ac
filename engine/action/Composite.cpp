/*
 * Turns the progress or frame time given to a group of actions into progress for the actions
 * inside it. Sequence and Spawn turn t into seconds, Repeat turns it into a count of runs, and all
 * three pass the result on through update(); RepeatForever instead passes dt to the inner step()
 * and restarts the inner action when it is done. startWithTarget() must come before update(),
 * since it resets the per-pass flags. An inner action can stop the whole group while it is being
 * updated, which is why target_ is tested again before a loop goes on.
 */
#include "engine/action/Composite.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// The retain() is the group's own hold on the clone, and the release() in each destructor is its
// counterpart.
FiniteTimeAction* ownClone(const FiniteTimeAction* a) {
    FiniteTimeAction* c = a->clone();
    c->retain();
    return c;
}

// Cycles far shorter than a frame would run many times per frame; past this bound the
// rest of that frame's time is dropped.
constexpr int kMaxCyclesPerFrame = 1000;

}  // namespace

// --- Sequence ---------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> steps) {
    return create(std::vector<FiniteTimeAction*>(steps));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& steps) {
    auto* seq = new Sequence();
    float total = 0.f;
    for (FiniteTimeAction* a : steps) {
        if (!a) continue;
        FiniteTimeAction* own = ownClone(a);
        float d = std::max(own->getDuration(), 0.f);
        seq->steps_.push_back(Step{own, total, d});
        total += d;
    }
    seq->initWithDuration(total);
    return handToPool(seq);
}

Sequence::~Sequence() {
    for (Step& s : steps_) s.action->release();
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> actions;
    actions.reserve(steps_.size());
    for (const Step& s : steps_) actions.push_back(s.action);
    return create(actions);
}

// Only the flags are reset here. The steps themselves start in ensureStarted(), once time reaches
// them, so that they read the node as the steps before left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Step& s : steps_) {
        s.started = false;
        s.fired = false;
        s.progress = 0.f;
    }
}

// Completed steps are stopped here too, because they stay started for the whole pass in case time
// swings back into them. The flag is cleared before the inner stop(), so a nested call does not
// stop a step twice.
void Sequence::stop() {
    for (Step& s : steps_) {
        if (!s.started) continue;
        s.started = false;
        s.action->stop();
    }
    ActionInterval::stop();
}

void Sequence::ensureStarted(Step& s) {
    if (s.started) return;
    s.started = true;
    s.progress = 0.f;
    s.action->startWithTarget(target_);
}

// A time within the slack of a step's end already belongs to the next timed step: with steps of
// 0.5 and 1 s, T = 0.5 gives the second. Times before 0 give the first timed step, times past the
// end the last.
int Sequence::stepAt(float T) const {
    int last = -1;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const Step& s = steps_[i];
        if (s.duration <= 0.f) continue;
        last = static_cast<int>(i);
        if (T + kActionTimeSlack < s.begin + s.duration) return last;
    }
    return last;
}

// Walks the steps in order, so a long frame still completes everything it passes. With a 0.5 s
// move, a callback and a 1 s move, a first update at T = 0.6 starts and completes the first move,
// fires the callback, then starts the second move at 0.1. The walk goes on past step k, so a
// callback at the very end still fires.
void Sequence::update(float t) {
    if (!target_) return;
    const float T = t * duration_;
    const int k = stepAt(T);
    int firstTimed = -1;
    // Only this step may receive negative progress. If there is none, k is -1 and the 0 s branch
    // handles every step.
    for (size_t i = 0; i < steps_.size() && firstTimed < 0; ++i)
        if (steps_[i].duration > 0.f) firstTimed = static_cast<int>(i);

    for (size_t i = 0; i < steps_.size(); ++i) {
        Step& s = steps_[i];
        const int idx = static_cast<int>(i);
        if (s.duration <= 0.f) {
            if (s.fired) continue;
            // Not reached yet; nothing after it is either.
            if (T + kActionTimeSlack < s.begin) break;
            ensureStarted(s);
            // Marked before the call, so a call that leads back into this sequence finds the step
            // already done.
            s.fired = true;
            s.action->update(1.f);
            if (!target_) return;
            continue;
        }
        if (idx < k) {
            ensureStarted(s);
            // Completes a step once. Without the test, ended steps would write their end values
            // again every frame.
            if (s.progress != 1.f) {
                s.progress = 1.f;
                s.action->update(1.f);
                if (!target_) return;
            }
            continue;
        }
        if (idx > k) break;

        // The step that holds T. Steps after it that a larger time reached go back to their
        // start first, newest first, so that the earlier values win.
        for (size_t j = steps_.size() - 1; j > i; --j) {
            Step& later = steps_[j];
            if (later.duration <= 0.f || !later.started || later.progress == 0.f) continue;
            // The step stays started, so when time moves forward again it goes on from the start
            // values it already has.
            later.progress = 0.f;
            later.action->update(0.f);
            if (!target_) return;
        }
        ensureStarted(s);
        const float end = s.begin + s.duration;
        // A last step that begins at 0.5 and lasts 1 s gets 1.3 at T = 1.8.
        float local = (T - s.begin) / s.duration;
        if (T + kActionTimeSlack >= end) {
            // Only the last timed step gets here; past its end it extrapolates.
            local = T > end ? 1.f + (T - end) / s.duration : 1.f;
        } else if (idx != firstTimed) {
            // stepAt() may choose a step up to the slack before it begins, which would give a tiny
            // negative progress.
            local = std::max(local, 0.f);
        }
        s.progress = local;
        s.action->update(local);
        if (!target_) return;
    }
}

// --- Spawn ------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn();
    float longest = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        FiniteTimeAction* own = ownClone(a);
        longest = std::max(longest, own->getDuration());
        spawn->parts_.push_back(Part{own});
    }
    spawn->initWithDuration(longest);
    return handToPool(spawn);
}

Spawn::~Spawn() {
    for (Part& p : parts_) p.action->release();
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> actions;
    actions.reserve(parts_.size());
    for (const Part& p : parts_) actions.push_back(p.action);
    return create(actions);
}

// All parts start together, unlike the steps of a Sequence. The progress of -1 lets a first update
// at 0 through, which would otherwise be skipped as unchanged.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Part& p : parts_) {
        p.fired = false;
        p.progress = -1.f;
        p.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    if (target_) {
        for (Part& p : parts_) p.action->stop();
    }
    ActionInterval::stop();
}

// With parts of 0.5 and 2 s, t = 0.5 gives T = 1: the short part is held at 1 and the long one
// gets 0.5. At t = 1.1 the long one gets 1.1.
void Spawn::update(float t) {
    if (!target_) return;
    const float T = t * duration_;
    for (Part& p : parts_) {
        const float d = p.action->getDuration();
        if (d <= 0.f) {
            if (p.fired || T + kActionTimeSlack < 0.f) continue;
            p.fired = true;
            p.action->update(1.f);
        } else {
            float local = T / d;
            // Shorter parts hold their end; the longest ones extrapolate past it.
            if (T + kActionTimeSlack >= d && (T <= d || d < duration_)) local = 1.f;
            // A part that has ended is not updated again, so it does not keep overwriting what
            // others do to the node.
            if (local == p.progress) continue;
            p.progress = local;
            p.action->update(local);
        }
        if (!target_) return;
    }
}

// --- Repeat -----------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, int times) {
    // A null action or a count below 1 leaves inner_ null and the duration 0; update() then does
    // nothing, as running_ stays false.
    auto* r = new Repeat();
    if (action && times > 0) {
        r->inner_ = ownClone(action);
        r->times_ = times;
    }
    r->initWithDuration(r->inner_ ? r->inner_->getDuration() * static_cast<float>(r->times_) : 0.f);
    return handToPool(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

Repeat* Repeat::clone() const {
    if (!inner_) return create(nullptr, 0);
    return create(inner_, times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    run_ = 0;
    running_ = false;
    if (inner_) {
        inner_->startWithTarget(target);
        running_ = true;
    }
}

void Repeat::stop() {
    if (running_) {
        running_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

// The restart makes the inner action read the node again, so a relative move goes on from where
// the last run ended.
bool Repeat::nextRun() {
    inner_->stop();
    ++run_;
    inner_->startWithTarget(target_);
    return target_ != nullptr;
}

void Repeat::update(float t) {
    if (!target_ || !running_ || run_ >= times_) return;
    const float d = inner_->getDuration();
    if (d <= 0.f) {
        // Every run happens now, each one whole.
        for (;;) {
            inner_->update(1.f);
            if (!target_) return;
            if (run_ + 1 >= times_) break;
            if (!nextRun()) return;
        }
        // Makes the test at the top of update() refuse further calls until the next
        // startWithTarget().
        run_ = times_;
        return;
    }
    const float runs = t * static_cast<float>(times_);
    // The slack is in seconds; dividing by d turns it into runs, the unit compared below.
    const float slack = kActionTimeSlack / d;
    // With 3 runs, t = 0.7 gives 2.1 and so run 2; runs 0 and 1 are completed first if still open.
    // At t = 1 the floor is 3, and the clamp keeps the last run, which ends at progress 1.
    const int k = std::clamp(static_cast<int>(std::floor(runs + slack)), 0, times_ - 1);
    while (run_ < k) {
        inner_->update(1.f);
        if (!target_) return;
        if (!nextRun()) return;
    }
    float local = 0.f;  // an ease went back into an ended run: hold this one at its start
    if (k == run_) {
        local = runs - static_cast<float>(k);
        if (k == times_ - 1) {
            if (runs + slack >= static_cast<float>(times_) && runs <= static_cast<float>(times_)) local = 1.f;
        } else {
            local = std::min(local, 1.f);
        }
        // Only the first run may go below its start; later ones can be chosen a little early
        // because of the slack.
        if (k > 0) local = std::max(local, 0.f);
    }
    inner_->update(local);
}

// --- RepeatForever ----------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* r = new RepeatForever();
    if (action) {
        r->inner_ = action->clone();
        r->inner_->retain();
    }
    return handToPool(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

RepeatForever* RepeatForever::clone() const { return create(inner_); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_ && inner_) inner_->stop();
    Action::stop();
}

// If a 0.35 s cycle has reached 0.4 s, it is restarted and stepped by the 0.05 s left over. The
// loop repeats this when one frame spans several cycles, and ends if the inner action stops this
// one.
void RepeatForever::step(float dt) {
    if (!target_ || !inner_) return;
    inner_->step(dt);
    for (int n = 0; target_ && inner_->isDone() && n < kMaxCyclesPerFrame; ++n) {
        const float d = inner_->getDuration();
        // May be a hair below zero when the cycle ended within the time slack; carrying
        // it keeps the next cycle's end on the clock too.
        const float overshoot = inner_->getElapsed() - d;
        inner_->stop();
        inner_->startWithTarget(target_);
        if (d <= kActionTimeSlack) break;  // a 0 s cycle runs once per frame
        inner_->step(overshoot);
    }
}

}  // namespace eng
