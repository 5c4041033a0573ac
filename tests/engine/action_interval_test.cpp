// Interval and instant actions against exact values at exact frames (1/30 s each).
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/action_stage_test.h"

namespace eng::testing {
namespace {

struct Checkpoint {
    int frame;
    std::vector<float> values;
};

// One action and what it does to a node: setup puts the node in its starting state, make builds
// the action inside the test, and read picks the property to compare. The checks must stand in
// rising frame order, with values in the order read returns them.
struct IntervalCase {
    std::string name;
    std::function<void(Node*)> setup;
    std::function<Action*()> make;
    std::function<std::vector<float>(Node*)> read;
    std::vector<Checkpoint> checks;  // the last one is the end frame: values exact there
};

std::vector<float> position(Node* n) { return {n->getPositionX(), n->getPositionY()}; }
std::vector<float> scale(Node* n) { return {n->getScaleX(), n->getScaleY()}; }
std::vector<float> rotation(Node* n) { return {n->getRotation()}; }
std::vector<float> opacity(Node* n) { return {static_cast<float>(n->getOpacity())}; }
std::vector<float> color(Node* n) {
    return {static_cast<float>(n->getColor().r), static_cast<float>(n->getColor().g),
            static_cast<float>(n->getColor().b)};
}
std::vector<float> visible(Node* n) { return {n->isVisible() ? 1.f : 0.f}; }

// Rotations pass the ends of the circle without wrapping on the way but end on the value asked
// for: 350 to 10 is at 360 in frame 15 and ends at 10, not 370; 10 to 350 is at 0 half way and
// ends at 350, not -10.
const std::vector<IntervalCase>& intervalCases() {
    // Opacity and colour are rounded to the nearest whole number: FadeTo from 200 to 100 is at
    // 196.67 after one of 30 frames and reads 197, and TintTo's green is at 255 - 127 / 3 = 212.67
    // after ten and reads 213. FadeIn starts from the value it finds, so it is at 51 + 204 / 3 =
    // 119 after five of 15 frames.
    static const std::vector<IntervalCase> cases = {
        {"MoveTo", [](Node* n) { n->setPosition(100, 50); },
         [] { return MoveTo::create(1.f, {130.f, 80.f}); }, position,
         {{10, {110, 60}}, {20, {120, 70}}, {30, {130, 80}}}},
        {"MoveBy", [](Node* n) { n->setPosition(100, 50); },
         [] { return MoveBy::create(0.5f, {30.f, -15.f}); }, position,
         {{5, {110, 45}}, {14, {128, 36}}, {15, {130, 35}}}},
        // 60 frames of 1/30 s add up to a hair under 2 s in float: it still ends at frame 60.
        {"MoveByOverManyFrames", [](Node* n) { n->setPosition(100, 50); },
         [] { return MoveBy::create(2.f, {60.f, 0.f}); }, position,
         {{45, {145, 50}}, {59, {159, 50}}, {60, {160, 50}}}},
        {"ScaleToUniform", [](Node* n) { n->setScale(1.f); }, [] { return ScaleTo::create(1.f, 2.f); },
         scale, {{15, {1.5f, 1.5f}}, {30, {2, 2}}}},
        {"ScaleToPerAxis", [](Node* n) { n->setScale(1.f); },
         [] { return ScaleTo::create(1.f, 3.f, 0.5f); }, scale,
         {{10, {1.6666667f, 0.8333333f}}, {30, {3, 0.5f}}}},
        {"RotateTo", [](Node* n) { n->setRotation(0); }, [] { return RotateTo::create(1.f, 90.f); },
         rotation, {{15, {45}}, {30, {90}}}},
        {"RotateToTakesTheShorterWay", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1.f, 10.f); }, rotation, {{15, {360}}, {30, {10}}}},
        {"RotateToTakesTheShorterWayBack", [](Node* n) { n->setRotation(10); },
         [] { return RotateTo::create(1.f, 350.f); }, rotation, {{15, {0}}, {30, {350}}}},
        {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(1.f, -60.f); },
         rotation, {{10, {10}}, {30, {-30}}}},
        {"FadeOutFromOpaque", [](Node* n) { n->setOpacity(255); }, [] { return FadeOut::create(1.f); },
         opacity, {{10, {170}}, {20, {85}}, {30, {0}}}},
        {"FadeInFromCurrentValue", [](Node* n) { n->setOpacity(51); }, [] { return FadeIn::create(0.5f); },
         opacity, {{5, {119}}, {15, {255}}}},
        {"FadeToRounds", [](Node* n) { n->setOpacity(200); }, [] { return FadeTo::create(1.f, 100); },
         opacity, {{1, {197}}, {3, {190}}, {30, {100}}}},
        {"TintTo", [](Node* n) { n->setColor({255, 255, 255}); },
         [] { return TintTo::create(1.f, 0, 128, 255); }, color,
         {{10, {170, 213, 255}}, {30, {0, 128, 255}}}},
        // Two blinks in 1 s: hidden in the first half of each 0.5 s slice.
        {"BlinkShownNode", [](Node* n) { n->setVisible(true); }, [] { return Blink::create(1.f, 2); },
         visible, {{3, {0}}, {9, {1}}, {18, {0}}, {27, {1}}, {30, {1}}}},
        {"BlinkHiddenNodeEndsHidden", [](Node* n) { n->setVisible(false); },
         [] { return Blink::create(1.f, 2); }, visible, {{3, {0}}, {9, {1}}, {30, {0}}}},
        {"DelayChangesNothing", [](Node* n) { n->setPosition(100, 50); },
         [] { return DelayTime::create(0.5f); }, position, {{5, {100, 50}}, {15, {100, 50}}}},
        {"HideIsInstant", [](Node* n) { n->setVisible(true); }, [] { return Hide::create(); }, visible,
         {{1, {0}}}},
        {"ShowIsInstant", [](Node* n) { n->setVisible(false); }, [] { return Show::create(); }, visible,
         {{1, {1}}}},
        {"ZeroSecondMoveEndsInTheNextFrame", [](Node* n) { n->setPosition(100, 50); },
         [] { return MoveTo::create(0.f, {7.f, 8.f}); }, position, {{1, {7, 8}}}},
    };
    return cases;
}

class IntervalAction : public ActionStage, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalAction, HasExactValuesAtExactFramesAndEndsOnTime) {
    const IntervalCase& c = GetParam();
    c.setup(node);
    node->runAction(c.make());
    for (const Checkpoint& cp : c.checks) {
        frames(cp.frame - frame());
        std::vector<float> got = c.read(node);
        // Must stop here on a mismatch, as the loop below indexes cp.values by the size of got.
        ASSERT_EQ(got.size(), cp.values.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], cp.values[i], 2e-4) << "frame " << cp.frame << " value " << i;
        bool last = &cp == &c.checks.back();
        // Catches an end that is too early as well as one too late: MoveBy over 0.5 s still counts
        // as running in frame 14 and is gone in frame 15.
        EXPECT_EQ(node->getNumberOfRunningActions(), last ? 0u : 1u) << "frame " << cp.frame;
        if (last) {
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cp.values[i]) << "end value " << i;
        }
    }
    // Done means done: more frames change nothing.
    std::vector<float> atEnd = c.read(node);
    frames(5);
    EXPECT_EQ(c.read(node), atEnd);
}

INSTANTIATE_TEST_SUITE_P(Actions, IntervalAction, ::testing::ValuesIn(intervalCases()),
                         [](const auto& info) { return info.param.name; });

using ActionIntervalTest = ActionStage;

// Half way from 20 to 80 is 50; an action that started from 0 would show 40.
TEST_F(ActionIntervalTest, ProgressToRunsAProgressTimerFromItsCurrentPercentage) {
    ProgressTimer* bar = ProgressTimer::create(Sprite::create());
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    bar->setPercentage(20.f);
    bar->runAction(ProgressTo::create(1.f, 80.f));
    frames(15);
    EXPECT_NEAR(bar->getPercentage(), 50.f, 1e-3);
    frames(15);
    EXPECT_EQ(bar->getPercentage(), 80.f);
    // On a plain node it is harmless and still ends on time.
    node->runAction(ProgressTo::create(0.1f, 50.f));
    frames(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Eyelids that blink for ever: hidden at rest, shown in the second half of each blink, in
// every cycle alike. (A frame that falls exactly on a half is left to rounding.)
TEST_F(ActionIntervalTest, BlinkRepeatedForeverBlinksAtTheSameFramesEveryCycle) {
    // seconds is the length of one whole Blink action, which holds this many blinks and is then
    // repeated.
    struct Lid {
        float seconds;
        int times;
    };
    for (const Lid& lid : {Lid{2.f, 1}, Lid{3.f, 2}, Lid{4.f, 1}}) {
        SCOPED_TRACE(lid.seconds);
        Node* n = addNode({0, 0});
        n->setVisible(false);
        n->runAction(RepeatForever::create(Blink::create(lid.seconds, lid.times)));
        const int cycle = static_cast<int>(lid.seconds * 30.f + 0.5f);
        const double blink = double(cycle) / lid.times;  // frames of one blink
        // The entry for frame 0 is the hidden state before the first step and makes index and
        // frame number agree.
        std::vector<bool> seen{false};                     // seen[f]: shown after frame f
        for (int f = 1; f <= 3 * cycle; ++f) {
            frames(1);
            seen.push_back(n->isVisible());
        }
        for (int c = 0; c < 3; ++c) {
            int shownFrames = 0;
            for (int b = 0; b < lid.times; ++b) {
                // The frame after which this blink begins: with two blinks in 90 frames, the
                // second blink of cycle 1 starts at 90 + 45 = 135. The loop leaves out its closing
                // frame, 180, which lies on the border to the next cycle.
                double start = c * cycle + b * blink;
                for (int f = int(start) + 1; f < start + blink; ++f) {
                    double in = f - start;
                    // Half a frame on each side of the middle is left open. A blink of 60 frames
                    // checks 1 to 29 as hidden and 31 to 59 as shown and skips 30; one of 45
                    // frames skips 22 and 23.
                    if (in < blink / 2 - 0.5) {
                        EXPECT_FALSE(seen[f]) << "cycle " << c << " frame " << f;
                    } else if (in > blink / 2 + 0.5) {
                        EXPECT_TRUE(seen[f]) << "cycle " << c << " frame " << f;
                    }
                }
            }
            // This count takes in the frames skipped above, so the total may be off by one frame
            // per blink: 30 give or take 1 for one blink in 60 frames, 45 give or take 2 for two
            // in 90.
            for (int f = c * cycle + 1; f <= (c + 1) * cycle; ++f) shownFrames += seen[f];
            EXPECT_NEAR(shownFrames, cycle / 2, lid.times) << "cycle " << c;
        }
        // Stopped for the photo, it is hidden again, whatever frame it was in.
        n->stopAllActions();
        EXPECT_FALSE(n->isVisible());
    }
}

// Frame 3 is 0.1 s into a first hidden stretch of 0.25 s. The ASSERT matters: if the node were
// visible then, the last check would pass without showing that stopping restores anything.
TEST_F(ActionIntervalTest, BlinkStoppedHalfwayGivesBackTheOriginalVisibility) {
    node->setVisible(true);
    Action* blink = node->runAction(Blink::create(1.f, 2));
    frames(3);
    ASSERT_FALSE(node->isVisible());
    node->stopAction(blink);
    EXPECT_TRUE(node->isVisible());
}

// The blink ends in frame 6, Hide acts, and frame 10 falls into the delay. Stopping the sequence
// must not reach back to the finished blink, which found the node visible and would show it again.
TEST_F(ActionIntervalTest, FinishedBlinkInASequenceDoesNotUndoALaterHideWhenStopped) {
    node->setVisible(true);
    Action* seq = node->runAction(Sequence::create(Blink::create(0.2f, 1), Hide::create(), DelayTime::create(1.f)));
    frames(10);
    ASSERT_FALSE(node->isVisible());
    node->stopAction(seq);
    EXPECT_FALSE(node->isVisible());
}

// Ten frames pass before the node is on the stage and must not count: with them, 14 more would
// have finished the half-second move at 30, while 14/15 of it gives 28.
TEST_F(ActionIntervalTest, ActionRunBeforeTheNodeIsOnStageCountsOnlyFromItsEntry) {
    Node* late = Node::create();
    // No parent holds the node yet, so the test keeps it alive over the ten frames and lets go
    // once the scene owns it.
    late->retain();
    late->setPosition(0, 0);
    late->runAction(MoveBy::create(0.5f, {30.f, 0.f}));
    frames(10);
    EXPECT_EQ(late->getPositionX(), 0.f);
    EXPECT_EQ(late->getNumberOfRunningActions(), 1u);

    scene->addChild(late);
    late->release();
    frames(14);
    EXPECT_NEAR(late->getPositionX(), 28.f, 1e-3);
    EXPECT_EQ(late->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(late->getPositionX(), 30.f);
    EXPECT_EQ(late->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionIntervalTest, ActionsOfARemovedNodeWaitAndGoOnWhenItReturns) {
    // Needed because leaving the scene gives up the parent's hold on the node; released after the
    // node is back.
    node->retain();
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.f, {30.f, 0.f}));
    frames(10);
    node->removeFromParent(false);  // no cleanup: actions are kept, paused
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-3);
    scene->addChild(node);
    node->release();
    // Goes on from 10 to 20: the move neither starts over nor catches up on the ten frames it
    // missed.
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 20.f, 1e-3);
}

// The two moves share one position, so each has to add its own step instead of writing start plus
// offset, or one would wipe out the other. After 10 frames the one-second actions are at a third
// and the half-second ones at two thirds: x = 100 + 10, y = 50 + 40, opacity 255 / 3 = 85.
TEST_F(ActionIntervalTest, SeveralActionsOnOneNodeRunTogetherAndMovesAddUp) {
    node->setPosition(100, 50);
    node->setScale(1.f);
    node->setOpacity(255);
    node->runAction(MoveBy::create(1.f, {30.f, 0.f}));
    node->runAction(MoveBy::create(0.5f, {0.f, 60.f}));
    node->runAction(ScaleTo::create(1.f, 2.f));
    node->runAction(FadeOut::create(0.5f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 4u);
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 110.f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 90.f, 1e-3);
    EXPECT_NEAR(node->getScale(), 1.3333333f, 1e-4);
    EXPECT_EQ(node->getOpacity(), 85);
    frames(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    EXPECT_NEAR(node->getPositionY(), 110.f, 1e-3);
    EXPECT_EQ(node->getOpacity(), 0);
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 130.f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 110.f, 1e-3);
    EXPECT_EQ(node->getScale(), 2.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The turns add up in the same way: 90 - 30 = 60 degrees in all, so 30 at half time.
TEST_F(ActionIntervalTest, ConcurrentTurnsAddUp) {
    node->setRotation(0);
    node->runAction(RotateBy::create(1.f, 90.f));
    node->runAction(RotateBy::create(1.f, -30.f));
    frames(15);
    EXPECT_NEAR(node->getRotation(), 30.f, 1e-3);
    frames(15);
    EXPECT_NEAR(node->getRotation(), 60.f, 1e-3);
}

// The clone is taken five frames into the original's run but starts from the beginning and from
// the other node's position, so 10 frames later it is at 10/15 of 10 points while the original has
// ended.
TEST_F(ActionIntervalTest, OneActionClonedOntoTwoNodesRunsIndependently) {
    Node* other = addNode({0.f, 0.f});
    node->setPosition(100, 50);
    MoveBy* move = MoveBy::create(0.5f, {10.f, 10.f});
    node->runAction(move);
    frames(5);
    other->runAction(move->clone());
    frames(10);
    EXPECT_EQ(node->getPosition(), Vec2(110.f, 60.f));
    EXPECT_NEAR(other->getPositionX(), 6.6666667f, 1e-4);
    frames(5);
    EXPECT_EQ(other->getPosition(), Vec2(10.f, 10.f));
}

TEST_F(ActionIntervalTest, RemoveSelfTakesTheNodeOffTheStageAndFreesIt) {
    // Watches the node without keeping it alive. After frame 3 the node is freed and the fixture's
    // pointer to it dangles, so the checks go through weak and scene alone.
    WeakRef<Node> weak(node);
    node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                     CallFunc::create([] { ADD_FAILURE() << "ran after removal"; })));
    frames(3);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Gives a callback left behind the chance to run and report the failure.
    frames(2);
}

}  // namespace
}  // namespace eng::testing
