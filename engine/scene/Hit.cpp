/*
 * Rejects a null node and, unless asked otherwise, a hidden one before working out the bounding
 * box for the point test.
 */
#include "engine/scene/Hit.h"

#include "engine/scene/Node.h"

namespace eng {

bool boxHolds(const Rect& box, Vec2 point) {
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(point);
}

bool hits(const Node* node, Vec2 point, HitHidden hidden) {
    if (!node) return false;
    // Reads the node's own flag only, so a visible node under a hidden parent still passes.
    if (hidden == HitHidden::No && !node->isVisible()) return false;
    return boxHolds(node->getBoundingBox(), point);
}

}  // namespace eng
