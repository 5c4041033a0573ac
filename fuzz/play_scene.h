// What the scene fuzz targets do with a scene that reads: build its node tree and play its
// timeline over it, every animation and the whole length, so that values a reader lets
// through also reach the code that applies them.
#pragma once

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

namespace fuzz {

inline void playScene(const std::shared_ptr<const eng::SceneData>& scene) {
    eng::Node* root = eng::SceneFiles::buildNode(scene->root);
    root->retain();
    eng::Timeline* t = eng::Timeline::create(std::shared_ptr<const eng::TimelineData>(scene, &scene->timeline));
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
}

}  // namespace fuzz
