// The baked files of chapter 2 (cookies making), loaded the way the game loads them: every
// node the game looks up and every animation it plays is there, each timeline finds its
// nodes on the node the game runs it on, the file starts in the state the game expects
// (kitchen not grown, the bought and pouring things hidden), and the places the game's
// numbers point to hold: the drop zone on the basket, the mixture rectangle on the bowl,
// the arrows over what they point at, and the customer reachable where she stops.
#include <gtest/gtest.h>

#include <algorithm>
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

// Loaded afresh by the fixture for each test, so a test may move, scale and play things without
// putting them back.
const char* const kScene = "purchasingItems/itemPurchasing.csb";

// Given as x, y, width and height, so the zone runs from (401, 49.61) to (636.64, 181.9).
const Rect kDropZone{401.f, 49.61f, 235.64f, 132.29f};
const Rect kMixtureRect{253.87f, 206.69f, 112.2f, 51.47f};
// The tables below are indexed by ingredient number, 0 to 7. These are the centres at which the
// items rest in the shop.
const Vec2 kItemHomes[8] = {{85.35f, 455.48f}, {55.04f, 356.72f}, {73.53f, 211.61f}, {280.81f, 240.28f},
                            {456.29f, 238.65f}, {610.7f, 212.03f}, {781.99f, 223.47f}, {721.96f, 385.97f}};
const Vec2 kBasketTargets[8] = {{461.26f, 92.82f}, {504.53f, 84.37f}, {563.63f, 106.54f}, {523.52f, 110.76f},
                                {568.91f, 112.87f}, {509.8f, 95.98f}, {504.53f, 118.14f}, {505.58f, 100.2f}};
const Vec2 kMixingHomes[8] = {{231.23f, 467.11f}, {236.28f, 387.0f}, {282.76f, 277.29f}, {201.36f, 267.38f},
                              {566.22f, 256.96f}, {652.6f, 284.16f}, {720.64f, 267.97f}, {714.99f, 455.99f}};
// In seconds. Entries 2, 3 and 6 are not read, as those ingredients have no pour animation to
// measure.
const float kPourDelays[8] = {2.16f, 1.66f, 2.f, 2.f, 1.6f, 2.f, 1.6f, 1.6f};

// main_ sits at the origin, so the boxes of its direct children read as screen coordinates. The
// kitchen, cooKingBg, starts at scale 0, and what lies in it has no size on the screen until
// growKitchen() is called; the tests that measure kitchen things call it first.
class PackChapter2 : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        main_ = SceneFiles::loadNode(kScene);
        keep(main_);
        main_->setPosition({0, 0});  // as the game adds it: anchor (0, 0) at the origin
    }
    Node* at(const std::string& path) { return PackTest::at(main_, path); }
    // The kitchen as the game shows it once grown.
    Node* growKitchen() {
        Node* k = at("cooKingBg");
        if (k) k->setScale(1.f);
        return k;
    }

    Node* main_ = nullptr;
};

// --- names, timelines, starting state ---------------------------------------------------------

struct TimelineRun {
    std::string path;        // under mainNode ("" = a file of its own)
    std::string file;
    std::string animations;  // space-separated names the game plays
    // The last frame the game plays to where it uses a frame range instead of a named animation; 0
    // means there is no range to check.
    int lastFrameAtLeast;
};

// One row for each timeline file to attach under the main scene: nine fixed ones and two for each
// of the eight items, 25 in all. An empty animation list still makes the test attach the file.
std::vector<TimelineRun> runs() {
    std::vector<TimelineRun> r = {
        {"girl", "skeleton/pelora/peloraAnim_1.csb", "smellingFlowers", 0},
        {"girlGivingMoney", "skeleton/girl2/girl2Anim_0.csb", "waving", 0},
        {"popUp0", "purchasingItems/cookingCookies/1/1.csb", "", 145},
        {"popUp1", "purchasingItems/cookingCookies/2/2.csb", "", 130},
        {"popUp2", "purchasingItems/cookingCookies/3/3.csb", "", 130},
        {"popUp3", "purchasingItems/cookingCookies/4/4.csb", "iCanBuyLandAnim", 0},
        {"cooKingBg/girlCooking", "skeleton/pelora/peloraAnim_0.csb", "smellingFlowers", 0},
        {"cooKingBg/mixingAnim", "purchasingItems/cookieMaking/itemMixing.csb", "", 150},
        {"cooKingBg/oven", "purchasingItems/cookieMaking/oven/ovenAnim.csb",
         "doorOpens plateAppears doorCloses fansRotate doorOpensAgain doorClosesAgain", 0},
    };
    // Items 2, 3 and 6 have nothing to play. item5MixiningAnim is spelled as the lookup expects
    // it, unlike its neighbours.
    const char* pours[8] = {"item0MixingAnim", "item1MixingAnim", "", "", "item4MixingAnim",
                            "item5MixiningAnim", "", "item7MixingAnim"};
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        r.push_back({"item" + n, "purchasingItems/items/item" + n + "Anim.csb", "item" + n + "Anim", 0});
        r.push_back({"cooKingBg/item" + n + "Mixing", "purchasingItems/cookieMaking/items/item" + n + "Mixing.csb",
                     pours[i], 0});
    }
    return r;
}

TEST_F(PackChapter2, EveryNodeTheGameLooksUpIsThere) {
    expectNoRecords(kScene);
    std::vector<std::string> paths = {
        "BasketBack", "BasketFront", "girl/centrBone/faceBone/lensBone/lens",
        "girlGivingMoney/centreBone/faceBone/lensBone/lenses",
        "girlGivingMoney/centreBone/rightArmBone/rightArmJointBone/rightHandBone/dollar1",
        "girlGivingMoney/centreBone/rightArmBone/rightArmJointBone/rightHandBone/dollar2",
        "cooKingBg/mixtuereFade", "cooKingBg/girlCooking/centrBone/faceBone/lensBone/lens",
        "cooKingBg/mixingAnim/spoon", "cooKingBg/oven/plate", "cooKingBg/cookiesPaste",
        "cooKingBg/flourPouring", "cooKingBg/milkPouring"};
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        for (const char* p : {"item", "fallingItem", "BasketBack/insBasket", "cooKingBg/mixingItem"})
            paths.push_back(p + n);
        paths.push_back("cooKingBg/item" + n + "Mixing");
    }
    for (int k = 0; k < 3; ++k) {
        paths.push_back("cooKingBg/plate/unbaked" + std::to_string(k));
        paths.push_back("cooKingBg/plate/baked" + std::to_string(k));
    }
    for (int n = 0; n < 4; ++n) paths.push_back("popUp" + std::to_string(n));
    for (const std::string& p : paths) EXPECT_NE(walk(main_, p), nullptr) << p;
    // The tray the game moves is the kitchen's, not the one inside the oven.
    EXPECT_EQ(walk(main_, "cooKingBg/plate")->getParent(), walk(main_, "cooKingBg"));
}

// Attaches each row's file to its node and starts what it names; expectNoRecords at the end of
// each turn ties a complaint to the row that caused it.
TEST_F(PackChapter2, EveryTimelineFindsItsNodesWhereTheGameRunsItAndHasWhatItPlays) {
    for (const TimelineRun& r : runs()) {
        SCOPED_TRACE(r.file + " on " + r.path);
        Node* target = at(r.path);
        ASSERT_NE(target, nullptr);
        Timeline* t = attach(target, r.file);
        std::istringstream names(r.animations);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(t->IsAnimationInfoExists(name)) << name;
            t->play(name, false);
        }
        // Asked before the range is played: popUp0 goes to frame 145, so its timeline must be at
        // least that long.
        EXPECT_GE(t->getDuration(), r.lastFrameAtLeast);
        if (r.lastFrameAtLeast > 0) t->gotoFrameAndPlay(0, r.lastFrameAtLeast, false);
        expectNoRecords("");
    }
    Node* card = load("book-3/scene2.csb");
    Timeline* t = attach(card, "book-3/scene2.csb");
    EXPECT_TRUE(t->IsAnimationInfoExists("scene2"));
    t->play("scene2", false);
    expectNoRecords("book-3/scene2.csb");
}

TEST_F(PackChapter2, FileStartsWithTheKitchenUngrownAndTheLaterThingsHidden) {
    Node* kitchen = at("cooKingBg");
    ASSERT_NE(kitchen, nullptr);
    EXPECT_EQ(kitchen->getScaleX(), 0.f);
    EXPECT_EQ(kitchen->getScaleY(), 0.f);
    // An item has several nodes, one for each stage. At load the shop copy and the mixing copy are
    // visible, while the falling, basket and pouring copies wait hidden.
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        EXPECT_FALSE(at("fallingItem" + n)->isVisible()) << n;
        EXPECT_FALSE(at("BasketBack/insBasket" + n)->isVisible()) << n;
        EXPECT_FALSE(at("cooKingBg/item" + n + "Mixing")->isVisible()) << n;
        EXPECT_TRUE(at("item" + n)->isVisible()) << n;
        EXPECT_TRUE(at("cooKingBg/mixingItem" + n)->isVisible()) << n;
    }
    for (const char* p : {"cooKingBg/cookiesPaste", "cooKingBg/flourPouring", "cooKingBg/milkPouring"})
        EXPECT_FALSE(at(p)->isVisible()) << p;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at("cooKingBg/plate/unbaked" + std::to_string(k))->getOpacity(), 0) << k;
        EXPECT_EQ(at("cooKingBg/plate/baked" + std::to_string(k))->getOpacity(), 0) << k;
    }
    EXPECT_EQ(at("cooKingBg/mixtuereFade")->getOpacity(), 0) << "the bowl is empty before the first pour";
    // Nothing of the customer, the tray or the oven shows in the shop or before its time.
    for (const char* p : {"girlGivingMoney", "cooKingBg/plate", "cooKingBg/oven"}) {
        Node* n = at(p);
        // The tray and the oven hang under the kitchen at scale 0, where their boxes would have no
        // area and pass wherever they stood. Growing the parent first makes the check mean
        // something.
        n->getParent()->setScale(1.f);
        EXPECT_EQ(area(intersection(worldBox(n), kScreen)), 0.f) << p << " is on the screen at first";
    }
}

// --- the shop ------------------------------------------------------------------------------------

TEST_F(PackChapter2, DropZoneIsTheBasketAndTheItemsRestClearOfIt) {
    Node* back = at("BasketBack");
    Node* front = at("BasketFront");
    ASSERT_TRUE(back && front);
    // The zone and the targets hold for the basket at these two positions, so both halves are
    // moved there before being measured.
    back->setPosition({480.f, 61.68f});
    front->setPosition({512.f, 104.67f});
    Rect basket = worldBox(back->findChild("body"));
    basket = unite(basket, worldBox(front->findChild("front")));
    // The basket drawn fills most of the zone, and the zone covers the basket's body.
    EXPECT_GE(area(intersection(basket, kDropZone)), 0.6f * area(kDropZone));
    // Both shares come from one overlap but of different wholes. The first refuses a basket too
    // small, asking for about 18,700 of the zone's 31,170 square units; this one refuses a basket
    // with more than a tenth of itself outside the zone.
    EXPECT_GE(area(intersection(basket, kDropZone)), 0.9f * area(basket));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(basket.containsPoint(kBasketTargets[i])) << "item " << i << " lands outside the basket";
        Rect in = worldBox(back->findChild("insBasket" + std::to_string(i)));
        EXPECT_NEAR(in.midX(), kBasketTargets[i].x, 0.5f) << i;
        EXPECT_NEAR(in.midY(), kBasketTargets[i].y, 0.5f) << i;
    }
    std::vector<Rect> items;
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        Node* item = at("item" + n);
        Timeline* t = attach(item, "purchasingItems/items/item" + n + "Anim.csb");
        t->play("item" + n + "Anim", true);
        t->gotoFrameAndPause(0);  // where the game holds an item it picks
        Rect r = worldBox(item);
        EXPECT_NEAR(r.midX(), kItemHomes[i].x, 0.5f) << i;
        EXPECT_NEAR(r.midY(), kItemHomes[i].y, 0.5f) << i;
        EXPECT_GE(r.size.width, 48.f) << i;
        EXPECT_GE(r.size.height, 40.f) << i;
        EXPECT_FALSE(r.intersectsRect(kDropZone)) << "item " << i << " would fall in at the first move";
        // An overlap with the screen as large as the box itself means that the box lies wholly on
        // it; the same test comes back in the later checks.
        EXPECT_EQ(area(intersection(r, kScreen)), area(r)) << i;
        // Boxes are compared with the earlier ones, which covers all 28 pairs of the eight items.
        // Each box is measured before its item is moved below, so the comparison uses places at
        // rest.
        for (size_t j = 0; j < items.size(); ++j)
            EXPECT_EQ(area(intersection(r, items[j])), 0.f) << "items " << j << " and " << i;
        items.push_back(r);
        // Carried over the basket, it meets the zone.
        item->setPosition(kDropZone.center());
        EXPECT_TRUE(worldBox(item).intersectsRect(kDropZone));
    }
}

TEST_F(PackChapter2, PeloraStandsInTheShopAtHerStopAndIsGoneAtTheOthers) {
    Node* girl = at("girl");
    Node* body = walk(girl, "centrBone/body");
    ASSERT_NE(body, nullptr);
    // The body moves with the node, so the three stops are tied together. At 1600 it stands 500
    // further right and must begin at 960 or beyond, which puts its left edge at 460 or more here;
    // at 123 it stands 977 further left and must end at 0 or before.
    girl->setPosition({1100.f, 263.f});
    Rect b = worldBox(body);
    EXPECT_GE(b.minX(), 0.f);
    EXPECT_LE(b.maxX(), 960.f);
    EXPECT_LE(b.minY(), 60.f) << "her feet on the floor";
    EXPECT_LE(b.maxY(), 640.f);
    girl->setPosition({1600.f, 263.f});
    EXPECT_GE(worldBox(body).minX(), 960.f);
    girl->setPosition({123.f, 263.f});
    EXPECT_LE(worldBox(body).maxX(), 0.f);
}

// --- the kitchen ---------------------------------------------------------------------------------

TEST_F(PackChapter2, GrownKitchenSpaceIsTheScreensAndTheMixtureRectangleLiesOnTheBowl) {
    Node* kitchen = growKitchen();
    ASSERT_NE(kitchen, nullptr);
    // The two opposite corners and a point between must map to themselves. A shift would move the
    // first, a wrong scale the second, and without this the kitchen coordinates below could not be
    // read as screen ones.
    for (Vec2 p : {Vec2{0, 0}, Vec2{960, 640}, Vec2{312.5f, 269.5f}}) {
        Vec2 w = kitchen->convertToWorldSpace(p);
        EXPECT_NEAR(w.x, p.x, 1e-3f);
        EXPECT_NEAR(w.y, p.y, 1e-3f);
    }
    Node* bowl = at("cooKingBg/mixingAnim");
    // Box and rectangle are both in the kitchen's space. For upright boxes it is enough that two
    // opposite corners lie inside, here (253.87, 206.69) and (366.07, 258.16).
    Rect box = bowl->getBoundingBox();
    EXPECT_TRUE(box.containsPoint(kMixtureRect.origin) && box.containsPoint({kMixtureRect.maxX(), kMixtureRect.maxY()}))
        << "the mixture rectangle is off the bowl";
    EXPECT_TRUE(at("cooKingBg/mixtuereFade")->getBoundingBox().containsPoint(kMixtureRect.center()));
    // After the mixing the bowl moves aside; the arrow then points at it.
    bowl->setPosition({436.39f, 205.4f});
    EXPECT_TRUE(bowl->getBoundingBox().containsPoint(pointedAt({619.14f, 314.77f})));
}

TEST_F(PackChapter2, EachIngredientIsTouchedAloneAtItsHome) {
    growKitchen();
    std::vector<Rect> boxes;
    for (int i = 0; i < 8; ++i) {
        Rect r = at("cooKingBg/mixingItem" + std::to_string(i))->getBoundingBox();
        EXPECT_NEAR(r.midX(), kMixingHomes[i].x, 0.5f) << i;
        EXPECT_NEAR(r.midY(), kMixingHomes[i].y, 0.5f) << i;
        EXPECT_GE(r.size.width, 48.f) << i;
        EXPECT_GE(r.size.height, 40.f) << i;
        boxes.push_back(r);
    }
    // The game tests them in index order: a touch on a home must find that one first.
    for (int i = 0; i < 8; ++i) {
        // Stops at the first box that holds the point, as the game does, and stays -1 if none
        // does. Homes 2 and 3 are 81.4 apart in x: if box 2 reached further left than that, a
        // touch on home 3 would give 2 and fail.
        int hit = -1;
        for (int j = 0; j < 8 && hit < 0; ++j)
            if (boxes[j].containsPoint(kMixingHomes[i])) hit = j;
        EXPECT_EQ(hit, i) << "a touch on ingredient " << i;
    }
}

TEST_F(PackChapter2, OvenAndTrayAreUnderTheirArrowsAndTheTrayGoesIntoTheOven) {
    growKitchen();
    Node* oven = at("cooKingBg/oven");
    Node* tray = at("cooKingBg/plate");
    ASSERT_TRUE(oven && tray);
    // The oven begins off the screen, so it is moved to its place before its box is taken.
    oven->setPosition({254.6f, 200.77f});
    Rect o = oven->getBoundingBox();
    for (Vec2 arrow : {Vec2{462.05f, 332.8f}, Vec2{463.66f, 276.69f}, Vec2{355.08f, 290.17f}})
        EXPECT_TRUE(o.containsPoint(pointedAt(arrow))) << arrow.x << ", " << arrow.y;
    EXPECT_TRUE(o.containsPoint({352.12f, 255.7f})) << "the tray is carried into the oven";
    EXPECT_EQ(area(intersection(o, kScreen)), area(o));
    tray->setPosition({619.14f, 241.22f});
    Rect t = tray->getBoundingBox();
    EXPECT_TRUE(t.containsPoint(pointedAt({619.14f, 314.77f})));
    EXPECT_EQ(area(intersection(t, o)), 0.f) << "the tray stands beside the oven, not on it";
}

TEST_F(PackChapter2, AnimationsEndBeforeTheGameMovesOn) {
    // Each pour comes back upright before the game takes the ingredient home.
    const char* pours[8] = {"item0MixingAnim", "item1MixingAnim", "", "", "item4MixingAnim",
                            "item5MixiningAnim", "", "item7MixingAnim"};
    for (int i = 0; i < 8; ++i) {
        if (!*pours[i]) continue;
        Node* n = at("cooKingBg/item" + std::to_string(i) + "Mixing");
        Timeline* t = attach(n, "purchasingItems/cookieMaking/items/item" + std::to_string(i) + "Mixing.csb");
        AnimationInfo a = t->getAnimationInfo(pours[i]);
        // Both end frames are played, hence the + 1: frames 0 to 89 are 90 frames, 1.5 s at 60 a
        // second, which fits a delay of 1.6.
        EXPECT_LE((a.endIndex - a.startIndex + 1) / t->getFps(), kPourDelays[i]) << i;
        t->play(pours[i], false);
        // Play starts the animation and the jump sets its last frame at once, so the rotation can
        // be read without running time.
        t->gotoFrameAndPause(a.endIndex);
        EXPECT_NEAR(n->getRotation(), 0.f, 1e-3f) << i;
    }
    // The fans turn inside the 3.83 s bake.
    Timeline* t = attach(at("cooKingBg/oven"), "purchasingItems/cookieMaking/oven/ovenAnim.csb");
    AnimationInfo f = t->getAnimationInfo("fansRotate");
    EXPECT_LE((f.endIndex - f.startIndex + 1) / t->getFps(), 3.83f);
}

// --- the customer --------------------------------------------------------------------------------

TEST_F(PackChapter2, CustomerStopsOnTheScreenTouchableUnderTheArrow) {
    growKitchen();
    Node* customer = at("girlGivingMoney");
    ASSERT_NE(customer, nullptr);
    customer->setPosition({1230.f, 300.f});
    Rect box = customer->getBoundingBox();  // in mainNode's space, where the game tests her
    // Her box may reach past the screen's edge; `seen` is the part a finger can reach, and that
    // part has to be at least 120 by 200.
    Rect seen = intersection(box, kScreen);
    EXPECT_GE(seen.size.width, 120.f);
    EXPECT_GE(seen.size.height, 200.f);
    EXPECT_TRUE(box.containsPoint(pointedAt({865.11f, 238.51f})));
    EXPECT_TRUE(kScreen.containsPoint(box.center())) << "a tap on the middle of her box misses the screen";
    Rect body = worldBox(walk(customer, "centreBone/body"));
    EXPECT_EQ(area(intersection(body, kScreen)), area(body)) << "she is drawn off the screen";
    // The touch box and the drawing are compared here: at least nine tenths of the body must lie
    // within the touchable part, so a tap on what the player sees finds her.
    EXPECT_GE(area(intersection(body, seen)), 0.9f * area(body)) << "her box is not where she is drawn";
    for (const char* note : {"dollar1", "dollar2"}) {
        Node* d = walk(customer, std::string("centreBone/rightArmBone/rightArmJointBone/rightHandBone/") + note);
        ASSERT_NE(d, nullptr);
        Rect r = worldBox(d);
        EXPECT_EQ(area(intersection(r, kScreen)), area(r)) << note;
        // Sent to (-1000, -480) in the hand's space, the note leaves the screen.
        d->setPosition({-1000.f, -480.f});
        EXPECT_EQ(area(intersection(worldBox(d), kScreen)), 0.f) << note;
    }
}

}  // namespace
