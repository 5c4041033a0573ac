/*
 * Plays one scene change: begin brings the incoming scene onto the stage beside the outgoing one,
 * advance adds up frame time, and finish or abandon takes scenes off again. The fade works out the
 * scene to draw and the strength of its cover from the progress alone, so drawing changes no
 * state.
 */
#include "engine/director/Transition.h"

#include <algorithm>
#include <cmath>

namespace eng {

TransitionScene::~TransitionScene() = default;

bool TransitionScene::initWithDuration(float seconds, Scene* incoming) {
    if (!incoming || !Scene::init()) return false;
    in_ = incoming;
    duration_ = std::max(seconds, 0.f);
    return true;
}

float TransitionScene::getProgress() const {
    // A zero-length transition jumps from 0 to 1 once it has begun, and this branch also keeps the
    // division below away from zero.
    if (finished_ || duration_ <= 0.f) return begun_ ? 1.f : 0.f;
    return float(std::clamp(elapsed_ / duration_, 0.0, 1.0));
}

void TransitionScene::begin(Scene* outgoing) {
    begun_ = true;
    out_ = outgoing;
    Scene::onEnter();
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
}

bool TransitionScene::advance(float dt) {
    elapsed_ += dt;
    // Frame times are sums of 1/30 s; a sliver under the length still counts as done.
    return elapsed_ + 1e-4 >= duration_;
}

Scene* TransitionScene::finish() {
    finished_ = true;
    // The local reference keeps the outgoing scene alive through its exit calls and lets go of it
    // on return.
    RefPtr<Scene> out = std::move(out_);
    if (out) {
        out->onExit();
        out->cleanup();
    }
    Scene::onExit();
    in_->retain();
    return in_.get();
}

void TransitionScene::abandon() {
    if (begun_ && !finished_) {
        if (out_) {
            out_->onExit();
            out_->cleanup();
        }
        // The incoming scene entered the stage in begin, so it has to leave it here as well.
        in_->onExitTransitionDidStart();
        in_->onExit();
        in_->cleanup();
        Scene::onExit();
    }
    finished_ = true;
    out_.reset();
}

// --- fade -----------------------------------------------------------------------------------

TransitionFade* TransitionFade::create(float seconds, Scene* incoming, Color3 color) {
    auto* t = new TransitionFade();
    if (!t->initWithDuration(seconds, incoming)) {
        t->release();
        return nullptr;
    }
    t->color_ = color;
    t->autorelease();
    return t;
}

Scene* TransitionFade::getShownScene() const {
    if (getProgress() < 0.5f && getOutScene()) return getOutScene();
    return getInScene();
}

uint8_t TransitionFade::getCoverOpacity() const {
    if (!getOutScene() && getProgress() < 0.5f) return 255;  // nothing to fade out: black
    float p = getProgress();
    // The cover is full at the midpoint and falls off to both sides: 0.1 s into a 0.4 s fade, p is
    // 0.25, cover 0.5 and the opacity 128.
    float cover = p < 0.5f ? p * 2.f : (1.f - p) * 2.f;
    return uint8_t(std::lround(std::clamp(cover, 0.f, 1.f) * 255.f));
}

}  // namespace eng
