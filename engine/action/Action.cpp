#include "engine/action/Action.h"

#include <algorithm>

#include "engine/core/Assert.h"

namespace eng {

void Action::startWithTarget(Node* target) {
    originalTarget_ = target_ = target;
}

void Action::stop() { target_ = nullptr; }

bool ActionInterval::initWithDuration(float d) {
    duration_ = std::max(d, 0.f);
    elapsed_ = 0.f;
    done_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.f;
    done_ = false;
}

void ActionInterval::step(float dt) {
    if (!ENG_ASSERT(target_, "step of an action that is not running")) return;
    // Every step counts its frame: an action started at time T (between frames, or in a
    // callback, which the manager defers to the next frame) ends in the frame at T + d.
    elapsed_ += dt;
    // A tiny tolerance keeps sums of 1/30 s steps from missing a whole frame.
    bool finished = elapsed_ + kActionTimeSlack >= duration_;
    float t = duration_ > 0.f && !finished ? std::clamp(elapsed_ / duration_, 0.f, 1.f) : 1.f;
    update(t);
    done_ = finished;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (!ENG_ASSERT(target_, "step of an action that is not running")) return;
    done_ = true;
    update(1.f);
}

}  // namespace eng
