/*
 * Builds scenes sized to the view's visible area, optionally with a physics world of their own.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/scene/PhysicsWorld.h"

namespace eng {

// Defined here because destroying the unique_ptr member needs the complete PhysicsWorld type.
Scene::Scene() = default;
Scene::~Scene() = default;

Scene* Scene::create() { return createAndInit<Scene>(); }

Scene* Scene::createWithPhysics() {
    Scene* s = new Scene();
    if (!s->initWithPhysics()) {
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Scene::init() {
    setContentSize(Engine::get().view().getVisibleSize());
    return true;
}

bool Scene::initWithPhysics() {
    physics_ = std::make_unique<PhysicsWorld>();
    return init();
}

}  // namespace eng
