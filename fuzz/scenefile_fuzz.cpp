// Scene-file parser under libFuzzer: any byte sequence is parsed; whatever parses is built
// into a node tree and its timeline is played over it, so values the parser lets through
// also reach the code that applies them.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto scene = eng::parseScene(reinterpret_cast<const char*>(data), size, "fuzz.csb");
    if (!scene) return 0;
    eng::Node* root = eng::SceneFiles::buildNode(scene->root);
    root->retain();
    eng::Timeline* t =
        eng::Timeline::create(std::shared_ptr<const eng::TimelineData>(scene, &scene->timeline));
    t->retain();
    t->startWithTarget(root);
    for (const auto& a : scene->timeline.animations) {
        t->play(a.name, true);
        for (int i = 0; i < 4; ++i) t->step(1.f / 30.f);
    }
    t->gotoFrameAndPlay(0, false);
    for (int i = 0; i < 8; ++i) t->step(0.25f);
    t->gotoFrameAndPause(scene->timeline.duration);
    t->stop();
    t->release();
    root->release();
    eng::AutoreleasePool::instance().drain();
    eng::MissingAssets::clear();  // a track path per input would pile up otherwise
    return 0;
}
