// Scene-file parser under libFuzzer: any byte sequence is parsed; whatever parses is built
// into a node tree and its timeline is played over it, so values the parser lets through
// also reach the code that applies them.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <cstddef>
#include <cstdint>

#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneFiles.h"
#include "fuzz/play_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto scene = eng::parseScene(reinterpret_cast<const char*>(data), size, "fuzz.csb");
    if (!scene) return 0;
    fuzz::playScene(scene);
    return 0;
}
