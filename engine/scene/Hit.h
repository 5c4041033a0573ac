// The one hit rule of the game: a node is hit when its bounding box, in its parent's
// space, holds the point. A box of zero width or height holds nothing (a button scaled
// to 0 is gone), and neither does a hidden node unless the caller asks for it (some
// touch areas are drawn by nothing on purpose).
#pragma once

#include "engine/core/Math.h"

namespace eng {

class Node;

enum class HitHidden { No, Yes };

// True when `point` (in the node's parent space) lies in the node's box; false for null.
bool hits(const Node* node, Vec2 point, HitHidden hidden = HitHidden::No);
// The same rule for a box of one's own.
bool boxHolds(const Rect& box, Vec2 point);

}  // namespace eng
