#include "engine/render/Renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/PixelOps.h"
#include "engine/scene/Scene.h"

namespace eng {

static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian RGBA");

Renderer::Renderer(int width, int height) { resize(width, height); }

void Renderer::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    frame_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
}

Size Renderer::designSize() const {
    if (design_.width > 0.f && design_.height > 0.f) return design_;
    Size d = Director::get().getDesignResolution();
    if (d.width <= 0.f || d.height <= 0.f) return {float(width_), float(height_)};
    return d;
}

Affine Renderer::viewTransform() const {
    Size d = designSize();
    Affine v;
    v.a = float(width_) / d.width;
    v.d = -float(height_) / d.height;
    v.ty = float(height_);
    return v;
}

void Renderer::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint32_t p = px::pack(r, g, b, a);
    std::fill(frame_.begin(), frame_.end(), p);
}

// --- the walk ------------------------------------------------------------------------------

void Renderer::collect(Node* n, const Affine& parentWorld, float parentOpacity,
                       std::vector<Item>& out, bool& anyGlobalZ) {
    if (!n->isVisible()) return;
    Affine world = parentWorld * n->getNodeToParentTransform();
    float opacity = parentOpacity * (float(n->getOpacity()) / 255.f);
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
        collect(kids[i], world, opacity, out, anyGlobalZ);
    out.push_back({n, world, opacity});
    if (n->getGlobalZOrder() != 0.f) anyGlobalZ = true;
    for (; i < kids.size(); ++i) collect(kids[i], world, opacity, out, anyGlobalZ);
}

void Renderer::drawTree(Node* root, const Affine& parentWorld, float parentOpacity) {
    if (!root) return;
    std::vector<Item> items;
    items.reserve(256);
    bool anyGlobalZ = false;
    collect(root, parentWorld, parentOpacity, items, anyGlobalZ);
    if (anyGlobalZ)
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.node->getGlobalZOrder() < b.node->getGlobalZOrder();
        });
    for (const Item& it : items) {
        if (it.opacity <= 0.f) continue;
        it.node->draw(*this, it.world, it.opacity);
        ++drawnNodes_;
    }
}

void Renderer::render(Node* root) {
    clear();
    drawnNodes_ = 0;
    Affine view = viewTransform();
    // A transition has no children of its own: it shows one of its scenes under a cover.
    if (auto* t = dynamic_cast<TransitionScene*>(root)) {
        drawTree(t->getShownScene(), view, 1.f);
        uint8_t cover = t->getCoverOpacity();
        if (cover > 0) {
            Color3 c = t->getCoverColor();
            Size d = designSize();
            fillRect({0, 0, d.width, d.height}, view,
                     {c.r / 255.f, c.g / 255.f, c.b / 255.f, cover / 255.f});
        }
        return;
    }
    drawTree(root, view, 1.f);
}

void Renderer::renderRunningScene() { render(Director::get().getRunningScene()); }

// --- rasterizing -----------------------------------------------------------------------------

// Calls shade(row, x0, x1, u, v, du, dv) for each row span of pixels whose centres lie in
// the node-space rectangle dst; (u, v) is the node-space point at the centre of pixel x0
// and (du, dv) its change per pixel to the right.
template <class Shade>
void Renderer::rasterize(const Rect& dst, const Affine& world, Shade&& shade) {
    if (!(dst.size.width > 0.f) || !(dst.size.height > 0.f)) return;
    double det = double(world.a) * world.d - double(world.b) * world.c;
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;  // scale 0: nothing to see
    Affine inv = world.inverse();
    Rect box = world.apply(dst);
    double fx0 = std::floor(double(box.minX())), fx1 = std::ceil(double(box.maxX()));
    double fy0 = std::floor(double(box.minY())), fy1 = std::ceil(double(box.maxY()));
    if (!(fx1 > 0.0) || !(fy1 > 0.0) || !(fx0 < width_) || !(fy0 < height_)) return;
    int xmin = int(std::max(0.0, fx0)), xmax = int(std::min(double(width_), fx1));
    int ymin = int(std::max(0.0, fy0)), ymax = int(std::min(double(height_), fy1));

    const double ia = inv.a, ib = inv.b, ic = inv.c, id = inv.d;
    const double u0 = dst.minX(), u1 = dst.maxX(), v0 = dst.minY(), v1 = dst.maxY();
    for (int y = ymin; y < ymax; ++y) {
        double cy = y + 0.5;
        double cu = ic * cy + inv.tx;  // u at px = 0
        double cv = id * cy + inv.ty;
        double lo = -1e30, hi = 1e30;   // pixel-centre x with u in [u0, u1) and v in [v0, v1)
        auto clip = [&](double k, double c, double a0, double a1) {
            if (k == 0.0) {
                if (!(c >= a0 && c < a1)) hi = lo - 1;
                return;
            }
            double t0 = (a0 - c) / k, t1 = (a1 - c) / k;
            if (k > 0) { lo = std::max(lo, t0); hi = std::min(hi, t1); }
            else { lo = std::max(lo, t1); hi = std::min(hi, t0); }
        };
        clip(ia, cu, u0, u1);
        clip(ib, cv, v0, v1);
        if (!(hi > lo)) continue;
        double s0 = std::ceil(lo - 0.5), s1 = std::ceil(hi - 0.5);
        int x0 = int(std::max(double(xmin), s0));
        int x1 = int(std::min(double(xmax), s1));
        if (x0 >= x1) continue;
        double px = x0 + 0.5;
        shade(frame_.data() + size_t(y) * size_t(width_), x0, x1, cu + ia * px, cv + ib * px, ia, ib);
    }
}

namespace {

// Texture-space mapping and the per-pixel work shared by the texture primitives.
struct TexSampler {
    const uint32_t* texels;
    int texW;
    int64_t minS, maxS, minT, maxT;  // 16.16 sample bounds (texel indices)
    int lastX, lastY;                // last texel index inside the rectangle
    double sBase, sPerU, tBase, tPerV;  // s = sBase + u * sPerU, t = tBase + v * tPerV
    px::Modulation mod;

    bool setup(const Texture& tex, const Rect& src, const Rect& dst, bool flipX, float opacity,
               Color3 tint) {
        int tw = tex.width(), th = tex.height();
        if (tw <= 0 || th <= 0) return false;
        double x0 = std::clamp(double(src.minX()), 0.0, double(tw));
        double x1 = std::clamp(double(src.maxX()), 0.0, double(tw));
        double y0 = std::clamp(double(src.minY()), 0.0, double(th));
        double y1 = std::clamp(double(src.maxY()), 0.0, double(th));
        if (!(x1 > x0) || !(y1 > y0)) return false;
        texels = reinterpret_cast<const uint32_t*>(tex.pixels().data());
        texW = tw;
        int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
        lastX = std::max(ix0, int(std::ceil(x1)) - 1);
        lastY = std::max(iy0, int(std::ceil(y1)) - 1);
        minS = int64_t(ix0) << 16; maxS = int64_t(lastX) << 16;
        minT = int64_t(iy0) << 16; maxT = int64_t(lastY) << 16;
        double kx = (x1 - x0) / double(dst.size.width);
        double ky = (y1 - y0) / double(dst.size.height);
        // Texture rows run downwards while node space runs upwards.
        if (!flipX) { sPerU = kx; sBase = x0 - dst.minX() * kx; }
        else { sPerU = -kx; sBase = x1 + dst.minX() * kx; }
        tPerV = -ky;
        tBase = y0 + dst.maxY() * ky;
        mod = px::Modulation::make(opacity, tint);
        return mod.alpha > 0;
    }

    uint32_t sample(int64_t S, int64_t T) const {
        S = std::clamp(S, minS, maxS);
        T = std::clamp(T, minT, maxT);
        int xi = int(S >> 16), yi = int(T >> 16);
        unsigned fx = unsigned(S >> 8) & 0xFF, fy = unsigned(T >> 8) & 0xFF;
        const uint32_t* r0 = texels + size_t(yi) * size_t(texW);
        const uint32_t* r1 = yi < lastY ? r0 + texW : r0;
        int xj = xi < lastX ? xi + 1 : xi;
        if ((fx | fy) == 0) return r0[xi];
        uint32_t top = px::lerp(r0[xi], r0[xj], fx);
        uint32_t bot = px::lerp(r1[xi], r1[xj], fx);
        return px::lerp(top, bot, fy);
    }
};

constexpr double kFix = 65536.0;

}  // namespace

void Renderer::drawTexture(const Texture& tex, const Rect& src, const Rect& dst,
                           const Affine& world, float opacity, Color3 tint, bool flipX) {
    TexSampler ts;
    if (!ts.setup(tex, src, dst, flipX, opacity, tint)) return;
    rasterize(dst, world, [&ts](uint32_t* row, int x0, int x1, double u, double v, double du,
                                double dv) {
        double s = ts.sBase + u * ts.sPerU - 0.5, t = ts.tBase + v * ts.tPerV - 0.5;
        double ds = du * ts.sPerU, dt = dv * ts.tPerV;
        int n = x1 - x0;
        uint32_t* out = row + x0;
        // Unscaled and unrotated onto whole texels: a straight copy of one texture row.
        double rs = std::nearbyint(s), rt = std::nearbyint(t);
        if (std::fabs(ds - 1.0) * n < 1e-3 && std::fabs(dt) * n < 1e-3 &&
            std::fabs(s - rs) < 1e-4 && std::fabs(t - rt) < 1e-4 && rt >= double(ts.minT >> 16) &&
            rt <= double(ts.lastY) && rs >= double(ts.minS >> 16) &&
            rs + n - 1 <= double(ts.lastX)) {
            const uint32_t* in = ts.texels + size_t(rt) * size_t(ts.texW) + size_t(rs);
            if (ts.mod.identity) {
                for (int i = 0; i < n; ++i) out[i] = px::over(in[i], out[i]);
            } else {
                for (int i = 0; i < n; ++i) out[i] = px::over(ts.mod.apply(in[i]), out[i]);
            }
            return;
        }
        int64_t S = int64_t(std::llround(s * kFix)), T = int64_t(std::llround(t * kFix));
        int64_t dS = int64_t(std::llround(ds * kFix)), dT = int64_t(std::llround(dt * kFix));
        if (ts.mod.identity) {
            for (int i = 0; i < n; ++i, S += dS, T += dT) out[i] = px::over(ts.sample(S, T), out[i]);
        } else {
            for (int i = 0; i < n; ++i, S += dS, T += dT)
                out[i] = px::over(ts.mod.apply(ts.sample(S, T)), out[i]);
        }
    });
}

void Renderer::drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                                 const Affine& world, float opacity, Color3 tint, Vec2 centre,
                                 float sweepDegrees) {
    if (!(sweepDegrees > 0.f)) return;
    if (sweepDegrees >= 360.f) {
        drawTexture(tex, src, dst, world, opacity, tint, false);
        return;
    }
    TexSampler ts;
    if (!ts.setup(tex, src, dst, false, opacity, tint)) return;
    const double sweep = double(sweepDegrees) * 3.14159265358979323846 / 180.0;
    rasterize(dst, world, [&](uint32_t* row, int x0, int x1, double u, double v, double du,
                              double dv) {
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            // Angle clockwise from straight up, in [0, 2pi).
            double ang = std::atan2(u - centre.x, v - centre.y);
            if (ang < 0) ang += 2 * 3.14159265358979323846;
            if (ang >= sweep) continue;
            double s = ts.sBase + u * ts.sPerU - 0.5, t = ts.tBase + v * ts.tPerV - 0.5;
            uint32_t p = ts.sample(std::llround(s * kFix), std::llround(t * kFix));
            row[x] = px::over(ts.mod.apply(p), row[x]);
        }
    });
}

void Renderer::fillRect(const Rect& dst, const Affine& world, DrawColor c) {
    uint32_t p = px::premultiplied(c.r, c.g, c.b, c.a);
    if ((p >> 24) == 0) return;
    rasterize(dst, world, [p](uint32_t* row, int x0, int x1, double, double, double, double) {
        if ((p >> 24) == 255) {
            std::fill(row + x0, row + x1, p);
            return;
        }
        for (int x = x0; x < x1; ++x) row[x] = px::over(p, row[x]);
    });
}

void Renderer::drawDot(Vec2 centre, float radius, DrawColor c) {
    if (!(radius > 0.f) || !(c.a > 0.f)) return;
    float r = std::min(radius, 4096.f);
    double fx0 = std::floor(centre.x - r), fx1 = std::ceil(centre.x + r);
    double fy0 = std::floor(centre.y - r), fy1 = std::ceil(centre.y + r);
    if (!(fx1 > 0) || !(fy1 > 0) || !(fx0 < width_) || !(fy0 < height_)) return;
    int x0 = int(std::max(0.0, fx0)), x1 = int(std::min(double(width_), fx1));
    int y0 = int(std::max(0.0, fy0)), y1 = int(std::min(double(height_), fy1));
    float a = std::clamp(c.a, 0.f, 1.f);
    float cr = std::clamp(c.r, 0.f, 1.f) * a, cg = std::clamp(c.g, 0.f, 1.f) * a,
          cb = std::clamp(c.b, 0.f, 1.f) * a;
    float invR2 = 1.f / (r * r);
    for (int y = y0; y < y1; ++y) {
        float dy = (y + 0.5f) - centre.y;
        uint32_t* row = frame_.data() + size_t(y) * size_t(width_);
        for (int x = x0; x < x1; ++x) {
            float dx = (x + 0.5f) - centre.x;
            float k = 1.f - (dx * dx + dy * dy) * invR2;  // 1 at the centre, 0 at the rim
            if (k <= 0.f) continue;
            float w = 255.f * k;
            uint32_t p = px::pack(uint8_t(cr * w + 0.5f), uint8_t(cg * w + 0.5f),
                                  uint8_t(cb * w + 0.5f), uint8_t(a * w + 0.5f));
            row[x] = px::over(p, row[x]);
        }
    }
}

// --- the frame -------------------------------------------------------------------------------

Image Renderer::toImage() const {
    Image img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(frame_.size() * 4);
    uint8_t* out = img.rgba.data();
    for (uint32_t p : frame_) {
        uint8_t r = uint8_t(p), g = uint8_t(p >> 8), b = uint8_t(p >> 16), a = uint8_t(p >> 24);
        if (a != 255 && a != 0) {
            auto un = [a](uint8_t ch) { return uint8_t(std::min(255u, (ch * 255u + a / 2u) / a)); };
            r = un(r); g = un(g); b = un(b);
        }
        *out++ = r; *out++ = g; *out++ = b; *out++ = a;
    }
    return img;
}

bool Renderer::writePng(const std::string& path) const {
    std::vector<uint8_t> png;
    if (!ImageCodec::encodePng(toImage(), png)) return false;
    return FileUtils::writeFileAtomically(path, png.data(), png.size());
}

}  // namespace eng
