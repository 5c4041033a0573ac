// ProgressTimer: shows part of a sprite's picture as a bar that grows with a percentage.
// The midpoint is where the bar grows from (fractions of the picture); the change rate
// says along which axes it grows ((1, 0): horizontally only).
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { Bar, Radial };

    static ProgressTimer* create(Sprite* sprite);
    using Node::init;
    bool init(Sprite* sprite);

    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r) { changeRate_ = r; }
    Vec2 getBarChangeRate() const { return changeRate_; }
    // 0 to 100; values outside are clamped.
    void setPercentage(float p);
    float getPercentage() const { return percentage_; }
    Sprite* getSprite() const { return sprite_; }
    // The part of the picture shown now, in the timer's own space.
    Rect visibleRect() const;

    void draw(Canvas& canvas, const Affine& world, float opacity) override;

protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;
    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    Sprite* sprite_ = nullptr;  // retained, not a child
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1.f, 1.f};
    float percentage_ = 0.f;
};

}  // namespace eng
