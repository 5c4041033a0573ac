// Sequence, Spawn, Repeat and RepeatForever on a node on the stage, frame by frame.
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "tests/engine/action_stage_test.h"

namespace eng::testing {
namespace {

using ActionCompositeTest = ActionStage;

// At 30 frames a second 0.5 s is 15 frames. The callback must see y = 40, the exact end of the
// first move, before the second move changes it.
TEST_F(ActionCompositeTest, CallbackBetweenTwoMovesFiresInTheFrameTheFirstEndsWithTheNodeAtItsEnd) {
    node->setPosition(100, 50);
    std::vector<int> firedAt;
    Vec2 seen;
    node->runAction(Sequence::create(MoveBy::create(0.5f, {0.f, -10.f}), CallFunc::create([&] {
                                         firedAt.push_back(frame() + 1);  // the frame being run
                                         seen = node->getPosition();
                                     }),
                                     MoveBy::create(0.5f, {0.f, 10.f})));
    frames(14);
    EXPECT_TRUE(firedAt.empty());
    frames(1);
    ASSERT_EQ(firedAt, std::vector<int>{15});
    EXPECT_EQ(seen, Vec2(100.f, 40.f));
    // Five frames are a third of the second move, so y has risen by 10 / 3 from 40.
    frames(5);
    EXPECT_NEAR(node->getPositionY(), 40.f + 10.f / 3.f, 1e-4);
    frames(10);
    EXPECT_EQ(node->getPosition(), Vec2(100.f, 50.f));
    EXPECT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A single 0.5 s frame covers 0.2 s and 0.2 s of moves and leaves 0.1 s for the last one. Each
// callback must still see the exact end of the step before it.
TEST_F(ActionCompositeTest, OneLongFrameCompletesEveryStepInOrder) {
    node->setPosition(0, 0);
    std::vector<Vec2> seen;
    auto record = [&] { seen.push_back(node->getPosition()); };
    node->runAction(Sequence::create({MoveBy::create(0.2f, {10.f, 0.f}), CallFunc::create(record),
                                      MoveTo::create(0.2f, {0.f, 30.f}), CallFunc::create(record),
                                      MoveBy::create(0.5f, {5.f, 5.f})}));
    Director::get().mainLoop(0.5f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Vec2(10.f, 0.f));
    EXPECT_EQ(seen[1], Vec2(0.f, 30.f));
    // 0.1 s of 0.5 s is a fifth of (5, 5), counted from (0, 30) where the MoveTo ended: (1, 31).
    EXPECT_NEAR(node->getPositionX(), 1.f, 1e-4);  // 0.1 s into the last move
    EXPECT_NEAR(node->getPositionY(), 31.f, 1e-4);
}

TEST_F(ActionCompositeTest, InstantStepsFireExactlyOnceInOrder) {
    std::string log;
    node->runAction(Sequence::create(CallFunc::create([&] { log += "a"; }), DelayTime::create(0.2f),
                                     CallFunc::create([&] { log += "b"; }),
                                     CallFunc::create([&] { log += "c"; }), DelayTime::create(0.2f)));
    frames(1);
    EXPECT_EQ(log, "a");
    // Five frames are 0.167 s, short of the 0.2 s delay. The sixth completes it and runs both
    // callbacks that follow, in order, in that one frame.
    frames(4);
    EXPECT_EQ(log, "a");
    frames(1);
    EXPECT_EQ(log, "abc");
    frames(10);
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Running an action does no work at once: the outer callback waits for frame 1, and the sequence
// it starts inside that frame waits for frame 2. Otherwise zero-length actions that start each
// other could loop within one frame.
TEST_F(ActionCompositeTest, ZeroSecondDelayThenCallbackFiresOnTheNextFrame) {
    int outer = 0, inner = 0, innerFrame = -1;
    node->runAction(Sequence::create(DelayTime::create(0.f), CallFunc::create([&] {
                                         ++outer;
                                         // Run from inside a frame: it waits for the next one.
                                         node->runAction(Sequence::create(
                                             DelayTime::create(0.f), CallFunc::create([&] {
                                                 ++inner;
                                                 innerFrame = frame() + 1;
                                             })));
                                     })));
    EXPECT_EQ(outer, 0);
    frames(1);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    frames(1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(innerFrame, 2);
    frames(3);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

// None of these four has anything to run, so one frame is enough to drop them all. The last holds
// a real move but repeats it zero times, so the node must not shift.
TEST_F(ActionCompositeTest, EmptyAndNullFilledCompositesEndAtOnce) {
    node->runAction(Sequence::create(std::vector<FiniteTimeAction*>{}));
    node->runAction(Spawn::create({nullptr}));
    node->runAction(Repeat::create(nullptr, 3));
    node->runAction(Repeat::create(MoveBy::create(1.f, {1.f, 0.f}), 0));
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(100.f, 50.f));
}

// A spawn lasts as long as its longest part, here 1 s or 30 frames. The scale is done after 15
// frames and must stay at 2 while the move goes on.
TEST_F(ActionCompositeTest, SpawnRunsPartsTogetherAndShortOnesHoldTheirEnd) {
    node->setPosition(0, 0);
    node->setScale(1.f);
    int calls = 0;
    node->runAction(Spawn::create(MoveTo::create(1.f, {30.f, 0.f}), ScaleTo::create(0.5f, 2.f),
                                  CallFunc::create([&] { ++calls; })));
    frames(1);
    EXPECT_EQ(calls, 1);
    frames(14);
    EXPECT_NEAR(node->getPositionX(), 15.f, 1e-3);
    EXPECT_EQ(node->getScale(), 2.f);
    // At frame 25 the spawn still counts as one running action, though only its move has time
    // left.
    frames(10);
    EXPECT_EQ(node->getScale(), 2.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(5);
    EXPECT_EQ(node->getPositionX(), 30.f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// One pass takes 0.2 s, or 6 frames, and adds 10 to x. Nine frames are one and a half passes, so x
// is 115; after 18 frames all three have run.
TEST_F(ActionCompositeTest, RepeatRunsEachTimeFromWhereTheLastEnded) {
    node->setPosition(100, 50);
    std::vector<int> firedAt;
    node->runAction(Repeat::create(Sequence::create(MoveBy::create(0.2f, {10.f, 0.f}),
                                                    CallFunc::create([&] { firedAt.push_back(frame() + 1); })),
                                   3));
    frames(9);
    EXPECT_NEAR(node->getPositionX(), 115.f, 1e-3);
    frames(9);
    EXPECT_EQ(firedAt, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(node->getPositionX(), 130.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionCompositeTest, LongStepsEndInTheirFrameThoughFloatFramesAddUpShort) {
    // 45 frames sum to 1.4999999 s in float; a 1.5 s step still ends in frame 45.
    node->setPosition(100, 50);
    // The second node runs the same 1.5 s move under Repeat, so both ways of chaining steps are
    // checked against rounding.
    Node* repeated = addNode({0.f, 0.f});
    std::vector<int> seqAt;
    Vec2 seen;
    node->runAction(Sequence::create(MoveBy::create(1.5f, {15.f, 0.f}), CallFunc::create([&] {
                                         seqAt.push_back(frame() + 1);
                                         seen = node->getPosition();
                                     }),
                                     DelayTime::create(0.5f),
                                     CallFunc::create([&] { seqAt.push_back(frame() + 1); })));
    repeated->runAction(Repeat::create(MoveBy::create(1.5f, {15.f, 0.f}), 2));
    frames(45);
    EXPECT_EQ(repeated->getPositionX(), 15.f);
    frames(45);
    EXPECT_EQ(repeated->getPositionX(), 30.f);
    // The 0.5 s delay adds 15 frames to 45. A shortfall carried over from the first step would
    // push the second callback to frame 61.
    EXPECT_EQ(seqAt, (std::vector<int>{45, 60}));
    EXPECT_EQ(seen, Vec2(115.f, 50.f));
}

// A pass without length uses no time, so all three fall in the first frame and none is left for
// later ones.
TEST_F(ActionCompositeTest, RepeatOfAnInstantFiresEveryTimeInOneFrame) {
    int calls = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3));
    frames(1);
    EXPECT_EQ(calls, 3);
    frames(2);
    EXPECT_EQ(calls, 3);
}

// If each cycle started afresh on a frame, every one would take 8 frames and fire at 8, 16, 24.
// With the extra half frame carried over, the second is due at exactly frame 15 and the third at
// 22.5, so in frame 23.
TEST_F(ActionCompositeTest, RepeatForeverCarriesTheOvershootSoCyclesStayOnTheClock) {
    // 0.25 s is 7.5 frames: the callback is due at 0.25, 0.5, 0.75 ... s.
    std::vector<int> firedAt;
    node->runAction(RepeatForever::create(Sequence::create(
        DelayTime::create(0.25f), CallFunc::create([&] { firedAt.push_back(frame() + 1); }))));
    frames(60);
    EXPECT_EQ(firedAt, (std::vector<int>{8, 15, 23, 30, 38, 45, 53, 60}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// A cycle of no length never uses up the frame's time, so it has to be held to one run per frame
// or the frame would not end.
TEST_F(ActionCompositeTest, RepeatForeverOfAnInstantCycleRunsOncePerFrame) {
    int calls = 0;
    node->runAction(RepeatForever::create(Sequence::create(CallFunc::create([&] { ++calls; }))));
    frames(7);
    EXPECT_EQ(calls, 7);
}

TEST_F(ActionCompositeTest, RepeatForeverOfABackAndForthMoveReturnsExactlyEveryCycle) {
    // A 0.35 s cycle (10.5 frames): back at the start every 21 frames, for ever.
    node->setPosition(100, 50);
    node->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.175f, {10.f, 0.f}), MoveBy::create(0.175f, {-10.f, 0.f}))));
    frames(11);  // the first cycle ended half a frame ago
    // Half a frame into the second cycle: 10 * (0.5 / 30) / 0.175 is about 0.95, so x is near
    // 100.95, not 100.
    EXPECT_NEAR(node->getPositionX(), 100.f + 10.f * (0.5f / 30.f) / 0.175f, 1e-3);
    frames(10);
    // Two cycles are exactly 21 frames, so the node is checked at its start ten times over. An
    // error that grew with each cycle would soon pass the 0.001 allowed.
    for (int cycle = 1; cycle <= 10; ++cycle) {
        EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3) << "after " << 2 * cycle << " cycles";
        frames(21);
    }
}

// The stop comes in frame 3, in the middle of a sequence and beside a second, eased and repeating
// action. The rest of the sequence ends in a move to (0, 0), so x staying at 110 shows that it did
// not run.
TEST_F(ActionCompositeTest, StoppingAllActionsFromInsideACallbackEndsEverythingOfTheNode) {
    node->setPosition(100, 50);
    int after = 0;
    WeakRef<Action> seq = node->runAction(Sequence::create(
        MoveBy::create(0.1f, {10.f, 0.f}), CallFunc::create([&] { node->stopAllActions(); }),
        CallFunc::create([&] { ++after; }), MoveTo::create(0.f, {0.f, 0.f})));
    node->runAction(RepeatForever::create(
        EaseBounceInOut::create(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&] { ++after; }),
                                                 MoveBy::create(0.05f, {0.f, 1.f})))));
    frames(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPositionX(), 110.f);
    // The second action also raises this counter before the stop, so the value reached is kept and
    // compared, not 0.
    int afterAtStop = after;
    Vec2 atStop = node->getPosition();
    frames(10);
    EXPECT_EQ(after, afterAtStop);
    EXPECT_EQ(node->getPosition(), atStop);
    // The stopped sequence must be freed too, not merely left idle; the weak reference shows that
    // nothing holds it any more.
    EXPECT_TRUE(seq.expired());
}

// The callback sits at the middle of an in-out ease, where half the time is also half the way, so
// it runs in frame 15 with y at 40. It stops the action it is called from and starts another in
// its place.
TEST_F(ActionCompositeTest, StoppingFromInsideAnEasedRepeatingSequenceThenRunningAnother) {
    node->setPosition(100, 50);
    int ticks = 0, restarted = 0;
    node->runAction(RepeatForever::create(EaseExponentialInOut::create(Sequence::create(
        MoveBy::create(0.5f, {0.f, -10.f}), CallFunc::create([&] {
            ++ticks;
            node->stopAllActions();
            node->runAction(CallFunc::create([&] { ++restarted; }));
        }),
        MoveBy::create(0.5f, {0.f, 10.f})))));
    frames(15);
    EXPECT_EQ(ticks, 1);
    // The new action was started inside frame 15, so its callback waits for frame 16.
    EXPECT_EQ(restarted, 0);
    EXPECT_EQ(node->getPositionY(), 40.f);
    frames(1);
    EXPECT_EQ(restarted, 1);
    // Long enough for another full cycle: ticks staying at 1 shows that the repeat did not start
    // again.
    frames(30);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(node->getPositionY(), 40.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Removal drops the stage's hold on the node while its own sequence is still running. Once the
// weak reference has expired, node points to freed memory, so the later checks use only weak and
// the counter.
TEST_F(ActionCompositeTest, RemovingTheNodeFromInsideItsCallbackIsSafe) {
    WeakRef<Node> weak(node);
    int after = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { node->removeFromParent(); }),
                                     CallFunc::create([&] { ++after; })));
    // An endless action on the same node must end with it and not keep it alive.
    node->runAction(RepeatForever::create(MoveBy::create(0.1f, {1.f, 0.f})));
    frames(3);
    EXPECT_TRUE(weak.expired());
    frames(3);
    EXPECT_EQ(after, 0);
}

// The same step is used twice in one sequence, and that sequence is cloned after it was started.
// Each use needs its own start point and elapsed time: two moves of 3 frames bring both nodes to
// 20.
TEST_F(ActionCompositeTest, OneActionInTwoCompositesAndACloneOnAnotherNodeShareNoState) {
    Node* other = addNode({0.f, 0.f});
    node->setPosition(0, 0);
    MoveBy* step = MoveBy::create(0.1f, {10.f, 0.f});
    Sequence* twice = Sequence::create(step, step);
    node->runAction(twice);
    other->runAction(twice->clone());
    frames(6);
    EXPECT_EQ(node->getPositionX(), 20.f);
    EXPECT_EQ(other->getPositionX(), 20.f);
}

}  // namespace
}  // namespace eng::testing
