// The one hit rule and the path lookup every screen uses.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Node.h"

using namespace eng;

namespace {
// The anchor is set to the middle, so `at` is the centre of the box and not its corner: box({60,
// 580}, {96, 96}) spans 12 to 108 across and 532 to 628 up.
Node* box(Vec2 at, Size size) {
    Node* n = Node::create();
    n->setContentSize(size);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(at);
    return n;
}
}  // namespace

class HitRule : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
    }
    void TearDown() override {
        Engine::reset();
    }
};

TEST_F(HitRule, ABoxHoldsItsEdgesButAnEmptyOrHiddenOneHoldsNothing) {
    Node* button = box({60, 580}, {96, 96});
    EXPECT_TRUE(hits(button, {60, 580}));
    EXPECT_TRUE(hits(button, {12, 532}));  // the corner
    EXPECT_FALSE(hits(button, {11, 580}));

    // Each scale leaves the box with no width or no height while its centre stays put. A
    // comparison that only includes the edges would still accept that centre, so an empty box
    // needs its own refusal.
    struct Case {
        const char* what;
        float sx, sy;
    } const scaled[] = {{"scaled to 0", 0, 0}, {"no width", 0, 1}, {"no height", 1, 0}};
    for (const Case& c : scaled) {
        SCOPED_TRACE(c.what);
        button->setScale(c.sx, c.sy);
        EXPECT_FALSE(hits(button, {60, 580}));  // its exact centre
    }
    // The scale goes back to 1 first, so that being hidden is the one reason left for the miss.
    button->setScale(1.f);
    button->setVisible(false);
    EXPECT_FALSE(hits(button, {60, 580}));
    EXPECT_TRUE(hits(button, {60, 580}, HitHidden::Yes));
    EXPECT_FALSE(hits(nullptr, {60, 580}));
    EXPECT_FALSE(boxHolds(Rect{60, 580, 0, 0}, {60, 580}));
}

TEST_F(HitRule, APathWalksChildrenByNameAndRecordsTheFirstMiss) {
    Node* root = Node::create();
    root->setName("root");
    Node* a = Node::create();
    Node* b = Node::create();
    root->addChild(a, 0, "a");
    a->addChild(b, 0, "b");
    EXPECT_EQ(root->findPath("a"), a);
    EXPECT_EQ(root->findPath("a/b"), b);
    EXPECT_TRUE(MissingAssets::entries().empty());
    EXPECT_EQ(root->findPath("a/x/b"), nullptr);
    ASSERT_EQ(MissingAssets::entries().size(), 1u);
    // The walk stops at the first name it cannot find and records the path up to that name, so the
    // "b" after "x" does not appear.
    EXPECT_EQ(MissingAssets::entries()[0].name, "a/x");
    EXPECT_EQ(root->findPath(""), nullptr);
}
