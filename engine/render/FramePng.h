// FramePng: a rendered frame written as a PNG quickly enough to take a photo in the middle
// of a game (engine/render/Capture.h).
//
// zlib's deflate over a whole frame took longer than the rest of a chapter, so the rows
// are cut into a fixed number of bands, each filtered (left neighbour) and coded on its own
// thread by a deflate writer for runs (engine/render/RunDeflate.h); the pieces join into
// one valid stream (docs/frame-png.md). The bytes depend on the picture alone, never on
// the number of threads, and they differ from ImageCodec::encodePng's; the picture read
// back is the same.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

// The number of row bands a frame of `height` rows is cut into.
int framePngBands(int height);

// Encodes `width` x `height` premultiplied RGBA (the renderer's frame, top row first) as a
// PNG of its straight colours, as Renderer::toImage gives them. False (and `png` empty)
// for a bad size or when memory runs out.
bool encodeFramePng(const uint8_t* premultiplied, int width, int height, std::vector<uint8_t>& png);
// The same, turning `frame` itself into the pixels a texture decoded from the PNG holds
// (premultiplied again: a photo's frame becomes its picture, so a screen that shows it
// needs no decoding, and no second frame's memory is paged in); `opaque` tells whether
// all are. The frame is changed even when false is answered.
bool encodeFramePngInPlace(uint8_t* frame, int width, int height, std::vector<uint8_t>& png, bool& opaque);

}  // namespace eng
