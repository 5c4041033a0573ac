/*
 * Pins down edge behaviour that other engine code relies on: rectangle borders, node transforms,
 * pooled references and seeded random numbers. The tests that create nodes end with Engine::reset,
 * so their objects do not carry over into the next test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"

using namespace eng;

TEST(Rect, ContainsIsInclusiveAndIntersectsTouchingEdges) {
    Rect r{10, 10, 20, 20};
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_TRUE(r.containsPoint({30, 30}));
    EXPECT_FALSE(r.containsPoint({30.01f, 20}));
    EXPECT_TRUE(r.intersectsRect({30, 30, 5, 5}));
    // Starts at x 31, one past r's right edge at 10 + 20 = 30.
    EXPECT_FALSE(r.intersectsRect({31, 0, 5, 5}));
}

TEST(Affine, InverseUndoesRotationScaleAndTranslation) {
    Node* n = Node::create();
    n->setPosition(100, 50);
    n->setRotation(30);
    n->setScale(2.f, 0.5f);
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    Affine t = n->getNodeToParentTransform();
    Vec2 p = t.inverse().apply(t.apply(Vec2{7, -3}));
    EXPECT_NEAR(p.x, 7, 1e-4);
    EXPECT_NEAR(p.y, -3, 1e-4);
    // The anchor lands on the position.
    Vec2 a = t.apply(Vec2{20, 10});
    // {20, 10} is the anchor 0.5 times the 40 x 20 content size, the point that rotation and scale
    // leave fixed.
    EXPECT_NEAR(a.x, 100, 1e-4);
    EXPECT_NEAR(a.y, 50, 1e-4);
    Engine::reset();
}

TEST(Ref, AutoreleasePoolDropsUnclaimedObjectsAndWeakHandleSeesIt) {
    Node* kept = Node::create();
    Node* dropped = Node::create();
    // The second reference outlives the drain, which takes back only the pool's own.
    kept->retain();
    WeakRef<Node> wk(kept), wd(dropped);
    AutoreleasePool::instance().drain();
    EXPECT_EQ(wk.get(), kept);
    EXPECT_EQ(wd.get(), nullptr);
    kept->release();
    EXPECT_TRUE(wk.expired());
    Engine::reset();
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    for (int i = 0; i < 5; ++i) {
        int x = a.nextInt();
        EXPECT_EQ(x, b.nextInt());
        EXPECT_GE(x, 0);
    }
    // c has not been drawn from yet, so this compares the first draws of both seeds.
    EXPECT_NE(Random(42).nextInt(), c.nextInt());
}
