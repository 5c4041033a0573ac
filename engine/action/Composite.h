// Composite actions: run other actions one after another (Sequence), together (Spawn), a
// number of times (Repeat) or for ever (RepeatForever). Each keeps its own clones of the
// actions it is given; null entries are skipped.
//
// Composites drive their inner actions through update(t), so an ease around a composite
// bends the time of the whole thing with one curve.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/action/Action.h"

namespace eng {

// Runs its steps one after another; its duration is the sum of theirs.
//
// - A step starts when the sequence reaches it (a MoveBy moves from where the previous step
//   left the node). When one frame passes a step's end, that step is completed (progress 1)
//   before the next one starts, so the node is exactly at the end of a move when a
//   callback placed after it fires, in the frame the move ends.
// - Steps of 0 s (instant actions, 0 s intervals) happen once per pass, when the sequence
//   time reaches them; an ease that swings the time back and forth never repeats them.
// - When an ease swings the time back into an earlier step, the later steps are set back
//   to their start (progress 0, newest first) and the earlier step continues from where it
//   began in this pass, so the node follows the curve without drift. Time before 0 or past
//   the end is extrapolated by the first or last step with a duration.
// - If a step stops the sequence (a callback stopping its node's actions), nothing more of
//   the sequence runs.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> steps);
    static Sequence* create(const std::vector<FiniteTimeAction*>& steps);
    template <class... A>
    static Sequence* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    size_t getStepCount() const { return steps_.size(); }

protected:
    Sequence() = default;
    ~Sequence() override;

private:
    struct Step {
        FiniteTimeAction* action;  // retained
        float begin;               // seconds from the start of the sequence
        float duration;
        bool started = false;
        bool fired = false;        // a 0 s step has happened in this pass
        float progress = 0.f;      // last progress handed to a step with a duration
    };
    void ensureStarted(Step& s);
    // Index of the step with a duration that holds time T, or -1 if none has a duration.
    int stepAt(float T) const;

    std::vector<Step> steps_;
};

// Runs its actions at the same time; its duration is the longest of theirs. Shorter ones
// hold their end state while the longer ones go on. 0 s actions happen once per pass.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Spawn* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Spawn() = default;
    ~Spawn() override;

private:
    struct Part {
        FiniteTimeAction* action;  // retained
        bool fired = false;
        float progress = -1.f;
    };
    std::vector<Part> parts_;
};

// Runs an action `times` times in a row (each run starts from where the last one ended);
// its duration is times x the inner duration. A 0 s inner action runs `times` times in one
// frame. If an ease swings the time back into an earlier run, the current run is held at
// its start (an ended run cannot be taken back).
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, int times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Repeat() = default;
    ~Repeat() override;

private:
    // Ends the current run and starts the next; false when stopped meanwhile.
    bool nextRun();

    FiniteTimeAction* inner_ = nullptr;  // retained
    int times_ = 0;
    int run_ = 0;           // index of the run in progress
    bool running_ = false;  // inner_ has been started and not stopped
};

// Runs an interval action again and again; never done. Time past the end of one cycle is
// carried into the next, so cycles stay on the clock (ten 0.35 s cycles take 3.5 s, not
// eleven frames each). Cycles of 0 s run once per frame.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float) override {}
    bool isDone() const override { return false; }
    void stop() override;
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

private:
    ActionInterval* inner_ = nullptr;  // retained
};

}  // namespace eng
