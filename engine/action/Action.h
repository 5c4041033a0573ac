// Action: a timed change of a node (its target), stepped by the action manager once per
// frame while the target is on the stage.
//
// Finite actions have a duration; `update(t)` receives the progress t in [0, 1]. An
// action is started with `startWithTarget`, stepped with `step(dt)` and is done when
// `isDone()` answers true. Every action can be cloned, so one description can be run on
// several nodes; composite actions and eases keep their own clones of the actions they are
// given, so the same action may be handed to several of them.
//
// Factories (`X::create(...)`) and `clone()` hand the new action to the auto-release pool;
// running it (or putting it in a composite) keeps it alive.
//
// A stopped action has no target: composites check `getTarget()` after calling into their
// inner actions, because a callback may have stopped the whole tree.
#pragma once

#include "engine/core/Ref.h"

namespace eng {

class Node;

// Slack when comparing accumulated frame times (sums of 1/30 s) with durations, in seconds.
inline constexpr float kActionTimeSlack = 1e-5f;

class Action : public Ref {
public:
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Called when the action is removed before it finished, or after it finished.
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds of the frame clock.
    virtual void step(float dt) = 0;
    // Progress in [0, 1]; for instant actions called once with 1.
    virtual void update(float t) = 0;

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;
    template <class T>
    static T* handToPool(T* action) {
        action->autorelease();
        return action;
    }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = -1;
};

// An action with a duration (possibly 0).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0.f;
};

// An action spread over time: elapsed time accumulates; progress = elapsed / duration.
// A zero-length interval completes on its first step (the next frame).
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float d);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    float getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;

protected:
    float elapsed_ = 0.f;
    bool done_ = false;
};

// An action that happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    ActionInstant* clone() const override = 0;

protected:
    bool done_ = false;
};

}  // namespace eng
