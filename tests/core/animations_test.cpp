// Motion presets at exact frames, the eye-follow operation and the child rectangle.
#include <cmath>
#include <functional>

#include "app/Create.h"
#include "engine/core/Log.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"
#include "toolkit/Animations.h"

using namespace eng;

namespace {

class Tools : public Animations {
public:
    static Tools* create() { return createScreen<Tools>(); }
};

}  // namespace

class AnimationsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        startWith([this] {
            Scene* scene = Scene::create();
            tools = Tools::create();
            scene->addChild(tools);
            node = Node::create();
            tools->addChild(node);
            return scene;
        });
    }
    // Frames of 1/30 s.
    void frames(int n) { run().step(n); }

    Tools* tools = nullptr;
    Node* node = nullptr;
};

TEST_F(AnimationsTest, ScalingWithBounceGrowsFromHalfToOneThenCyclesDownToPointEight) {
    node->setScale(0.5f);
    tools->ScalingWithBounce(node);
    // One bounce in-out curve spans both halves: at the cycle's middle (0.5 s) the node is
    // exactly at the first target.
    frames(15);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4);
    frames(15);
    EXPECT_NEAR(node->getScale(), 0.8f, 1e-4);
    // The second cycle goes from 0.8 up to 1.0 and back.
    frames(15);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4);
    frames(15);
    EXPECT_NEAR(node->getScale(), 0.8f, 1e-4);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        EXPECT_GE(node->getScale(), 0.5f - 1e-4);
        EXPECT_LE(node->getScale(), 1.0f + 1e-4);
    }
    EXPECT_NEAR(node->getScaleX(), node->getScaleY(), 1e-6);
}

TEST_F(AnimationsTest, VerticalBobIsOneExponentialCurveOverBothMoves) {
    node->setPosition({100, 200});
    tools->verticalExponentialMovementDown(node);
    frames(15);  // exponential in-out at t = 0.5 is exactly the middle: the first move is done
    EXPECT_NEAR(node->getPositionY(), 190.f, 1e-3);
    frames(15);
    // The next cycle has just begun; the exponential curve starts at 2^-11, not 0.
    EXPECT_NEAR(node->getPositionY(), 200.f, 0.02);
    // Early in the cycle the exponential curve has hardly moved the node.
    frames(3);
    EXPECT_GT(node->getPositionY(), 199.9f);
}

TEST_F(AnimationsTest, OneShotMovesEndExactlyOnTheTarget) {
    struct Case {
        const char* name;
        std::function<void(Node*)> start;
    };
    const Case cases[] = {
        {"elastic", [this](Node* n) { tools->MoveInWithElasticity(n, 300, 150, 1.0f); }},
        {"cubic", [this](Node* n) { tools->moveInCubicEase(n, 300, 150, 1.0f); }},
        {"exponential", [this](Node* n) { tools->MoveInWithExponential(n, 300, 150, 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition({0, 0});
        c.start(node);
        frames(30);
        EXPECT_NEAR(node->getPositionX(), 300.f, 1e-3);
        EXPECT_NEAR(node->getPositionY(), 150.f, 1e-3);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
    // Cubic in starts slowly: after a tenth of the time only a thousandth of the way.
    node->setPosition({0, 0});
    tools->moveInCubicEase(node, 1000, 0, 1.0f);
    frames(3);
    EXPECT_NEAR(node->getPositionX(), 1.f, 1e-2);
}

TEST_F(AnimationsTest, IMoverOffsetsFollowTheQuadrantScaledByTheRightAndTopEdges) {
    // The eye sits at (480, 320) in world space, its rest position is (10, 10) in its parent.
    Node* head = Node::create();
    head->setPosition({470, 310});
    tools->addChild(head);
    Node* eye = Node::create();
    head->addChild(eye);
    struct Case {
        Vec2 touch;
        int quadrant;
        Vec2 expected;
    };
    const float dx = 960 - 480, dy = 640 - 320;
    const Case cases[] = {
        {{960, 640}, 1, {10 + 4.f, 10 + 4.f}},                                   // the corner: the full range
        {{481, 321}, 1, {10 + 4 * 1 / dx, 10 + 4 * 1 / dy}},                      // next to the eye: a little
        {{0, 640}, 2, {10 - 4 * 480 / dx, 10 + 4.f}},
        {{0, 0}, 3, {10 - 4 * 480 / dx, 10 - 4 * 320 / dy}},                      // left/below: scaled by right/top
        {{960, 0}, 4, {10 + 4.f, 10 - 4 * 320 / dy}},
        {{480, 500}, 0, {10, 10}},                                                // on the eye's line: rest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quadrant);
        eye->setPosition({10, 10});
        Log::clear();
        tools->iMover(4, eye, {10, 10}, c.touch);
        EXPECT_NEAR(eye->getPositionX(), c.expected.x, 1e-4);
        EXPECT_NEAR(eye->getPositionY(), c.expected.y, 1e-4);
        ASSERT_EQ(Log::lines().size(), 2u);
        EXPECT_EQ(Log::lines()[0], "eye position  = 480.000000,320.000000");
        EXPECT_EQ(Log::lines()[1], std::to_string(c.quadrant));
    }
}

TEST_F(AnimationsTest, IMoverStaysFiniteAndLooksAtTheFingerForAnEyeAtOrPastTheEdge) {
    struct Case {
        Vec2 eye;
        Vec2 touch;
    };
    // Characters do stand partly off-screen: the eye at the right edge, beyond it, above.
    const Case cases[] = {
        {{960, 300}, {100, 100}}, {{960, 300}, {990, 350}}, {{1250, 400}, {700, 420}},
        {{500, 640}, {600, 100}}, {{1000, 700}, {1200, 900}}, {{959.9f, 639.9f}, {10, 10}},
    };
    for (const auto& c : cases) {
        Node* eye = Node::create();
        eye->setPosition(c.eye);
        tools->addChild(eye);
        tools->iMover(4, eye, c.eye, c.touch);
        Vec2 p = eye->getPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.eye.x << "," << c.eye.y;
        Vec2 offset = p - c.eye;
        Vec2 toFinger = c.touch - c.eye;
        // Never looking away from the finger, and never further than the range.
        EXPECT_GE(offset.x * toFinger.x, 0.f);
        EXPECT_GE(offset.y * toFinger.y, 0.f);
        EXPECT_LE(std::fabs(offset.x), 4.f + 1e-4);
        EXPECT_LE(std::fabs(offset.y), 4.f + 1e-4);
    }
}

TEST_F(AnimationsTest, IMoverStopsTheEyesOwnActions) {
    node->setPosition({100, 100});
    tools->BouncyJump(node);
    tools->iMover(4, node, {100, 100}, {200, 200});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimationsTest, ChildRectMapsTheOriginThroughTheFrameAndKeepsTheSize) {
    Node* frame = Node::create();
    frame->setPosition({100, 50});
    frame->setScale(2.f);
    tools->addChild(frame);
    Node* child = Node::create();
    child->setContentSize({30, 20});
    child->setPosition({10, 5});
    frame->addChild(child);
    Rect r = tools->getChildRect(frame, child);
    EXPECT_NEAR(r.origin.x, 100 + 2 * 10, 1e-4);
    EXPECT_NEAR(r.origin.y, 50 + 2 * 5, 1e-4);
    EXPECT_EQ(r.size, (Size{30, 20}));
}

TEST_F(AnimationsTest, RunSceneAndRunWithInterSceneFadeAlikeWithNothingBetween) {
    for (bool inter : {false, true}) {
        SCOPED_TRACE(inter);
        mark();
        double start = now();
        Scene* next = Scene::create();
        next->addChild(Tools::create());
        if (inter)
            Animations::runWithInterScene(next);
        else
            Animations::runScene(next);
        advance(0.6);
        EXPECT_EQ(eventsSinceMark("scene"), std::vector<std::string>{"Tools"});
        double at = -1;
        for (const auto& line : logLines())
            if (line.find(" scene Tools") != std::string::npos) at = std::strtod(line.c_str() + 2, nullptr);
        EXPECT_NEAR(at - start, 0.4, 1.0 / 30 + 1e-3);
    }
}

TEST_F(AnimationsTest, LeaveForWithItsOwnFadeTakesThatLongAndStillLetsOnlyTheFirstRequestThrough) {
    int ticks = 0;
    node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.f), CallFunc::create([&] { ++ticks; })})));
    advance(0.1);
    ASSERT_GT(ticks, 0);
    mark();
    double start = now();
    auto make = [] {
        Scene* next = Scene::create();
        next->addChild(Tools::create());
        return next;
    };
    EXPECT_TRUE(tools->leaveFor(make, 0.8f));
    EXPECT_FALSE(tools->leaveFor(make));  // a second request (the default fade) is dropped
    EXPECT_EQ(Director::get().eventDispatcher().getListenerCount(), 0u);
    int atLeave = ticks;
    advance(0.6);
    EXPECT_TRUE(eventsSinceMark("scene").empty()) << "a 0.8 s fade is not over after 0.6 s";
    advance(0.4);
    EXPECT_EQ(eventsSinceMark("scene"), std::vector<std::string>{"Tools"});
    EXPECT_NEAR(timeOf("scene", "Tools", start) - start, 0.8, 1.0 / 30 + 1e-3);
    EXPECT_EQ(ticks, atLeave) << "the old screen kept running during the fade";
}
