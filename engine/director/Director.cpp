#include "engine/director/Director.h"

#include "engine/core/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace eng {
namespace {
Director* g_director = nullptr;
}

Director& Director::get() {
    if (!g_director) g_director = new Director();
    return *g_director;
}

void Director::reset() {
    if (!g_director) return;
    Director* d = g_director;
    // Scenes are released while the director is still reachable: their nodes unregister
    // from the scheduler and dispatcher as they go.
    if (d->running_) {
        d->running_->onExitTransitionDidStart();
        d->running_->onExit();
        d->running_->cleanup();
        d->running_->release();
        d->running_ = nullptr;
    }
    if (d->next_) {
        d->next_->release();
        d->next_ = nullptr;
    }
    AutoreleasePool::instance().drain();
    d->scheduler_->actionManager().removeAllActions();
    g_director = nullptr;
    delete d;
}

Director::Director() : scheduler_(std::make_unique<Scheduler>()), dispatcher_(std::make_unique<EventDispatcher>()) {}

Director::~Director() = default;

void Director::runWithScene(Scene* scene) {
    if (!scene || running_) return;
    replaceScene(scene);
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    if (next_) next_->release();
    next_ = scene;
}

bool Director::isInTransition() const { return false; }

void Director::setNextScene() {
    Scene* incoming = next_;
    next_ = nullptr;
    if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
        running_->release();
    }
    running_ = incoming;
    running_->onEnter();
    running_->onEnterTransitionDidFinish();
    if (sceneObserver_) sceneObserver_(running_);
}

void Director::mainLoop(float dt) {
    scheduler_->runMainThreadTasks();
    if (!paused_) {
        scheduler_->update(dt);
        totalTime_ += dt;
        ++frames_;
    }
    if (next_) setNextScene();
    AutoreleasePool::instance().drain();
}

Vec2 Director::convertToGL(Vec2 p) const {
    float sx = getScaleX(), sy = getScaleY();
    return {p.x / (sx > 0 ? sx : 1.f), design_.height - p.y / (sy > 0 ? sy : 1.f)};
}

}  // namespace eng
