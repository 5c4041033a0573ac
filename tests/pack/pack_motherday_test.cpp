// The baked files of chapter 7 (the Mother's Day bouquet), loaded the way the game loads
// them: every node, animation, picture and sound the game names is there and each timeline
// finds its nodes; what the game grows or shows starts at scale 0 or hidden; the items, the
// category buttons, the cross, the arrows and the 18 choices are tappable where the game
// tests them, and none of them sits under the home, next, camera or sound button; the shop's
// bouquet carries the close-up's dressing at the same places.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

const char* const kShop = "construction/Construction_1.csb";
const char* const kCloseUp = "mothersDay/motherDay.csb";

// The frame's buttons of this scene (their pictures are 96 x 96, the sound button 84 x 84).
const char* const kStory = "GamePlayScenceMotherDay";
const Vec2 kSlots[] = {{268.5f, 41.5f}, {469.5f, 41.5f}, {670.5f, 41.5f}};
const char* const kGridFolders[] = {"motherDay1/gridBoket/", "motherDay1/gridRibbbons/", "motherDay1/gridTags/"};
const char* const kAppliedFolders[] = {"motherDay1/bukahCover/", "motherDay1/ribbon/", "motherDay1/Tags/"};



class PackMotherDay : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        shop = load(kShop);
        ASSERT_NE(shop, nullptr);
        // The game adds the shop at the origin, unscaled.
        shop->setPosition({0, 0});
        shop->setAnchorPoint({0, 0});
        closeUp = load(kCloseUp);
        ASSERT_NE(closeUp, nullptr);
    }
    Size pictureSize(const std::string& file) {
        Sprite* s = Sprite::create(file);
        keep(s);
        return s->getContentSize();
    }
    // A target a finger can hit: large enough, on the screen, and under none of the buttons.
    static void expectTappable(const Rect& box) { PackTest::expectTappable(box, kStory); }
    // A node the game grows from scale 0 about its place, whose space is the screen's at scale 1.
    static void expectGrowsInScreenSpace(Node* n) {
        n->setScale(1.f);
        Affine t = n->getNodeToParentTransform();
        for (Vec2 p : {Vec2{0, 0}, Vec2{960, 640}, Vec2{123, 456}}) {
            Vec2 q = t.apply(p);
            EXPECT_NEAR(q.x, p.x, 0.01f);
            EXPECT_NEAR(q.y, p.y, 0.01f);
        }
    }
    Node* shop = nullptr;
    Node* closeUp = nullptr;
};

TEST_F(PackMotherDay, EveryNodeAnimationPictureAndSoundTheGameNamesIsThere) {
    expectNoRecords("loading the scenes");
    std::vector<std::string> paths = {
        "girl", "girl/centrBone/faceBone/lensBone/lens", "girl2", "girl2/centreBone/faceBone/lensBone/lenses",
        "needBoket", "boketMaking", "btns", "guldasta1", "guldasta1/ribbon1", "guldasta1/tag1", "come",
        "painting", "painting/colored0", "painting/colored1", "painting/sketch", "almirah", "almirah/vase",
        "almirah/vase/f1", "almirah/vase/f2", "almirah/vase/f3"};
    for (int i = 0; i < 3; ++i) paths.push_back("boketMaking/item" + std::to_string(i)), paths.push_back("btns/btn" + std::to_string(i));
    for (const std::string& path : paths) EXPECT_NE(walk(shop, path), nullptr) << path;
    for (const char* name : {"bFront", "ribbon", "tag", "cross"}) EXPECT_NE(closeUp->getChildByName(name), nullptr) << name;
    // The game changes the pictures of these: they must be sprites.
    for (const char* path : {"guldasta1", "guldasta1/ribbon1", "guldasta1/tag1"})
        EXPECT_NE(dynamic_cast<Sprite*>(walk(shop, path)), nullptr) << path;
    for (const char* name : {"bFront", "ribbon", "tag"})
        EXPECT_NE(dynamic_cast<Sprite*>(closeUp->getChildByName(name)), nullptr) << name;

    std::string items;
    for (int k = 0; k < 3; ++k)
        for (const char* what : {"MovesIn", "Blinks", "Placed"}) items += "item" + std::to_string(k) + what + " ";
    struct Attached {
        const char* path;
        const char* file;
        std::string animations;
    };
    const Attached attached[] = {
        {"girl", "skeleton/pelora/peloraAnim_0.csb", "smellingFlowers"},
        {"girl2", "skeleton/girl2/girl2Anim_1.csb", "waving"},
        {"needBoket", "shopMaking2/1/giveMeBoket.csb", "giveMeBoket"},
        {"boketMaking", "shopMaking2/itemsPlacing/boketMaking.csb", items},
        {"btns", "mothersDay/btnsAnimation_0.csb", ""},
        {"come", "castleDecoration/2/comeToDecorate.csb", "comeToDecorate"},
    };
    for (const Attached& a : attached) {
        SCOPED_TRACE(a.file);
        Timeline* t = attach(walk(shop, a.path), a.file);
        ASSERT_NE(t, nullptr);
        std::istringstream names(a.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        expectNoRecords(std::string(a.file) + " on " + a.path);
    }
    // The category buttons blink over frames 0 to 100.
    Timeline* blink = attach(walk(shop, "btns"), "mothersDay/btnsAnimation_0.csb");
    EXPECT_GE(blink->getDuration(), 100);
    blink->gotoFrameAndPlay(0, 100, true);
    expectNoRecords("the blink");

    for (int c = 0; c < 3; ++c)
        for (int n = 1; n <= 6; ++n) {
            pictureSize(kGridFolders[c] + std::to_string(n) + ".png");
            pictureSize(kAppliedFolders[c] + std::to_string(n) + ".png");
        }
    for (const char* p : {"motherDay1/grid2.png", "motherDay1/leftArrow.png", "motherDay1/rightArrow.png"}) pictureSize(p);
    expectNoRecords("the grid's pictures");
    for (const char* name : {"popups2/mother's day/customer-popups (1).mp3", "popups2/mother's day/customer-popups (2).mp3",
                             "sounds/camera.mp3", "sounds/completion.mp3", "sounds/sel_0.mp3", "sounds/selection.mp3",
                             "expressions/girl-expression (5).mp3", "expressions/girl-expressions(2).mp3", "camera.png"})
        EXPECT_TRUE(FileUtils::get().isFileExist(name)) << name;
}

TEST_F(PackMotherDay, WhatTheGameGrowsStartsAtScaleZeroAboutItsPlaceAndTheShopBouquetStartsHidden) {
    for (const char* name : {"boketMaking", "btns"}) {
        SCOPED_TRACE(name);
        Node* n = shop->getChildByName(name);
        EXPECT_EQ(n->getScaleX(), 0.f);
        EXPECT_EQ(n->getScaleY(), 0.f);
        expectGrowsInScreenSpace(n);
    }
    // The game gives the close-up scale 0 itself; the cross is tested in its space.
    expectGrowsInScreenSpace(closeUp);
    EXPECT_FALSE(shop->getChildByName("guldasta1")->isVisible());
    // Before the hand-over the customer's bubbles are closed.
    for (const char* bubble : {"needBoket/bubble", "come/bubble"}) EXPECT_EQ(walk(shop, bubble)->getScaleX(), 0.f) << bubble;
}

TEST_F(PackMotherDay, EachItemBlinksAtItsTapPlaceAndLeavesItWhenPlaced) {
    Node* panel = shop->getChildByName("boketMaking");
    panel->setScale(1.f);
    Timeline* t = attach(panel, "shopMaking2/itemsPlacing/boketMaking.csb");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("item " + std::to_string(k));
        Node* item = panel->getChildByName("item" + std::to_string(k));
        AnimationInfo moves = t->getAnimationInfo("item" + std::to_string(k) + "MovesIn");
        AnimationInfo blinks = t->getAnimationInfo("item" + std::to_string(k) + "Blinks");
        AnimationInfo placed = t->getAnimationInfo("item" + std::to_string(k) + "Placed");
        t->gotoFrameAndPause(moves.endIndex);
        const Vec2 tapPlace = item->getBoundingBox().center();
        t->gotoFrameAndPause(moves.startIndex);
        EXPECT_FALSE(hits(item, tapPlace)) << "not at its tap place before it moves in";
        t->gotoFrameAndPause(moves.endIndex);
        for (int f = blinks.startIndex; f <= blinks.endIndex; ++f) {
            t->gotoFrameAndPause(f);
            Rect box = item->getBoundingBox();
            EXPECT_TRUE(box.containsPoint(tapPlace)) << "frame " << f << " " << str(box);
            expectTappable(box);
            for (int j = 0; j < 3; ++j)
                if (j != k) EXPECT_FALSE(hits(panel->getChildByName("item" + std::to_string(j)), tapPlace)) << "item " << j << " is in the way";
        }
        t->gotoFrameAndPause(placed.endIndex);
        EXPECT_FALSE(hits(item, tapPlace)) << "the placed item still waits";
        EXPECT_GT(area(item->getBoundingBox()), 0.f) << "the placed item stays in the bouquet";
    }
    expectNoRecords("the items");
}

TEST_F(PackMotherDay, CategoryButtonsCrossArrowsAndChoicesAreTappableApartAndClearOfTheButtons) {
    Node* btns = shop->getChildByName("btns");
    btns->setScale(1.f);
    std::vector<Rect> targets;
    Timeline* blink = attach(btns, "mothersDay/btnsAnimation_0.csb");
    blink->gotoFrameAndPause(0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("btn" + std::to_string(i));
        Node* b = btns->getChildByName("btn" + std::to_string(i));
        EXPECT_EQ(b->getScaleX(), 1.f) << "frame 0 is the rest the game stops at";
        Rect box = b->getBoundingBox();
        Rect drawn = worldBox(b);
        EXPECT_NEAR(box.minX(), drawn.minX(), 0.01f);
        EXPECT_NEAR(box.minY(), drawn.minY(), 0.01f);
        expectTappable(box);
        for (int f = 0; f <= 100; ++f) {
            blink->gotoFrameAndPause(f);
            EXPECT_TRUE(b->getBoundingBox().containsPoint(box.center())) << f;
        }
        blink->gotoFrameAndPause(0);
        targets.push_back(box);
    }
    Node* cross = closeUp->getChildByName("cross");
    Rect crossBox = cross->getBoundingBox();
    EXPECT_NEAR(crossBox.minX(), worldBox(cross).minX(), 0.01f);
    expectTappable(crossBox);
    targets.push_back(crossBox);
    struct Arrow {
        const char* file;
        Vec2 at;
    };
    for (Arrow a : {Arrow{"motherDay1/leftArrow.png", {159.f, 47.5f}}, Arrow{"motherDay1/rightArrow.png", {801.f, 47.5f}}}) {
        SCOPED_TRACE(a.file);
        Size s = pictureSize(a.file);
        Rect box{a.at.x - s.width / 2, a.at.y - s.height / 2, s.width, s.height};
        expectTappable(box);
        targets.push_back(box);
    }
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = i + 1; j < targets.size(); ++j) EXPECT_EQ(area(intersection(targets[i], targets[j])), 0.f) << i << " " << j;
    // Each page of each category: its three choices, beside the arrows, the category buttons
    // and the cross, overlap none of them nor each other.
    for (int c = 0; c < 3; ++c)
        for (int page = 0; page < 2; ++page) {
            std::vector<Rect> shown = targets;
            for (int slot = 0; slot < 3; ++slot) {
                std::string file = kGridFolders[c] + std::to_string(3 * page + slot + 1) + ".png";
                SCOPED_TRACE(file);
                Size s = pictureSize(file);
                Rect box{kSlots[slot].x - s.width / 2, kSlots[slot].y - s.height / 2, s.width, s.height};
                expectTappable(box);
                for (const Rect& other : shown) EXPECT_EQ(area(intersection(box, other)), 0.f) << str(other);
                shown.push_back(box);
            }
        }
    expectNoRecords("the targets");
}

TEST_F(PackMotherDay, TheShopBouquetCarriesTheCloseUpsDressingAtTheSamePlaces) {
    auto* bouquet = dynamic_cast<Sprite*>(shop->getChildByName("guldasta1"));
    auto* cover = dynamic_cast<Sprite*>(closeUp->getChildByName("bFront"));
    ASSERT_NE(bouquet, nullptr);
    ASSERT_NE(cover, nullptr);
    Size coverSize = cover->getContentSize();
    EXPECT_EQ(bouquet->getContentSize(), coverSize);
    Vec2 corner = cover->getBoundingBox().origin;  // the close-up's paper at scale 1
    for (auto [shopName, closeUpName] : {std::pair{"ribbon1", "ribbon"}, std::pair{"tag1", "tag"}}) {
        SCOPED_TRACE(shopName);
        Vec2 inShop = bouquet->getChildByName(shopName)->getPosition();
        Vec2 onCloseUp = closeUp->getChildByName(closeUpName)->getPosition() - corner;
        EXPECT_NEAR(inShop.x, onCloseUp.x, 0.01f);
        EXPECT_NEAR(inShop.y, onCloseUp.y, 0.01f);
    }
    // Every choice keeps the size of what it replaces, so the ribbon and the tag stay put.
    struct Part {
        const char* folder;
        Size size;
    };
    for (Part p : {Part{"motherDay1/bukahCover/", coverSize},
                   Part{"motherDay1/ribbon/", closeUp->getChildByName("ribbon")->getContentSize()},
                   Part{"motherDay1/Tags/", closeUp->getChildByName("tag")->getContentSize()}})
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(pictureSize(p.folder + std::to_string(n) + ".png"), p.size) << p.folder << n;
    // The shop's bouquet stands on the screen, clear of the buttons.
    Rect box = worldBox(bouquet);
    EXPECT_TRUE(inside(box, kScreen)) << str(box);
}

TEST_F(PackMotherDay, TheGirlsStandOnTheScreenWhereTheGameMovesThemAndLeaveItWhenSent) {
    struct Place {
        const char* name;
        Vec2 at;
        bool onScreen;
    };
    for (Place pl : {Place{"girl", {450, 320}, true}, Place{"girl", {140, 320}, true}, Place{"girl", {550, 320}, true},
                     Place{"girl2", {1300, 307.69f}, true}, Place{"girl2", {1700, 307.69f}, false},
                     Place{"girl2", {1750, 307.69f}, false}}) {
        SCOPED_TRACE(std::string(pl.name) + " at " + std::to_string(pl.at.x));
        Node* g = shop->getChildByName(pl.name);
        g->setPosition(pl.at);
        Node* body = walk(g, std::string(pl.name == std::string("girl") ? "centrBone" : "centreBone") + "/body");
        ASSERT_NE(body, nullptr);
        Rect b = worldBox(body);
        if (pl.onScreen) {
            EXPECT_TRUE(inside(b, kScreen, 30.f)) << str(b);
            expectClearOfButtons(b, kStory);
        } else {
            EXPECT_EQ(area(intersection(b, kScreen)), 0.f) << str(b);
        }
    }
    // Where they start, before the game walks them in, neither is seen.
    for (const char* name : {"girl", "girl2"}) {
        SCOPED_TRACE(name);
        Node* fresh = load(kShop)->getChildByName(name);
        Node* body = walk(fresh, std::string(name == std::string("girl") ? "centrBone" : "centreBone") + "/body");
        EXPECT_EQ(area(intersection(worldBox(body), kScreen)), 0.f);
    }
}

}  // namespace
