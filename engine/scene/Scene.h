// Scene: the root of a node tree the director can run. A scene fills the design area
// (its content size is the visible size) and may own a physics world.
#pragma once

#include <memory>

#include "engine/scene/Node.h"

namespace eng {

class PhysicsWorld;

class Scene : public Node {
public:
    static Scene* create();
    // A scene with a physics world (gravity, an edge body may be added by the game).
    static Scene* createWithPhysics();

    bool init() override;
    bool initWithPhysics();
    PhysicsWorld* getPhysicsWorld() const { return physics_.get(); }

    // What a render of this scene draws: the scene itself or, for a scene that stands in
    // for others while it plays (a transition), the one it shows now; then a colour laid
    // over it, opacity 0 (none) to 255 (solid).
    virtual Scene* getShownScene() const { return const_cast<Scene*>(this); }
    virtual Color3 getCoverColor() const { return {0, 0, 0}; }
    virtual uint8_t getCoverOpacity() const { return 0; }

protected:
    Scene();
    ~Scene() override;

    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace eng
