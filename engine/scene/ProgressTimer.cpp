/*
 * Draws the share of a sprite's picture that a percentage uncovers, as a bar or a sector. The
 * sprite supplies texture, rectangle, colour, opacity and flip, read again at each draw, while the
 * timer's own size is copied once in init(). Bars go through visibleRect(), then back to texture
 * pixels; sectors pass the whole picture and an angle.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>

#include "engine/assets/Texture.h"
#include "engine/scene/Canvas.h"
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
    // The hidden length is split by the midpoint: at 25% of a 200-wide bar, w is 50, so midpoint 0
    // gives x = 0 and midpoint 1 gives x = 150.
    float x = (s.width - w) * midpoint_.x;
    float y = (s.height - h) * midpoint_.y;
    return {x, y, w, h};
}

void ProgressTimer::draw(Canvas& canvas, const Affine& world, float opacity) {
    Texture* tex = sprite_ ? sprite_->getTexture() : nullptr;
    if (!tex || percentage_ <= 0.f) return;
    // The timer's space is the sprite's content; map it onto the sprite's texture rectangle.
    const Rect& tr = sprite_->getTextureRect();
    Size cs = getContentSize();
    // Guards the divisions below; written negated so that NaN is rejected too.
    if (!(cs.width > 0.f) || !(cs.height > 0.f)) return;
    float kx = tr.size.width / cs.width, ky = tr.size.height / cs.height;
    Color3 tint{uint8_t(color_.r * sprite_->getColor().r / 255),
                uint8_t(color_.g * sprite_->getColor().g / 255),
                uint8_t(color_.b * sprite_->getColor().b / 255)};
    float alpha = opacity * float(sprite_->getOpacity()) / 255.f;
    bool flip = sprite_->isFlippedX();
    if (type_ == Type::Radial) {
        Rect whole{0, 0, cs.width, cs.height};
        Vec2 centre{midpoint_.x * cs.width, midpoint_.y * cs.height};
        // One percent is 3.6 degrees, so 25 gives a 90 degree sector.
        canvas.drawTextureSector(*tex, tr, whole, world, alpha, tint, centre, percentage_ * 3.6f);
        return;
    }
    Rect vr = visibleRect();
    float sx = flip ? cs.width - vr.maxX() : vr.minX();
    // Texture rows count down from the top, so y is measured from the bar's upper edge.
    Rect src{tr.origin.x + sx * kx, tr.origin.y + (cs.height - vr.maxY()) * ky, vr.size.width * kx,
             vr.size.height * ky};
    canvas.drawTexture(*tex, src, vr, world, alpha, tint, flip);
}

}  // namespace eng
