// The story scene frame, on a small probe scene that has no content of its own: buttons,
// the touch gate, eyes, the sparkle, leaving by home and next, and the card ending.
#include <cmath>

#include "app/ScreenRegistry.h"
#include "engine/director/Director.h"
#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "screens/LevelUp.h"
#include "story/StoryScene.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

// A story scene with one eye and one draggable-free area; it counts what reaches it.
class FrameProbe : public StoryScene {
public:
    explicit FrameProbe(const char* row) : StoryScene(row) {}
    // Two-step creation: a failed init gives back the reference from new and returns null, a good
    // one is autoreleased. The caller must add the probe to a parent to keep it alive.
    static FrameProbe* make(const char* row, PhysicsWorld* world) {
        auto* p = new FrameProbe(row);
        if (!p->initWithPhysicsWorld(world)) {
            p->release();
            return nullptr;
        }
        p->autorelease();
        return p;
    }
    int moves = 0, ends = 0, cancels = 0, taken = 0;
    Node* eye = nullptr;
    bool takeTouches = false;

protected:
    // Supplies the least the frame works with: a main node, one eye at (300, 300) whose rest
    // position the tests compare against, and an empty card for the card ending.
    void buildSceneContent() override {
        mainNode = keep(Node::create());
        eye = Node::create();
        eye->setPosition({300, 300});
        mainNode->addChild(eye);
        addEyeLens(eye);
        completionCard = keep(Node::create());
    }
    // By default the touch is left to the frame, as if it fell on nothing in the scene. With
    // takeTouches set it is claimed, and only then does taken go up.
    TouchResult sceneTouchBegan(Vec2) override {
        if (!takeTouches) return TouchResult::NotTaken;
        ++taken;
        return TouchResult::TakenClaim;
    }
    // These three only count, so a test can tell which hooks the frame called for a touch and how
    // often.
    void sceneTouchMoved(Vec2) override { ++moves; }
    void sceneTouchEnded(Vec2) override { ++ends; }
    void sceneTouchCancelled(Vec2) override { ++cancels; }
};

// A named screen that shows nothing: stands in for the scene a button opens. Like every
// real screen it registers its touch listener while it is built, so a switch that drops
// the new screen's listeners shows here too.
class Destination : public Layer {
public:
    // Shared by every Destination and kept from test to test, so it must be set to 0 just before
    // the tap that is to be counted.
    static inline int touches = 0;
    static Scene* scene() {
        Scene* s = Scene::create();
        auto* layer = createAndInit<Destination>();
        auto* listener = EventListenerTouchOneByOne::create();
        // The comma expression counts the touch and then returns true, which claims it.
        listener->onTouchBegan = [](Touch*, Event*) { return ++touches, true; };
        Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, layer);
        s->addChild(layer);
        return s;
    }
};

}  // namespace

class StoryFrameTest : public GameHarness {
protected:
    // Puts a fresh probe for the given row on stage, so its counters start at 0 on each call. Both
    // registered names lead to the same Destination: the tests see that a switch happened, not
    // which name was asked for.
    void open(const char* row) {
        startWith([this, row] {
            Scene* scene = Scene::createWithPhysics();
            // The physics world belongs to the scene, so the scene has to exist before the probe
            // can be made.
            probe = FrameProbe::make(row, scene->getPhysicsWorld());
            scene->addChild(probe);
            screens::registerScreen("GamePlaySceneSelection", [] { return Destination::scene(); });
            screens::registerScreen("GamePlayScenceCookiesMaking", [] { return Destination::scene(); });
            return scene;
        });
        advance(0.1);
    }
    FrameProbe* probe = nullptr;
};

TEST_F(StoryFrameTest, CreationAddsButtonsSoundButtonAndStoppedParticles) {
    open("GamePlayScenceCookiesTaste");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->homeButton->getPosition(), (Vec2{60, 580}));
    EXPECT_EQ(probe->nextButton->getPosition(), (Vec2{210, 580}));
    EXPECT_EQ(probe->cameraButton, nullptr);
    EXPECT_EQ(probe->homeButton->getLocalZOrder(), 1);
    // The particle systems exist from the start but must stay inactive until a touch or an ending
    // starts them.
    EXPECT_FALSE(probe->explosionParticle->isActive());
    EXPECT_FALSE(probe->touchSparkle->isActive());
    EXPECT_EQ(probe->dressParticle->getPosition(), (Vec2{510, 50}));
    EXPECT_NE(probe->physicsWorld, nullptr);
    // Entering plays the entry voice; the finished transition the start sting.
    EXPECT_EQ(count("sound", "play buisness-plan/speaking/start.mp3 loop=0"), 1);
    EXPECT_EQ(count("sound", "play sounds/startSP.mp3 loop=0"), 1);
    // The interstitial is asked for as the scene is built.
    EXPECT_EQ(count("bridge", R"(out {"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})"), 1);
}

TEST_F(StoryFrameTest, HomeLeavesForTheMapOnceAndClosesTheGateDuringTheFade) {
    open("GamePlayScenceCookiesTaste");
    mark();
    double pressed = now();
    run().tap(Vec2{60, 580});
    // The order matters: stop-all comes first, since after the selection sound it would cut that
    // sound off.
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{"stop-all", "play sounds/selection.mp3 loop=0"}));
    EXPECT_FALSE(SettingsStore::shared().getBool("touchState", true));
    // Only the listener the map registered as it was built is left.
    EXPECT_EQ(Director::get().eventDispatcher().getListenerCount(), 1u);
    // A second press during the fade reaches nothing.
    run().tap(Vec2{60, 580});
    // Longer than the 0.4 s fade, so the map is on stage by the time of the next checks.
    advance(0.5);
    // Still the two events of the first press: the second one added no sound.
    EXPECT_EQ(eventsSinceMark("sound").size(), 2u);
    EXPECT_EQ(count("scene", "Destination"), 1);
    // The fade ends on a frame, so the switch may come up to one 1/30 s frame away from the exact
    // 0.4 s.
    EXPECT_NEAR(timeOf("scene", "Destination"), pressed + 0.4, 1.0 / 30 + 1e-3);
    Destination::touches = 0;
    run().tap(Vec2{480, 320});
    EXPECT_EQ(Destination::touches, 1) << "the map must answer touches";
}

TEST_F(StoryFrameTest, ClosedGateIgnoresTheTouchAndEverythingThatFollowsIt) {
    open("GamePlayScenceCookiesTaste");
    probe->takeTouches = true;
    // The gate is closed before the finger goes down. A touch refused at that moment must stay
    // refused for its moves and its lift.
    SettingsStore::shared().setBool("touchState", false);
    // Lands on the home button, so a touch that got through would open the map.
    run().touchDown(Vec2{60, 580});
    run().touchMove(Vec2{400, 400});
    run().touchUp(Vec2{400, 400});
    advance(0.5);
    EXPECT_EQ(probe->taken + probe->moves + probe->ends, 0);
    EXPECT_EQ(count("scene", "Destination"), 0);
    EXPECT_EQ(probe->eye->getPosition(), (Vec2{300, 300}));
}

TEST_F(StoryFrameTest, NextOfChapterOneStopsActionsAndEffectsAndPlaysTheSelection) {
    open("GamePlayScenceCookiesTaste");
    // A running loop shows that leaving through the next button ends effects already playing
    // before the selection sound starts.
    probe->playEffect("sounds/startSP.mp3", true);
    mark();
    run().tap(Vec2{210, 580});
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{"stop-all", "play sounds/selection.mp3 loop=0"}));
    advance(0.5);
    EXPECT_EQ(count("scene", "Destination"), 1);
    Destination::touches = 0;
    run().tap(Vec2{480, 320});
    EXPECT_EQ(Destination::touches, 1) << "the next chapter must answer touches";
}

// Each row is opened afresh and gets two touches: one the scene leaves alone, then one it takes.
// The table tells whether the sparkle follows the finger and whether it restarts even for a taken
// touch.
TEST_F(StoryFrameTest, SparkleRestartsWhereNothingIsTakenAndStopsOnLift) {
    struct Case {
        const char* row;
        bool follows;
        bool alsoOnTaken;  // restarted before the scene's own tests look at the touch
    };
    for (Case c : {Case{"GamePlayScenceCookiesTaste", false, false}, Case{"GamePlayScenceCookiesMaking", true, true},
                   Case{"GamePlaySceneShopDecoration", true, false}}) {
        SCOPED_TRACE(c.row);
        open(c.row);
        run().touchDown(Vec2{500, 300});
        EXPECT_TRUE(probe->touchSparkle->isActive());
        EXPECT_EQ(probe->touchSparkle->getPosition(), (Vec2{500, 300}));
        run().touchMove(Vec2{520, 310});
        EXPECT_EQ(probe->touchSparkle->getPosition(), c.follows ? (Vec2{520, 310}) : (Vec2{500, 300}));
        // The scene gets the move, and later the end, even though it did not take this touch.
        EXPECT_EQ(probe->moves, 1);
        run().touchUp(Vec2{520, 310});
        EXPECT_FALSE(probe->touchSparkle->isActive());
        EXPECT_EQ(probe->ends, 1);
        // A touch the scene takes restarts the sparkle only where it comes first.
        probe->takeTouches = true;
        run().touchDown(Vec2{700, 200});
        if (c.alsoOnTaken) {
            EXPECT_EQ(probe->touchSparkle->getPosition(), (Vec2{700, 200}));
            EXPECT_TRUE(probe->touchSparkle->isActive());
        } else {
            // The sparkle stays where the first touch left it: at (520, 310) if it follows the
            // finger, else at the first touch-down point (500, 300).
            EXPECT_EQ(probe->touchSparkle->getPosition(), c.follows ? (Vec2{520, 310}) : (Vec2{500, 300}));
            EXPECT_FALSE(probe->touchSparkle->isActive());
        }
        EXPECT_EQ(probe->taken, 1);
        run().touchUp(Vec2{700, 200});
    }
}

// The finger is up and to the right of the eye, so both coordinates must grow, with the shift in x
// held to 4 units. On lift the eye returns to its exact rest position.
TEST_F(StoryFrameTest, EyesFollowTheFingerAndRestOnLift) {
    open("GamePlayScenceCookiesTaste");
    run().touchDown(Vec2{900, 600});
    Vec2 p = probe->eye->getPosition();
    EXPECT_GT(p.x, 300);
    EXPECT_GT(p.y, 300);
    EXPECT_LE(p.x - 300, 4.f);
    run().touchUp(Vec2{900, 600});
    EXPECT_EQ(probe->eye->getPosition(), (Vec2{300, 300}));
}

TEST_F(StoryFrameTest, CancelledTouchIsReleasedLikeALiftedFinger) {
    open("GamePlayScenceCookiesTaste");
    probe->takeTouches = true;
    run().touchDown(Vec2{500, 300});
    run().touchCancel(Vec2{500, 300});
    // A cancel reaches both hooks, the end and the cancel, so clean-up a scene does in its end
    // hook also runs for a cancelled touch.
    EXPECT_EQ(probe->ends, 1);
    EXPECT_EQ(probe->cancels, 1);
    EXPECT_EQ(probe->eye->getPosition(), (Vec2{300, 300}));
}

TEST_F(StoryFrameTest, CardEndingHidesButtonsAtOnceAndShowsThePopupAfterTheCard) {
    struct Case {
        const char* row;
        double showAfter;  // 0.3 s + card delay + 0.3 s
    };
    // With 0.3 s before and after, the card delays are 2.66 s, 4.33 s and 4.3 s; for the first row
    // 0.3 + 2.66 + 0.3 = 3.26.
    for (Case c : {Case{"GamePlayScenceCookiesTaste", 3.26}, Case{"GamePlayScenceCookiesMaking", 4.93},
                   Case{"GamePlayScenePlanting", 4.9}}) {
        SCOPED_TRACE(c.row);
        open(c.row);
        advance(1.0);
        mark();
        double start = now();
        probe->levelComplete();
        // Checked before any frame has run: the buttons must vanish in the call itself, not
        // through an action.
        EXPECT_EQ(probe->homeButton->getScale(), 0.f);
        EXPECT_EQ(probe->nextButton->getScale(), 0.f);
        auto* popup = dynamic_cast<LevelUp*>(probe->levelUpPopup);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getLocalZOrder(), 20);
        advance(c.showAfter - 0.05);
        // timeOf gives -1 when there is no such event. Searching from start leaves out the popup
        // sounds of earlier rows.
        EXPECT_EQ(timeOf("sound", "play congratulation.mp3 loop=0", start), -1) << "shown too early";
        // Moves to 0.15 s past the due time, which covers the two frames allowed below.
        advance(0.2);
        double shown = timeOf("sound", "play congratulation.mp3 loop=0", start);
        ASSERT_GT(shown, 0);
        // showLevel runs in the frame the card closes; its first callback one frame later.
        EXPECT_GE(shown - start, c.showAfter - 1e-3);
        EXPECT_LE(shown - start, c.showAfter + 2.0 / 30 + 1e-3);
        // The card ending played one success voice.
        int voices = 0;
        // rfind with position 0 matches only at the beginning of the text, so this counts the
        // events that start with the prefix, whatever voice was picked.
        for (const auto& e : eventsSinceMark("sound")) voices += e.rfind("play sounds/success_", 0) == 0;
        EXPECT_EQ(voices, 1);
    }
}

// This row ends without a card: the explosion starts within the call and the popup sound follows
// in at most two frames, about 0.067 s.
TEST_F(StoryFrameTest, DirectEndingShowsThePopupOnTheNextFrame) {
    open("GamePlayScenceConstruction");
    double start = now();
    probe->levelComplete();
    EXPECT_TRUE(probe->explosionParticle->isActive());
    advance(0.2);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", start);
    ASSERT_GT(shown, 0);
    EXPECT_LE(shown - start, 2.0 / 30 + 1e-3);
}
