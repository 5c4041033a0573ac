// Renderer: a software rasterizer that draws a scene graph into an RGBA frame.
//
// The frame is premultiplied RGBA, 8 bits a channel, first row at the top, of any size;
// the design area (the view's design resolution, 960 x 640) is stretched onto it with
// exact fit. A render clears the frame to opaque black, walks the tree in draw order
// (local z; invisible subtrees skipped; opacity multiplied down the tree), sorts the walk
// by global z (stable, so equal global z keeps tree order) and asks each node to draw
// itself. Nodes draw only through the primitives below (a render clears the frame lazily,
// at the first primitive, and skips the clear when that is an opaque picture covering the
// whole frame); `world` is always the node-space -> frame-pixel transform the renderer
// handed to Node::draw, and `opacity` the node's own opacity times its ancestors'.
//
// Sampling is bilinear and never reads outside the texture rectangle asked for; pixels
// are covered when their centre lies inside the drawn shape; blending is premultiplied
// "over".
//
// A render records the primitives first (a DrawList) and rasterizes them afterwards, and
// only where the frame can differ from the one on show: the boxes of the primitives that
// changed, came or went since the last render. A render in which nothing changed touches
// no pixel. Large areas are split into row bands drawn by a few worker threads; the
// pixels come out the same for any number of threads and any dirty region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

class Renderer final : public Canvas {
public:
    // Also turns on the texture cache's decoding ahead: pictures loaded from now on start
    // decoding at once, in the background.
    explicit Renderer(int width = 960, int height = 640);

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Design area mapped onto the frame. Zero (the default) = the view's design
    // resolution at the time of each render.
    void setDesignSize(Size s) { design_ = s; }
    Size designSize() const;
    // Design space (origin bottom-left, y up) -> frame pixels (origin top-left, y down).
    Affine viewTransform() const;

    // Fills the whole frame with one colour; the next render repaints every pixel.
    void clear(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255);
    // Clears, then draws the tree under root (the root's own transform applies). A scene
    // is drawn as the scene it shows (a transition's: one of its two), under its cover.
    void render(Node* root);
    // Renders the scene on the stage (a black frame when there is none).
    void renderRunningScene();
    // Draws a subtree without clearing: `parentWorld` maps the root's parent space to the
    // frame. For nodes that show other trees (a transition showing two scenes).
    void drawTree(Node* root, const Affine& parentWorld, float parentOpacity);

    // Rasterizes a list recorded by a renderer of this size as a render would, onto the
    // whole frame (benchmarks and tests replay lists recorded from real scenes).
    void renderList(const DrawList& list);

    // Worker threads for row bands, besides the calling one: 0 draws on the calling thread
    // alone. The default, bands::defaultHelpers(), makes them up to half the processors
    // with the caller (at most 7).
    void setWorkerThreads(int n) { workers_ = n < 0 ? 0 : n > 7 ? 7 : n; }
    int workerThreads() const { return workers_; }
    // Dirty regions on (the default) or off (every render repaints the whole frame).
    void setDirtyRegions(bool on) { dirtyRegions_ = on; }

    // --- after a render -------------------------------------------------------------------
    // The primitives of the last render, in draw order.
    const DrawList& lastDrawList() const { return shown_; }
    // The frame pixels the last render repainted (empty: the frame is as it was).
    // A front-end uploads only these.
    const std::vector<PixelBox>& changedBoxes() const { return changed_; }
    bool frameChanged() const { return !changed_.empty(); }
    // Pixels the last render wrote (a cleared pixel counts once, each blend once more).
    uint64_t pixelsTouched() const { return touched_; }

    // --- primitives for Node::draw (the Canvas) -------------------------------------------
    // Draws the texels of `src` (texture pixels from the top-left corner) stretched over
    // the node-space rectangle `dst` (y up), mapped to the frame by `world`. The tint
    // multiplies the picture's colour; flipX mirrors the picture inside dst.
    void drawTexture(const Texture& tex, const Rect& src, const Rect& dst, const Affine& world,
                     float opacity, Color3 tint = {}, bool flipX = false) override;
    // Like drawTexture, but only the sector that starts straight up from `centre`
    // (node space) and sweeps clockwise by `sweepDegrees` (a radial progress timer).
    void drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                           const Affine& world, float opacity, Color3 tint, Vec2 centre,
                           float sweepDegrees) override;
    // Fills a node-space rectangle with a colour.
    void fillRect(const Rect& dst, const Affine& world, DrawColor color) override;
    // A round dot, soft towards its rim, centred on a frame point; radius in pixels.
    void drawDot(Vec2 framePoint, float radius, DrawColor color) override;

    // --- the frame --------------------------------------------------------------------
    // Premultiplied RGBA, width * height * 4 bytes, top row first (opaque black until
    // something draws). Whoever writes into the frame calls invalidate() after, so that
    // the next render repaints it all.
    const uint8_t* pixels() const { return frameBytes(); }
    uint8_t* pixels() { return frameBytes(); }
    void invalidate() { frameKnown_ = false; }
    // Hands the frame's bytes over (a photo keeps them as its picture) and starts a new,
    // black frame, which the next render paints whole; holds no texture any more.
    PixelBytes takeFrame();
    // One pixel as premultiplied bytes R, G, B, A (no bounds check beyond an assert).
    const uint8_t* pixelAt(int x, int y) const { return pixels() + (size_t(y) * width_ + x) * 4; }
    // The frame as a straight-alpha picture (what a PNG holds).
    Image toImage() const;
    bool writePng(const std::string& path) const;
    // Number of node draw calls in the last render (for benchmarks and tests).
    size_t drawnNodes() const { return drawnNodes_; }

private:
    struct Item {
        Node* node;
        Affine world;
        float opacity;
    };
    void collect(Node* n, const Affine& parentWorld, float parentOpacity, std::vector<Item>& out,
                 bool& anyGlobalZ);
    // Records a primitive during a render, or draws it at once outside one.
    void submit(const DrawCmd& c);
    // Rasterizes `list` inside the boxes (disjoint), cleared first, over the bands.
    void paint(const DrawList& list, const std::vector<PixelBox>& boxes);
    // Rasterizes the list inside one box; answers the pixels written.
    uint64_t paintBox(const DrawList& list, const PixelBox& clip, bool clearFirst);
    void finishRender();
    // The frame, made opaque black first if nothing has drawn into it yet.
    uint8_t* frameBytes() const;
    uint32_t* words() const { return reinterpret_cast<uint32_t*>(frameBytes()); }
    // Room for a frame that is about to be painted whole: no pixel is written first.
    uint32_t* wordsToOverwrite();

    int width_ = 0, height_ = 0;
    Size design_{0.f, 0.f};
    // Pixels are written once a frame needs them: a new frame's 2.4 MB are paged in by
    // the bands that paint it, not first cleared on the calling thread.
    mutable PixelBytes frame_;
    mutable bool blank_ = true;  // frame_ is not written yet: it reads as opaque black
    size_t drawnNodes_ = 0;
    bool recording_ = false;
    bool frameKnown_ = false;  // the frame holds what shown_ draws
    bool dirtyRegions_ = true;
    int workers_ = -1;         // -1: the default
    DrawList recorded_, shown_;
    std::vector<PixelBox> changed_;
    uint64_t touched_ = 0;
};

}  // namespace eng
