// The peer of the render benchmarks: a recorded draw list composited with pixman, given
// its best case. Pictures and frame are a8r8g8b8 (the layout its SSE2 fast paths and
// affine bilinear fetchers are written for); a primitive placed on whole texels without
// scale or turn is a plain blit (no transform, no filter); scaled ones are bilinear
// through the scaled fast paths; turned ones bilinear through the affine fetchers;
// opacity is a solid mask, tint a component-alpha solid mask; dots are a solid colour
// through an a8 mask of the dot, worked out beforehand. Everything pixman needs is built
// before timing starts.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/render/DrawList.h"

#ifdef PELORA_HAVE_PIXMAN
#include <pixman.h>

class PixmanPeer {
public:
    PixmanPeer(const eng::DrawList& list, int width, int height);
    ~PixmanPeer();
    PixmanPeer(const PixmanPeer&) = delete;
    PixmanPeer& operator=(const PixmanPeer&) = delete;

    // Composites the whole list onto the frame (cleared first, unless the first primitive
    // covers the frame with opaque pixels, as the project's renderer does).
    void draw();
    const uint32_t* frame() const { return frame_.data(); }

private:
    struct Op {
        enum Kind { Composite, Fill } kind = Composite;
        pixman_image_t* src = nullptr;
        pixman_image_t* mask = nullptr;
        pixman_color_t color{};
        int srcX = 0, srcY = 0, x = 0, y = 0, w = 0, h = 0;
    };
    pixman_image_t* picture(const eng::DrawCmd& c);

    int width_, height_;
    std::vector<uint32_t> frame_;
    pixman_image_t* dst_ = nullptr;
    bool clear_ = true;
    std::vector<Op> ops_;
    std::vector<pixman_image_t*> owned_;
    std::deque<std::vector<uint32_t>> pixels_;  // stays put as it grows
    std::map<const void*, std::vector<uint32_t>*> converted_;
};
#endif
