// The baked seed shop (chapter 4's first half), loaded the way the game loads it: every node
// the game looks up and every animation it plays is there, the idle wiggles leave the place
// and the visibility of the goods to the game, the file starts in the state the game
// expects (bought and falling goods hidden), and the places the game's numbers point to
// hold: the goods at their return points, touched one at a time and clear of the drop zone,
// the drop zone on the basket, Pelora in the shop only at her stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "pack_test_support.h"

using namespace eng;
using namespace pack;

namespace {

const char* const kScene = "seedsShop/seedShop.csb";
constexpr int kItems = 9;

const Rect kDropZone{401.f, 49.61f, 235.64f, 132.29f};
const Vec2 kFallFrom{483.68f, 208.77f};
const Vec2 kItemHomes[kItems] = {{113.83f, 464.35f}, {120.93f, 368.76f}, {119.43f, 280.7f},
                                 {258.82f, 208.02f}, {370.38f, 256.6f},  {489.14f, 260.2f},
                                 {672.68f, 242.21f}, {841.82f, 188.22f}, {106.f, 148.f}};
const Vec2 kBasketTargets[kItems] = {{461.26f, 92.82f},  {504.53f, 84.37f}, {563.63f, 106.54f},
                                     {523.52f, 110.76f}, {568.91f, 112.87f}, {509.8f, 95.98f},
                                     {504.53f, 118.14f}, {505.58f, 100.2f},  {505.58f, 100.2f}};

std::string itemTimeline(int i) { return "seedsShop/items/item" + std::to_string(i) + "Anim.csb"; }
std::string itemAnimation(int i) { return "seedItem" + std::to_string(i) + "Anim"; }

class PackSeedShop : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        main_ = SceneFiles::loadNode(kScene);
        keep(main_);
        main_->setPosition({0, 0});  // as the game adds it: anchor (0, 0) at the origin
    }
    Node* at(const std::string& path) { return PackTest::at(main_, path); }
    // The basket where the game's slide-in leaves it.
    void placeBasket() {
        at("BasketBack")->setPosition({480.f, 61.68f});
        at("BasketFront")->setPosition({512.f, 104.67f});
    }

    Node* main_ = nullptr;
};

// --- names, timelines, starting state ---------------------------------------------------------

TEST_F(PackSeedShop, EveryNodeTheGameLooksUpIsThere) {
    expectNoRecords(kScene);
    std::vector<std::string> paths = {"BasketBack", "BasketFront", "girl/centrBone/faceBone/lensBone/lens"};
    for (int i = 0; i < kItems; ++i) {
        std::string n = std::to_string(i);
        for (const char* p : {"item", "fallingItem", "BasketBack/insBasket"}) paths.push_back(p + n);
    }
    for (const std::string& p : paths) EXPECT_NE(walk(main_, p), nullptr) << p;
    // The game looks the goods up as children of mainNode and of the basket's back.
    for (int i = 0; i < kItems; ++i) {
        std::string n = std::to_string(i);
        EXPECT_EQ(main_->getChildByName("item" + n)->getParent(), main_);
        EXPECT_EQ(main_->getChildByName("fallingItem" + n)->getParent(), main_);
    }
}

TEST_F(PackSeedShop, TimelinesFindTheirNodesAndTheWigglesLeavePlaceAndVisibilityToTheGame) {
    Node* girl = at("girl");
    ASSERT_NE(girl, nullptr);
    Timeline* g = attach(girl, "skeleton/pelora/peloraAnim_1.csb");
    EXPECT_TRUE(g->IsAnimationInfoExists("smellingFlowers"));
    g->play("smellingFlowers", false);
    expectNoRecords("peloraAnim_1.csb on girl");
    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(itemTimeline(i));
        Node* item = at("item" + std::to_string(i));
        ASSERT_NE(item, nullptr);
        Timeline* t = attach(item, itemTimeline(i));
        ASSERT_TRUE(t->IsAnimationInfoExists(itemAnimation(i)));
        t->play(itemAnimation(i), true);
        expectNoRecords("");
        // The game moves and hides the item while its wiggle runs: put it somewhere else,
        // hide it, and no frame may bring it back.
        item->setPosition({700.f, 500.f});
        item->setVisible(false);
        AnimationInfo a = t->getAnimationInfo(itemAnimation(i));
        EXPECT_GE(a.endIndex - a.startIndex, 10) << "too short to be seen";
        float turned = 0.f;
        for (int f = a.startIndex; f <= a.endIndex; ++f) {
            t->gotoFrameAndPause(f);
            EXPECT_EQ(item->getPosition().x, 700.f) << f;
            EXPECT_EQ(item->getPosition().y, 500.f) << f;
            EXPECT_FALSE(item->isVisible()) << f;
            turned = std::max(turned, std::abs(item->getRotation()));
        }
        EXPECT_GT(turned, 1.f) << "the wiggle does not move";
        // Frame 0, where the game holds a picked item, is the rest pose.
        t->gotoFrameAndPause(0);
        EXPECT_EQ(item->getRotation(), 0.f);
        EXPECT_EQ(item->getScaleX(), 1.f);
        EXPECT_EQ(item->getScaleY(), 1.f);
    }
}

TEST_F(PackSeedShop, FileStartsWithTheBoughtAndFallingGoodsHiddenAndTheBasketOffScreen) {
    for (int i = 0; i < kItems; ++i) {
        std::string n = std::to_string(i);
        EXPECT_TRUE(at("item" + n)->isVisible()) << n;
        EXPECT_FALSE(at("BasketBack/insBasket" + n)->isVisible()) << n;
        Node* f = at("fallingItem" + n);
        EXPECT_FALSE(f->isVisible()) << n;
        EXPECT_NEAR(f->getPosition().x, kFallFrom.x, 1e-3f) << n;
        EXPECT_NEAR(f->getPosition().y, kFallFrom.y, 1e-3f) << n;
    }
    // The basket slides in and Pelora walks in: neither is on the screen at first.
    for (const char* p : {"BasketBack/body", "BasketFront/front", "girl/centrBone/body"}) {
        Rect r = worldBox(at(p));
        EXPECT_EQ(area(intersection(r, kScreen)), 0.f) << p << " is on the screen at first";
    }
}

// --- the shop ------------------------------------------------------------------------------------

TEST_F(PackSeedShop, DropZoneIsTheBasketAndTheBoughtGoodsLieInIt) {
    placeBasket();
    Node* back = at("BasketBack");
    Rect basket = unite(worldBox(back->findChild("body")), worldBox(at("BasketFront/front")));
    EXPECT_GE(area(intersection(basket, kDropZone)), 0.6f * area(kDropZone));
    EXPECT_GE(area(intersection(basket, kDropZone)), 0.9f * area(basket));
    for (int i = 0; i < kItems; ++i) {
        EXPECT_TRUE(basket.containsPoint(kBasketTargets[i])) << "item " << i << " lands outside the basket";
        Rect in = worldBox(back->findChild("insBasket" + std::to_string(i)));
        EXPECT_NEAR(in.midX(), kBasketTargets[i].x, 0.5f) << i;
        EXPECT_NEAR(in.midY(), kBasketTargets[i].y, 0.5f) << i;
    }
    // The dropped item is hidden above the basket, where its falling copy starts.
    EXPECT_TRUE(kScreen.containsPoint(kFallFrom));
    EXPECT_GE(kFallFrom.x, kDropZone.minX());
    EXPECT_LE(kFallFrom.x, kDropZone.maxX());
}

TEST_F(PackSeedShop, GoodsStandAtTheirHomesClearOfTheDropZoneAndAreTouchedOneAtATime) {
    placeBasket();
    std::vector<Rect> boxes;
    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(i);
        Node* item = at("item" + std::to_string(i));
        ASSERT_NE(item, nullptr);
        Timeline* t = attach(item, itemTimeline(i));
        t->play(itemAnimation(i), true);
        t->gotoFrameAndPause(0);  // where the game holds an item it picks
        Rect r = worldBox(item);  // mainNode's space is the screen's
        EXPECT_NEAR(r.midX(), kItemHomes[i].x, 0.5f);
        EXPECT_NEAR(r.midY(), kItemHomes[i].y, 0.5f);
        EXPECT_GE(r.size.width, 56.f);
        EXPECT_GE(r.size.height, 56.f);
        EXPECT_FALSE(r.intersectsRect(kDropZone)) << "it would fall in at the first move";
        EXPECT_EQ(area(intersection(r, kScreen)), area(r));
        for (size_t j = 0; j < boxes.size(); ++j)
            EXPECT_EQ(area(intersection(r, boxes[j])), 0.f) << "items " << j << " and " << i;
        boxes.push_back(r);
        // Released outside the basket it slides home, which must not drop it either; carried
        // over the basket it meets the zone.
        item->setPosition(kDropZone.center());
        EXPECT_TRUE(worldBox(item).intersectsRect(kDropZone));
        item->setPosition(kItemHomes[i]);
        EXPECT_FALSE(worldBox(item).intersectsRect(kDropZone));
    }
    // The game tests them in index order: a touch on a home finds that item first.
    for (int i = 0; i < kItems; ++i) {
        int hit = -1;
        for (int j = 0; j < kItems && hit < 0; ++j)
            if (boxes[j].containsPoint(kItemHomes[i])) hit = j;
        EXPECT_EQ(hit, i) << "a touch on item " << i;
    }
}

TEST_F(PackSeedShop, PeloraStandsInTheShopAtHerStopAndIsGoneAtTheOthers) {
    Node* girl = at("girl");
    Node* body = walk(girl, "centrBone/body");
    ASSERT_NE(body, nullptr);
    girl->setPosition({1100.f, 263.f});
    Rect b = worldBox(body);
    EXPECT_GE(b.minX(), 0.f);
    EXPECT_LE(b.maxX(), 960.f);
    EXPECT_GE(b.minY(), 0.f) << "her feet below the screen";
    EXPECT_LE(b.minY(), 60.f) << "her feet on the floor";
    EXPECT_LE(b.maxY(), 640.f);
    placeBasket();
    EXPECT_EQ(area(intersection(b, worldBox(at("BasketBack/body")))), 0.f) << "she stands in the basket";
    girl->setPosition({1700.f, 263.f});
    EXPECT_GE(worldBox(body).minX(), 960.f);
    girl->setPosition({123.f, 263.f});
    EXPECT_LE(worldBox(body).maxX(), 0.f);
}

}  // namespace
