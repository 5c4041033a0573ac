/*
 * Converts points between frame and design space, flipping y; a scale of zero, as with an empty
 * frame, counts as 1.
 */
#include "engine/core/View.h"

namespace eng {

Vec2 View::convertToGL(Vec2 p) const {
    float sx = getScaleX(), sy = getScaleY();
    return {p.x / (sx > 0 ? sx : 1.f), design_.height - p.y / (sy > 0 ? sy : 1.f)};
}

Vec2 View::convertToUI(Vec2 p) const {
    float sx = getScaleX(), sy = getScaleY();
    return {p.x * (sx > 0 ? sx : 1.f), (design_.height - p.y) * (sy > 0 ? sy : 1.f)};
}

}  // namespace eng
