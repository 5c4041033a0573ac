// Canvas: the drawing primitives a node draws itself with (Node::draw). The renderer
// implements it; nodes never see more of it, so the scene graph does not depend on the
// rasterizer.
//
// `world` is always the node-space -> frame-pixel transform handed to Node::draw and
// `opacity` the node's own opacity times its ancestors' (0..1).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

// A colour drawn over the frame: straight channels and an alpha, each 0..1.
struct DrawColor {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};

class Canvas {
public:
    // Draws the texels of `src` (texture pixels from the top-left corner) stretched over
    // the node-space rectangle `dst` (y up), mapped to the frame by `world`. The tint
    // multiplies the picture's colour; flipX mirrors the picture inside dst.
    virtual void drawTexture(const Texture& tex, const Rect& src, const Rect& dst, const Affine& world,
                             float opacity, Color3 tint = {}, bool flipX = false) = 0;
    // Like drawTexture, but only the sector that starts straight up from `centre`
    // (node space) and sweeps clockwise by `sweepDegrees` (a radial progress timer).
    virtual void drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                                   const Affine& world, float opacity, Color3 tint, Vec2 centre,
                                   float sweepDegrees) = 0;
    // Fills a node-space rectangle with a colour.
    virtual void fillRect(const Rect& dst, const Affine& world, DrawColor color) = 0;
    // A round dot, soft towards its rim, centred on a frame point; radius in pixels.
    virtual void drawDot(Vec2 framePoint, float radius, DrawColor color) = 0;

protected:
    ~Canvas() = default;
};

}  // namespace eng
