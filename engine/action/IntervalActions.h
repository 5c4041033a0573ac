// Interval actions: one property of the target node changed over a duration in seconds.
//
// A "To" action goes from the value the node has when the action starts to the target
// value; a "By" action adds an offset to the value at its start. Every one of them lands
// exactly on its end value at progress 1, and extrapolates progress outside [0, 1] (eases
// such as elastic overshoot), except where a note says otherwise.
#pragma once

#include <cstdint>

#include "engine/action/Action.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

// Waits; changes nothing. A 0 s delay ends on its first step, i.e. in the next frame.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    DelayTime* clone() const override;
    void update(float) override {}

protected:
    DelayTime() = default;
};

// Moves the node to an absolute position in its parent's space.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float seconds, Vec2 position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo() = default;

private:
    Vec2 start_;
    Vec2 end_;
};

// Moves the node by an offset from where it is when the action starts. Several moves on
// one node add up: each carries along what others moved the node since its last step.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float seconds, Vec2 delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

private:
    Vec2 delta_;
    Vec2 start_;  // where this move would put the node at t = 0, others' moves included
    Vec2 last_;   // the position this action set last
};

// Scales the node to a factor, uniformly or per axis.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

private:
    float startX_ = 1.f, startY_ = 1.f;
    float endX_ = 1.f, endY_ = 1.f;
};

// Turns the node to an angle in degrees (clockwise), the shorter way round; at the end the
// rotation is exactly the given angle (a node at 350° turned to 10° passes through 360°).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float seconds, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

private:
    float start_ = 0.f;
    float turn_ = 0.f;  // signed, in (-180, 180]
    float end_ = 0.f;
};

// Turns the node by an angle in degrees (clockwise) from its rotation at the start; turns
// of several actions at once add up, as with MoveBy.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float seconds, float degrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

private:
    float delta_ = 0.f;
    float start_ = 0.f;
    float last_ = 0.f;
};

// Opacity from its value at the start to a target (0..255). Intermediate values are
// rounded to the nearest step and clamped to 0..255.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float seconds, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    bool initFade(float seconds, uint8_t opacity);

private:
    uint8_t start_ = 255;
    uint8_t end_ = 255;
};

// FadeTo 255, from whatever the opacity is at the start.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
    FadeIn* clone() const override;

protected:
    FadeIn() = default;
};

// FadeTo 0, from whatever the opacity is at the start.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float seconds);
    FadeOut* clone() const override;

protected:
    FadeOut() = default;
};

// The node's colour from its value at the start to a target, channel by channel (rounded
// and clamped like FadeTo).
class TintTo : public ActionInterval {
public:
    static TintTo* create(float seconds, Color3 color);
    static TintTo* create(float seconds, uint8_t r, uint8_t g, uint8_t b);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

private:
    Color3 start_;
    Color3 end_;
};

// Blinks `times` times over the duration: each blink is a hidden first half followed by a
// shown second half. At progress 1, and when stopped early, the node gets back the
// visibility it had at the start. Fewer than one blink changes nothing.
class Blink : public ActionInterval {
public:
    static Blink* create(float seconds, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Blink() = default;

private:
    int times_ = 0;
    bool originalVisible_ = true;
    bool restored_ = true;  // the node shows its original visibility
};

// Percentage (0..100) of a ProgressTimer from its value at the start to a target; on any
// other node it does nothing. Values are clamped to 0..100 by the timer.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float seconds, float percentage);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;

private:
    float start_ = 0.f;
    float end_ = 0.f;
    bool isTimer_ = false;
};

}  // namespace eng
