/*
 * Stages the seed shop around a BasketShop, which does the dragging. This class supplies the
 * layout, plays Pelora's walk past the shelf, opens the shop when she has gone and passes touches
 * on as pick, move and release. When the shop reports that all goods are bought, finale() has
 * Pelora carry the basket away and then changes to the planting scene.
 */
#include "story/GamePlayScenceItemPurchasing.h"

#include "app/ScreenRegistry.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

BasketShop::Layout shopLayout() {
    return {{{113.83f, 464.35f}, {120.93f, 368.76f}, {119.43f, 280.7f}, {258.82f, 208.02f}, {370.38f, 256.6f},
             {489.14f, 260.2f}, {672.68f, 242.21f}, {841.82f, 188.22f}, {106.f, 148.f}},
            // Goods 7 and 8 come to rest on the same spot.
            {{461.26f, 92.82f}, {504.53f, 84.37f}, {563.63f, 106.54f}, {523.52f, 110.76f}, {568.91f, 112.87f},
             {509.8f, 95.98f}, {504.53f, 118.14f}, {505.58f, 100.2f}, {505.58f, 100.2f}},
            Rect{401.f, 49.61f, 235.64f, 132.29f},
            "seedsShop/items/item{i}Anim.csb",
            "seedItem{i}Anim"};
}

}  // namespace

GamePlayScenceItemPurchasing::GamePlayScenceItemPurchasing()
    : StoryScene("GamePlayScenceItemPurchasing"), shop(*this, shopLayout()) {
    // Capturing this is sound because the shop is a member and goes when the scene goes.
    shop.setOnAllBought([this] { finale(); });
}

void GamePlayScenceItemPurchasing::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("seedsShop/seedShop.csb"));

    // The hint has to exist before build(), which is given arrowHint.
    addArrowHint({489.88f, 200.5f}, false);
    shop.build(mainNode, arrowHint);

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = SceneFiles::loadTimeline("skeleton/pelora/peloraAnim_1.csb");
    girlNode->runAction(girlTimeline);
    findPeloraLens();

    // The three sequences run side by side. Basket and Pelora arrive together at 0.3 + 0.5 = 0.8
    // s; she stays 3.33 s and walks off for 1 s, so the shop opens at 5.13 s.
    shop.basketBack()->runAction(Sequence::create({DelayTime::create(0.3f), MoveTo::create(0.5f, {480.f, 61.68f})}));
    shop.basketFront()->runAction(Sequence::create({DelayTime::create(0.3f), MoveTo::create(0.5f, {512.f, 104.67f})}));
    girlNode->runAction(Sequence::create({
        DelayTime::create(0.3f),
        MoveTo::create(0.5f, {1100.f, 263.f}),
        CallFunc::create([this] { girlTimeline->play("smellingFlowers", false); }),
        DelayTime::create(3.33f),
        MoveTo::create(1.f, {1700.f, 263.f}),
        CallFunc::create([this] { shop.open(); }),
    }));
}

StoryScene::TouchResult GamePlayScenceItemPurchasing::sceneTouchBegan(Vec2 point) {
    shop.pick(point);
    // The sparkle came first; every touch is accepted so that its moves and end arrive.
    return TouchResult::TakenClaim;
}

void GamePlayScenceItemPurchasing::sceneTouchMoved(Vec2 point) { shop.move(point); }

void GamePlayScenceItemPurchasing::sceneTouchEnded(Vec2) { shop.release(); }

// The scene change is the callback of carryAway(), and the planting scene is given to leaveFor()
// as a function that creates it, so nothing of it is built on this line. It is looked up by name,
// which must match the registered one.
void GamePlayScenceItemPurchasing::finale() {
    shop.carryAway(girlNode, girlTimeline,
                   [this] { leaveFor([] { return screens::createScene("GamePlayScenePlanting"); }); });
}
