// The renderer's rasterizer as it stood before dirty regions, row bands and the newer
// fast paths, kept unchanged as the yardstick of the render tests: replaying a recorded
// list through it gives the frame the game showed then. Do not speed it up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace eng {
class Texture;
}

namespace eng::reference {

class Raster {
public:
    explicit Raster(int width = 960, int height = 640);
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    void clear(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255);
    // Clears (lazily, as the renderer did), then draws the list in order.
    void render(const DrawList& list);
    // Premultiplied RGBA, top row first.
    const uint32_t* pixels() const { return frame_.data(); }

    void drawTexture(const Texture& tex, const Rect& src, const Rect& dst, const Affine& world,
                     float opacity, Color3 tint = {}, bool flipX = false);
    void drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                           const Affine& world, float opacity, Color3 tint, Vec2 centre,
                           float sweepDegrees);
    void fillRect(const Rect& dst, const Affine& world, DrawColor color);
    void drawDot(Vec2 framePoint, float radius, DrawColor color);

private:
    template <class Shade>
    void rasterize(const Rect& dst, const Affine& world, Shade&& shade);
    void settleClear();

    int width_ = 0, height_ = 0;
    std::vector<uint32_t> frame_;
    bool clearPending_ = false;
};

}  // namespace eng::reference
