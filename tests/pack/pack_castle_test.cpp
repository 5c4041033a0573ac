// The baked scene files of chapter 8 (the castle decoration), loaded the way the game loads
// them: every node and animation the game asks for is there and each timeline finds its
// nodes on the node the game runs it on; what the game only shows or grows starts hidden or
// at scale 0; the vase, the buttons, each apple while it pulses and the floor basket are
// tappable where the game tests them, the apples and the basket under the game's arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

// Names both the scene file that SetUp loads and the timeline file that the tests run on its root.
const char* const kScene = "castleDecoration/castleDecoration.csb";

const char* const kStory = "GamePlayScenceCastleDecoration";
// Arrow centres in root space. A finger is taken kBelowArrow lower: for the apples (843.7, 593.6 -
// 65), that is (843.7, 528.6), 15 below the arrow's tip.
const Vec2 kAppleArrow{843.7f, 593.6f};
const Vec2 kBasketArrows[] = {{626.61f, 230.85f}, {621.f, 214.32f}};
const float kBelowArrow = 65.f;  // the arrow is 100 high: its tip is 50 below its centre, a finger just under it

// Loads the castle scene afresh for each test. With root at the origin and its anchor at zero, a
// direct child's getBoundingBox(), which is in the parent's space, can be set against world and
// arrow coordinates as it stands; the tests below lean on that.
class PackCastle : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        root = SceneFiles::loadNode(kScene);
        ASSERT_NE(root, nullptr);
        keep(root);
        root->setPosition({0, 0});
        root->setAnchorPoint({0, 0});
    }
    // The one-argument forms fill in this chapter's story name. They hide the base's functions of
    // the same name, so the call has to say PackTest:: or it would not compile.
    static void expectClearOfButtons(const Rect& box) { PackTest::expectClearOfButtons(box, kStory); }
    static void expectTappable(const Rect& box) { PackTest::expectTappable(box, kStory); }
    Node* root = nullptr;
};

TEST_F(PackCastle, EveryNodeAndAnimationTheGameAsksForIsThereAndEveryTrackFindsItsNode) {
    expectNoRecords("loading the scene");
    // The odd spellings, such as baskteFront, pattle and centrBone beside centreBone, are the
    // names looked up in the scene; putting one right here would make the lookup fail.
    std::vector<std::string> paths = {
        "btns", "btns/btn0", "btns/btn1", "btns/btn2", "f0", "f1", "almirah", "almirah/vase", "almirah/vase/f1",
        "almirah/vase/f2", "almirah/vase/f3", "girl", "girl/centrBone/faceBone/lensBone/lens",
        "girl/centrBone/rightArmBone/rightArmJointBone/rightHand/basketBack",
        "girl/centrBone/rightArmBone/rightArmJointBone/rightHand/basketFront", "girl2",
        "girl2/centreBone/faceBone/lensBone/lenses", "basketBack", "baskteFront", "ThankYou", "flower1Making",
        "flower2Making"};
    for (int i = 0; i < 5; ++i) paths.push_back("b" + std::to_string(i)), paths.push_back("a" + std::to_string(i));
    for (int i = 0; i < 6; ++i) paths.push_back("flower1Making/pattle" + std::to_string(i));
    for (int i = 0; i < 10; ++i) paths.push_back("flower2Making/pattle" + std::to_string(i));
    for (const std::string& path : paths) EXPECT_NE(walk(root, path), nullptr) << path;

    // Builds a space-separated list, three names to a petal: pattle0MovesIn pattle0Blinks
    // pattle0Placed and so on, so 6 petals give 18 names and 10 give 30.
    auto petalAnimations = [](int n) {
        std::string all;
        for (int i = 0; i < n; ++i)
            for (const char* what : {"MovesIn", "Blinks", "Placed"}) all += "pattle" + std::to_string(i) + what + " ";
        return all;
    };
    std::string apples;
    for (int i = 0; i < 5; ++i) apples += "apple" + std::to_string(i) + "Anim apple" + std::to_string(i) + "Moves ";
    // One timeline file and the node it runs on. An empty path means root; empty animations mean
    // that the file need only attach to its node without a record.
    struct Attached {
        const char* path;
        const char* file;
        std::string animations;
    };
    const Attached attached[] = {
        {"", kScene, apples},
        {"btns", "castleDecoration/btnsAnimation.csb", "btn0Anim btn1Anim btn2Anim btn2Stops"},
        {"ThankYou", "castleDecoration/castleDecoration/ThankYou.csb", "ThankYou"},
        {"almirah", "shopMaking2/itemsPlacing/flowerMaking_0.csb", "vaseBlink"},
        {"girl", "skeleton/pelora/peloraAnim_2.csb", "smellingFlowers"},
        {"girl2", "skeleton/girl2/girl2Anim_1.csb", ""},
        {"flower1Making", "shopMaking2/flower1/flower1Making.csb", petalAnimations(6)},
        {"flower2Making", "shopMaking2/flower2/flower2Making.csb", petalAnimations(10)},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Node* target = *a.path ? walk(root, a.path) : root;
        ASSERT_NE(target, nullptr) << a.path;
        Timeline* t = attach(target, a.file);
        ASSERT_NE(t, nullptr);
        std::istringstream names(a.animations);
        // Reading by >> skips the space the builders leave at the end, and an empty list gives no
        // turns at all.
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            // Played as well as looked up, so that a record caused by starting it is caught by the
            // check after the loop.
            t->play(name, false);
        }
        expectNoRecords(std::string(a.file) + " on " + a.path);
    }

    Node* card = SceneFiles::loadNode("book-3/sceneMotherDay.csb");
    ASSERT_NE(card, nullptr);
    keep(card);
    Timeline* ct = attach(card, "book-3/sceneMotherDay.csb");
    EXPECT_TRUE(ct->IsAnimationInfoExists("castle"));
    ct->play("castle", false);
    expectNoRecords("the card");
}

TEST_F(PackCastle, EverySoundTheChapterNamesIsInThePack) {
    for (const char* name : {"popups2/castle-decorating/popups.mp3", "expressions/girl-expression (5).mp3",
                             "expressions/girl-expressions(2).mp3", "selection.mp3", "arrow.png"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

TEST_F(PackCastle, WhatTheGameGrowsOrShowsStartsHiddenOrAtScaleZero) {
    for (const char* name : {"flower1Making", "flower2Making"}) {
        SCOPED_TRACE(name);
        // Scale 0 keeps the panel unseen until it is grown; position and anchor at zero make it
        // grow out of the origin, so that at scale 1 its space is root's.
        Node* panel = root->findChild(name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getScaleX(), 0.f);
        EXPECT_EQ(panel->getScaleY(), 0.f);
        EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
        EXPECT_EQ(panel->getAnchorPoint(), Vec2(0, 0));
    }
    for (const char* path : {"b0", "b1", "b2", "b3", "b4", "f0", "f1", "almirah/vase/f1", "almirah/vase/f2",
                             "almirah/vase/f3", "basketBack", "baskteFront",
                             "girl/centrBone/rightArmBone/rightArmJointBone/rightHand/basketBack",
                             "girl/centrBone/rightArmBone/rightArmJointBone/rightHand/basketFront"})
        EXPECT_FALSE(walk(root, path)->isVisible()) << path;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(root->findChild("a" + std::to_string(i))->isVisible()) << i;
}

TEST_F(PackCastle, TheVaseAndTheButtonsAreTappableWhereTheGameTestsThem) {
    Node* almirah = root->findChild("almirah");
    Node* vase = walk(root, "almirah/vase");
    ASSERT_NE(vase, nullptr);
    // The game maps only the box's origin through the cupboard and keeps its size.
    EXPECT_EQ(almirah->getScaleX(), 1.f);
    // With scale 1 and no rotation the game's shortcut matches the full transform. At scale 2 the
    // origin would still be right, but the tested box would be half as wide and high as the drawn
    // one.
    EXPECT_EQ(almirah->getScaleY(), 1.f);
    EXPECT_EQ(almirah->getRotation(), 0.f);
    Rect local = vase->getBoundingBox();
    Rect hit{almirah->getNodeToParentTransform().apply(local.origin), local.size};
    Rect drawn = worldBox(vase);
    EXPECT_NEAR(hit.minX(), drawn.minX(), 0.01f);
    EXPECT_NEAR(hit.minY(), drawn.minY(), 0.01f);
    EXPECT_NEAR(hit.maxX(), drawn.maxX(), 0.01f);
    EXPECT_NEAR(hit.maxY(), drawn.maxY(), 0.01f);
    expectTappable(hit);
    // The blink pulses around the vase, never away from it.
    Timeline* at = attach(almirah, "shopMaking2/itemsPlacing/flowerMaking_0.csb");
    AnimationInfo blink = at->getAnimationInfo("vaseBlink");
    // Both end frames count. The centre of the resting box must stay inside through the blink, so
    // a tap there lands at whatever frame it comes.
    for (int f = blink.startIndex; f <= blink.endIndex; ++f) {
        at->gotoFrameAndPause(f);
        EXPECT_TRUE(worldBox(vase).containsPoint(hit.center())) << f;
    }

    Node* btns = root->findChild("btns");
    EXPECT_EQ(btns->getPosition(), Vec2(0, 0));
    EXPECT_EQ(btns->getScaleX(), 1.f);
    Timeline* bt = attach(btns, "castleDecoration/btnsAnimation.csb");
    std::vector<Rect> boxes;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("btn" + std::to_string(i));
        Node* b = btns->findChild("btn" + std::to_string(i));
        // Taken before this button's own pulse is stepped; the frames of the pulse are then held
        // against its centre.
        Rect box = b->getBoundingBox();
        EXPECT_NEAR(box.minX(), worldBox(b).minX(), 0.01f);
        EXPECT_NEAR(box.minY(), worldBox(b).minY(), 0.01f);
        expectTappable(box);
        EXPECT_EQ(overlapArea(box, hit), 0.f) << "on the vase";
        // `boxes` holds the buttons already passed, so three buttons are compared as three pairs.
        for (const Rect& other : boxes) EXPECT_EQ(overlapArea(box, other), 0.f) << "on another button";
        boxes.push_back(box);
        AnimationInfo pulse = bt->getAnimationInfo("btn" + std::to_string(i) + "Anim");
        for (int f = pulse.startIndex; f <= pulse.endIndex; ++f) {
            bt->gotoFrameAndPause(f);
            EXPECT_TRUE(b->getBoundingBox().containsPoint(box.center())) << f;
        }
    }
}

TEST_F(PackCastle, EachApplePulsesUnderTheArrowAndFliesIntoTheBasketWhichIsUnderItsArrows) {
    Node* back = root->findChild("basketBack");
    Node* front = root->findChild("baskteFront");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    for (Node* half : {back, front}) {
        Rect box = half->getBoundingBox();
        expectTappable(box);
    }
    Rect basket = back->getBoundingBox();
    for (const Vec2& arrow : kBasketArrows) {
        // For the first arrow 230.85 - 65 gives y 165.85, for the second 214.32 - 65 gives 149.32.
        Vec2 finger{arrow.x, arrow.y - kBelowArrow};
        EXPECT_TRUE(back->getBoundingBox().containsPoint(finger) || front->getBoundingBox().containsPoint(finger))
            << finger.x << "," << finger.y << " basket " << str(basket);
    }

    Timeline* t = attach(root, kScene);
    const Vec2 finger{kAppleArrow.x, kAppleArrow.y - kBelowArrow};
    std::vector<Rect> inBasket;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("apple " + std::to_string(k));
        Node* apple = root->findChild("a" + std::to_string(k));
        ASSERT_NE(apple, nullptr);
        // The boxes below are in the parent's space, so they can be compared with `finger` while
        // the parent is root.
        ASSERT_EQ(apple->getParent(), root);
        AnimationInfo pulse = t->getAnimationInfo("apple" + std::to_string(k) + "Anim");
        for (int f = pulse.startIndex; f <= pulse.endIndex; ++f) {
            t->gotoFrameAndPause(f);
            Rect box = apple->getBoundingBox();
            EXPECT_TRUE(box.containsPoint(finger)) << "frame " << f << " " << str(box);
            expectTappable(box);
            EXPECT_TRUE(apple->isVisible());
        }
        // The apples already picked stay in the basket.
        for (int j = 0; j < k; ++j)
            EXPECT_GT(overlapArea(root->findChild("a" + std::to_string(j))->getBoundingBox(), basket), 0.f) << j;
        AnimationInfo moves = t->getAnimationInfo("apple" + std::to_string(k) + "Moves");
        // At the last frame of the flight the apple has to be clear of the finger, or it would
        // still be hit by a touch meant for the next one, and its centre must lie in the basket.
        t->gotoFrameAndPause(moves.endIndex);
        Rect there = apple->getBoundingBox();
        EXPECT_FALSE(there.containsPoint(finger)) << "the picked apple is still on the tree";
        EXPECT_TRUE(basket.containsPoint(there.center())) << str(there);
    }
    expectNoRecords(kScene);
}

TEST_F(PackCastle, TheGirlsStandOnTheScreenWhereTheGameMovesThem) {
    struct Place {
        const char* name;
        Vec2 at;
    };
    for (const Place& pl : {Place{"girl", {550, 300}}, Place{"girl2", {1300, 350}}}) {
        SCOPED_TRACE(pl.name);
        Node* g = root->findChild(pl.name);
        ASSERT_NE(g, nullptr);
        g->setPosition(pl.at);
        // The two skeletons spell their centre bone differently. The name is compared as a
        // std::string because comparing two const char* would compare addresses.
        Node* body = walk(g, std::string(pl.name == std::string("girl") ? "centrBone" : "centreBone") + "/body");
        ASSERT_NE(body, nullptr);
        Rect box = worldBox(body);
        EXPECT_TRUE(inside(box, kScreen, 30.f)) << str(box);
    }
}

}  // namespace
