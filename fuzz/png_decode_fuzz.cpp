// PNG decoder under libFuzzer: any byte sequence is decoded with small limits; whatever
// decodes must come out consistent, survive the round trip through the encoder and
// become a texture.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ImageLimits limits;
    limits.maxWidth = 1024;
    limits.maxHeight = 1024;
    limits.maxPixels = size_t(1) << 20;
    eng::Image img;
    std::string why;
    if (!eng::ImageCodec::decodePng(data, size, img, &why, limits)) {
        if (!img.rgba.empty() || img.width != 0 || why.empty()) std::abort();
        return 0;
    }
    if (img.width <= 0 || img.height <= 0 || img.width > limits.maxWidth ||
        img.rgba.size() != size_t(img.width) * size_t(img.height) * 4)
        std::abort();
    std::vector<uint8_t> png;
    if (!eng::ImageCodec::encodePng(img, png)) std::abort();
    eng::Image again;
    if (!eng::ImageCodec::decodePng(png.data(), png.size(), again, nullptr, limits) ||
        again.rgba != img.rgba)
        std::abort();
    eng::Texture* t = eng::Texture::newFromRGBA(img.width, img.height, img.rgba.data());
    if (!t) std::abort();
    t->release();
    return 0;
}
