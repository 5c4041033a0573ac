/*
 * Creates autoreleased edge-box bodies that simply record the size, border width and offset given.
 */
#include "engine/scene/PhysicsWorld.h"

namespace eng {

PhysicsBody* PhysicsBody::createEdgeBox(Size size, float borderWidth, Vec2 offset) {
    auto* b = new PhysicsBody();
    b->size_ = size;
    b->border_ = borderWidth;
    b->offset_ = offset;
    b->autorelease();
    return b;
}

}  // namespace eng
