// Eases: bend the time of any interval action (a move, a Sequence, a Spawn, ...) with one
// curve. The ease hands the curve's value for its own progress to the inner action, so
// around a sequence one curve spans every step.
//
// The curves, for progress t in [0, 1] (every curve gives exactly 0 at 0 and 1 at 1):
//   exponential in      2^(10 (t - 1))                     (0 at t = 0)
//   exponential out     1 - 2^(-10 t)                       (1 at t = 1)
//   exponential in-out  t < 1/2: 2^(10 (2t - 1)) / 2,  else (2 - 2^(-10 (2t - 1))) / 2
//   cubic in            t^3
//   cubic out           (t - 1)^3 + 1
//   cubic in-out        t < 1/2: 4 t^3,  else 1 + 4 (t - 1)^3
//   bounce out          four parabolas of 7.5625 u^2, joined at t = 1/2.75, 2/2.75,
//                       2.5/2.75, with floors 0, 0.75, 0.9375, 0.984375
//   bounce in           1 - bounceOut(1 - t)
//   bounce in-out       t < 1/2: (1 - bounceOut(1 - 2t)) / 2,  else (1 + bounceOut(2t - 1)) / 2
//   elastic out (p)     1 + 2^(-10 t) sin((t - p/4) 2pi / p)
//   elastic in (p)      -2^(10 (t - 1)) sin((t - 1 - p/4) 2pi / p)
//   elastic in-out (p)  u = 2t - 1;  u < 0: -2^(10 u) sin((u - p/4) 2pi / p) / 2,
//                       else 1 + 2^(-10 u) sin((u - p/4) 2pi / p) / 2
// The period p defaults to 0.3 for all three elastic curves. Elastic curves leave [0, 1];
// the inner action extrapolates (see Sequence for how it handles that).
#pragma once

#include "engine/action/Action.h"

namespace eng {

namespace ease {
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
inline constexpr float kDefaultElasticPeriod = 0.3f;
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
}  // namespace ease

// Base of every ease: owns a clone of the inner action; its duration is the inner one's.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    ActionInterval* getInnerAction() const { return inner_; }
    // The curve value for progress t.
    virtual float ease(float t) const = 0;

protected:
    ActionEase() = default;
    ~ActionEase() override;
    void initWithAction(ActionInterval* inner);

    ActionInterval* inner_ = nullptr;  // retained
};

// An ease with a fixed curve.
template <float (*Curve)(float)>
class CurveEase : public ActionEase {
public:
    // Null for a null inner action.
    static CurveEase* create(ActionInterval* inner) {
        if (!inner) return nullptr;
        auto* e = new CurveEase();
        e->initWithAction(inner);
        return handToPool(e);
    }
    CurveEase* clone() const override { return create(inner_); }
    float ease(float t) const override { return Curve(t); }

protected:
    CurveEase() = default;
};

// An elastic ease; the period (in units of progress) sets how fast it swings.
template <float (*Curve)(float, float)>
class ElasticEase : public ActionEase {
public:
    // Null for a null inner action; a period that is not positive means the default.
    static ElasticEase* create(ActionInterval* inner, float period = ease::kDefaultElasticPeriod) {
        if (!inner) return nullptr;
        auto* e = new ElasticEase();
        e->initWithAction(inner);
        e->period_ = period > 0.f ? period : ease::kDefaultElasticPeriod;
        return handToPool(e);
    }
    ElasticEase* clone() const override { return create(inner_, period_); }
    float ease(float t) const override { return Curve(t, period_); }
    float getPeriod() const { return period_; }

protected:
    ElasticEase() = default;

private:
    float period_ = ease::kDefaultElasticPeriod;
};

using EaseExponentialIn = CurveEase<&ease::exponentialIn>;
using EaseExponentialOut = CurveEase<&ease::exponentialOut>;
using EaseExponentialInOut = CurveEase<&ease::exponentialInOut>;
using EaseCubicIn = CurveEase<&ease::cubicIn>;
using EaseCubicOut = CurveEase<&ease::cubicOut>;
using EaseCubicInOut = CurveEase<&ease::cubicInOut>;
using EaseBounceIn = CurveEase<&ease::bounceIn>;
using EaseBounceOut = CurveEase<&ease::bounceOut>;
using EaseBounceInOut = CurveEase<&ease::bounceInOut>;
using EaseElasticIn = ElasticEase<&ease::elasticIn>;
using EaseElasticOut = ElasticEase<&ease::elasticOut>;
using EaseElasticInOut = ElasticEase<&ease::elasticInOut>;

}  // namespace eng
