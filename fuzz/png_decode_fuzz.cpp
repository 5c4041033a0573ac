// PNG decoder under libFuzzer: any byte sequence is decoded with small limits; whatever
// decodes must come out consistent, survive the round trip through the encoder and
// become a texture.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//       -DPELORA_SANITIZE=ON
//   cmake --build build-fuzz --target fuzz_png_decode
//   build-fuzz/fuzz/fuzz_png_decode -max_len=65536 fuzz/corpus/png_decode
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
