// A node on a running scene, stepped frame by frame at 1/30 s, for the action tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng::testing {

inline constexpr float kFrame = 1.f / 30.f;

class ActionStage : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        node = addNode({100.f, 50.f});
        Director::get().runWithScene(scene);
    }
    void TearDown() override { Engine::reset(); }

    // A new node on the scene at the given position.
    Node* addNode(Vec2 position) {
        Node* n = Node::create();
        n->setPosition(position);
        scene->addChild(n);
        return n;
    }
    // Runs n frames; frame() counts every frame run so far.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::get().mainLoop(kFrame);
            ++frame_;
        }
    }
    int frame() const { return frame_; }

    Scene* scene = nullptr;
    Node* node = nullptr;

private:
    int frame_ = 0;
};

}  // namespace eng::testing
