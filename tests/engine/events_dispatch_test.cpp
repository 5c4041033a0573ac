// Event delivery: priority order (fixed, scene graph by draw order and global z),
// claiming and swallowing, removal and addition during a delivery, listeners of nodes
// off the stage, keys and acceleration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

using Lines = std::vector<std::string>;

// Runs an empty scene and collects in `journal` what the listeners hear, so a test states an
// expected order as a list of lines. GoogleTest builds a new fixture for each test, so `d` and
// `ed` are fetched again after the previous test's reset.
class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        // The scene has to be the director's running one, because listeners of nodes outside it
        // are skipped.
        d.runWithScene(scene);
    }
    void TearDown() override { Engine::reset(); }

    // Siblings with equal z are drawn in the order they were added, so of two such children the
    // later one is on top and hears a touch first.
    Node* child(Node* parent, const std::string& name, int z = 0) {
        Node* n = Node::create();
        parent->addChild(n, z, name);
        return n;
    }

    // A touch listener that writes "NAME PHASE" to the journal; began claims when `claim`.
    EventListenerTouchOneByOne* recorder(const std::string& name, bool claim, bool swallow) {
        // The callbacks copy `name` and `claim`, since they run long after this call has returned.
        // A test may replace one of them before or after registering the listener.
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [=, this](Touch*, Event*) { journal.push_back(name + " began"); return claim; };
        l->onTouchMoved = [=, this](Touch*, Event*) { journal.push_back(name + " moved"); };
        l->onTouchEnded = [=, this](Touch*, Event*) { journal.push_back(name + " ended"); };
        l->onTouchCancelled = [=, this](Touch*, Event*) { journal.push_back(name + " cancelled"); };
        return l;
    }
    void onNode(EventListener* l, Node* n) { ed.addEventListenerWithSceneGraphPriority(l, n); }
    void fixed(EventListener* l, int priority) { ed.addEventListenerWithFixedPriority(l, priority); }

    void touch(TouchPhase phase, int id = 0) {
        // Each call builds a new Touch, so the phases of one gesture are tied together by the id
        // alone and not by the object.
        Touch t(id, {10, 10});
        ed.dispatchTouch(phase, {&t});
    }
    // Empties the journal as it returns it, so each check covers only what happened since the last
    // one.
    Lines take() { return std::exchange(journal, {}); }

    Director& d = Director::get();
    EventDispatcher& ed = d.eventDispatcher();
    Scene* scene = nullptr;
    Lines journal;
};

TEST_F(EventsTest, OrderIsNegativeFixedThenTopmostNodeFirstThenPositiveFixed) {
    Node* back = child(scene, "back", -1);
    Node* mid = child(scene, "mid");
    Node* front = child(scene, "front", 5);
    Node* midKid = child(mid, "midKid");
    Node* underMid = child(mid, "underMid", -2);  // drawn before its parent

    // Registration order is deliberately unlike the expected order, so only priority and drawing
    // order can produce the result. The one exception is front2, which shares its node with front.
    onNode(recorder("back", false, false), back);
    onNode(recorder("front", false, false), front);
    onNode(recorder("mid", false, false), mid);
    onNode(recorder("underMid", false, false), underMid);
    onNode(recorder("midKid", false, false), midKid);
    fixed(recorder("fixed+2", false, false), 2);
    fixed(recorder("fixed-1", false, false), -1);
    fixed(recorder("fixed+1", false, false), 1);
    fixed(recorder("fixed-5", false, false), -5);
    onNode(recorder("front2", false, false), front);  // same node: in registration order

    touch(TouchPhase::Began);
    // The scene is drawn back, underMid, mid, midKid, front, and touches run through that
    // backwards. Fixed priorities below zero come before all of it and those above zero after it,
    // each group in ascending order.
    EXPECT_EQ(take(), (Lines{"fixed-5 began", "fixed-1 began", "front began", "front2 began", "midKid began",
                             "mid began", "underMid began", "back began", "fixed+1 began", "fixed+2 began"}));
}

TEST_F(EventsTest, GlobalZLiftsANodeOverTheWholeScene) {
    Node* low = child(scene, "low");
    Node* high = child(scene, "high", 10);
    onNode(recorder("low", false, false), low);
    onNode(recorder("high", false, false), high);
    // Global z is compared before local z: low at global 1 comes ahead of high, which has local z
    // 10 but keeps the default global z.
    low->setGlobalZOrder(1);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"low began", "high began"}));
}

TEST_F(EventsTest, ReorderingNodesChangesTheOrderOfTheNextDelivery) {
    Node* a = child(scene, "a");
    Node* b = child(scene, "b");
    onNode(recorder("a", false, false), a);
    onNode(recorder("b", false, false), b);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"b began", "a began"}));
    // Nothing is registered again here. The change of z alone must make the dispatcher sort its
    // listeners anew before the next touch.
    a->setLocalZOrder(3);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"a began", "b began"}));
}

TEST_F(EventsTest, ClaimedTouchGoesOnlyToItsClaimantsAndSwallowingHidesTheBeginning) {
    Node* top = child(scene, "top", 2);
    Node* mid = child(scene, "mid", 1);
    Node* low = child(scene, "low", 0);
    onNode(recorder("top", false, true), top);  // swallows, but does not claim
    onNode(recorder("mid", true, false), mid);  // claims, lets it through
    onNode(recorder("low", true, true), low);   // claims and swallows
    // Never hears the touch: low has claimed and swallowed it before the positive priorities are
    // reached. The top listener also swallows, but this has no effect without a claim, so mid and
    // low still get their turn.
    fixed(recorder("after", true, false), 1);

    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"top began", "mid began", "low began"}));
    touch(TouchPhase::Moved);
    EXPECT_EQ(take(), (Lines{"mid moved", "low moved"}));
    touch(TouchPhase::Ended);
    EXPECT_EQ(take(), (Lines{"mid ended", "low ended"}));
    touch(TouchPhase::Moved);  // over: nobody holds it any more
    EXPECT_TRUE(take().empty());
}

// Two claimants of one touch, reordered while it is held: the swallowing one, now on
// top, must not keep the end from the other (a menu would stay pressed for ever).
TEST_F(EventsTest, EveryClaimantHearsTheEndEvenAfterAReorder) {
    // a is on top at first and claims without swallowing, so b gets to claim as well. After the
    // reorder b is called first, yet its swallowing applies only to the beginning of a touch, so a
    // still hears the move and the end.
    Node* a = child(scene, "a", 2);
    Node* b = child(scene, "b", 1);
    onNode(recorder("a", true, false), a);
    onNode(recorder("b", true, true), b);
    touch(TouchPhase::Began);
    b->setLocalZOrder(3);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Ended);
    EXPECT_EQ(take(), (Lines{"a began", "b began", "b moved", "a moved", "b ended", "a ended"}));
}

TEST_F(EventsTest, TouchesAreTrackedById) {
    Node* n = child(scene, "n");
    int claims = 0;
    auto* l = recorder("n", true, true);
    // Claims only id 7, where ++claims gives 1 and so counts as true. It replaces the recorder's
    // own callback, so no \"began\" line is written.
    l->onTouchBegan = [&](Touch* t, Event*) { return t->getId() == 7 && ++claims; };
    onNode(l, n);
    touch(TouchPhase::Began, 3);
    touch(TouchPhase::Began, 7);
    // Id 3 was never claimed, so its cancellation reaches nobody, while the claim on id 7 stays in
    // place until its own cancellation.
    touch(TouchPhase::Cancelled, 3);
    EXPECT_TRUE(take().empty());
    touch(TouchPhase::Cancelled, 7);
    EXPECT_EQ(take(), (Lines{"n cancelled"}));
    EXPECT_FALSE(l->hasClaimed(7));
}

// Removal during a delivery, from every side: the listener removes itself, a later one,
// or every listener. No removed listener is called again in that delivery.
struct RemovalCase {
    // Becomes the last part of the generated test name, so it must be unique and made of
    // characters that GoogleTest accepts there.
    const char* name;
    // Self, Later and All go through the dispatcher. LaterNode instead takes the node out of the
    // scene graph, and its listener must follow without an explicit removal.
    enum class What { Self, Later, All, LaterNode } what;
    Lines expected;
};

class RemovalDuringDelivery : public EventsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringDelivery, RemovedListenersAreNotCalledAgain) {
    Node* first = child(scene, "first", 3);
    Node* second = child(scene, "second", 2);
    Node* third = child(scene, "third", 1);
    // All three claim and none swallows, so a listener missing from the expected lines can only be
    // missing because it was removed.
    auto* l1 = recorder("first", true, false);
    auto* l2 = recorder("second", true, false);
    auto* l3 = recorder("third", true, false);
    onNode(l1, first);
    onNode(l2, second);
    onNode(l3, third);
    const auto what = GetParam().what;
    // The removal happens in the middle listener's call, when the first has already been called
    // and the third is still waiting. This shows both that a waiting listener is dropped and that
    // an earlier one is not disturbed.
    l2->onTouchBegan = [&, what](Touch*, Event*) {
        journal.push_back("second began");
        using W = RemovalCase::What;
        if (what == W::Self) ed.removeEventListener(l2);
        if (what == W::Later) ed.removeEventListener(l3);
        if (what == W::All) ed.removeAllEventListeners();
        if (what == W::LaterNode) third->removeFromParent();  // the node goes, with its listener
        return true;
    };
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    EXPECT_EQ(take(), GetParam().expected);
}

// A claim does not outlive the registration: in Self the second listener returns true but hears no
// end, and in All even the first, which had claimed before the removal, hears none. Later and
// LaterNode expect the same lines, as both ways of removing the third must look alike.
INSTANTIATE_TEST_SUITE_P(
    Events, RemovalDuringDelivery,
    ::testing::Values(
        RemovalCase{"Self", RemovalCase::What::Self,
                    {"first began", "second began", "third began", "first ended", "third ended"}},
        RemovalCase{"Later", RemovalCase::What::Later,
                    {"first began", "second began", "first ended", "second ended"}},
        RemovalCase{"All", RemovalCase::What::All, {"first began", "second began"}},
        RemovalCase{"LaterNode", RemovalCase::What::LaterNode,
                    {"first began", "second began", "first ended", "second ended"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventsTest, RemoveAllFromInsideLeavesNothingRegisteredAndLaterDeliveriesEmpty) {
    Node* n = child(scene, "n");
    auto* l = recorder("n", true, true);
    l->onTouchBegan = [&](Touch*, Event*) { ed.removeAllEventListeners(); return true; };
    onNode(l, n);
    fixed(recorder("f", true, false), -1);
    auto* k = EventListenerKeyboard::create();
    fixed(k, 1);
    touch(TouchPhase::Began);
    // The count includes the keyboard listener, which takes no part in a touch delivery but must
    // go as well.
    EXPECT_EQ(ed.getListenerCount(), 0u);
    // Discards the line of f, which at priority -1 was called before the removal.
    take();
    touch(TouchPhase::Began);
    EXPECT_TRUE(take().empty());
}

TEST_F(EventsTest, ListenerAddedDuringADeliveryWaitsForTheNextOne) {
    Node* n = child(scene, "n", 1);
    Node* m = child(scene, "m", 0);
    auto* added = recorder("added", false, false);
    auto* l = recorder("n", false, false);
    l->onTouchBegan = [&](Touch*, Event*) {
        journal.push_back("n began");
        // m lies below n, so the new listener's place in the order is still ahead when it is
        // added. Only the rule that additions wait keeps it out of this delivery.
        onNode(added, m);
        return false;
    };
    onNode(l, n);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began"}));
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began", "added began"}));
}

TEST_F(EventsTest, RemovedAndReaddedDuringADeliveryIsCalledOnceNextTime) {
    Node* n = child(scene, "n", 1);
    Node* m = child(scene, "m", 0);
    auto* later = recorder("later", false, false);
    onNode(later, m);
    auto* l = recorder("n", false, false);
    l->onTouchBegan = [&](Touch*, Event*) {
        journal.push_back("n began");
        // Registering the same listener again does not bring it back into the current delivery,
        // although its turn had not come yet. It must also not leave two entries behind, which
        // would show as a second line next time.
        ed.removeEventListener(later);
        onNode(later, m);
        return false;
    };
    onNode(l, n);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began"}));
    // Without this, n's callback would run again and take `later` out before its turn once more.
    ed.removeEventListener(l);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"later began"}));
}

TEST_F(EventsTest, ANodeFreedByItsOwnCallbackIsSafe) {
    Node* n = child(scene, "n");
    WeakRef<Node> weak(n);
    auto* l = recorder("n", true, true);
    l->onTouchBegan = [&](Touch*, Event* e) {
        EXPECT_EQ(e->getCurrentTarget(), n);
        n->removeFromParent();  // the last reference of the scene graph goes
        return true;
    };
    onNode(l, n);
    // Otherwise the pool would still hold the node, and taking it out of the scene would not free
    // it.
    AutoreleasePool::instance().drain();  // the parent holds the only reference now
    touch(TouchPhase::Began);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ed.getListenerCount(), 0u);
    // Neither the node nor its listener exists any more, so the end of the claimed touch has
    // nobody to go to and must simply pass.
    touch(TouchPhase::Ended);
}

TEST_F(EventsTest, ListenersOfNodesOffTheStageOrOutsideTheRunningSceneAreSkipped) {
    Node* loose = Node::create();  // never on stage
    onNode(recorder("loose", false, false), loose);
    Node* n = child(scene, "n");
    onNode(recorder("n", false, false), n);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began"}));

    // The test holds its own reference while the node has no parent. Passing false lets the node
    // keep its listener, which is why adding it back is enough to be heard again.
    n->retain();
    n->removeFromParent(false);
    touch(TouchPhase::Began);
    EXPECT_TRUE(take().empty());
    scene->addChild(n);  // back on stage: awake again
    n->release();
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began"}));

    // Running, but in another scene than the director's.
    Scene* other = Scene::create();
    Node* o = child(other, "o");
    // Entered by hand, so the node counts as running although the director never ran its scene.
    // That singles out the check for the running scene from the check for being on stage.
    other->onEnter();
    onNode(recorder("o", false, false), o);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"n began"}));
    other->onExit();
}

TEST_F(EventsTest, DisabledListenerIsSkippedAndStopPropagationEndsTheDelivery) {
    Node* a = child(scene, "a", 2);
    Node* b = child(scene, "b", 1);
    Node* c = child(scene, "c", 0);
    auto* la = recorder("a", false, false);
    // Topmost and still registered, but passed over without a call.
    la->setEnabled(false);
    onNode(la, a);
    auto* lb = recorder("b", false, false);
    // Returns false, so c is kept from hearing the touch by stopPropagation and not by a claim
    // that swallows.
    lb->onTouchBegan = [&](Touch*, Event* e) { journal.push_back("b began"); e->stopPropagation(); return false; };
    onNode(lb, b);
    onNode(recorder("c", false, false), c);
    touch(TouchPhase::Began);
    EXPECT_EQ(take(), (Lines{"b began"}));
}

TEST_F(EventsTest, KeysAndAccelerationFollowTheSameOrder) {
    Node* n = child(scene, "n");
    auto key = [&](const std::string& name) {
        auto* k = EventListenerKeyboard::create();
        k->onKeyPressed = [=, this](KeyCode c, Event*) { journal.push_back(name + " down " + std::to_string(int(c))); };
        k->onKeyReleased = [=, this](KeyCode c, Event*) { journal.push_back(name + " up " + std::to_string(int(c))); };
        return k;
    };
    // Registered first but called second, as a positive fixed priority comes after the scene
    // graph. Keys have no claiming: both listeners hear the press and the release.
    fixed(key("popup"), 3);
    onNode(key("scene"), n);
    ed.dispatchKey(KeyCode::BACK, true);
    ed.dispatchKey(KeyCode::BACK, false);
    const std::string back = std::to_string(int(KeyCode::BACK));
    EXPECT_EQ(take(), (Lines{"scene down " + back, "popup down " + back, "scene up " + back, "popup up " + back}));

    double seen = 0;
    onNode(EventListenerAcceleration::create([&](Acceleration* a, Event*) { seen = a->x; }), n);
    ed.dispatchAcceleration({0.25, 0, -1, 0});
    EXPECT_EQ(seen, 0.25);
}

TEST_F(EventsTest, ContactListenersAreCalledAndARefusalWins) {
    Node* n = child(scene, "n");
    auto* c = EventListenerPhysicsContact::create();
    int posts = 0;
    // This refusal comes first, as scene graph listeners precede fixed priority 1. The later
    // listener's true must not overwrite it, so the combined answer is false until c is removed.
    c->onContactBegin = [](PhysicsContact&) { return false; };
    c->onContactPreSolve = [](PhysicsContact&, PhysicsContactPreSolve&) { return false; };
    c->onContactPostSolve = [&](PhysicsContact&, const PhysicsContactPostSolve&) { ++posts; };
    onNode(c, n);
    auto* accepting = EventListenerPhysicsContact::create();
    accepting->onContactBegin = [](PhysicsContact&) { return true; };
    fixed(accepting, 1);
    PhysicsContact contact;
    PhysicsContactPreSolve pre;
    EXPECT_FALSE(ed.dispatchContactBegin(contact));
    EXPECT_FALSE(ed.dispatchContactPreSolve(contact, pre));
    ed.dispatchContactPostSolve(contact, {});
    EXPECT_EQ(posts, 1);
    ed.removeEventListener(c);
    EXPECT_TRUE(ed.dispatchContactBegin(contact));
}

// A popup's key listener at a fixed priority, owned by the popup: it keeps its place in
// the order, sleeps while the popup is off the stage and goes when the popup is freed.
TEST_F(EventsTest, OwnedFixedListenerFollowsItsOwnersLife) {
    // With z 100 a scene graph listener on this node would be called before the screen's. The
    // fixed priority 3 puts it after, which shows that the owner decides when the listener is
    // awake but not its place.
    Node* popup = child(scene, "popup", 100);
    Node* screen = child(scene, "screen");
    AutoreleasePool::instance().drain();  // the scene graph holds the only references
    auto key = [&](const std::string& name) {
        auto* k = EventListenerKeyboard::create();
        k->onKeyReleased = [=, this](KeyCode, Event* e) {
            // For a fixed listener with an owner, the event's current target is that owner.
            journal.push_back(name + (e->getCurrentTarget() == popup ? " from popup" : ""));
        };
        return k;
    };
    ed.addEventListenerWithFixedPriority(key("popup"), 3, popup);
    onNode(key("screen"), screen);
    EXPECT_EQ(ed.getListenerCountForTarget(popup), 1u);
    ed.dispatchKey(KeyCode::BACK, false);
    EXPECT_EQ(take(), (Lines{"screen", "popup from popup"}));  // fixed 3 comes after the scene

    popup->retain();
    popup->removeFromParent(false);
    ed.dispatchKey(KeyCode::BACK, false);
    EXPECT_EQ(take(), (Lines{"screen"}));
    scene->addChild(popup);
    ed.dispatchKey(KeyCode::BACK, false);
    EXPECT_EQ(take(), (Lines{"screen", "popup from popup"}));

    popup->removeFromParent();
    // The scene's reference went with the line before and the pool's with the drain, so this is
    // the last one. The popup's listener goes with it and only the screen's remains.
    popup->release();  // freed
    EXPECT_EQ(ed.getListenerCount(), 1u);
    ed.dispatchKey(KeyCode::BACK, false);
    EXPECT_EQ(take(), (Lines{"screen"}));
}

TEST_F(EventsTest, RemovingListenersOfATargetCanRecurse) {
    Node* parent = child(scene, "parent");
    Node* kid = child(parent, "kid");
    onNode(recorder("parent", false, false), parent);
    onNode(recorder("kid", false, false), kid);
    ed.removeEventListenersForTarget(parent);
    // Without the second argument only the parent's own listeners go, and the child's stays.
    EXPECT_EQ(ed.getListenerCountForTarget(kid), 1u);
    // Puts the parent's listener back, so the recursive call has one to remove at both levels.
    onNode(recorder("parent", false, false), parent);
    ed.removeEventListenersForTarget(parent, true);
    EXPECT_EQ(ed.getListenerCount(), 0u);
}

TEST(Touch, KeepsViewAndDesignLocationsOfStartPreviousAndNow) {
    Director& d = Director::get();
    d.setFrameSize({1920, 1280});  // twice the design size
    Touch t(4, {200, 1000});
    // Two moves are needed to tell the start from the previous location, which are the same after
    // only one.
    t.moveTo({220, 980});
    t.moveTo({260, 900});
    EXPECT_EQ(t.getId(), 4);
    EXPECT_EQ(t.getStartLocationInView(), Vec2(200, 1000));
    EXPECT_EQ(t.getPreviousLocationInView(), Vec2(220, 980));
    EXPECT_EQ(t.getLocationInView(), Vec2(260, 900));
    // View coordinates are halved and y is turned over against the design height of 640: 200 / 2 =
    // 100 and 640 - 1000 / 2 = 140.
    EXPECT_EQ(t.getStartLocation(), Vec2(100, 140));
    EXPECT_EQ(t.getPreviousLocation(), Vec2(110, 150));
    EXPECT_EQ(t.getLocation(), Vec2(130, 190));
    // Now minus previous in design units: 130 - 110 = 20 and 190 - 150 = 40. The view's y fell by
    // 80, so the design y rises by 40.
    EXPECT_EQ(t.getDelta(), Vec2(20, 40));
    // This test has no fixture to reset the engine, and the frame size set above would otherwise
    // carry over.
    Engine::reset();
}

}  // namespace
