// The quick form of scene files (SceneQuick) under libFuzzer: the input is a quick form's
// body, put behind a header with right checksums so that the reader of the body is what
// is tried. Whatever reads must be written back to the very same bytes, and is built into
// a node tree whose timeline is played over it, as a parsed scene file is.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/SceneQuick.h"
#include "fuzz/play_scene.h"

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kJson[] = "{\"root\": {}}";
    std::vector<uint8_t> quick(20, 0);
    quick[0] = 'P', quick[1] = 'S', quick[2] = 'C', quick[3] = 'N', quick[4] = 1;
    quick.insert(quick.end(), data, data + size);
    put32(quick, 8, sizeof kJson);
    put32(quick, 12, uint32_t(crc32(0L, kJson, sizeof kJson)));
    put32(quick, 16, uint32_t(crc32(0L, data, uInt(size))));
    std::string why;
    auto scene = eng::SceneQuick::read(quick.data(), quick.size(), kJson, sizeof kJson, "fuzz.csb", &why);
    if (!scene) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (eng::SceneQuick::write(*scene, kJson, sizeof kJson) != quick) std::abort();
    fuzz::playScene(scene);
    return 0;
}
