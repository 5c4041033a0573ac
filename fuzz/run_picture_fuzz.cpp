// The pack's quick picture form (RunPicture) under libFuzzer: any byte sequence is read
// with small limits; whatever decodes must be premultiplied pixels with a true opaque
// flag, survive the round trip through the encoder, and decode again as a texture.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/RunPicture.h"
#include "engine/assets/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ImageLimits limits;
    limits.maxWidth = 1024;
    limits.maxHeight = 1024;
    limits.maxPixels = size_t(1) << 20;
    eng::RunPicture::Header h;
    std::string why;
    if (!eng::RunPicture::readHeader(data, size, h, &why, limits)) {
        if (why.empty()) std::abort();
        return 0;
    }
    std::vector<uint8_t> px(size_t(h.width) * size_t(h.height) * 4);
    bool opaque = true;
    why.clear();
    if (!eng::RunPicture::decode(data, size, h.width, h.height, px.data(), opaque, &why)) {
        if (why.empty() || opaque) std::abort();
        return 0;
    }
    bool allOpaque = true;
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i] > px[i + 3] || px[i + 1] > px[i + 3] || px[i + 2] > px[i + 3]) std::abort();
        allOpaque = allOpaque && px[i + 3] == 255;
    }
    if (allOpaque != opaque) std::abort();
    const uint8_t png[] = {1, 2, 3};
    std::vector<uint8_t> again = eng::RunPicture::encode(h.width, h.height, px.data(), png, sizeof png);
    eng::RunPicture::Header h2;
    std::vector<uint8_t> back(px.size());
    bool opaque2 = false;
    if (!eng::RunPicture::readHeader(again.data(), again.size(), h2, nullptr, limits) ||
        !eng::RunPicture::matches(again.data(), again.size(), h2, png, sizeof png) ||
        !eng::RunPicture::decode(again.data(), again.size(), h.width, h.height, back.data(), opaque2) ||
        back != px || opaque2 != opaque)
        std::abort();
    auto file = std::make_shared<std::vector<uint8_t>>(data, data + size);
    eng::Texture* t = eng::Texture::newFromRuns(file, h.width, h.height, "fuzz");
    if (!t) std::abort();
    t->decodeQuietly();
    if (t->pixels().size() != px.size() || t->isOpaque() != opaque) std::abort();
    t->release();
    return 0;
}
