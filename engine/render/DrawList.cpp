#include "engine/render/DrawList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/assets/Texture.h"

namespace eng {

PixelBox PixelBox::intersect(const PixelBox& o) const {
    PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? PixelBox{} : r;
}

PixelBox PixelBox::unite(const PixelBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

namespace {

// Floats compared by their bits: a NaN equals itself, -0 and +0 differ (both harmless).
// Bit for bit (a -0 and a 0 differ, a NaN equals itself). memcpy, not std::bit_cast: the
// web build's library has no bit_cast yet.
inline bool same(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
inline bool same(const Rect& a, const Rect& b) {
    return same(a.origin.x, b.origin.x) && same(a.origin.y, b.origin.y) && same(a.size.width, b.size.width) &&
           same(a.size.height, b.size.height);
}
inline bool same(const Affine& a, const Affine& b) {
    return same(a.a, b.a) && same(a.b, b.b) && same(a.c, b.c) && same(a.d, b.d) && same(a.tx, b.tx) &&
           same(a.ty, b.ty);
}

}  // namespace

bool DrawCmd::sameAs(const DrawCmd& o) const {
    if (kind != o.kind || !same(world, o.world) || !same(opacity, o.opacity)) return false;
    switch (kind) {
        case Kind::Texture:
            return texture == o.texture && flipX == o.flipX && tint == o.tint && same(src, o.src) &&
                   same(dst, o.dst);
        case Kind::Sector:
            return texture == o.texture && tint == o.tint && same(src, o.src) && same(dst, o.dst) &&
                   same(centre.x, o.centre.x) && same(centre.y, o.centre.y) && same(amount, o.amount);
        case Kind::Fill:
            return same(dst, o.dst) && same(color.r, o.color.r) && same(color.g, o.color.g) &&
                   same(color.b, o.color.b) && same(color.a, o.color.a);
        case Kind::Dot:
            return same(centre.x, o.centre.x) && same(centre.y, o.centre.y) && same(amount, o.amount) &&
                   same(color.r, o.color.r) && same(color.g, o.color.g) && same(color.b, o.color.b) &&
                   same(color.a, o.color.a);
    }
    return false;
}

DrawList& DrawList::operator=(const DrawList& o) {
    if (this == &o) return *this;
    clear();
    for (const DrawCmd& c : o.cmds_) push(c);
    return *this;
}

void DrawList::push(const DrawCmd& c) {
    if (c.texture) const_cast<Texture*>(c.texture)->retain();
    cmds_.push_back(c);
}

void DrawList::clear() {
    for (const DrawCmd& c : cmds_)
        if (c.texture) const_cast<Texture*>(c.texture)->release();
    cmds_.clear();
}

std::vector<PixelBox> DrawList::changes(const DrawList& before, const DrawList& after, size_t maxBoxes) {
    const auto& a = before.cmds_;
    const auto& b = after.cmds_;
    // The lists mostly share a head and a tail; what lies between is compared pair by pair
    // when both middles are as long (something moved or changed), else taken whole (a
    // node came or went). A pixel outside every box below is drawn by the same primitives,
    // in the same order, in both lists, so it comes out the same.
    size_t head = 0, n = std::min(a.size(), b.size());
    while (head < n && a[head].sameAs(b[head])) ++head;
    size_t tail = 0;
    while (tail < n - head && a[a.size() - 1 - tail].sameAs(b[b.size() - 1 - tail])) ++tail;
    std::vector<PixelBox> boxes;
    auto add = [&boxes](const PixelBox& box) {
        if (!box.empty()) boxes.push_back(box);
    };
    size_t am = a.size() - tail, bm = b.size() - tail;
    if (am - head == bm - head) {
        for (size_t i = head; i < am; ++i)
            if (!a[i].sameAs(b[i])) {
                add(a[i].box);
                add(b[i].box);
            }
    } else {
        for (size_t i = head; i < am; ++i) add(a[i].box);
        for (size_t i = head; i < bm; ++i) add(b[i].box);
    }
    if (boxes.empty()) return boxes;
    // Overlapping boxes become one; then, while there are too many, the pair whose union
    // adds the least area. Many small changes (particles) end as one box around them.
    if (boxes.size() > 64) {
        PixelBox all;
        for (const PixelBox& box : boxes) all = all.unite(box);
        return {all};
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (!boxes[i].intersect(boxes[j]).empty() || boxes[i].contains(boxes[j]) ||
                    boxes[j].contains(boxes[i])) {
                    boxes[i] = boxes[i].unite(boxes[j]);
                    boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
    while (boxes.size() > std::max<size_t>(1, maxBoxes)) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                int64_t grow = boxes[i].unite(boxes[j]).area() - boxes[i].area() - boxes[j].area();
                if (grow < best) best = grow, bi = i, bj = j;
            }
        boxes[bi] = boxes[bi].unite(boxes[bj]);
        boxes.erase(boxes.begin() + std::ptrdiff_t(bj));
        // A union can now overlap a third box: drawing that overlap twice would be wrong.
        for (bool again = true; again;) {
            again = false;
            for (size_t j = 0; j < boxes.size(); ++j)
                if (j != bi && !boxes[bi].intersect(boxes[j]).empty()) {
                    boxes[bi] = boxes[bi].unite(boxes[j]);
                    boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                    if (j < bi) --bi;
                    again = true;
                    break;
                }
        }
    }
    return boxes;
}

}  // namespace eng
