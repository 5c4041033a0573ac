// The baked scene files of chapter 10 (the party) and the photo screen's pictures, loaded
// the way the game loads them: every node and animation the game asks for is there and each
// timeline finds its nodes where the game runs it; the animations fit the waits the game
// gives them; what the game shows or grows starts hidden or at scale 0; the phone, the
// dialer and its digits, the pots, the cakes and the glasses are tappable where the game
// tests them, clear of the home, camera and sound buttons; each cake reaches its own
// girl's mouth and no other; the photo frame covers the screen's edges and leaves the
// middle clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

const char* const kScene = "party/party.csb";

// The party's frame buttons: home (60, 580) and camera (850, 580), 96 square; the sound
// button (900, 60), 84 square.
const char* const kStory = "GamePlayScenceEating";

const Vec2 kPlantSpot{806.94f, 422.12f};
const Vec2 kPlantTargets[] = {{167.39f, 456.39f}, {458.22f, 385.39f}, {812.29f, 458.63f}};
const Vec2 kDigitOneArrow{709.9f, 411.07f};
const float kBelowArrow = 65.f;  // the arrow is 100 high: a finger just under its tip
const Vec2 kCakeHomes[] = {{368.59f, 202.39f}, {600.57f, 188.14f}, {500.34f, 229.98f}};
const Vec2 kCakeEaten[] = {{211.7f, 400.41f}, {757.23f, 385.03f}, {490.24f, 393.91f}};
const int kCakeMouth[] = {0, 2, 1};  // mouth area "sprite" + n of cake i
const int kCakeGirl[] = {2, 1, 0};
const Vec2 kGlassTable[] = {{415.9f, 261.33f}, {430.43f, 212.58f}, {627.82f, 251.87f}};
const Vec2 kGlassDrink[] = {{478.16f, 368.68f}, {200.74f, 375.68f}, {746.98f, 359.22f}};
const int kGlassGirl[] = {0, 2, 1};




Rect boxAt(Node* n, Vec2 at) {
    Vec2 was = n->getPosition();
    n->setPosition(at);
    Rect box = n->getBoundingBox();
    n->setPosition(was);
    return box;
}

class PackParty : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        root = SceneFiles::loadNode(kScene);
        ASSERT_NE(root, nullptr);
        keep(root);
    }
    static void expectTappable(const Rect& box) { PackTest::expectTappable(box, kStory); }
    Node* child(const std::string& path) {
        Node* n = walk(root, path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    Node* root = nullptr;
};

TEST_F(PackParty, EveryNodeAndAnimationTheGameAsksForIsThereAndEachFitsItsWait) {
    expectNoRecords("loading the scene");
    std::vector<std::string> paths = {"btn", "dialer", "dialer/calling", "comeToParty", "girlStanding0",
                                      "girlStanding1", "girlStanding2", "g0Sitting/g0LipsOpen",
                                      "g1Sitting/g1LipsOpen"};
    for (int d = 1; d <= 3; ++d) paths.push_back("dialer/dial" + std::to_string(d));
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        for (std::string p : {"applyPlant" + n, "plant" + n, "g" + n + "Sitting", "cake" + n, "glass" + n + "Back",
                              "glass" + n + "Back/juice" + n, "sprite" + n, "juiceSprite" + n,
                              "g" + n + "Sitting/g" + n + "LipsClose", "g" + n + "Sitting/blink" + n})
            paths.push_back(p);
        // Children the game looks up under a node of the main file's root.
        EXPECT_EQ(child("g" + n + "Sitting")->getParent(), root);
    }
    for (const std::string& path : paths) EXPECT_NE(walk(root, path), nullptr) << path;
    EXPECT_EQ(walk(root, "g2Sitting/g2LipsOpen"), nullptr) << "Mia has no open lips of her own";

    struct Attached {
        const char* path;
        const char* file;
        const char* animation;  // "" = run, never played
        float wait;             // seconds the game lets it play before what comes next
    };
    const Attached attached[] = {
        {"comeToParty", "party/jashan/comeToParty.csb", "comeToParty", 7.f},
        {"girlStanding0", "skeleton/pelora/peloraAnim_2.csb", "", 0.f},
        {"girlStanding1", "skeleton/girl3/girl3Anim.csb", "playingWithHair", 2.66f},
        {"girlStanding2", "skeleton/girl2/girl2Anim_1.csb", "waving", 3.33f},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Node* target = child(a.path);
        ASSERT_NE(target, nullptr);
        Timeline* t = attach(target, a.file);
        ASSERT_NE(t, nullptr);
        if (*a.animation) {
            ASSERT_TRUE(t->IsAnimationInfoExists(a.animation));
            AnimationInfo info = t->getAnimationInfo(a.animation);
            float seconds = (info.endIndex - info.startIndex + 1) / t->getFps();
            // It ends before the game moves on (hides the girl, sits Pelora down) ...
            EXPECT_LE(seconds, a.wait) << a.animation;
            // ... and lasts long enough to be seen.
            EXPECT_GE(seconds, a.wait * 0.5f) << a.animation;
            t->play(a.animation, false);
        }
        expectNoRecords(std::string(a.file) + " on " + a.path);
    }
}

TEST_F(PackParty, EveryPictureAndSoundTheChapterAndThePhotoScreenNameIsInThePack) {
    for (const char* name :
         {"frame.png", "arrow.png", "home.png", "camera.png", "save.png", "replay.png", "black.png", "selection.mp3",
          "sounds/selection.mp3", "sounds/camera.mp3", "call-going.mp3", "Camera.mp3", "popups2/celebrate/popup.mp3",
          "party-scene/drink.mp3", "party-scene/eat1.mp3", "party-scene/eat2.mp3", "party-scene/eat3.mp3",
          "expressions/girl-expression (4).mp3", "expressions/girl-expression (1).mp3", "sounds/startSP.mp3"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

TEST_F(PackParty, WhatTheGameShowsOrGrowsStartsHiddenOrAtScaleZeroAndTheRestStandsWaiting) {
    EXPECT_EQ(child("dialer")->getScaleX(), 0.f);
    EXPECT_EQ(child("dialer")->getScaleY(), 0.f);
    EXPECT_FALSE(child("dialer/calling")->isVisible());
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        SCOPED_TRACE(i);
        EXPECT_FALSE(child("g" + n + "Sitting")->isVisible());
        EXPECT_FALSE(child("plant" + n)->isVisible());
        EXPECT_FALSE(child("g" + n + "Sitting/blink" + n)->isVisible()) << "the eyelids are down at rest";
        EXPECT_TRUE(child("g" + n + "Sitting/g" + n + "LipsClose")->isVisible());
        // The pots wait off the screen for the game to spring them in.
        Node* pot = child("applyPlant" + n);
        EXPECT_TRUE(pot->isVisible());
        EXPECT_EQ(overlapArea(pot->getBoundingBox(), kScreen), 0.f) << str(pot->getBoundingBox());
        // Cakes and glasses stand where the game sends them back to.
        EXPECT_EQ(child("cake" + n)->getPosition(), kCakeHomes[i]);
        EXPECT_EQ(child("glass" + n + "Back")->getPosition(), kGlassTable[i]);
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(child("g" + std::to_string(i) + "Sitting/g" + std::to_string(i) + "LipsOpen")->isVisible());
    // The girls standing start off the screen and stand on it where the game moves them.
    struct Walk {
        const char* name;
        const char* bone;
        Vec2 at;
    };
    for (const Walk& w : {Walk{"girlStanding0", "centrBone", {700.f, 303.38f}},
                          Walk{"girlStanding1", "centreBone", {1200.f, 274.79f}},
                          Walk{"girlStanding2", "centreBone", {700.f, 337.36f}}}) {
        SCOPED_TRACE(w.name);
        Node* g = child(w.name);
        Node* body = walk(g, std::string(w.bone) + "/body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(overlapArea(worldBox(body), kScreen), 0.f) << "already on the screen: " << str(worldBox(body));
        g->setPosition(w.at);
        Rect there = worldBox(body);
        EXPECT_TRUE(inside(there, kScreen)) << str(there);
        expectClearOfButtons(there, kStory);
    }
}

TEST_F(PackParty, ThePhoneTheDialerAndItsDigitsAreTappableWithDigitOneUnderTheArrow) {
    Node* phone = child("btn");
    ASSERT_EQ(phone->getParent(), root);
    for (float s : {0.8f, 1.f, 0.66f}) {  // its bounce, and the squashed phone after the tap
        SCOPED_TRACE(s);
        phone->setScale(s);
        expectTappable(phone->getBoundingBox());
    }
    Node* dialer = child("dialer");
    dialer->setScale(1.f);
    Rect dial = dialer->getBoundingBox();
    expectTappable(dial);
    const Vec2 finger{kDigitOneArrow.x, kDigitOneArrow.y - kBelowArrow};
    for (int d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        Rect digit = worldBox(child("dialer/dial" + std::to_string(d)));
        EXPECT_TRUE(inside(digit, dial)) << str(digit);
        EXPECT_GE(digit.size.width, 40.f);
        EXPECT_EQ(digit.containsPoint(finger), d == 1) << str(digit);
    }
}

TEST_F(PackParty, EachPotIsTappableWhereItSpringsInAndStandsBesideTheGirlsWhereItGoes) {
    std::vector<Rect> heads;
    for (int g = 0; g < 3; ++g) {
        Node* girl = child("g" + std::to_string(g) + "Sitting");
        girl->setVisible(true);
        // The head: the picture's top fifth or so, as wide as the head (r = 0.3 of the width).
        Rect body = worldBox(walk(girl, "body"));
        float r = std::min(body.size.width * 0.3f, body.size.height * 0.2f);
        heads.push_back({body.midX() - r, body.maxY() - 2.1f * r, 2 * r, 2.1f * r});
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Node* pot = child("applyPlant" + std::to_string(k));
        Node* placed = child("plant" + std::to_string(k));
        for (float s : {0.8f, 1.f}) {
            pot->setScale(s);
            Rect atSpot = boxAt(pot, kPlantSpot);
            expectTappable(atSpot);
        }
        pot->setScale(1.f);
        // Moved to its place it is where the placed pot stands, which shows nothing new.
        Rect atTarget = boxAt(pot, kPlantTargets[k]);
        Rect standing = placed->getBoundingBox();
        EXPECT_NEAR(atTarget.minX(), standing.minX(), 0.01f);
        EXPECT_NEAR(atTarget.minY(), standing.minY(), 0.01f);
        EXPECT_EQ(atTarget.size, standing.size);
        EXPECT_TRUE(inside(standing, kScreen));
        for (int g = 0; g < 3; ++g)
            EXPECT_LT(overlapArea(standing, heads[g]), 0.05f * area(standing)) << "on girl " << g << "'s head";
    }
}

TEST_F(PackParty, EachCakeIsTappableAtHomeAndReachesItsOwnGirlsMouthAndNoOther) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Node* cake = child("cake" + std::to_string(i));
        Rect home = cake->getBoundingBox();
        expectTappable(home);
        for (int m = 0; m < 3; ++m) {
            Rect mouth = child("sprite" + std::to_string(m))->getBoundingBox();
            EXPECT_GT(area(mouth), 0.f);
            // Waiting at home it touches no mouth (it would be eaten as soon as it is picked up).
            EXPECT_EQ(overlapArea(home, mouth), 0.f) << "mouth " << m;
            // Carried to its eating point it touches its own mouth area only.
            EXPECT_EQ(boxAt(cake, kCakeEaten[i]).intersectsRect(mouth), m == kCakeMouth[i]) << "mouth " << m;
        }
        // The mouth area and the eating point are the fed girl's mouth, lips and all.
        int girl = kCakeGirl[i];
        Node* lips = child("g" + std::to_string(girl) + "Sitting/g" + std::to_string(girl) + "LipsClose");
        Vec2 mouthOnScreen = worldBox(lips).center();
        EXPECT_NEAR(mouthOnScreen.x, kCakeEaten[i].x, 3.f);
        EXPECT_NEAR(mouthOnScreen.y, kCakeEaten[i].y, 3.f);
        EXPECT_TRUE(child("sprite" + std::to_string(kCakeMouth[i]))->getBoundingBox().containsPoint(mouthOnScreen));
    }
}

TEST_F(PackParty, EachGlassIsTappedOnItsJuiceAreaAndIsDrunkAtItsGirlsMouth) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Node* glass = child("glass" + std::to_string(i) + "Back");
        Rect area = child("juiceSprite" + std::to_string(i))->getBoundingBox();
        expectTappable(area);
        EXPECT_TRUE(area.containsPoint(glass->getBoundingBox().center()));
        // The juice is inside its glass.
        EXPECT_TRUE(inside(worldBox(child("glass" + std::to_string(i) + "Back/juice" + std::to_string(i))),
                           glass->getBoundingBox()));
        int girl = kGlassGirl[i];
        Node* lips = child("g" + std::to_string(girl) + "Sitting/g" + std::to_string(girl) + "LipsClose");
        Rect atMouth = boxAt(glass, kGlassDrink[i]);
        EXPECT_TRUE(atMouth.intersectsRect(worldBox(lips))) << "the glass does not reach the mouth";
    }
}

TEST_F(PackParty, ThePhotoFrameCoversTheEdgesOfTheScreenAndLeavesTheMiddleClear) {
    std::vector<uint8_t> data;
    ASSERT_TRUE(FileUtils::get().getDataFromFile("frame.png", data));
    Image img;
    ASSERT_TRUE(ImageCodec::decodePng(data.data(), data.size(), img));
    ASSERT_EQ(img.width, 960);
    ASSERT_EQ(img.height, 640);
    auto alpha = [&](int x, int y) { return img.rgba[(size_t(y) * img.width + x) * 4 + 3]; };
    for (int x : {0, 5, 480, 954, 959}) {
        EXPECT_EQ(alpha(x, 0), 255) << x;
        EXPECT_EQ(alpha(x, 639), 255) << x;
    }
    for (int y : {0, 320, 639}) {
        EXPECT_EQ(alpha(0, y), 255) << y;
        EXPECT_EQ(alpha(959, y), 255) << y;
    }
    for (int y = 60; y < 580; y += 20)
        for (int x = 60; x < 900; x += 20) ASSERT_EQ(alpha(x, y), 0) << x << "," << y;
}

}  // namespace
