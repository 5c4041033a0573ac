/*
 * Runs a chapter in two halves, first a shop and then a kitchen. Touches go to the BasketShop
 * member first, and its all-bought callback leads through goToKitchen to the kitchen, where the
 * ingredients can be poured in any order, one at a time. After the last pour a fixed chain takes
 * over: mixture, bowl, opening the oven, baking, reopening, serving, paying and levelComplete. A
 * step in that chain clears its flag and hides the arrow, and a delayed callback sets the next
 * flag once the animation has had its time. The ingredient tables, nodes and flags share one
 * index.
 */
#include "story/GamePlayScenceCookiesMaking.h"

#include <algorithm>
#include <string>

#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

const char* kShopScene = "purchasingItems/itemPurchasing.csb";
const char* kPickSound = "cooking-cookies/put-in-basket.mp3";
const char* kDoorOpen = "cooking-cookies/Microwave door open.mp3";
// A folder prefix. Users wrap it in std::string before adding a file name, because + cannot join
// two char pointers.
const char* kVoices = "popups2/making-cookies/";
constexpr Vec2 kArrowStart{489.88f, 200.5f};


// Loads a timeline and runs it on the node (nothing when the node is missing).


BasketShop::Layout shopLayout() {
    // Filled by position, so the order must match the fields of BasketShop::Layout: two lists of
    // eight points with one entry per item, a rectangle, then the file and clip name patterns.
    return {{{85.35f, 455.48f}, {55.04f, 356.72f}, {73.53f, 211.61f}, {280.81f, 240.28f},
             {456.29f, 238.65f}, {610.7f, 212.03f}, {781.99f, 223.47f}, {721.96f, 385.97f}},
            {{461.26f, 92.82f}, {504.53f, 84.37f}, {563.63f, 106.54f}, {523.52f, 110.76f},
             {568.91f, 112.87f}, {509.8f, 95.98f}, {504.53f, 118.14f}, {505.58f, 100.2f}},
            Rect{401.f, 49.61f, 235.64f, 132.29f},
            "purchasingItems/items/item{i}Anim.csb",
            "item{i}Anim"};
}

}  // namespace

GamePlayScenceCookiesMaking::GamePlayScenceCookiesMaking()
    : StoryScene("GamePlayScenceCookiesMaking"), shop(*this, shopLayout()) {
    // The lambda keeps a plain this pointer. The shop is a member of the same scene, so the
    // callback does not outlive the object it calls as long as the shop keeps it to itself.
    shop.setOnAllBought([this] { goToKitchen(); });
}

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceCookiesMaking::resetSceneState() {
    // All false until openKitchen, so the ingredients ignore touches while the child is still
    // shopping.
    mixReady.fill(false);
    isPouring = false;
    mixtureReady = bowlReady = ovenOpenReady = trayReady = ovenReopenReady = bakedReady = customerReady = false;
    // These tables are read with the ingredient's index. Ingredient 0 slides to pourPoints[0]
    // (364.53, 239.98), stays for pourDelays[0] = 2.16 seconds and goes back to
    // pourReturnPoints[0] (212.77, 390.9).
    pourReturnPoints = {Vec2{212.77f, 390.9f}, {186.36f, 351.32f}, {280.41f, 278.06f}, {203.74f, 271.76f},
                        {518.19f, 223.79f},    {619.49f, 243.49f}, {720.48f, 267.31f}, {657.59f, 418.53f}};
    // Rest positions of the waiting nodes that bounce and take the touch. They are kept apart from
    // the return points above, which belong to the separate pouring nodes.
    mixingHomes = {Vec2{231.23f, 467.11f}, {236.28f, 387.0f},  {282.76f, 277.29f}, {201.36f, 267.38f},
                   {566.22f, 256.96f},     {652.6f, 284.16f},  {720.64f, 267.97f}, {714.99f, 455.99f}};
    pourPoints = {Vec2{364.53f, 239.98f}, {323.79f, 277.13f}, {358.4f, 312.63f},  {363.36f, 300.62f},
                  {447.46f, 276.07f},     {474.34f, 287.16f}, {489.22f, 311.6f},  {461.41f, 272.35f}};
    // A tilted pour takes 0.2 + 1.3 + 0.5 = 2 seconds. Ingredients 2 and 3 wait exactly that long;
    // ingredient 6 waits 1.6, so its stream is already hidden at 1.5 and it finishes turning
    // upright on the way back.
    pourDelays = {2.16f, 1.66f, 2.f, 2.f, 1.6f, 2.f, 1.6f, 1.6f};
    // The mixture step tests the touch against this rectangle, while the other kitchen steps test
    // a node.
    mixtureRect = Rect{253.87f, 206.69f, 112.2f, 51.47f};

    // This scene loads its card and starts its idle remarks before the physics world.
    loadCompletionCard();
}

void GamePlayScenceCookiesMaking::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode(kShopScene));
    girlNode = mainNode->getChildByName("girl");
    customerNode = mainNode->getChildByName("girlGivingMoney");
    Node* hand = childAt(customerNode, {"centreBone", "rightArmBone", "rightArmJointBone", "rightHandBone"});
    // If the bone path yields no hand, both notes become null instead of being looked up through a
    // null pointer.
    dollarNotes = {hand ? hand->getChildByName("dollar1") : nullptr, hand ? hand->getChildByName("dollar2") : nullptr};
    kitchenNode = mainNode->getChildByName("cooKingBg");
    for (int n = 0; n < 4; ++n) talkPopups[n] = mainNode->getChildByName("popUp" + std::to_string(n));

    for (int i = 0; i < kItems; ++i) {
        std::string n = std::to_string(i);
        // Each ingredient has two nodes: mixingItem3, for instance, waits and takes the touch,
        // while item3Mixing does the pouring. pourIngredient swaps their visibility.
        pouringItems[i] = kitchenNode->getChildByName("item" + n + "Mixing");
        mixingItems[i] = kitchenNode->getChildByName("mixingItem" + n);
    }
    mixtureFade = kitchenNode->getChildByName("mixtuereFade");
    cookingGirlNode = kitchenNode->getChildByName("girlCooking");
    bowlNode = kitchenNode->getChildByName("mixingAnim");
    spoonNode = bowlNode->getChildByName("spoon");
    trayNode = kitchenNode->getChildByName("plate");
    for (int k = 0; k < kCookies; ++k) {
        rawCookies[k] = trayNode->getChildByName("unbaked" + std::to_string(k));
        bakedCookies[k] = trayNode->getChildByName("baked" + std::to_string(k));
    }
    ovenNode = kitchenNode->getChildByName("oven");
    // A second plate, inside the oven. bake fades out the kitchen's tray as the oven plays
    // "plateAppears", and serve hides this one as the tray fades back in.
    ovenTray = ovenNode->getChildByName("plate");
    doughNode = kitchenNode->getChildByName("cookiesPaste");
    flourPour = kitchenNode->getChildByName("flourPouring");
    milkPour = kitchenNode->getChildByName("milkPouring");

    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_1.csb");
    customerTimeline = runTimeline(customerNode, "skeleton/girl2/girl2Anim_0.csb");
    for (int n = 0; n < 4; ++n) {
        // The popups count from 0 in the scene but their files count from 1, so popUp0 runs
        // 1/1.csb.
        std::string k = std::to_string(n + 1);
        talkTimelines[n] = runTimeline(talkPopups[n], "purchasingItems/cookingCookies/" + k + "/" + k + ".csb");
    }
    for (int i = 0; i < kItems; ++i)
        pouringTimelines[i] = runTimeline(
            pouringItems[i], "purchasingItems/cookieMaking/items/item" + std::to_string(i) + "Mixing.csb");
    cookingGirlTimeline = runTimeline(cookingGirlNode, "skeleton/pelora/peloraAnim_0.csb");
    bowlTimeline = runTimeline(bowlNode, "purchasingItems/cookieMaking/itemMixing.csb");
    ovenTimeline = runTimeline(ovenNode, "purchasingItems/cookieMaking/oven/ovenAnim.csb");
    // Stays hidden until talk shows it; serve hides it again when the talk is over.
    if (talkPopups[0]) talkPopups[0]->setVisible(false);

    findPeloraLens();
    addEyeLens(childAt(cookingGirlNode, {"centrBone", "faceBone", "lensBone", "lens"}));
    addEyeLens(childAt(customerNode, {"centreBone", "faceBone", "lensBone", "lenses"}));

    // Has to come before shop.build, which is handed arrowHint. The basket nodes are in turn
    // fetched only after build.
    addArrowHint(kArrowStart, false);
    shop.build(mainNode, arrowHint);
    shop.basketBack()->runAction(Sequence::create({DelayTime::create(0.3f), MoveTo::create(0.5f, {480.f, 61.68f})}));
    shop.basketFront()->runAction(Sequence::create({DelayTime::create(0.3f), MoveTo::create(0.5f, {512.f, 104.67f})}));
    // The shop opens after 0.3 + 0.5 + 3.33 + 1 = 5.13 seconds, when the girl has walked off; the
    // basket parts have been in place since 0.8.
    girlNode->runAction(Sequence::create({
        DelayTime::create(0.3f),
        MoveTo::create(0.5f, {1100.f, 263.f}),
        CallFunc::create([this] { girlTimeline->play("smellingFlowers", false); }),
        DelayTime::create(3.33f),
        MoveTo::create(1.f, {1600.f, 263.f}),
        CallFunc::create([this] { shop.open(); }),
    }));
}

// --- touches --------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceCookiesMaking::sceneTouchBegan(Vec2 point) {
    // A touch the shop accepts ends here, so it cannot also start a kitchen step.
    if (shop.pick(point)) return TouchResult::TakenClaim;
    // pourIngredient sets isPouring, so when a touch falls on two overlapping items the rest of
    // the loop starts no second pour.
    for (int i = 0; i < kItems; ++i)
        if (mixReady[i] && !isPouring && hits(mixingItems[i], point)) pourIngredient(i);
    // At most one step of this chain runs per touch. Three branches test the same oven node, and
    // only the flags tell opening, reopening and serving apart.
    if (mixtureReady && boxHolds(mixtureRect, point)) mixture();
    else if (bowlReady && hits(bowlNode, point)) bowl();
    else if (ovenOpenReady && hits(ovenNode, point)) openOven();
    else if (trayReady && hits(trayNode, point)) bake();
    else if (ovenReopenReady && hits(ovenNode, point)) reopenOven();
    else if (bakedReady && hits(ovenNode, point)) serve();
    else if (customerReady && hits(customerNode, point)) pay();
    return TouchResult::TakenClaim;
}

// Dragging belongs to the shop alone; the kitchen steps react to the start of a touch and need no
// move or end.
void GamePlayScenceCookiesMaking::sceneTouchMoved(Vec2 point) { shop.move(point); }

void GamePlayScenceCookiesMaking::sceneTouchEnded(Vec2) { shop.release(); }

// --- to the kitchen ---------------------------------------------------------------------------------

void GamePlayScenceCookiesMaking::goToKitchen() {
    // The callback starts the half-second zoom and calls openKitchen straight away, so the
    // ingredients already bounce while the kitchen grows.
    shop.carryAway(girlNode, girlTimeline, [this] {
        kitchenNode->runAction(ScaleTo::create(0.5f, 1.f));
        openKitchen();
    });
}

void GamePlayScenceCookiesMaking::openKitchen() {
    cookingGirlTimeline->play("smellingFlowers", true);
    mixReady.fill(true);
    for (Node* item : mixingItems) BouncyJump(item);
}

// --- the kitchen -----------------------------------------------------------------------------------

void GamePlayScenceCookiesMaking::pourIngredient(int i) {
    // Blocks further pours until pourDone, because the looping sound, the stream and the mixture
    // are shared between ingredients.
    isPouring = true;
    selectedIngredient = i;
    mixReady[i] = false;
    pouringItems[i]->setVisible(true);
    mixingItems[i]->setVisible(false);
    playEffect(kPickSound, false);
    // Stopping a bounce can leave an item in mid-air. Putting them all back home gives the next
    // BouncyJump the same starting point each time instead of letting the items drift.
    for (int k = 0; k < kItems; ++k) {
        mixingItems[k]->stopAllActions();
        mixingItems[k]->setPosition(mixingHomes[k]);
    }
    // For ingredient 0 the next pour is possible after 0.5 + 2.16 + 0.5 + 0.2 = 3.36 seconds. The
    // stopAllEffect in the middle ends the looping sound that pourEffect started.
    pouringItems[i]->runAction(Sequence::create({
        MoveTo::create(0.5f, pourPoints[i]),
        CallFunc::create([this, i] { pourEffect(i); }),
        DelayTime::create(pourDelays[i]),
        CallFunc::create([this] { stopAllEffect(); }),
        MoveTo::create(0.5f, pourReturnPoints[i]),
        CallFunc::create([this, i] {
            pouringItems[i]->setVisible(false);
            mixingItems[i]->setVisible(true);
        }),
        DelayTime::create(0.2f),
        CallFunc::create([this] { pourDone(); }),
    }));
}

void GamePlayScenceCookiesMaking::pourEffect(int i) {
    // Spilling ingredients play their own pouring; the two flours and the milk tip over.
    static const char* const kPourAnims[kItems] = {"item0MixingAnim", "item1MixingAnim", nullptr, nullptr,
                                                    "item4MixingAnim", "item5MixiningAnim", nullptr,
                                                    "item7MixingAnim"};
    // The null entries 2, 3 and 6 have no clip and fall through to the tilt below.
    if (kPourAnims[i]) {
        pouringTimelines[i]->play(kPourAnims[i], false);
        playEffect("cooking-cookies/sugar-pouring.mp3", true);
        return;
    }
    const bool milk = i == 6;
    const float tilt = milk ? -96.2f : 71.91f;
    Node* stream = milk ? milkPour : flourPour;
    const char* sound = milk ? "cooking-cookies/pouring-milk-in-pan.mp3" : "cooking-cookies/cream-pour.mp3";
    // The turns are relative, so the closing -tilt cancels the opening one and leaves the node
    // upright for its return.
    pouringItems[i]->runAction(Sequence::create({
        RotateBy::create(0.2f, tilt),
        CallFunc::create([this, stream, sound] {
            playEffect(sound, true);
            stream->setVisible(true);
            // Only tilted pours fade the mixture in. All ingredients have to go in before mixture
            // can run, so it has been shown by then whatever the order.
            mixtureFade->runAction(FadeIn::create(1.3f));
        }),
        DelayTime::create(1.3f),
        CallFunc::create([stream] { stream->setVisible(false); }),
        RotateBy::create(0.5f, -tilt),
    }));
}

void GamePlayScenceCookiesMaking::pourDone() {
    isPouring = false;
    // While one flag is still true the mixture stays closed. After the last pour they are all
    // false, so the arrow appears and the loop below has nothing left to bounce.
    if (std::none_of(mixReady.begin(), mixReady.end(), [](bool r) { return r; })) {
        pointArrowAt({312.54f, 269.48f});
        mixtureReady = true;
    }
    // pourIngredient stopped the bounce of every item, so the ones not yet used have to be started
    // again.
    for (int k = 0; k < kItems; ++k)
        if (mixReady[k]) BouncyJump(mixingItems[k]);
}

void GamePlayScenceCookiesMaking::mixture() {
    mixtureReady = false;
    hideArrow();
    // Gone after 1.66 + 2.66 = 4.32 seconds, before the spoon leaves at 5.
    mixtureFade->runAction(Sequence::create({DelayTime::create(1.66f), FadeOut::create(2.66f)}));
    bowlTimeline->gotoFrameAndPlay(0, 150, false);
    spoonNode->runAction(Sequence::create({
        DelayTime::create(5.f),
        MoveBy::create(0.5f, {-600.f, 0.f}),
        CallFunc::create([this] { spoonNode->setVisible(false); }),
        CallFunc::create([this] {
            // These moves run beside the sequence, not inside it. The half-second wait that
            // follows lets bowl and tray arrive before the bowl can be tapped, 6 seconds after the
            // touch.
            bowlNode->runAction(MoveTo::create(0.5f, {436.39f, 205.4f}));
            MoveInWithExponential(trayNode, 433.27f, 232.93f, 0.5f);
        }),
        DelayTime::create(0.5f),
        CallFunc::create([this] {
            pointArrowAt({619.14f, 314.77f});
            bowlReady = true;
        }),
    }));
}

void GamePlayScenceCookiesMaking::bowl() {
    bowlReady = false;
    hideArrow();
    // stir also runs on its own, and its moves take 4.6 seconds. The 4.7 second wait must stay
    // longer than that, or the bowl would be pulled by two moves at once when it is put away.
    bowlNode->runAction(Sequence::create({
        Spawn::create({RotateBy::create(0.5f, -75.32f), MoveTo::create(0.5f, {420.93f, 158.5f})}),
        CallFunc::create([this] { stir(); }),
        DelayTime::create(4.7f),
        CallFunc::create([this] {
            stopAllEffect();
            doughNode->setVisible(false);
        }),
        // Put away on the shelf at the top right, clear of the home and next buttons.
        Spawn::create({RotateBy::create(0.5f, 75.32f), MoveTo::create(0.5f, {700.f, 492.f})}),
        CallFunc::create([this] {
            // Both slide in during the half-second wait below, so the oven is in place when its
            // flag is set.
            moveInCubicEase(trayNode, 619.14f, 241.22f, 0.5f);
            MoveInWithElasticity(ovenNode, 254.6f, 200.77f, 0.5f);
        }),
        DelayTime::create(0.5f),
        CallFunc::create([this] {
            pointArrowAt({462.05f, 332.8f});
            ovenOpenReady = true;
        }),
    }));
}

// Bowl and dough follow the same rhythm of 1 + 0.3 + 1 + 1 + 0.3 + 1 = 4.6 seconds, and the raw
// cookies fade in over the same time. A change to one duration has to be made in all three and
// checked against the wait in bowl.
void GamePlayScenceCookiesMaking::stir() {
    const Vec2 bowlRight{503.06f, 155.3f}, bowlLeft{420.93f, 158.5f};
    bowlNode->runAction(Sequence::create({MoveTo::create(1.f, bowlRight), DelayTime::create(0.3f),
                                          MoveTo::create(1.f, bowlLeft), MoveTo::create(1.f, bowlRight),
                                          DelayTime::create(0.3f), MoveTo::create(1.f, bowlLeft)}));
    // Loops until bowl calls stopAllEffect after its wait.
    playEffect("cooking-cookies/pouring-milk-in-pan.mp3", true);
    const Vec2 doughRight{481.33f, 299.74f}, doughLeft{401.33f, 299.2f};
    doughNode->setVisible(true);
    doughNode->runAction(Sequence::create({MoveTo::create(1.f, doughRight), DelayTime::create(0.3f),
                                           MoveTo::create(1.f, doughLeft), MoveTo::create(1.f, doughRight),
                                           DelayTime::create(0.3f), MoveTo::create(1.f, doughLeft)}));
    for (Node* cookie : rawCookies) cookie->runAction(FadeIn::create(4.6f));
}

void GamePlayScenceCookiesMaking::openOven() {
    ovenOpenReady = false;
    hideArrow();
    ovenTimeline->play("doorOpens", false);
    playEffect(kDoorOpen, false);
    // The tray takes touches only after this second, which leaves the door clip time to play.
    later(1.f, [this] {
        pointArrowAt({619.14f, 314.77f});
        trayReady = true;
    });
}

void GamePlayScenceCookiesMaking::bake() {
    trayReady = false;
    hideArrow();
    // The oven clips share one timeline, so the waits keep one from replacing the next too early.
    // The oven can be reopened after 0.3 + 0.6 + 0.6 + 3.83 = 5.33 seconds.
    trayNode->runAction(Sequence::create({
        MoveTo::create(0.3f, {352.12f, 255.7f}),
        CallFunc::create([this] {
            trayNode->runAction(FadeOut::create(0.6f));
            ovenTimeline->play("plateAppears", false);
        }),
        DelayTime::create(0.6f),
        CallFunc::create([this] {
            ovenTimeline->play("doorCloses", false);
            playEffect("cooking-cookies/Microwave door close.mp3", false);
        }),
        DelayTime::create(0.6f),
        CallFunc::create([this] {
            playEffect("cooking-cookies/MICROWAVE RUN.mp3", true);
            ovenTimeline->play("fansRotate", false);
            // Raw and baked cookies cross-fade on the kitchen tray while it is faded out, so serve
            // brings it back with the baked ones. The 3.38 seconds end before the 3.83 second wait
            // does.
            for (Node* raw : rawCookies) raw->runAction(FadeOut::create(3.38f));
            for (Node* baked : bakedCookies) baked->runAction(FadeIn::create(3.38f));
        }),
        DelayTime::create(3.83f),
        CallFunc::create([this] {
            stopAllEffect();
            pointArrowAt({463.66f, 276.69f});
            ovenReopenReady = true;
        }),
    }));
}

void GamePlayScenceCookiesMaking::reopenOven() {
    ovenReopenReady = false;
    hideArrow();
    playEffect(kDoorOpen, false);
    ovenTimeline->play("doorOpensAgain", false);
    // The next tap on the same oven node then means serve, because this step's own flag is already
    // cleared.
    later(0.6f, [this] {
        pointArrowAt({355.08f, 290.17f});
        bakedReady = true;
    });
}

void GamePlayScenceCookiesMaking::serve() {
    bakedReady = false;
    hideArrow();
    ovenTray->setVisible(false);
    ovenTray->runAction(FadeOut::create(0.5f));
    // The customer can be tapped only at the end of this sequence, about 20 seconds after the
    // touch: 1.5 until the talk, 6 for it, then her entrance, 3.33 of waving and two popups of 4.3
    // each.
    trayNode->runAction(Sequence::create({
        FadeIn::create(0.5f),
        MoveTo::create(0.5f, {619.14f, 241.22f}),
        CallFunc::create([this] { ovenTimeline->play("doorClosesAgain", false); }),
        DelayTime::create(0.5f),
        CallFunc::create([this] { talk(); }),
        DelayTime::create(6.f),
        CallFunc::create([this] {
            talkPopups[0]->setVisible(false);
            customerNode->runAction(MoveTo::create(0.5f, {1230.f, 300.f}));
        }),
        DelayTime::create(0.5f),
        CallFunc::create([this] { customerTimeline->play("waving", true); }),
        DelayTime::create(3.33f),
        CallFunc::create([this] {
            talkTimelines[1]->gotoFrameAndPlay(0, 130, false);
            playEffect(std::string(kVoices) + "customer-popup.mp3", false);
        }),
        DelayTime::create(4.3f),
        CallFunc::create([this] {
            talkTimelines[2]->gotoFrameAndPlay(0, 130, false);
            playEffect(std::string(kVoices) + "customer-popup-2.mp3", false);
        }),
        DelayTime::create(4.3f),
        CallFunc::create([this] {
            customerReady = true;
            pointArrowAt({865.11f, 238.51f});
        }),
    }));
}

// Steps one popup through frame ranges, each with its own voice. The waits add up to 2 + 1 + 2 + 1
// = 6 seconds, the same 6 that serve waits before hiding the popup, so the two must change
// together.
void GamePlayScenceCookiesMaking::talk() {
    talkPopups[0]->setVisible(true);
    talkTimelines[0]->gotoFrameAndPlay(0, 45, false);
    playEffect(std::string(kVoices) + "girl-popup (1).mp3", false);
    // The callbacks below copy this lambda, since the local one is gone by the time they run.
    auto say = [this](int from, int to, const char* voice) {
        talkTimelines[0]->gotoFrameAndPlay(from, to, false);
        playEffect(std::string(kVoices) + voice, false);
    };
    runAction(Sequence::create({
        DelayTime::create(2.f),
        CallFunc::create([say] { say(45, 75, "girl-popup (4).mp3"); }),
        DelayTime::create(1.f),
        CallFunc::create([say] { say(75, 125, "girl-popup (3).mp3"); }),
        DelayTime::create(2.f),
        CallFunc::create([say] { say(125, 145, "girl-popup (2).mp3"); }),
        DelayTime::create(1.f),
    }));
}

void GamePlayScenceCookiesMaking::pay() {
    customerReady = false;
    hideArrow();
    const Vec2 away{-1000.f, -480.f};
    // The second note starts when the first has finished at 1.3 seconds, and the last popup
    // follows at 2.6. Meanwhile this outer sequence waits 4.5 seconds from 1.3, so levelComplete
    // comes at 5.8 and leaves the popup 3.2 seconds.
    dollarNotes[0]->runAction(Sequence::create({
        MoveTo::create(0.3f, away),
        FadeOut::create(1.f),
        CallFunc::create([this, away] {
            dollarNotes[1]->runAction(Sequence::create({
                MoveTo::create(0.3f, away),
                FadeOut::create(1.f),
                CallFunc::create([this] {
                    talkTimelines[3]->play("iCanBuyLandAnim", false);
                    playEffect(std::string(kVoices) + "girl-last-popup.mp3", false);
                }),
            }));
        }),
        DelayTime::create(4.5f),
        CallFunc::create([this] { levelComplete(); }),
    }));
}
