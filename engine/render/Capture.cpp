#include "engine/render/Capture.h"

#include <cmath>
#include <memory>

#include "engine/assets/FileUtils.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/core/Engine.h"
#include "engine/render/Bands.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/View.h"
#include "engine/render/FramePng.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

int frameSide(float v, int fallback) {
    if (!(v >= 1.f) || v > 16384.f) return fallback;
    return int(std::lround(v));
}

}  // namespace

bool renderFrameToPng(const std::string& path) {
    Size frame = Engine::get().view().getFrameSize();
    Renderer r(frameSide(frame.width, 960), frameSide(frame.height, 640));
    r.renderRunningScene();
    bool ok = r.writePng(path);
    // The picture may be shown again (the photo screen loads what was captured).
    if (ok) TextureCache::get().invalidatePath(path);
    return ok;
}

namespace {

// A photo: written in bands on several threads, and its pixels handed to the texture cache,
// so that the screen that shows it next does not read it back.
bool takePhoto(const std::string& path) {
    Size frame = Engine::get().view().getFrameSize();
    Renderer r(frameSide(frame.width, 960), frameSide(frame.height, 640));
    // A photo's render decodes every picture of the scene at once, and its writing takes
    // as many threads (engine/render/FramePng.h): the same ones.
    r.setWorkerThreads(bands::photoHelpers());
    r.renderRunningScene();
    std::vector<uint8_t> png;
    auto texture = std::make_shared<DecodedPixels>();
    bool ok = encodeFramePngInPlace(r.pixels(), r.width(), r.height(), png, texture->opaque) &&
              FileUtils::writeFileAtomically(path, png.data(), png.size());
    // The frame is now the picture the file holds.
    texture->rgba = r.takeFrame();
    if (ok) TextureCache::get().keepWrittenPicture(path, std::move(texture), r.width(), r.height());
    return ok;
}

}  // namespace

void captureScreen(CaptureCallback completion, const std::string& fileName) {
    std::string path = FileUtils::get().writablePathFor(fileName);
    Engine::get().mainThread().post([completion = std::move(completion), path, fileName] {
        bool ok = !path.empty() && takePhoto(path);
        if (!ok) Log::write("capture: cannot write %s", fileName.c_str());
        if (completion) completion(ok, ok ? path : std::string());
    });
}

}  // namespace eng
