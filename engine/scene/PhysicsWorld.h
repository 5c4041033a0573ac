// A physics world that holds bodies but never simulates contacts: the game only gives
// its scenes an edge box the size of the screen, and answers "no" to every contact.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class Node;

class PhysicsBody : public Ref {
public:
    // A closed box of four edges around a rectangle of `size` centred on the node.
    static PhysicsBody* createEdgeBox(Size size, float borderWidth = 1.f, Vec2 offset = {});
    Size getBoxSize() const { return size_; }
    float getBorderWidth() const { return border_; }
    Vec2 getOffset() const { return offset_; }

private:
    PhysicsBody() = default;
    Size size_;
    float border_ = 1.f;
    Vec2 offset_;
};

class PhysicsWorld {
public:
    Vec2 getGravity() const { return gravity_; }
    void setGravity(Vec2 g) { gravity_ = g; }

private:
    Vec2 gravity_{0.f, -98.f};
};

}  // namespace eng
