#include "engine/scene/ProgressTimer.h"

#include <algorithm>

#include "engine/scene/Sprite.h"

namespace eng {

ProgressTimer* ProgressTimer::create(Sprite* sprite) { return createAndInit<ProgressTimer>(sprite); }

bool ProgressTimer::init(Sprite* sprite) {
    if (!sprite) return false;
    sprite->retain();
    sprite_ = sprite;
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(sprite->getContentSize());
    return true;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

void ProgressTimer::setPercentage(float p) { percentage_ = std::clamp(p, 0.f, 100.f); }

Rect ProgressTimer::visibleRect() const {
    // Bar: each axis with a change rate of 1 shows percentage of its length around the
    // midpoint; an axis with rate 0 is shown whole.
    float f = percentage_ / 100.f;
    Size s = getContentSize();
    float fx = changeRate_.x > 0.f ? f : 1.f;
    float fy = changeRate_.y > 0.f ? f : 1.f;
    float w = s.width * fx, h = s.height * fy;
    float x = (s.width - w) * midpoint_.x;
    float y = (s.height - h) * midpoint_.y;
    return {x, y, w, h};
}

}  // namespace eng
