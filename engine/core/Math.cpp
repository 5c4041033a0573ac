/*
 * Computes bounding boxes of rectangles and composes and inverts affine transforms.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace eng {

// An empty rectangle still counts as a point, so joining with a default one stretches the result
// to (0, 0).
Rect Rect::unionWith(const Rect& r) const {
    float x0 = std::min(minX(), r.minX());
    float y0 = std::min(minY(), r.minY());
    float x1 = std::max(maxX(), r.maxX());
    float y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// All four corners are needed because rotation or a negative scale can make any of them the
// extreme one.
Rect Affine::apply(const Rect& r) const {
    Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                 apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    if (det == 0.f) return identity();  // degenerate (scale 0): nothing sensible to map back to
    float inv = 1.f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The inverse linear part applied to the negated translation. Scale 2 with tx 10 gives a = 0.5
    // and tx = -5, so 3 maps to 16 and back to 3.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

}  // namespace eng
