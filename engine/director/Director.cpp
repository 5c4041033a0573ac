#include "engine/director/Director.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Ref.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace eng {

void Director::clearStage() {
    // Everything is released while the runtime is still there: nodes unregister from the
    // scheduler and the dispatcher as they go, and callbacks held by timers, listeners and
    // actions may hold the last reference of a node.
    if (TransitionScene* t = getTransition()) t->abandon();
    else if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
    }
    if (running_) {
        running_->release();
        running_ = nullptr;
    }
    if (next_) {
        Scene* next = next_;
        next_ = nullptr;
        discardUnrun(next);
    }
}

void Director::discardUnrun(Scene* scene) {
    // A scene dropped before it ever ran still has the actions its creation started; the
    // action manager keeps the targets of actions alive, so stop them or it never goes.
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) {
        Scene* in = t->getInScene();
        if (in && in != running_ && !t->begun_) in->cleanup();
    }
    if (scene != running_) scene->cleanup();
    scene->release();
}

Director::Director() = default;

Director::~Director() = default;

// --- scenes ------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (!scene || running_) return;
    replaceScene(scene);
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == next_) return;
    scene->retain();
    if (next_) discardUnrun(next_);
    next_ = scene;
}

TransitionScene* Director::getTransition() const { return dynamic_cast<TransitionScene*>(running_); }
bool Director::isInTransition() const { return getTransition() != nullptr; }

Scene* Director::getActiveScene() const {
    if (TransitionScene* t = getTransition()) return t->getInScene();
    return running_;
}

void Director::setNextScene() {
    Scene* incoming = next_;
    next_ = nullptr;
    if (!incoming) return;
    if (incoming == running_) {
        incoming->release();
        return;
    }

    if (auto* t = dynamic_cast<TransitionScene*>(incoming)) {
        // A used transition, or one that would bring in the scene already running, is
        // meaningless; drop it.
        if (t->begun_ || !t->getInScene() || t->getInScene() == running_) {
            discardUnrun(t);
            return;
        }
        Scene* out = running_;
        running_ = t;
        Engine::get().events().setInputBlocked(true);
        t->begin(out);  // the transition holds the outgoing scene from here on
        if (out) out->release();
        if (t->advance(0.f)) finishTransition();
        return;
    }

    if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
        running_->release();
    }
    running_ = incoming;
    if (sceneObserver_) sceneObserver_(running_);
    running_->onEnter();
    running_->onEnterTransitionDidFinish();
}

void Director::finishTransition() {
    auto* t = getTransition();
    if (!t) return;
    Scene* in = t->finish();  // one reference is ours now
    running_ = in;
    Engine::get().events().setInputBlocked(false);
    t->release();
    if (sceneObserver_) sceneObserver_(in);
    in->onEnterTransitionDidFinish();
}

void Director::drainInput() {
    input_.drain(Engine::get().events(), [this](Vec2 view) { return convertToGL(view); });
}

void Director::mainLoop(float dt) {
    Engine& e = Engine::get();
    drainInput();
    ++e.clock().loops;
    e.mainThread().run();
    if (!paused_) {
        ++e.clock().frames;
        e.clock().totalTime += dt;
        e.scheduler().update(dt);
        if (TransitionScene* t = getTransition())
            if (t->advance(dt)) finishTransition();
    }
    if (next_ && !isInTransition()) setNextScene();
    e.releasePool().drain();
}

// --- platform -------------------------------------------------------------------------------

namespace {
std::function<void(const std::string&)>& urlGate() {
    static std::function<void(const std::string&)> gate;
    return gate;
}
}  // namespace

void Director::setOpenURLGate(std::function<void(const std::string&)> gate) { urlGate() = std::move(gate); }

void Director::openURL(const std::string& url) {
    if (auto gate = urlGate()) gate(url);  // a copy: the gate may replace itself
    else deliverURL(url);
}

void Director::deliverURL(const std::string& url) {
    if (openURL_) openURL_(url);
}

}  // namespace eng
