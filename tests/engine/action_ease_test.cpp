// Ease curves by value, and eases around whole sequences on a node on the stage.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/core/Engine.h"
#include "tests/engine/action_stage_test.h"

namespace eng::testing {
namespace {

using MakeEase = std::function<ActionEase*(ActionInterval*)>;

// The table holds a factory and not a finished action, so the ease is made inside the running test
// and nothing from it has to outlive the engine reset in TearDown.
struct CurveCase {
    std::string name;
    MakeEase make;
    // Same order as ts in the test. For ExponentialIn the middle value is 2^(10 * (0.5 - 1)) =
    // 2^-5 = 0.03125; BounceIn at 0.25 is 1 - BounceOut(0.75) = 1 - 0.97265625 = 0.02734375.
    std::array<double, 5> at;  // t = 0, 0.25, 0.5, 0.75, 1
};

const std::vector<CurveCase>& curveCases() {
    static const std::vector<CurveCase> cases = {
        {"ExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); },
         {0, 0.00552427, 0.03125, 0.1767767, 1}},
        {"ExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); },
         {0, 0.8232233, 0.96875, 0.99447573, 1}},
        {"ExponentialInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); },
         {0, 0.015625, 0.5, 0.984375, 1}},
        {"CubicIn", [](ActionInterval* a) { return EaseCubicIn::create(a); }, {0, 0.015625, 0.125, 0.421875, 1}},
        {"CubicOut", [](ActionInterval* a) { return EaseCubicOut::create(a); }, {0, 0.578125, 0.875, 0.984375, 1}},
        {"CubicInOut", [](ActionInterval* a) { return EaseCubicInOut::create(a); }, {0, 0.0625, 0.5, 0.9375, 1}},
        {"BounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); },
         {0, 0.02734375, 0.234375, 0.52734375, 1}},
        {"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); },
         {0, 0.47265625, 0.765625, 0.97265625, 1}},
        {"BounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); },
         {0, 0.1171875, 0.5, 0.8828125, 1}},
        {"ElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a, 0.3f); },
         {0, -0.00552427, -0.015625, 0.08838835, 1}},
        // A slower swing: one dip back before the jump (the party's plants spring in on it).
        {"ElasticInPeriodHalf", [](ActionInterval* a) { return EaseElasticIn::create(a, 0.5f); },
         {0, -0.00552427, 0.03125, -0.1767767, 1}},
        {"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.3f); },
         {0, 0.91161165, 1.015625, 1.00552427, 1}},
        {"ElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.3f); },
         {0, -0.0078125, 0.5, 1.0078125, 1}},
        // The default period is 0.3.
        {"ElasticOutDefaultPeriod", [](ActionInterval* a) { return EaseElasticOut::create(a); },
         {0, 0.91161165, 1.015625, 1.00552427, 1}},
    };
    return cases;
}

class EaseCurve : public ::testing::TestWithParam<CurveCase> {
protected:
    void TearDown() override { Engine::reset(); }
};

TEST_P(EaseCurve, GivesTheTextbookValues) {
    const CurveCase& c = GetParam();
    // The inner action is never run; a length other than 1 s shows that the ease takes over its
    // duration.
    ActionEase* e = c.make(DelayTime::create(2.f));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getDuration(), 2.f);  // the inner action's
    const float ts[5] = {0.f, 0.25f, 0.5f, 0.75f, 1.f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(e->ease(ts[i]), c.at[i], 2e-7) << "t = " << ts[i];
    // Compared without tolerance because a finished action must stand exactly on its target. The
    // bare formula 2^(10 * (t - 1)) would give about 0.00098 at t = 0.
    EXPECT_EQ(e->ease(0.f), 0.f);
    EXPECT_EQ(e->ease(1.f), 1.f);
    // A clone keeps the curve.
    EXPECT_NEAR(static_cast<ActionEase*>(e->clone())->ease(0.25f), c.at[1], 2e-7);
}

INSTANTIATE_TEST_SUITE_P(Actions, EaseCurve, ::testing::ValuesIn(curveCases()),
                         [](const auto& info) { return info.param.name; });

TEST(EaseCurveShape, ElasticPeriodChangesTheSwingAndBadPeriodsMeanTheDefault) {
    EXPECT_NE(ease::elasticOut(0.25f, 0.3f), ease::elasticOut(0.25f, 0.45f));
    EXPECT_EQ(EaseElasticInOut::create(DelayTime::create(1.f), 0.45f)->getPeriod(), 0.45f);
    // The period is a divisor inside the sine, so 0 can't be used as it is and 0.3 takes its
    // place.
    EXPECT_EQ(EaseElasticInOut::create(DelayTime::create(1.f), 0.f)->getPeriod(), 0.3f);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
    // A plain TEST has no fixture to do this.
    Engine::reset();
}

using EasedActionTest = ActionStage;

// The ease bends the time of the sequence as a whole. In frame 12, t = 0.4 and e = 0.5 * 2^(10 *
// (0.8 - 1)) = 0.125, which is a quarter of the first move, so y = 50 - 2.5 = 47.5. Easing each
// move by itself would give 48.75 in frame 6 instead of 49.84375.
TEST_F(EasedActionTest, ExponentialInOutAroundATwoStepSequenceIsOneCurveOverTheWholeSecond) {
    node->setPosition(100, 50);
    node->runAction(EaseExponentialInOut::create(
        Sequence::create(MoveBy::create(0.5f, {0.f, -10.f}), MoveBy::create(0.5f, {0.f, 10.f}))));
    // y = 50 - 20 e below the middle, 30 + 20 e above it, e = the curve at frame / 30.
    const std::vector<std::pair<int, float>> expected = {
        {6, 49.84375f}, {12, 47.5f}, {15, 40.f}, {18, 47.5f}, {24, 49.84375f}, {30, 50.f}};
    for (auto [f, y] : expected) {
        // The table counts frames from the start of the test and this runs just the missing ones,
        // so its entries must ascend: a negative count runs no frame.
        frames(f - frame());
        EXPECT_NEAR(node->getPositionY(), y, 2e-4) << "frame " << f;
    }
    EXPECT_EQ(node->getPosition(), Vec2(100.f, 50.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EasedActionTest, CubicInAndElasticInOutAroundASingleMove) {
    node->setPosition(100, 50);
    node->runAction(EaseCubicIn::create(MoveTo::create(1.f, {200.f, 50.f})));
    Node* other = addNode({100.f, 0.f});
    other->runAction(EaseElasticInOut::create(MoveTo::create(1.f, {200.f, 0.f}), 0.3f));
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 112.5f, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 150.f, 1e-3);
    frames(9);  // t = 0.8: past the target, swinging back
    // e(0.8) = 1 - 2^-7 = 0.9921875, so x = 100 + 99.21875.
    EXPECT_NEAR(other->getPositionX(), 199.21875f, 1e-3);
    frames(6);
    EXPECT_EQ(node->getPositionX(), 200.f);
    EXPECT_EQ(other->getPositionX(), 200.f);
}

TEST_F(EasedActionTest, ElasticInOfPeriodHalfPullsAMoveBackBeforeItSpringsToItsEnd) {
    node->setPosition(1000, 400);
    node->runAction(EaseElasticIn::create(MoveTo::create(0.5f, {806.94f, 422.12f}), 0.5f));
    // x = 1000 - 193.06 e(f / 15): a little away from the target, then past it, then there.
    const std::vector<std::pair<int, Vec2>> expected = {
        {5, {1000.95016f, 399.891135f}}, {9, {996.271324f, 400.427216f}},
        {12, {1039.04721f, 395.526136f}}, {14, {918.620216f, 409.324152f}}};
    for (auto [f, at] : expected) {
        frames(f - frame());
        EXPECT_NEAR(node->getPositionX(), at.x, 2e-3) << "frame " << f;
        EXPECT_NEAR(node->getPositionY(), at.y, 2e-3) << "frame " << f;
    }
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(806.94f, 422.12f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// BounceInOut is 0.5 at t = 0.5, so frame 15 ends the first ScaleTo at 1 and frame 30 the second
// at 0.8. The first cycle grows from 0.5 and the later ones from 0.8, so ScaleTo has to read its
// start afresh on each pass.
TEST_F(EasedActionTest, BounceInOutScalingFromHalfGrowsToOneThenCyclesBetweenOneAndEightTenths) {
    node->setScale(0.5f);
    node->runAction(RepeatForever::create(
        EaseBounceInOut::create(Sequence::create(ScaleTo::create(0.5f, 1.f), ScaleTo::create(0.5f, 0.8f)))));
    for (int cycle = 0; cycle < 4; ++cycle) {
        frames(15);
        EXPECT_NEAR(node->getScaleX(), 1.f, 1e-4) << "cycle " << cycle;
        EXPECT_EQ(node->getScaleX(), node->getScaleY());
        frames(15);
        EXPECT_NEAR(node->getScaleX(), 0.8f, 1e-4) << "cycle " << cycle;
    }
}

// The moves are relative and cancel out, so a distance lost or doubled at the end of a cycle would
// add up over the five cycles and leave the tolerance.
TEST_F(EasedActionTest, EasedRepeatingSequenceGivesTheSameCurveEveryCycle) {
    node->setPosition(100, 50);
    node->runAction(RepeatForever::create(EaseExponentialInOut::create(
        Sequence::create(MoveBy::create(0.5f, {0.f, -10.f}), MoveBy::create(0.5f, {0.f, 10.f})))));
    for (int cycle = 0; cycle < 5; ++cycle) {
        frames(6);
        EXPECT_NEAR(node->getPositionY(), 49.84375f, 2e-4) << "cycle " << cycle;
        frames(6);
        EXPECT_NEAR(node->getPositionY(), 47.5f, 2e-4) << "cycle " << cycle;
        frames(3);
        EXPECT_NEAR(node->getPositionY(), 40.f, 2e-4) << "cycle " << cycle;
        frames(9);
        EXPECT_NEAR(node->getPositionY(), 49.84375f, 2e-4) << "cycle " << cycle;
        // The next cycle has just begun: the curve starts at 2^-11, a hundredth of a point.
        frames(6);
        // 20 * 2^-11 is 0.0098, just within this wider tolerance.
        EXPECT_NEAR(node->getPositionY(), 50.f, 0.011f) << "cycle " << cycle;
    }
}

// Around [move 90 in 0.9 s; callback; move 10 in 0.1 s; callback] both moves run at the
// same speed, so the node must sit at 100 x curve(t) in every frame, also where the curve
// swings back across the step boundary or leaves [0, 1].
struct SwingCase {
    // Also read inside the test, which asks for a swing back from the cases named ElasticOut and
    // BounceOut; renaming one here would silently drop that check.
    std::string name;
    MakeEase make;
};

class EasedSequenceSwing : public ActionStage, public ::testing::WithParamInterface<SwingCase> {};

// Steps a clock of its own beside the action, works out where the curve should be in each frame
// and compares the node and the callback counts with it. The callbacks refer to local variables,
// so the sequence must not run on after this function.
TEST_P(EasedSequenceSwing, FollowsTheCurveAndFiresEachCallbackOncePerPass) {
    node->setPosition(0, 0);
    int atBoundary = 0, atEnd = 0;
    float seenAtBoundary = -1.f;
    ActionEase* eased = GetParam().make(Sequence::create(
        MoveBy::create(0.9f, {90.f, 0.f}), CallFunc::create([&] {
            ++atBoundary;
            seenAtBoundary = node->getPositionX();
        }),
        MoveBy::create(0.1f, {10.f, 0.f}), CallFunc::create([&] { ++atEnd; })));
    // In the last frame the action ends inside frames(1), and eased->ease(t) is called right after
    // it.
    RefPtr<ActionEase> keep(eased);  // read its curve after it is done
    node->runAction(eased);

    float elapsed = 0.f;
    bool reachedBoundary = false, reachedEnd = false;
    int crossingsBack = 0;
    float prev = 0.f;
    while (node->getNumberOfRunningActions() > 0) {
        frames(1);
        elapsed += kFrame;
        // Thirty float steps of 1/30 need not add up to exactly 1, so the last one is snapped to
        // the end within the slack.
        float t = elapsed + kActionTimeSlack >= 1.f ? 1.f : elapsed;
        float e = eased->ease(t);
        ASSERT_NEAR(node->getPositionX(), 100.f * e, 2e-3) << "frame " << frame();
        if (prev >= 0.9f && e < 0.9f) ++crossingsBack;
        prev = e;
        // These flags stay set once the curve has got there, so a callback counts once however
        // often the curve crosses again. ElasticOut is at 1.25 in frame 3, which fires both
        // callbacks, and down at 0.875 in frame 9; the next climb must not fire them a second
        // time.
        reachedBoundary = reachedBoundary || e + kActionTimeSlack >= 0.9f;
        reachedEnd = reachedEnd || e + kActionTimeSlack >= 1.f;
        EXPECT_EQ(atBoundary, reachedBoundary ? 1 : 0) << "frame " << frame();
        EXPECT_EQ(atEnd, reachedEnd ? 1 : 0) << "frame " << frame();
        ASSERT_LE(frame(), 30);
    }
    EXPECT_EQ(frame(), 30);
    // The callback sees the first move completed, not the place where the frame ends: ElasticOut
    // goes from 89.06 in frame 2 to 125 in frame 3, yet the callback reads 90.
    EXPECT_EQ(seenAtBoundary, 90.f);
    EXPECT_EQ(node->getPositionX(), 100.f);
    if (GetParam().name == "ElasticOut" || GetParam().name == "BounceOut")
        EXPECT_GT(crossingsBack, 0) << "the case no longer swings back over the boundary";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, EasedSequenceSwing,
    ::testing::Values(SwingCase{"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.3f); }},
                      SwingCase{"ElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a, 0.3f); }},
                      SwingCase{"ElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.3f); }},
                      SwingCase{"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }},
                      SwingCase{"BounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }},
                      SwingCase{"BounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); }},
                      SwingCase{"ExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }},
                      SwingCase{"CubicInOut", [](ActionInterval* a) { return EaseCubicInOut::create(a); }}),
    [](const auto& info) { return info.param.name; });

// Both parts get the same bent time: 0.5^3 = 0.125 gives x = 80 * 0.125 = 10 and a scale of 1 + 2
// * 0.125 = 1.25.
TEST_F(EasedActionTest, EaseAroundASpawnBendsEveryPart) {
    node->setPosition(0, 0);
    node->setScale(1.f);
    node->runAction(EaseCubicIn::create(Spawn::create(MoveTo::create(1.f, {80.f, 0.f}), ScaleTo::create(1.f, 3.f))));
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-3);
    EXPECT_NEAR(node->getScale(), 1.25f, 1e-4);
}

}  // namespace
}  // namespace eng::testing
