/*
 * Changes one property of a node over a span of time, or only waits. create() stores the duration
 * and the goal, startWithTarget() reads the node's current value, and update(t) computes the new
 * value from those two, so it needs a start first. Most results do not depend on the frame rate,
 * because they come from the start value and not from the previous frame; MoveBy and RotateBy also
 * take in what others did to the node in between. clone() passes on the goal but not the start
 * value.
 */
#include "engine/action/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/ProgressTimer.h"

namespace eng {
namespace {

// An ease can push t outside 0 to 1, so the result is clamped before the cast: from 200 to 250 at
// t = 1.2 gives 260, which becomes 255 where a bare cast would wrap to 4. Halves round up, so 0 to
// 255 at 0.5 gives 128.
uint8_t mixChannel(uint8_t from, uint8_t to, float t) {
    float v = std::lerp(static_cast<float>(from), static_cast<float>(to), t);
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

// --- DelayTime --------------------------------------------------------------------------

DelayTime* DelayTime::create(float seconds) {
    auto* a = new DelayTime();
    a->initWithDuration(seconds);
    return handToPool(a);
}

DelayTime* DelayTime::clone() const { return create(duration_); }

// --- MoveTo -----------------------------------------------------------------------------

MoveTo* MoveTo::create(float seconds, Vec2 position) {
    auto* a = new MoveTo();
    a->initWithDuration(seconds);
    a->end_ = position;
    return handToPool(a);
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start and not in create(), so a move late in a sequence leaves from where the
    // node is by then.
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (!target_) return;
    // std::lerp gives exactly end_ at t = 1 and goes on past it for larger t. The position is
    // overwritten, so movement by other actions is lost here, unlike in MoveBy.
    target_->setPosition(std::lerp(start_.x, end_.x, t), std::lerp(start_.y, end_.y, t));
}

// --- MoveBy -----------------------------------------------------------------------------

MoveBy* MoveBy::create(float seconds, Vec2 delta) {
    auto* a = new MoveBy();
    a->initWithDuration(seconds);
    a->delta_ = delta;
    return handToPool(a);
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Equal values make the first update() see no outside movement.
    start_ = last_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever moved the node since our last step (another action) is kept. When nothing
    // did, the difference is exactly zero and the move stays exact.
    start_ += target_->getPosition() - last_;
    // With a start of 0 and a delta of 100, t = 0.5 puts the node at 50. If another action then
    // moves it to 60, the start becomes 10 and t = 0.75 gives 85. Two MoveBy actions on one node
    // therefore add up.
    last_ = start_ + delta_ * t;
    target_->setPosition(last_);
}

// --- ScaleTo ----------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }

ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(seconds);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return handToPool(a);
}

ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScale(std::lerp(startX_, endX_, t), std::lerp(startY_, endY_, t));
}

// --- RotateTo ---------------------------------------------------------------------------

RotateTo* RotateTo::create(float seconds, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(seconds);
    a->end_ = degrees;
    return handToPool(a);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Takes the shorter way round. From 350 to 10 the difference of -340 becomes +20. fmod keeps
    // it within one full turn, so one correction is enough to reach the range above -180 up to
    // 180; a half turn is always positive.
    float turn = std::fmod(end_ - start_, 360.f);
    if (turn > 180.f) turn -= 360.f;
    if (turn <= -180.f) turn += 360.f;
    turn_ = turn;
}

void RotateTo::update(float t) {
    if (!target_) return;
    // start_ + turn_ can differ from end_ by full turns: 350 + 20 is 370, while the goal is 10.
    // Writing end_ leaves the node with the angle that was asked for.
    target_->setRotation(t == 1.f ? end_ : start_ + turn_ * t);
}

// --- RotateBy ---------------------------------------------------------------------------

RotateBy* RotateBy::create(float seconds, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(seconds);
    // The angle is not reduced, so 720 makes two full turns, where RotateTo turns by 180 at most.
    a->delta_ = degrees;
    return handToPool(a);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = last_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (!target_) return;
    // Adds turns made by others since the last update to the start, as MoveBy does for positions.
    start_ += target_->getRotation() - last_;
    last_ = start_ + delta_ * t;
    target_->setRotation(last_);
}

// --- FadeTo, FadeIn, FadeOut --------------------------------------------------------------

bool FadeTo::initFade(float seconds, uint8_t opacity) {
    end_ = opacity;
    return initWithDuration(seconds);
}

FadeTo* FadeTo::create(float seconds, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initFade(seconds, opacity);
    return handToPool(a);
}

FadeTo* FadeTo::clone() const { return create(duration_, end_); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    target_->setOpacity(mixChannel(start_, end_, t));
}

// Fades from the node's current opacity, not from 0: a node that is already opaque shows no
// change, so it has to be made transparent beforehand.
FadeIn* FadeIn::create(float seconds) {
    auto* a = new FadeIn();
    a->initFade(seconds, 255);
    return handToPool(a);
}

FadeIn* FadeIn::clone() const { return create(duration_); }

FadeOut* FadeOut::create(float seconds) {
    auto* a = new FadeOut();
    a->initFade(seconds, 0);
    return handToPool(a);
}

FadeOut* FadeOut::clone() const { return create(duration_); }

// --- TintTo -----------------------------------------------------------------------------

TintTo* TintTo::create(float seconds, Color3 color) {
    auto* a = new TintTo();
    a->initWithDuration(seconds);
    a->end_ = color;
    return handToPool(a);
}

TintTo* TintTo::create(float seconds, uint8_t r, uint8_t g, uint8_t b) {
    return create(seconds, Color3{r, g, b});
}

TintTo* TintTo::clone() const { return create(duration_, end_); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

// Each channel is mixed and clamped separately, so an overshooting ease can shift the hue when one
// channel reaches its limit before the others.
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3{mixChannel(start_.r, end_.r, t), mixChannel(start_.g, end_.g, t),
                             mixChannel(start_.b, end_.b, t)});
}

// --- Blink ------------------------------------------------------------------------------

Blink* Blink::create(float seconds, int times) {
    auto* a = new Blink();
    a->initWithDuration(seconds);
    // A negative count becomes 0, and update() then leaves the node's visibility alone for the
    // whole duration.
    a->times_ = std::max(times, 0);
    return handToPool(a);
}

Blink* Blink::clone() const { return create(duration_, times_); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
    restored_ = true;
}

// Every slice is hidden in its first half and visible in its second. With 2 blinks a slice is 0.5,
// so t = 0.1 hides the node, 0.3 shows it and 0.6 hides it again. At or beyond either end the
// original visibility returns, so a node that was hidden ends hidden.
void Blink::update(float t) {
    if (!target_ || times_ < 1) return;
    if (t >= 1.f || t <= 0.f) {
        target_->setVisible(originalVisible_);
        restored_ = true;
        return;
    }
    float slice = 1.f / static_cast<float>(times_);
    float within = std::fmod(t, slice);
    target_->setVisible(within > slice * 0.5f);
    restored_ = false;
}

// A blink cut short would leave the node in whichever half it was in. The restore needs target_,
// so it comes before the base stop().
void Blink::stop() {
    if (target_ && !restored_) target_->setVisible(originalVisible_);
    restored_ = true;
    ActionInterval::stop();
}

// --- ProgressTo -------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float seconds, float percentage) {
    auto* a = new ProgressTo();
    a->initWithDuration(seconds);
    a->end_ = percentage;
    return handToPool(a);
}

ProgressTo* ProgressTo::clone() const { return create(duration_, end_); }

// The type is tested once here, and isTimer_ is what makes the static_cast in update() valid. On
// any other node the action runs for its duration without changing anything.
void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    isTimer_ = timer != nullptr;
    start_ = timer ? timer->getPercentage() : 0.f;
}

void ProgressTo::update(float t) {
    if (!target_ || !isTimer_) return;
    static_cast<ProgressTimer*>(target_)->setPercentage(std::lerp(start_, end_, t));
}

}  // namespace eng
