/*
 * Computes the easing curves and applies them to an inner action. The curves are plain functions
 * of progress, while ActionEase keeps the clock: its update() bends t with ease() and hands the
 * result to the inner update(), so the inner action's own step() is not used. Start and stop are
 * passed on so that both actions run on the same target.
 */
#include "engine/action/Ease.h"

#include <cmath>

namespace eng {

namespace ease {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Curves are evaluated in double so that values near the ends stay exact in float.
double bounceOutD(double t) {
    // Each shift of t puts zero at the middle of its parabola, where the curve touches that floor.
    // For t = 0.5 the second branch gives u = -0.04545 and 7.5625 u^2 + 0.75 = 0.765625.
    constexpr double k = 7.5625, w = 2.75;
    if (t < 1.0 / w) return k * t * t;
    if (t < 2.0 / w) {
        t -= 1.5 / w;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / w) {
        t -= 2.25 / w;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / w;
    return k * t * t + 0.984375;
}

// 2^(-10 u) sin((u - p/4) 2pi / p): the decaying swing shared by the elastic curves.
double swing(double u, double p) { return std::exp2(-10.0 * u) * std::sin((u - p / 4.0) * kTwoPi / p); }

}  // namespace

float exponentialIn(float t) {
    // The formula alone would give 2^-10, about 0.001, so the node would not begin exactly at its
    // start.
    if (t == 0.f) return 0.f;
    return static_cast<float>(std::exp2(10.0 * (t - 1.0)));
}

float exponentialOut(float t) {
    if (t == 1.f) return 1.f;
    return static_cast<float>(1.0 - std::exp2(-10.0 * t));
}

float exponentialInOut(float t) {
    if (t == 0.f || t == 1.f) return t;
    double u = 2.0 * t - 1.0;
    if (u < 0.0) return static_cast<float>(0.5 * std::exp2(10.0 * u));
    return static_cast<float>(0.5 * (2.0 - std::exp2(-10.0 * u)));
}

float cubicIn(float t) {
    double d = t;
    return static_cast<float>(d * d * d);
}

float cubicOut(float t) {
    double u = t - 1.0;
    return static_cast<float>(u * u * u + 1.0);
}

float cubicInOut(float t) {
    double d = t;
    if (d < 0.5) return static_cast<float>(4.0 * d * d * d);
    double u = d - 1.0;
    return static_cast<float>(1.0 + 4.0 * u * u * u);
}

float bounceOut(float t) {
    if (t == 0.f || t == 1.f) return t;
    return static_cast<float>(bounceOutD(t));
}

float bounceIn(float t) {
    if (t == 0.f || t == 1.f) return t;
    return static_cast<float>(1.0 - bounceOutD(1.0 - t));
}

float bounceInOut(float t) {
    if (t == 0.f || t == 1.f) return t;
    double d = t;
    if (d < 0.5) return static_cast<float>(0.5 * (1.0 - bounceOutD(1.0 - 2.0 * d)));
    return static_cast<float>(0.5 * (1.0 + bounceOutD(2.0 * d - 1.0)));
}

float elasticOut(float t, float period) {
    if (t == 0.f || t == 1.f) return t;
    return static_cast<float>(1.0 + swing(t, period));
}

float elasticIn(float t, float period) {
    if (t == 0.f || t == 1.f) return t;
    double u = t - 1.0;
    return static_cast<float>(-std::exp2(10.0 * u) * std::sin((u - period / 4.0) * kTwoPi / period));
}

float elasticInOut(float t, float period) {
    if (t == 0.f || t == 1.f) return t;
    // u runs from -1 to 1. Both halves give 0.5 at u = 0 for any period, so the curve has no jump
    // there.
    double u = 2.0 * t - 1.0;
    if (u < 0.0)
        return static_cast<float>(-0.5 * std::exp2(10.0 * u) * std::sin((u - period / 4.0) * kTwoPi / period));
    return static_cast<float>(1.0 + 0.5 * swing(u, period));
}

}  // namespace ease

// The inner action must not be null; the create() functions test for that first. Taking over its
// duration makes progress 1 here the inner end as well.
void ActionEase::initWithAction(ActionInterval* inner) {
    inner_ = inner->clone();
    inner_->retain();
    initWithDuration(inner_->getDuration());
}

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::update(float t) {
    if (!target_) return;
    inner_->update(ease(t));
}

void ActionEase::stop() {
    // A null target_ means the ease is not running, so the inner action is left alone.
    if (target_) inner_->stop();
    ActionInterval::stop();
}

}  // namespace eng
