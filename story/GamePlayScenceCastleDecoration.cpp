/*
 * Plays the castle chapter as a chain of steps in which each one arms the next: vase, first
 * flower, second flower, three buttons, five apples, basket. The flags vaseActive, buttonActive,
 * appleReady and basketActive say which step answers a touch, and sceneTouchBegan tests them on
 * each touch. A step clears its own flag first, starts its animation, and sets the next flag at
 * once or when an action ends. The two flowers report back through callbacks set in the
 * constructor. Handing over the basket ends the level.
 */
#include "story/GamePlayScenceCastleDecoration.h"

#include <string>

#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {
const char* kTap = "selection.mp3";
constexpr Vec2 kAppleArrow{843.7f, 593.6f};
}  // namespace

// The callbacks are set before the flowers have panels. That works because panel() is only asked
// for when a flower is done, long after buildSceneContent has built both.
GamePlayScenceCastleDecoration::GamePlayScenceCastleDecoration()
    : StoryScene("GamePlayScenceCastleDecoration"), flower1(*this, 6), flower2(*this, 10) {
    flower1.setOnDone([this] {
        flower1.panel()->runAction(Sequence::create({
            // The first panel is gone after 0.5 + 0.5 = 1 second and the second starts to grow.
            // The later delay of 0.5 seconds equals that growth, so the blink comes at 1.5
            // seconds, on a panel of full size.
            DelayTime::create(0.5f),
            ScaleTo::create(0.5f, 0.f, 0.f),
            CallFunc::create([this] { flower2.panel()->runAction(ScaleTo::create(0.5f, 1.f, 1.f)); }),
            DelayTime::create(0.5f),
            // The second flower's first petal is there already: it only blinks.
            CallFunc::create([this] { flower2.blinkCurrent(); }),
        }));
    });
    flower2.setOnDone([this] {
        flower2.panel()->runAction(Sequence::create({
            ScaleTo::create(0.5f, 0.f, 0.f),
            CallFunc::create([this] {
                // The finished flowers show up in the vase only when the second panel has shrunk
                // away, and the first button is armed in the same moment.
                for (Node* f : vaseFlowers) f->setVisible(true);
                buttonPanelTimeline->play("btn0Anim", true);
                buttonActive[0] = true;
            }),
        }));
    });
}

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceCastleDecoration::resetSceneState() {
    // Only the vase is armed at the start; every other flag is set by the step before it.
    // appleIndex has to return to 0 because it selects both the apple to test and the animation to
    // play.
    vaseActive = true;
    buttonActive.fill(false);
    appleReady.fill(false);
    basketActive = false;
    basketGiven = false;
    appleIndex = 0;
}

void GamePlayScenceCastleDecoration::buildSceneContent() {
    // The creation has always written this marker between its stages, 17 times in all;
    // nothing reads it.
    auto mark = [](int times) {
        for (int i = 0; i < times; ++i) Log::line("crruption");
    };
    mainNode = keep(SceneFiles::loadNode("castleDecoration/castleDecoration.csb"));
    mainTimeline = keep(SceneFiles::loadTimeline("castleDecoration/castleDecoration.csb"));
    mainNode->runAction(mainTimeline);
    mark(2);
    loadCompletionCard();
    mark(3);

    buttonPanel = mainNode->getChildByName("btns");
    buttonPanelTimeline = runTimeline(buttonPanel, "castleDecoration/btnsAnimation.csb");
    for (int i = 0; i < 3; ++i) panelButtons[i] = buttonPanel->getChildByName("btn" + std::to_string(i));
    for (int i = 0; i < kApples; ++i) apples[i] = mainNode->getChildByName("a" + std::to_string(i));
    for (int i = 0; i < 5; ++i) firstDecorations[i] = mainNode->getChildByName("b" + std::to_string(i));
    for (int i = 0; i < 2; ++i) secondDecorations[i] = mainNode->getChildByName("f" + std::to_string(i));
    mark(3);
    // Child names are matched to the letter, so the spelling "baskteFront" here and "centrBone"
    // below must stay as in the scene files.
    basketFront = mainNode->getChildByName("baskteFront");
    basketBack = mainNode->getChildByName("basketBack");
    // Both halves stay hidden until the third button is pressed.
    basketFront->setVisible(false);
    basketBack->setVisible(false);

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_2.csb");
    girlTimeline->play("smellingFlowers", true);
    customerNode = mainNode->getChildByName("girl2");
    runTimeline(customerNode, "skeleton/girl2/girl2Anim_1.csb");  // run, never played
    Node* hand = childAt(girlNode, {"centrBone", "rightArmBone", "rightArmJointBone", "rightHand"});
    // A second basket, already in Pelora's hand, which giveBasket shows in place of the one on the
    // ground. Either half may be null, and giveBasket checks for that.
    handBasketFront = hand ? hand->getChildByName("basketFront") : nullptr;
    handBasketBack = hand ? hand->getChildByName("basketBack") : nullptr;
    findPeloraLens();
    customerLensNode = childAt(customerNode, {"centreBone", "faceBone", "lensBone", "lenses"});
    if (customerLensNode) customerLensRest = customerLensNode->getPosition();
    addEyeLens(customerLensNode);
    mark(3);

    thankYouNode = mainNode->getChildByName("ThankYou");
    thankYouTimeline = runTimeline(thankYouNode, "castleDecoration/castleDecoration/ThankYou.csb");
    almirah = mainNode->getChildByName("almirah");
    almirahTimeline = runTimeline(almirah, "shopMaking2/itemsPlacing/flowerMaking_0.csb");
    // The blink loops until tapVase stops it at frame 0.
    almirahTimeline->play("vaseBlink", true);
    vase = almirah->getChildByName("vase");
    // The vase's flowers are "f1" to "f3", counted from one. The second decorations "f0" and "f1"
    // share names with them but are children of the main node, so the parent decides which is
    // found.
    for (int i = 0; i < 3; ++i) vaseFlowers[i] = vase->getChildByName("f" + std::to_string(i + 1));
    mark(3);

    flower1.build(mainNode->getChildByName("flower1Making"), "shopMaking2/flower1/flower1Making.csb");
    flower2.build(mainNode->getChildByName("flower2Making"), "shopMaking2/flower2/flower2Making.csb");

    addArrowHint({1100.f, 1100.f});
    mark(3);
}


// --- touches -----------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceCastleDecoration::sceneTouchBegan(Vec2 point) {
    // Every check runs on every touch; a flag one sets is already seen by the later ones.
    if (vaseActive && boxHolds(getChildRect(almirah, vase), point)) tapVase();
    flower1.tap(point);
    flower2.tap(point);
    // Pressing button 0 arms button 1 inside this same loop. A point lying in both boxes would
    // press both with one tap, so the boxes must stay apart.
    for (int i = 0; i < 3; ++i)
        if (buttonActive[i] && hits(panelButtons[i], point)) pressButton(i);
    // Only the current apple is tested. appleIndex stops at 4, so the index stays in range, and
    // after the last apple its flag is false.
    if (appleReady[appleIndex] && hits(apples[appleIndex], point)) pickApple(appleIndex);
    if (basketActive && (hits(basketFront, point) || hits(basketBack, point))) giveBasket();
    return TouchResult::NotTaken;  // the sparkle answers every touch
}

// Puts both lenses straight back to the rest positions read during set-up. The customer's lens is
// optional here, Pelora's is not.
void GamePlayScenceCastleDecoration::sceneTouchCancelled(Vec2) {
    lensNode->setPosition(lensRest);
    if (customerLensNode) customerLensNode->setPosition(customerLensRest);
}

// --- the steps -----------------------------------------------------------------------------------------

void GamePlayScenceCastleDecoration::tapVase() {
    // Cleared before anything else, so the vase answers one tap only. The first petal moves in
    // after the panel has grown for 0.5 seconds.
    vaseActive = false;
    playEffect(kTap, false);
    almirahTimeline->gotoFrameAndPause(0);
    flower1.panel()->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        CallFunc::create([this] { flower1.moveInCurrent(); }),
    }));
}

// Each button switches itself off and arms its successor right away, without waiting for an
// animation. The last one opens the apple step instead, with appleIndex still at 0, so
// "apple0Anim" is played.
void GamePlayScenceCastleDecoration::pressButton(int i) {
    buttonActive[i] = false;
    playEffect(kTap, false);
    if (i == 0) {
        buttonPanelTimeline->play("btn1Anim", true);
        buttonActive[1] = true;
        for (Node* d : firstDecorations) d->setVisible(true);
    } else if (i == 1) {
        buttonPanelTimeline->play("btn2Anim", true);
        buttonActive[2] = true;
        for (Node* d : secondDecorations) d->setVisible(true);
    } else {
        buttonPanelTimeline->play("btn2Stops", true);
        appleReady[0] = true;
        arrowHint->setPosition(kAppleArrow);
        basketFront->setVisible(true);
        basketBack->setVisible(true);
        mainTimeline->play("apple" + std::to_string(appleIndex) + "Anim", true);
    }
}

// With the flag cleared and the next one not yet set, no apple can be picked for the 0.6 seconds
// before nextApple runs.
void GamePlayScenceCastleDecoration::pickApple(int k) {
    appleReady[k] = false;
    parkArrow();
    mainTimeline->play("apple" + std::to_string(k) + "Moves", false);
    playEffect(kTap, false);
    later(0.6f, [this] { nextApple(); });
}

void GamePlayScenceCastleDecoration::nextApple() {
    // With five apples, indexes 0 to 3 move on to 1 to 4 and return. After index 4 the code falls
    // through to the finale.
    if (appleIndex < kApples - 1) {
        ++appleIndex;
        mainTimeline->play("apple" + std::to_string(appleIndex) + "Anim", true);
        appleReady[appleIndex] = true;
        arrowHint->setPosition(kAppleArrow);
        return;
    }
    // Two sequences now run side by side. The customer arrives after 0.5 seconds and arms the
    // basket; Pelora's sequence reaches its last callback only after 0.5 + 5 = 5.5 seconds, by
    // which time the basket may already have been handed over.
    girlNode->runAction(Sequence::create({
        MoveTo::create(0.5f, {550.f, 300.f}),
        CallFunc::create([this] {
            thankYouTimeline->play("ThankYou", false);
            playEffect("popups2/castle-decorating/popups.mp3", false);
        }),
        DelayTime::create(5.f),
        CallFunc::create([this] {
            // The customer armed the basket already; once it is in Pelora's hand it
            // must not answer again.
            if (!basketGiven) basketActive = true;
            arrowHint->setPosition({626.61f, 230.85f});
        }),
    }));
    customerNode->runAction(Sequence::create({
        MoveTo::create(0.5f, {1300.f, 350.f}),
        CallFunc::create([this] {
            arrowHint->setPosition({621.f, 214.32f});
            basketActive = true;
        }),
    }));
}

void GamePlayScenceCastleDecoration::giveBasket() {
    basketActive = false;
    // Tells the late callback in nextApple not to arm the basket again. That callback still moves
    // the arrow, but the arrow is hidden below and a new position does not show it.
    basketGiven = true;
    parkArrow();
    arrowHint->setVisible(false);
    playEffect(kTap, false);
    basketFront->runAction(Sequence::create({
        MoveTo::create(0.5f, {361.55f, 150.99f}),
        CallFunc::create([this] {
            basketBack->setVisible(false);
            basketFront->setVisible(false);
            if (handBasketBack) handBasketBack->setVisible(true);
            if (handBasketFront) handBasketFront->setVisible(true);
        }),
    }));
    // Both halves travel for 0.5 seconds. Only this one carries levelComplete, so the level ends
    // once.
    basketBack->runAction(Sequence::create({
        MoveTo::create(0.5f, {366.59f, 102.17f}),
        CallFunc::create([this] { levelComplete(); }),
    }));
}
