/*
 * Drives keyframe timelines from small JSON scene files and checks the playhead, the node values
 * and the callbacks after exact numbers of fixed frames. Tests write a file through the fixture,
 * load a timeline from it and, in most cases, run it on a node tree on the stage, since tracks
 * find their nodes by name path below the node that runs them. Play and goto calls move the
 * playhead at once, while frames(n) advances the clock, so expected numbers count from the frame a
 * play call starts on. Callbacks capture locals of the test by reference and have to fire inside
 * that test's own frames() calls.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action/Action.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "timeline_fixture_test.h"

using namespace eng;

namespace {

// 30 frames a second, so one director frame is one timeline frame.
const char* kLogo = R"({
  "format": "scene-file/1",
  "root": { "name": "logo", "children": [
    { "type": "Sprite", "name": "star", "picture": "a.png" },
    { "name": "box", "children": [ { "name": "lid" } ] }
  ]},
  "timeline": {
    "fps": 30, "length": 60,
    "animations": [ { "name": "MovesIn", "start": 0, "end": 30 },
                    { "name": "Blinks", "start": 40, "end": 49 } ],
    "tracks": [
      { "node": "star", "property": "position",
        "keys": [ { "frame": 0, "value": [0, 0] }, { "frame": 30, "value": [300, 60] } ] },
      { "node": "star", "property": "opacity",
        "keys": [ { "frame": 10, "value": 0 }, { "frame": 20, "value": 255, "ease": "step" },
                  { "frame": 40, "value": 100 } ] },
      { "node": "star", "property": "picture",
        "keys": [ { "frame": 0, "value": "a.png" }, { "frame": 25, "value": "b.png" } ] },
      { "node": "box/lid", "property": "visible",
        "keys": [ { "frame": 0, "value": true }, { "frame": 45, "value": false } ] },
      { "node": "box", "property": "scale",
        "keys": [ { "frame": 40, "value": 1 }, { "frame": 44, "value": [2, 3] },
                  { "frame": 49, "value": 1 } ] }
    ],
    "events": [ { "frame": 15, "name": "half" }, { "frame": 30, "name": "in" },
                { "frame": 42, "name": "blink" } ]
  }
})";

// Shares one loaded logo between the tests. Tests that need another file, or a timeline not yet
// running, skip loadLogo() and keep their own local pointers.
class TimelineTest : public SceneFileTest {
protected:
    // Loads the logo, puts it on the stage and runs its timeline on it.
    void loadLogo() {
        // The file has to be written before the two loads below, which read the node tree and the
        // timeline from it separately.
        write("logo.csb", kLogo);
        logo = SceneFiles::loadNode("logo.csb");
        tl = SceneFiles::loadTimeline("logo.csb");
        stage()->addChild(logo);
        // Binds the tracks to this tree. No play call is made here, so each test chooses its own
        // range and starting frame.
        logo->runAction(tl);
        // The cast holds only because the file gives "star" the type Sprite; the picture checks
        // need getFileName().
        star = static_cast<Sprite*>(logo->getChildByName("star"));
        box = logo->getChildByName("box");
        // The lid hangs below the box and not directly below the logo, which is why its track uses
        // the path "box/lid".
        lid = box->getChildByName("lid");
    }

    // Null until loadLogo() runs. They are plain pointers, so a test that removes a node must also
    // stop using the pointers to it and to its children.
    Node* logo = nullptr;
    Timeline* tl = nullptr;
    Sprite* star = nullptr;
    Node* box = nullptr;
    Node* lid = nullptr;
};

}  // namespace

// Uses gotoFrameAndPause() without stepping the clock, so a wrong value points at key lookup or
// interpolation and not at timing.
TEST_F(TimelineTest, KeyframeValuesAtExactFrames) {
    loadLogo();
    struct Case {
        int frame;
        Vec2 position;
        int opacity;
        const char* picture;
        bool lidVisible;
        float scaleX, scaleY;
    };
    // Position runs from (0, 0) to (300, 60) over 30 frames, so frame 10 gives 300 * 10 / 30 = 100
    // and 60 * 10 / 30 = 20. Scale at 42 is halfway from 1 to (2, 3), giving (1.5, 2). At 45 it is
    // one fifth of the way back from 44 to 49, giving 2 - 0.2 = 1.8 and 3 - 0.4 = 2.6.
    const Case cases[] = {
        // Before a track's first key it holds that key's value.
        {0, {0, 0}, 0, "a.png", true, 1, 1},
        {10, {100, 20}, 0, "a.png", true, 1, 1},
        {15, {150, 30}, 128, "a.png", true, 1, 1},   // halfway from 0 to 255, rounded
        {20, {200, 40}, 255, "a.png", true, 1, 1},   // a step key holds until the next
        {24, {240, 48}, 255, "a.png", true, 1, 1},
        {25, {250, 50}, 255, "b.png", true, 1, 1},   // pictures step exactly at their key
        {30, {300, 60}, 255, "b.png", true, 1, 1},
        {42, {300, 60}, 100, "b.png", true, 1.5f, 2},
        {44, {300, 60}, 100, "b.png", true, 2, 3},
        {45, {300, 60}, 100, "b.png", false, 1.8f, 2.6f},
        {60, {300, 60}, 100, "b.png", false, 1, 1},  // after the last key: the last value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        // A goto must apply the values at once, because no frame passes before the checks below.
        tl->gotoFrameAndPause(c.frame);
        EXPECT_EQ(tl->getCurrentFrame(), c.frame);
        EXPECT_NEAR(star->getPositionX(), c.position.x, 1e-3);
        EXPECT_NEAR(star->getPositionY(), c.position.y, 1e-3);
        EXPECT_EQ(int(star->getOpacity()), c.opacity);
        EXPECT_EQ(star->getFileName(), c.picture);
        EXPECT_EQ(lid->isVisible(), c.lidVisible);
        EXPECT_NEAR(box->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(box->getScaleY(), c.scaleY, 1e-4);
    }
    // A zero sum means that no missing node, animation or frame was recorded, so the values above
    // did not come from a track that was skipped.
    EXPECT_EQ(recordsOfKind("node") + recordsOfKind("animation") + recordsOfKind("frame"), 0u);
}

// The ease belongs to the key that opens a segment, so the final key needs none. The expected
// values are cubic curves: at frame 2 of 10, "in" gives 0.2^3 = 0.008, "out" gives 1 - 0.8^3 =
// 0.488 and "inout" gives 4 * 0.2^3 = 0.032, each times 100.
TEST_F(TimelineTest, EasesBetweenKeys) {
    write("ease.csb", R"({
      "root": { "children": [ {"name": "linear"}, {"name": "in"}, {"name": "out"},
                              {"name": "inout"}, {"name": "step"} ] },
      "timeline": { "fps": 30, "length": 10, "tracks": [
        { "node": "linear", "property": "rotation", "keys": [ {"frame": 0, "value": 0},
                                                              {"frame": 10, "value": 100} ] },
        { "node": "in", "property": "rotation", "keys": [ {"frame": 0, "value": 0, "ease": "in"},
                                                          {"frame": 10, "value": 100} ] },
        { "node": "out", "property": "rotation", "keys": [ {"frame": 0, "value": 0, "ease": "out"},
                                                           {"frame": 10, "value": 100} ] },
        { "node": "inout", "property": "rotation", "keys": [ {"frame": 0, "value": 0, "ease": "inout"},
                                                             {"frame": 10, "value": 100} ] },
        { "node": "step", "property": "rotation", "keys": [ {"frame": 0, "value": 0, "ease": "step"},
                                                            {"frame": 10, "value": 100} ] } ] } })");
    Node* root = SceneFiles::loadNode("ease.csb");
    Timeline* t = SceneFiles::loadTimeline("ease.csb");
    stage()->addChild(root);
    root->runAction(t);
    struct Case { int frame; const char* node; float rotation; };
    // Frame 5 tells the curves apart at the middle, where "inout" meets "linear" at 50. Frames 9
    // and 10 pin the step key: still 0 one frame before the next key, then 100 on it.
    const Case cases[] = {
        {2, "linear", 20}, {2, "in", 0.8f}, {2, "out", 48.8f}, {2, "inout", 3.2f}, {2, "step", 0},
        {5, "linear", 50}, {5, "in", 12.5f}, {5, "out", 87.5f}, {5, "inout", 50}, {5, "step", 0},
        {9, "step", 0},
        {10, "linear", 100}, {10, "in", 100}, {10, "out", 100}, {10, "inout", 100}, {10, "step", 100},
    };
    for (const Case& c : cases) {
        t->gotoFrameAndPause(c.frame);
        EXPECT_NEAR(root->findChild(c.node)->getRotation(), c.rotation, 1e-3)
            << c.node << " at frame " << c.frame;
    }
}

TEST_F(TimelineTest, NamedAnimationOnceEndsExactlyOnItsLastFrameAndCallsBackOnce) {
    loadLogo();
    int calls = 0;
    int frameAtCall = -1;
    // Records the playhead from inside the callback, to show that the timeline already stands on
    // its last frame when it calls.
    tl->setLastFrameCallFunc([&] { ++calls; frameAtCall = tl->getCurrentFrame(); });
    tl->play("MovesIn", false);
    // play() puts the playhead on the start frame itself, so frame 0 uses up no clock frame and
    // the end comes after exactly 30.
    EXPECT_EQ(tl->getCurrentFrame(), 0);
    EXPECT_TRUE(tl->isPlaying());
    frames(29);
    EXPECT_EQ(tl->getCurrentFrame(), 29);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frameAtCall, 30);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_EQ(star->getPosition(), Vec2(300, 60));
    // Running on past the end must neither move the playhead nor call again.
    frames(20);
    EXPECT_EQ(tl->getCurrentFrame(), 30);
    EXPECT_EQ(calls, 1);
    // A finished once-play does not resume; playing again restarts it.
    tl->resume();
    EXPECT_FALSE(tl->isPlaying());
    // The callback set above stays installed over a new play, so the second run brings the count
    // to 2.
    tl->play("MovesIn", false);
    EXPECT_EQ(star->getPosition(), Vec2(0, 0));
    frames(30);
    EXPECT_EQ(calls, 2);
}

// Both ends of the range are shown, so "Blinks" from 40 to 49 takes 10 frames a lap. After n
// frames the playhead is on 40 + n % 10; for n = 25 that is 45.
TEST_F(TimelineTest, NamedAnimationLoopsOverItsInclusiveRange) {
    loadLogo();
    int calls = 0;
    tl->setLastFrameCallFunc([&] { ++calls; });
    tl->play("Blinks", true);
    // The first number of each pair counts frames since play() and not since the pair before it.
    const std::pair<int, int> afterFrames[] = {{0, 40}, {4, 44}, {9, 49}, {10, 40}, {12, 42}, {25, 45}};
    int done = 0;
    for (auto [n, frame] : afterFrames) {
        // Only the difference is stepped, as the counts are running totals; the first pair steps
        // none and checks the start frame.
        frames(n - done);
        done = n;
        EXPECT_EQ(tl->getCurrentFrame(), frame) << "after " << n << " frames";
    }
    // Wrapping from 49 back to 40 re-applies the start of the range.
    frames(5);
    EXPECT_EQ(tl->getCurrentFrame(), 40);
    EXPECT_NEAR(box->getScaleX(), 1.f, 1e-5);
    // Four frames on from 40 is the key at 44, where the vertical scale peaks at 3.
    frames(4);
    EXPECT_NEAR(box->getScaleY(), 3.f, 1e-5);
    EXPECT_TRUE(tl->isPlaying());
    // A looping range never reaches an end in the sense of the last-frame callback, even after
    // several laps.
    EXPECT_EQ(calls, 0);
}

TEST_F(TimelineTest, FrameRangesOnceAndToTheEnd) {
    loadLogo();
    int calls = 0;
    tl->setLastFrameCallFunc([&] { ++calls; });
    tl->gotoFrameAndPlay(10, 20, false);
    EXPECT_EQ(tl->getStartFrame(), 10);
    EXPECT_EQ(tl->getEndFrame(), 20);
    EXPECT_EQ(star->getPosition(), Vec2(100, 20));
    frames(10);
    EXPECT_EQ(tl->getCurrentFrame(), 20);
    EXPECT_EQ(calls, 1);
    // The callback may chain the next range, as story scenes do with their popups.
    tl->setLastFrameCallFunc([&] {
        // Counted before the check below, so the end of the range from 15 to 20 is seen as call 2,
        // after the single call from the first range.
        ++calls;
        // Without this check the end of the chained range would start it again, and the timeline
        // would never stop.
        if (calls == 2) tl->gotoFrameAndPlay(20, 25, false);
    });
    tl->gotoFrameAndPlay(15, 20, false);
    frames(5);
    EXPECT_EQ(calls, 2);
    // The play made inside the callback must survive the end of the old range; if the timeline
    // marked itself finished after calling back, this would be false.
    EXPECT_TRUE(tl->isPlaying());
    // Five full frames lead from 20 to 25, so the frame in which the callback chained the range
    // does not count towards it.
    frames(5);
    EXPECT_EQ(tl->getCurrentFrame(), 25);
    EXPECT_EQ(calls, 3);

    tl->clearLastFrameCallFunc();
    tl->gotoFrameAndPlay(50, true);  // to the last frame, looping
    EXPECT_EQ(tl->getEndFrame(), 60);
    // The range from 50 to 60 holds 11 frames with both ends counted, so 11 steps lead back to 50.
    frames(11);
    EXPECT_EQ(tl->getCurrentFrame(), 50);
    // The duration is the length given in the file, not the length of the range being played.
    EXPECT_EQ(tl->getDuration(), 60);
}

// A goto leaves no short range behind: resuming from 20 runs to the file's last frame, 60, which
// takes 40 frames.
TEST_F(TimelineTest, GotoFrameAndPauseHoldsThenResumePlaysToTheEnd) {
    loadLogo();
    tl->gotoFrameAndPause(20);
    EXPECT_FALSE(tl->isPlaying());
    frames(10);
    EXPECT_EQ(tl->getCurrentFrame(), 20);
    EXPECT_EQ(star->getPosition(), Vec2(200, 40));
    int calls = 0;
    tl->setLastFrameCallFunc([&] { ++calls; });
    // Unlike a finished once-play, a timeline paused by a goto does start again on resume.
    tl->resume();
    frames(39);
    EXPECT_EQ(tl->getCurrentFrame(), 59);
    frames(1);
    EXPECT_EQ(tl->getCurrentFrame(), 60);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimelineTest, PauseStopsTheClockAndResumeGoesOnWithTheSameRange) {
    loadLogo();
    tl->play("Blinks", true);
    frames(5);
    tl->pause();
    EXPECT_FALSE(tl->isPlaying());
    frames(20);
    EXPECT_EQ(tl->getCurrentFrame(), 45);
    tl->resume();
    EXPECT_TRUE(tl->isPlaying());
    // Six frames from 45 pass the end at 49 and wrap: 45 + 6 - 10 = 41. The 20 paused frames add
    // nothing.
    frames(6);
    EXPECT_EQ(tl->getCurrentFrame(), 41);
    EXPECT_TRUE(tl->isLooping());
}

TEST_F(TimelineTest, TimeMapsToFramesAtTheFileRate) {
    // 24 frames a second against the 30 a second frame clock: frame = floor(t * 24).
    write("slow.csb", R"({ "root": {}, "timeline": { "fps": 24, "length": 100 } })");
    write("fast.csb", R"({ "root": {}, "timeline": { "fps": 60, "length": 45 } })");
    Node* n = Node::create();
    stage()->addChild(n);
    Timeline* slow = SceneFiles::loadTimeline("slow.csb");
    Timeline* fast = SceneFiles::loadTimeline("fast.csb");
    // Both timelines run on the same node, so each has to keep its own rate and playhead.
    n->runAction(slow);
    n->runAction(fast);
    slow->gotoFrameAndPlay(0, false);
    int fastCalls = 0, fastFrameAtCall = -1;
    fast->setLastFrameCallFunc([&] { ++fastCalls; fastFrameAtCall = fast->getCurrentFrame(); });
    fast->gotoFrameAndPlay(0, false);
    for (int k = 1; k <= 30; ++k) {
        frames(1);
        // Integer division gives the floor. At k = 5 the product is exactly 4, so a running sum of
        // frame times that fell a hair short would wrongly show 3.
        EXPECT_EQ(slow->getCurrentFrame(), (k * 24) / 30) << "after " << k << " frames";
        // From the 23rd step on the doubled count would be 46, past the last frame, so the
        // comparison stops at 22.
        if (k < 23) {
            EXPECT_EQ(fast->getCurrentFrame(), 2 * k);
        }
    }
    // 45 frames at 60 a second end in the 23rd step (0.767 s >= 0.75 s), exactly on 45.
    EXPECT_EQ(fastCalls, 1);
    EXPECT_EQ(fastFrameAtCall, 45);
}

namespace {
// A never-ending action that runs a function handed to it on its next step: the test's
// stand-in for a callback inside an action sequence, at a fixed place in the manager.
class Caller : public Action {
public:
    // Hands the new object to autorelease(), so tests keep only a borrowed pointer and never
    // delete it.
    static Caller* create() {
        auto* a = new Caller();
        a->autorelease();
        return a;
    }
    // A clone starts with no function waiting; the pending one is not carried over.
    Caller* clone() const override { return create(); }
    bool isDone() const override { return false; }
    // Ignores the elapsed time, since a waiting function should run on the very next step.
    void step(float) override { update(1.f); }
    void update(float) override {
        // The function is moved out before it is called, so it runs once, and one that stores a
        // new function in next does not have it wiped afterwards.
        if (auto fn = std::exchange(next, nullptr)) fn();
    }
    std::function<void()> next;
};
}  // namespace

TEST_F(TimelineTest, PlayFromACallbackStartsCountingWithTheNextFrameWhateverTheOrder) {
    write("t.csb", R"({ "root": {}, "timeline": { "fps": 30, "length": 100 } })");
    // One caller is stepped before both timelines, the other after them.
    Node* first = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* last = Node::create();
    for (Node* n : {first, a, b, last}) stage()->addChild(n);
    Caller* before = Caller::create();
    // The order of the runAction() calls sets the order of stepping, so this has to come before
    // both timelines are run and the other caller after them.
    first->runAction(before);
    Timeline* ta = SceneFiles::loadTimeline("t.csb");
    Timeline* tb = SceneFiles::loadTimeline("t.csb");
    a->runAction(ta);
    b->runAction(tb);
    Caller* after = Caller::create();
    last->runAction(after);
    // Lets the actions take a first step, so the plays below happen in the middle of a running
    // clock and not at start-up.
    frames(1);
    before->next = [&] { ta->gotoFrameAndPlay(10, false); };
    after->next = [&] { tb->gotoFrameAndPlay(10, false); };
    frames(1);
    // The first timeline is still to be stepped in the frame in which its play is called, the
    // second has already been stepped. Both must show 10; counting that frame would put the first
    // on 11.
    EXPECT_EQ(ta->getCurrentFrame(), 10);
    EXPECT_EQ(tb->getCurrentFrame(), 10);
    frames(1);
    EXPECT_EQ(ta->getCurrentFrame(), 11);
    EXPECT_EQ(tb->getCurrentFrame(), 11);
}

TEST_F(TimelineTest, TwoTimelinesInOneTreeEachDriveOnlyTheirOwnTracks) {
    write("scene.csb", R"({
      "root": { "name": "scene", "children": [
        { "name": "girl", "children": [ { "name": "arm" } ] },
        { "name": "cloud" } ] },
      "timeline": { "fps": 30, "length": 20,
        "animations": [ { "name": "drift", "start": 0, "end": 20 } ],
        "tracks": [
          { "node": "cloud", "property": "position",
            "keys": [ {"frame": 0, "value": [0, 500]}, {"frame": 20, "value": [200, 500]} ] },
          { "node": "girl", "property": "opacity",
            "keys": [ {"frame": 0, "value": 255}, {"frame": 20, "value": 55} ] } ] } })");
    write("girl.csb", R"({
      "root": { "name": "girl", "children": [ { "name": "arm" } ] },
      "timeline": { "fps": 30, "length": 10,
        "animations": [ { "name": "waving", "start": 0, "end": 10 } ],
        "tracks": [
          { "node": "", "property": "position",
            "keys": [ {"frame": 0, "value": [600, 100]}, {"frame": 10, "value": [700, 100]} ] },
          { "node": "arm", "property": "rotation",
            "keys": [ {"frame": 0, "value": 0}, {"frame": 10, "value": 45} ] } ] } })");
    Node* scene = SceneFiles::loadNode("scene.csb");
    stage()->addChild(scene);
    Timeline* main = SceneFiles::loadTimeline("scene.csb");
    scene->runAction(main);
    Node* girl = scene->getChildByName("girl");
    // Only the timeline of girl.csb is loaded. It runs on the girl that came with scene.csb, and
    // finds "arm" by name below her.
    Timeline* own = SceneFiles::loadTimeline("girl.csb");
    girl->runAction(own);

    main->play("drift", false);
    own->play("waving", true);
    // Five frames are half of the girl's 10 and a quarter of the scene's 20: the arm turns 45 / 2
    // = 22.5, the cloud moves 200 / 4 = 50, and the opacity falls from 255 by 200 / 4 to 205.
    frames(5);
    Node* arm = girl->getChildByName("arm");
    EXPECT_NEAR(arm->getRotation(), 22.5f, 1e-4);
    EXPECT_EQ(girl->getPosition(), Vec2(650, 100));
    EXPECT_EQ(scene->getChildByName("cloud")->getPosition(), Vec2(50, 500));
    EXPECT_EQ(girl->getOpacity(), 205);

    // Pausing the character leaves the scene's timeline running, and the scene's frames
    // never reset what the character's timeline owns.
    own->gotoFrameAndPause(10);
    frames(10);
    EXPECT_EQ(main->getCurrentFrame(), 15);
    EXPECT_NEAR(arm->getRotation(), 45.f, 1e-4);
    // The scene's timeline drives the girl's opacity but has no position track for her, so its ten
    // further frames must not move her.
    EXPECT_EQ(girl->getPosition(), Vec2(700, 100));
    EXPECT_EQ(scene->getChildByName("cloud")->getPosition(), Vec2(150, 500));
    EXPECT_EQ(own->getCurrentFrame(), 10);
    // Confirms that the tracks of both files found their nodes.
    EXPECT_EQ(MissingAssets::entries().size(), 0u);
}

// Separates two kinds of track: one that holds a value between keys writes only on reaching a key,
// one that interpolates writes on each frame.
TEST_F(TimelineTest, AValueTheGameSetsIsKeptUntilTheTrackReachesItsNextKey) {
    loadLogo();
    tl->play("MovesIn", false);
    frames(5);
    lid->setVisible(false);       // the lid's next visibility key is at 45
    star->setPosition(-1, -1);   // the star is between two position keys
    frames(5);
    EXPECT_FALSE(lid->isVisible());
    // The position set by hand is gone after the next frame, as the track moves on to 300 * 10 /
    // 30 = 100.
    EXPECT_EQ(star->getPosition(), Vec2(100, 20));
    tl->gotoFrameAndPause(0);    // a goto applies every track
    EXPECT_TRUE(lid->isVisible());
}

// Loads by hand, because loadLogo() would already have run the timeline on the logo.
TEST_F(TimelineTest, PlayBeforeRunningIsAppliedWhenItStartsOnItsNode) {
    write("logo.csb", kLogo);
    Node* root = SceneFiles::loadNode("logo.csb");
    Timeline* t = SceneFiles::loadTimeline("logo.csb");
    stage()->addChild(root);
    Node* s = root->getChildByName("star");
    s->setPosition(5, 5);
    t->gotoFrameAndPause(10);
    EXPECT_EQ(s->getPosition(), Vec2(5, 5));  // no node yet
    // The goto made earlier is kept and applied as soon as there is a node, without waiting for a
    // frame.
    root->runAction(t);
    EXPECT_EQ(s->getPosition(), Vec2(100, 20));
    // Run without any play, a timeline leaves the file's values alone.
    Timeline* idle = SceneFiles::loadTimeline("logo.csb");
    s->setPosition(7, 7);
    // The first timeline was never stopped and is paused at frame 10 on the same root, so this
    // also shows that a paused timeline does not rewrite its values.
    root->runAction(idle);
    frames(3);
    EXPECT_EQ(s->getPosition(), Vec2(7, 7));
}

TEST_F(TimelineTest, FrameEventsFireOncePerFrameReachedInOrder) {
    loadLogo();
    std::vector<std::pair<std::string, int>> seen;
    tl->setFrameEventCallFunc([&](const std::string& e, int f) { seen.emplace_back(e, f); });
    tl->play("MovesIn", false);
    frames(14);
    EXPECT_TRUE(seen.empty());
    frames(1);
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("half"), 15));
    // Passes frame 30, where "in" fires, and then stands there for 15 frames without firing it
    // again. The event at 42 lies outside the range.
    frames(30);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, "in");
    // Looping: the event inside the range fires on every lap.
    seen.clear();
    tl->play("Blinks", true);
    // The playhead starts on 40, so it reaches 42 after 2, 12 and 22 frames, three times within
    // 25.
    frames(25);
    EXPECT_EQ(seen.size(), 3u);  // frames 42, 42 + 10, 42 + 20
}

TEST_F(TimelineTest, MissingAnimationNodeAndFrameAreRecordedAndIgnored) {
    write("logo.csb", kLogo);
    write("ghosts.csb", R"({ "root": { "children": [ { "name": "real" } ] },
      "timeline": { "fps": 30, "length": 10, "tracks": [
        { "node": "ghost/arm", "property": "rotation", "keys": [ {"frame": 0, "value": 5} ] },
        { "node": "real", "property": "rotation", "keys": [ {"frame": 0, "value": 7} ] } ] } })");
    Node* root = SceneFiles::loadNode("ghosts.csb");
    stage()->addChild(root);
    Timeline* t = SceneFiles::loadTimeline("ghosts.csb");
    root->runAction(t);
    // The missing node is recorded when the timeline starts on its tree, before any frame or goto.
    EXPECT_TRUE(recorded("node", "ghost/arm"));
    t->gotoFrameAndPause(0);
    // One track without a node must not keep the other tracks of the file from working.
    EXPECT_EQ(root->getChildByName("real")->getRotation(), 7.f);

    // Sets a known range that does not loop, so the checks after the failed play can tell an
    // ignored call from one that changed something.
    t->gotoFrameAndPlay(3, 8, false);
    t->play("NoSuchAnimation", true);
    EXPECT_TRUE(recorded("animation", "NoSuchAnimation"));
    EXPECT_EQ(t->getStartFrame(), 3);  // nothing happened
    EXPECT_FALSE(t->isLooping());
    EXPECT_FALSE(t->IsAnimationInfoExists("NoSuchAnimation"));
    // An unknown name gives back an info with an empty name. A second name is used here because
    // "NoSuchAnimation" is already on record from the failed play.
    EXPECT_EQ(t->getAnimationInfo("Other").name, "");
    EXPECT_TRUE(recorded("animation", "Other"));

    t->gotoFrameAndPlay(5, 500, false);  // beyond the last frame: clamped
    // The record holds the file and the frame that was asked for, not the one it was clamped to.
    EXPECT_TRUE(recorded("frame", "ghosts.csb@500"));
    EXPECT_EQ(t->getEndFrame(), 10);

    Timeline* logo = SceneFiles::loadTimeline("logo.csb");
    // Animation names and ranges can be read from a timeline that has not been run on a node.
    ASSERT_TRUE(logo->IsAnimationInfoExists("Blinks"));
    AnimationInfo info = logo->getAnimationInfo("Blinks");
    EXPECT_EQ(info.startIndex, 40);
    EXPECT_EQ(info.endIndex, 49);
}

TEST_F(TimelineTest, DrivenNodeRemovedWhilePlayingIsLeftAlone) {
    loadLogo();
    tl->play("Blinks", true);
    frames(2);
    box->removeFromParent();  // the scale track's node is freed
    // Removing the box frees the lid with it, so both pointers are cleared before anything can use
    // them.
    box = lid = nullptr;
    frames(20);
    // 22 frames into a loop of 10 the playhead is on 40 + 2 = 42, so losing a node does not
    // disturb the clock.
    EXPECT_EQ(tl->getCurrentFrame(), 42);
    // Stopping the timeline from its own callback is safe too.
    tl->setFrameEventCallFunc([&](const std::string&, int) { logo->stopAllActions(); });
    // The event at 42 has just been passed, so it comes round again after a full lap of 10; 15
    // frames are enough to reach it.
    frames(15);
    // Asks the node and not the timeline, which may have been released when its actions were
    // stopped.
    EXPECT_EQ(logo->getNumberOfRunningActions(), 0u);
}

TEST_F(TimelineTest, CloneSharesTheFileButNotThePlayhead) {
    loadLogo();
    tl->play("Blinks", true);
    // Taken in the middle of a looping play, so a playhead shared with the original would show up
    // in the checks below.
    Timeline* copy = tl->clone();
    Node* other = SceneFiles::loadNode("logo.csb");
    stage()->addChild(other);
    other->runAction(copy);
    // Moves the copy only: after three frames it still stands on 30, while the original has gone
    // from 40 to 43.
    copy->gotoFrameAndPause(30);
    frames(3);
    EXPECT_EQ(copy->getCurrentFrame(), 30);
    EXPECT_EQ(tl->getCurrentFrame(), 43);
    EXPECT_EQ(other->getChildByName("star")->getPosition(), Vec2(300, 60));
}
