// DrawList: the primitives of one render, in draw order, as plain values.
//
// A render first records what its nodes ask for, then rasterizes the list. Keeping the
// list of the frame on show lets the next render compare the two and repaint only the
// pixels that can differ (the dirty region); benchmarks and tests replay recorded lists
// through other rasterizers. The list holds a reference to every texture it names, so a
// texture freed and another made at the same address can never pass for unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Canvas.h"

namespace eng {

class Texture;

// Whole frame pixels [x0, x1) x [y0, y1), top row 0.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    PixelBox intersect(const PixelBox& o) const;
    PixelBox unite(const PixelBox& o) const;  // the box around both (an empty one adds nothing)
    bool contains(const PixelBox& o) const {
        return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1;
    }
    bool operator==(const PixelBox&) const = default;
};

struct DrawCmd {
    enum class Kind : uint8_t { Texture, Sector, Fill, Dot };
    Kind kind = Kind::Texture;
    bool flipX = false;
    Color3 tint{};
    const Texture* texture = nullptr;  // Texture and Sector
    Rect src{}, dst{};                  // texels; node space (Texture, Sector, Fill)
    Affine world{};                     // node space -> frame pixels
    float opacity = 1.f;
    DrawColor color{};                  // Fill and Dot
    Vec2 centre{};                      // Sector: node space; Dot: frame pixels
    float amount = 0.f;                 // Sector: sweep in degrees; Dot: radius in pixels
    PixelBox box;                       // every frame pixel the primitive may touch

    // True when both draw the same pixels (the box follows from the rest).
    bool sameAs(const DrawCmd& o) const;
};

class DrawList {
public:
    DrawList() = default;
    DrawList(const DrawList& o) { *this = o; }
    DrawList& operator=(const DrawList& o);
    DrawList(DrawList&& o) noexcept { swap(o); }
    DrawList& operator=(DrawList&& o) noexcept {
        swap(o);
        return *this;
    }
    ~DrawList() { clear(); }

    void push(const DrawCmd& c);
    void clear();
    void swap(DrawList& o) noexcept { cmds_.swap(o.cmds_); }

    size_t size() const { return cmds_.size(); }
    bool empty() const { return cmds_.empty(); }
    const DrawCmd& operator[](size_t i) const { return cmds_[i]; }
    const std::vector<DrawCmd>& commands() const { return cmds_; }

    // The frame pixels that can differ between a frame drawn from `before` and one drawn
    // from `after` (both on the same frame size): a few boxes, none if the lists draw the
    // same. At most `maxBoxes` boxes come back; close ones are merged.
    static std::vector<PixelBox> changes(const DrawList& before, const DrawList& after,
                                         size_t maxBoxes = 8);

private:
    std::vector<DrawCmd> cmds_;
};

}  // namespace eng
