// Scene switching: the first scene, replacement at the end of a frame, the fade
// transition frame by frame, requests made during a transition, pause and resume,
// ending, and the director's teardown.
#include <gtest/gtest.h>

#include "engine/action/Composite.h"
#include "engine/action/IntervalActions.h"

#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 30.f;

// A screen layer that writes its lifecycle steps into a shared journal.
class Probe : public Layer {
public:
    static Probe* create(std::string name, std::vector<std::string>* journal) {
        Probe* p = createAndInit<Probe>();
        p->name = std::move(name);
        p->journal = journal;
        return p;
    }
    void onEnter() override { Layer::onEnter(); note("enter"); }
    void onEnterTransitionDidFinish() override { Layer::onEnterTransitionDidFinish(); note("enterDone"); }
    void onExitTransitionDidStart() override { Layer::onExitTransitionDidStart(); note("exitStart"); }
    void onExit() override { Layer::onExit(); note("exit"); }
    void cleanup() override { Layer::cleanup(); note("cleanup"); }
    ~Probe() override { note("gone"); }

    std::string name;
    std::vector<std::string>* journal = nullptr;

private:
    void note(const char* what) {
        if (journal) journal->push_back(name + " " + what);
    }
};

Scene* sceneWith(const std::string& name, std::vector<std::string>* journal) {
    Scene* s = Scene::create();
    s->addChild(Probe::create(name, journal));
    return s;
}

class DirectorTest : public ::testing::Test {
protected:
    void TearDown() override { Engine::reset(); }

    Director& d = Director::get();
    std::vector<std::string> journal;
    std::vector<Scene*> observed;

    void frames(int n) {
        for (int i = 0; i < n; ++i) d.mainLoop(kFrame);
    }
    // Takes the journal's entries so far.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    void observe() {
        d.setSceneObserver([this](Scene* s) { observed.push_back(s); });
    }
};

using Lines = std::vector<std::string>;

TEST_F(DirectorTest, FirstSceneRunsAtOnceAndAPlainReplacementWaitsForTheEndOfTheFrame) {
    observe();
    Scene* a = sceneWith("A", &journal);
    d.runWithScene(a);
    AutoreleasePool::instance().drain();  // the director holds the only reference now
    EXPECT_EQ(d.getRunningScene(), a);
    EXPECT_EQ(take(), (Lines{"A enter", "A enterDone"}));
    ASSERT_EQ(observed.size(), 1u);

    Scene* b = sceneWith("B", &journal);
    d.replaceScene(b);
    EXPECT_EQ(d.getRunningScene(), a);  // not before the frame ends
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(d.getRunningScene(), b);
    EXPECT_EQ(take(), (Lines{"A exitStart", "A exit", "A cleanup", "A gone", "B enter", "B enterDone"}));
    EXPECT_EQ(observed.back(), b);
}

TEST_F(DirectorTest, FadeRunsFrameByFrameAndHandsOverTheLifecycleAtItsEnds) {
    observe();
    Scene* a = sceneWith("A", &journal);
    d.runWithScene(a);
    take();
    observed.clear();

    Scene* b = sceneWith("B", &journal);
    WeakRef<Scene> weakA(a);
    d.replaceScene(TransitionFade::create(0.4f, b));
    frames(1);  // the transition starts at the end of this frame
    ASSERT_TRUE(d.isInTransition());
    TransitionScene* t = d.getTransition();
    EXPECT_EQ(d.getRunningScene(), t);
    EXPECT_EQ(d.getActiveScene(), b);
    EXPECT_EQ(t->getOutScene(), a);
    EXPECT_EQ(take(), (Lines{"A exitStart", "B enter"}));
    EXPECT_TRUE(observed.empty());

    // 0.4 s = 12 frames: the outgoing scene darkens for 6, the incoming one lightens for 6.
    struct Step { int frame; Scene* shown; int cover; };
    const Step steps[] = {{2, a, 43}, {4, a, 128}, {6, a, 213}, {7, b, 255}, {10, b, 128}, {12, b, 43}};
    int at = 1;
    for (const Step& s : steps) {
        frames(s.frame - at);
        at = s.frame;
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        ASSERT_TRUE(d.isInTransition());
        EXPECT_EQ(t->getShownScene(), s.shown);
        EXPECT_NEAR(t->getCoverOpacity(), s.cover, 1);
    }
    EXPECT_TRUE(take().empty());

    frames(1);  // frame 13: 12 frames after the start
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(d.getRunningScene(), b);
    EXPECT_EQ(take(), (Lines{"A exit", "A cleanup", "A gone", "B enterDone"}));
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0], b);
    EXPECT_TRUE(weakA.expired());
}

TEST_F(DirectorTest, ActionsOfBothScenesRunDuringTheFade) {
    Scene* a = sceneWith("A", &journal);
    d.runWithScene(a);
    Scene* b = sceneWith("B", &journal);
    int outgoingTicks = 0, incomingTicks = 0;
    a->getChildren()[0]->schedule([&](float) { ++outgoingTicks; }, "tick");
    b->getChildren()[0]->schedule([&](float) { ++incomingTicks; }, "tick");
    d.replaceScene(TransitionFade::create(0.4f, b));
    frames(13);
    EXPECT_EQ(outgoingTicks, 13);  // frames 1 to 13: it leaves after the last update
    EXPECT_EQ(incomingTicks, 12);  // frames 2 to 13: it entered at the end of frame 1
}

TEST_F(DirectorTest, TouchesAndKeysReachNoListenerDuringTheFade) {
    Scene* a = sceneWith("A", &journal);
    d.runWithScene(a);
    Scene* b = sceneWith("B", &journal);
    int touches = 0, keys = 0;
    auto* tl = EventListenerTouchOneByOne::create();
    tl->onTouchBegan = [&](Touch*, Event*) { ++touches; return true; };
    d.eventDispatcher().addEventListenerWithSceneGraphPriority(tl, b->getChildren()[0]);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyReleased = [&](KeyCode, Event*) { ++keys; };
    d.eventDispatcher().addEventListenerWithFixedPriority(kl, 3);

    d.replaceScene(TransitionFade::create(0.4f, b));
    frames(1);
    Touch t(0, {100, 100});
    for (int i = 0; i < 12; ++i) {
        d.eventDispatcher().dispatchTouch(TouchPhase::Began, {&t});
        d.eventDispatcher().dispatchTouch(TouchPhase::Ended, {&t});
        d.eventDispatcher().dispatchKey(KeyCode::BACK, false);
        frames(1);
    }
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(keys, 0);
    d.eventDispatcher().dispatchTouch(TouchPhase::Began, {&t});
    d.eventDispatcher().dispatchKey(KeyCode::BACK, false);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(keys, 1);
}

// Only the newest request made during a fade counts; it starts once the fade is over,
// after the scene the fade brought in has arrived. The dropped scene never enters.
TEST_F(DirectorTest, RequestsDuringAFadeWaitAndOnlyTheNewestStarts) {
    observe();
    d.runWithScene(sceneWith("A", &journal));
    Scene* b = sceneWith("B", &journal);
    d.replaceScene(TransitionFade::create(0.4f, b));
    frames(4);
    take();

    Scene* c = sceneWith("C", &journal);
    WeakRef<Scene> weakC(c);
    d.replaceScene(TransitionFade::create(0.4f, c));
    frames(1);
    Scene* e = sceneWith("E", &journal);
    d.replaceScene(TransitionFade::create(0.8f, e));
    EXPECT_EQ(take(), (Lines{"C cleanup", "C gone"}));  // replaced while pending: cleaned up and released at once
    EXPECT_TRUE(weakC.expired());

    frames(8);  // frame 13: the first fade ends and the newest request starts its own
    EXPECT_EQ(take(), (Lines{"A exit", "A cleanup", "A gone", "B enterDone", "B exitStart", "E enter"}));
    ASSERT_TRUE(d.isInTransition());
    EXPECT_EQ(d.getActiveScene(), e);
    EXPECT_NEAR(d.getTransition()->getDuration(), 0.8f, 1e-6);

    frames(23);
    EXPECT_TRUE(d.isInTransition());
    frames(1);  // 24 frames = 0.8 s
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(d.getRunningScene(), e);
    EXPECT_EQ(take(), (Lines{"B exit", "B cleanup", "B gone", "E enterDone"}));
    ASSERT_EQ(observed.size(), 3u);  // A, B, E: each real scene once
    EXPECT_EQ(observed[1], b);
    EXPECT_EQ(observed[2], e);
}

TEST_F(DirectorTest, PauseFreezesActionsTimersAndTheFadeAndResumeContinuesThem) {
    Scene* a = sceneWith("A", &journal);
    d.runWithScene(a);
    Node* layer = a->getChildren()[0];
    int ticks = 0;
    layer->schedule([&](float) { ++ticks; }, "tick");
    d.replaceScene(TransitionFade::create(0.4f, sceneWith("B", &journal)));
    frames(3);
    EXPECT_EQ(ticks, 3);
    const double before = d.getTotalTime();
    const float elapsed = d.getTransition()->getElapsed();

    d.stopAnimation();
    frames(30);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(d.getTotalTime(), before);
    ASSERT_TRUE(d.isInTransition());
    EXPECT_EQ(d.getTransition()->getElapsed(), elapsed);

    d.startAnimation();
    frames(10);  // 2 + 10 = 12 frames of fade
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(ticks, 13);
}

TEST_F(DirectorTest, TotalTimeAlreadyCountsTheFrameBeingUpdated) {
    d.runWithScene(Scene::create());
    double seen = -1;
    d.getRunningScene()->scheduleOnce([&](float) { seen = d.getTotalTime(); }, 0.4f, "once");
    frames(12);
    EXPECT_NEAR(seen, 0.4, 1e-6);
    EXPECT_EQ(d.getTotalFrames(), 12u);
}

TEST_F(DirectorTest, EndKeepsTheStatusAndOpenURLGoesToTheHandler) {
    EXPECT_FALSE(d.isEnding());
    std::vector<std::string> opened;
    d.openURL("market://nowhere");  // no handler: dropped
    d.setOpenURLHandler([&](const std::string& u) { opened.push_back(u); });
    d.openURL("market://details?id=x");
    EXPECT_EQ(opened, (Lines{"market://details?id=x"}));
    d.end(4);
    EXPECT_TRUE(d.isEnding());
    EXPECT_EQ(d.getExitStatus(), 4);
}

TEST_F(DirectorTest, ResetDuringAFadeTearsDownBothScenes) {
    d.runWithScene(sceneWith("A", &journal));
    Scene* b = sceneWith("B", &journal);
    d.replaceScene(TransitionFade::create(0.4f, b));
    frames(3);
    Scene* pending = sceneWith("P", &journal);
    d.replaceScene(pending);
    take();
    Director::reset();
    Lines got = take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Lines{"A cleanup", "A exit", "A gone", "B cleanup", "B exit", "B exitStart", "B gone",
                          "P cleanup", "P gone"}));
}

TEST_F(DirectorTest, ADroppedSceneWhoseCreationStartedActionsIsFreedToo) {
    // Screens start actions while they are built; the action manager keeps the targets of
    // actions alive, so a scene dropped before it ran must have them stopped.
    d.runWithScene(sceneWith("A", &journal));
    for (bool asTransition : {false, true}) {
        SCOPED_TRACE(asTransition);
        Scene* dropped = sceneWith("D", &journal);
        Node* layer = dropped->getChildren().front();
        layer->runAction(RepeatForever::create(DelayTime::create(1.f)));
        WeakRef<Node> weak(layer);
        d.replaceScene(asTransition ? static_cast<Scene*>(TransitionFade::create(0.4f, dropped)) : dropped);
        d.replaceScene(sceneWith("N", &journal));  // the newer request wins
        frames(2);
        EXPECT_TRUE(weak.expired());
        frames(20);
    }
}

TEST_F(DirectorTest, ViewConversionsAreInverses) {
    d.setFrameSize({1920, 1280});
    Vec2 gl = d.convertToGL({192, 128});
    EXPECT_FLOAT_EQ(gl.x, 96);
    EXPECT_FLOAT_EQ(gl.y, 576);  // the frame's y grows downwards
    Vec2 back = d.convertToUI(gl);
    EXPECT_FLOAT_EQ(back.x, 192);
    EXPECT_FLOAT_EQ(back.y, 128);
}

}  // namespace
