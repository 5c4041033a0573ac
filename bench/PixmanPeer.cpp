/*
 * Translates a recorded draw list into pixman operations once, in the constructor, so that draw()
 * only replays them in order. Fills become rectangles, dots a solid colour through a mask, and
 * textures an image with an optional transform and mask. The images point straight into frame_ and
 * pixels_ without copying, so those buffers must stay put for as long as the object lives.
 */
#include "bench/PixmanPeer.h"

#ifdef PELORA_HAVE_PIXMAN
#include <algorithm>
#include <cmath>

#include "engine/assets/Texture.h"

using namespace eng;

namespace {

// Clamps to 0..1 and rounds to 16 bits: 0.5 gives 32767.5 + 0.5 = 32768.
uint16_t channel(float v) { return uint16_t(std::clamp(v, 0.f, 1.f) * 65535.f + 0.5f); }

}  // namespace

PixmanPeer::PixmanPeer(const DrawList& list, int width, int height)
    : width_(width), height_(height), frame_(size_t(width) * height, 0xFF000000u) {
    dst_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, frame_.data(), width * 4);
    for (size_t i = 0; i < list.size(); ++i) {
        const DrawCmd& c = list[i];
        PixelBox b = c.box;
        if (b.empty()) continue;
        Op op;
        op.x = b.x0;
        op.y = b.y0;
        op.w = b.x1 - b.x0;
        op.h = b.y1 - b.y0;
        float a = std::clamp(c.color.a, 0.f, 1.f);
        if (c.kind == DrawCmd::Kind::Fill) {
            op.kind = Op::Fill;
            // Pixman colours are premultiplied, hence the product with alpha: red 1 at alpha 0.5
            // stores 32768 in both red and alpha.
            op.color = {channel(c.color.r * a), channel(c.color.g * a), channel(c.color.b * a), channel(a)};
            ops_.push_back(op);
            continue;
        }
        if (c.kind == DrawCmd::Kind::Dot) {
            // The dot's coverage as an a8 mask, the colour as a solid source.
            int stride = (op.w + 3) & ~3;
            pixels_.emplace_back(size_t(stride / 4) * op.h + 1, 0u);
            auto* m = reinterpret_cast<uint8_t*>(pixels_.back().data());
            float r = std::min(c.amount, 4096.f);
            for (int y = 0; y < op.h; ++y)
                for (int x = 0; x < op.w; ++x) {
                    float dx = b.x0 + x + 0.5f - c.centre.x, dy = b.y0 + y + 0.5f - c.centre.y;
                    // Coverage falls with the squared distance from the centre: at half the radius
                    // k is 0.75 and the mask byte 191; from the radius outwards it is 0.
                    float k = 1.f - (dx * dx + dy * dy) / (r * r);
                    m[y * stride + x] = k > 0 ? uint8_t(k * 255.f + 0.5f) : 0;
                }
            op.mask = pixman_image_create_bits(PIXMAN_a8, op.w, op.h, pixels_.back().data(), stride);
            pixman_color_t col{channel(c.color.r * a), channel(c.color.g * a), channel(c.color.b * a), channel(a)};
            op.src = pixman_image_create_solid_fill(&col);
            owned_.push_back(op.mask);
            owned_.push_back(op.src);
            op.srcX = op.srcY = 0;
            ops_.push_back(op);
            continue;
        }
        // Texture (a sector is composited as its whole picture: pixman has no such shape).
        const Texture& tex = *c.texture;
        int tw = tex.width(), th = tex.height();
        double x0 = std::clamp(double(c.src.minX()), 0.0, double(tw)), x1 = std::clamp(double(c.src.maxX()), 0.0, double(tw));
        double y0 = std::clamp(double(c.src.minY()), 0.0, double(th)), y1 = std::clamp(double(c.src.maxY()), 0.0, double(th));
        if (!(x1 > x0) || !(y1 > y0)) continue;
        // The whole texels the source touches: a span from 2.5 to 6 covers columns 2 to 5.
        int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
        int lastX = std::max(ix0, int(std::ceil(x1)) - 1), lastY = std::max(iy0, int(std::ceil(y1)) - 1);
        double kx = (x1 - x0) / c.dst.size.width, ky = (y1 - y0) / c.dst.size.height;
        // A flipped picture starts from its right edge: at u = dst.minX() s is x1, and it falls by
        // kx per unit.
        double sPerU = c.flipX ? -kx : kx, sBase = c.flipX ? x1 + c.dst.minX() * kx : x0 - c.dst.minX() * kx;
        // The vertical axis is turned over: t is y0 at dst.maxY() and y1 at dst.minY().
        double tPerV = -ky, tBase = y0 + c.dst.maxY() * ky;
        Affine inv = c.world.inverse();
        // Frame pixel -> texel of the sub-picture [ix0, lastX] x [iy0, lastY].
        double m00 = sPerU * inv.a, m01 = sPerU * inv.c, m02 = sPerU * inv.tx + sBase - ix0;
        double m10 = tPerV * inv.b, m11 = tPerV * inv.d, m12 = tPerV * inv.ty + tBase - iy0;

        // A texture is converted once and shared by later commands. The map points into a deque,
        // whose elements do not move when more are appended.
        auto found = converted_.find(&tex);
        std::vector<uint32_t>* argb;
        if (found == converted_.end()) {
            pixels_.emplace_back(size_t(tw) * th);
            argb = &pixels_.back();
            const uint32_t* in = reinterpret_cast<const uint32_t*>(tex.pixels().data());
            for (size_t k = 0; k < argb->size(); ++k) {
                uint32_t p = in[k];  // premultiplied RGBA, R low -> ARGB, B low
                (*argb)[k] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
            }
            converted_[&tex] = argb;
        } else {
            argb = found->second;
        }
        op.src = pixman_image_create_bits(PIXMAN_a8r8g8b8, lastX - ix0 + 1, lastY - iy0 + 1,
                                          argb->data() + size_t(iy0) * tw + ix0, tw * 4);
        owned_.push_back(op.src);
        bool straight = std::fabs(m01) < 1e-9 && std::fabs(m10) < 1e-9 && std::fabs(m00 - 1) < 1e-6 &&
                        std::fabs(m11 - 1) < 1e-6 && std::fabs(m02 - std::round(m02)) < 1e-4 &&
                        std::fabs(m12 - std::round(m12)) < 1e-4;
        if (straight) {
            // The offset leads from frame pixel to texel: with op.x = 100 and m02 = -90 the blit
            // starts at source column 10.
            op.srcX = op.x + int(std::round(m02));
            op.srcY = op.y + int(std::round(m12));
        } else {
            pixman_transform_t xf;
            pixman_transform_init_identity(&xf);
            xf.matrix[0][0] = pixman_double_to_fixed(m00);
            xf.matrix[0][1] = pixman_double_to_fixed(m01);
            xf.matrix[0][2] = pixman_double_to_fixed(m02);
            xf.matrix[1][0] = pixman_double_to_fixed(m10);
            xf.matrix[1][1] = pixman_double_to_fixed(m11);
            xf.matrix[1][2] = pixman_double_to_fixed(m12);
            pixman_image_set_transform(op.src, &xf);
            pixman_image_set_filter(op.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            // The matrix expects frame coordinates, so the source origin is the op's own place on
            // the frame.
            op.srcX = op.x;
            op.srcY = op.y;
        }
        float o = std::clamp(c.opacity, 0.f, 1.f);
        bool tinted = !(c.tint == Color3{});
        if (tinted || o < 1.f) {
            pixman_color_t col{channel(o * c.tint.r / 255.f), channel(o * c.tint.g / 255.f),
                               channel(o * c.tint.b / 255.f), channel(o)};
            op.mask = pixman_image_create_solid_fill(&col);
            // Without component alpha pixman would use the mask's alpha alone, and the tint's
            // colours would have no effect.
            if (tinted) pixman_image_set_component_alpha(op.mask, 1);
            owned_.push_back(op.mask);
        }
        // Clearing is left out only when the list's first command overwrites the whole frame with
        // opaque, unmasked pixels; otherwise the previous draw() could show through.
        if (i == 0 && straight && tex.isOpaque() && !op.mask && op.x == 0 && op.y == 0 && op.w == width &&
            op.h == height)
            clear_ = false;
        ops_.push_back(op);
    }
}

// ops_ only borrows the images in owned_, so each is released once, here. The pixel buffers are
// freed after this body, when the members are destroyed.
PixmanPeer::~PixmanPeer() {
    for (pixman_image_t* img : owned_) pixman_image_unref(img);
    pixman_image_unref(dst_);
}

void PixmanPeer::draw() {
    if (clear_) {
        pixman_color_t black{0, 0, 0, 0xFFFF};
        pixman_rectangle16_t all{0, 0, uint16_t(width_), uint16_t(height_)};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst_, &black, 1, &all);
    }
    for (const Op& op : ops_) {
        if (op.kind == Op::Fill) {
            pixman_rectangle16_t r{int16_t(op.x), int16_t(op.y), uint16_t(op.w), uint16_t(op.h)};
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, dst_, &op.color, 1, &r);
            continue;
        }
        // The mask origin is 0, 0: a dot's mask begins at its own corner, and a solid mask is the
        // same everywhere.
        pixman_image_composite32(PIXMAN_OP_OVER, op.src, op.mask, dst_, op.srcX, op.srcY, 0, 0, op.x, op.y, op.w,
                                 op.h);
    }
}
#endif
