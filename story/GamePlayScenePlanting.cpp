/*
 * Drives a fixed chain of tapped steps: three digs, three sowings, three feedings and nine
 * waterings, each opened by its own ready flag. buildSceneContent loads the nodes and starts a
 * timed intro, whose last callback sets the first dig flag. From then on sceneTouchBegan matches a
 * tap against the flags and the tool's node, and the step's method clears its flag, plays its
 * frames and, in a delayed callback, opens the next step. Sowing and feeding share sowIndex, so it
 * has to be reset between them. The looping work sounds are ended by stopAllEffect in those later
 * callbacks.
 */
#include "story/GamePlayScenePlanting.h"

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

const char* kDigSound = "planting-scene/dig-mud-1.mp3";
const char* kWaterSound = "planting-scene/water-sound.mp3";
const char* kTutorialVoices = "popups2/planting-scene/";
// Both points have the same height, so the girl slides level, 500 units out and 500 back.
constexpr Vec2 kGirlHere{1100.f, 327.41f};
constexpr Vec2 kGirlAway{1600.f, 327.41f};


// One watering of the nine: the tool frames, the plant frames (none: -1), whether the
// can is first stopped from bouncing, and how long the step takes before its close.
struct Watering {
    int toolFrom, toolTo;
    int plantFrom, plantTo;
    bool stopsShower;
    // Seconds counted from the tap. It must stay above the 0.1 after which water() starts the
    // sound, or the loop would begin after the close meant to stop it.
    float closeAfter;
};

// Rows 0 to 2, 3 to 5 and 6 to 8 are the three days, and each day replays tool frames 1140 to
// 1300. The plant stays still on the first day, then runs from 0 to 160 and from 165 to 325. The
// waits agree with about 30 frames a second: 65 tool frames take 2.16, and the 80 plant frames of
// the last row need 2.66.
constexpr Watering kWateringSteps[GamePlayScenePlanting::kWaterings] = {
    {1140, 1170, -1, -1, false, 1.0f},  {1170, 1235, -1, -1, true, 2.16f}, {1235, 1300, -1, -1, true, 2.16f},
    {1140, 1170, 0, 40, false, 1.3f},   {1170, 1235, 40, 105, true, 2.16f}, {1235, 1300, 105, 160, true, 2.16f},
    {1140, 1170, 165, 200, true, 1.3f}, {1170, 1235, 200, 245, true, 2.16f}, {1235, 1300, 245, 325, true, 2.66f},
};

}  // namespace

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenePlanting::resetSceneState() {
    digReady.fill(false);
    seedReady.fill(false);
    fertilizerReady.fill(false);
    waterReady.fill(false);
    sowIndex = 0;
    // Seconds from tap to close for each feeding, read by feed(); each must exceed the 0.83 at
    // which the digging sound starts.
    fertilizerDelays = {2.33f, 3.33f, 2.16f};
}

void GamePlayScenePlanting::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("planting/planting.csb"));
    mainTimeline = keep(SceneFiles::loadTimeline("planting/planting.csb"));
    mainNode->runAction(mainTimeline);
    toolsNode = mainNode->getChildByName("trowelWorking");
    toolsTimeline = runTimeline(toolsNode, "planting/trowelAnim.csb");
    loadCompletionCard();

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_1.csb");
    plantNode = mainNode->getChildByName("growingPlants");
    plantTimeline = runTimeline(plantNode, "planting/plantGrowing/plantGrowing.csb");
    // Held at the first frame until the fourth watering, the first with plant frames of its own.
    plantTimeline->gotoFrameAndPause(0);
    tutorialPopup = mainNode->getChildByName("popUp");
    tutorialTimeline = runTimeline(tutorialPopup, "planting/planting/popUpAnim.csb");
    dayOneCard = mainNode->getChildByName("afterOnDay");
    dayOneTimeline = runTimeline(dayOneCard, "planting/2/afterOneDay.csb");
    dayTwoCard = mainNode->getChildByName("after2Days");
    dayTwoTimeline = runTimeline(dayTwoCard, "planting/NewFolder/after2Days.csb");

    findPeloraLens();

    // The waits add up to 10.49 seconds before the first dig opens: 0.5 to walk in, 3.33 for the
    // flowers and 6.66 for the tutorial. The tool nodes are looked up only below, which works
    // because startDigging needs them much later.
    girlNode->runAction(Sequence::create({
        MoveTo::create(0.5f, kGirlHere),
        CallFunc::create([this] { girlTimeline->play("smellingFlowers", false); }),
        DelayTime::create(3.33f),
        CallFunc::create([this] { tutorial(); }),
        DelayTime::create(6.66f),
        CallFunc::create([this] { startDigging(); }),
    }));

    trowelNode = toolsNode->getChildByName("trowel");
    seedBagNode = toolsNode->getChildByName("seedbag");
    fertilizerNode = toolsNode->getChildByName("fertilizer");
    showerNode = toolsNode->getChildByName("shower");

    addArrowHint({102.85f, 260.49f}, false);
}

void GamePlayScenePlanting::tutorial() {
    tutorialPopup->setVisible(true);
    tutorialTimeline->play("growPlants", false);
    // The callbacks below each hold a copy of this lambda, since the local is gone by the time the
    // later ones run. The last voice starts at 1.5 + 1.0 + 1.6 = 4.1 seconds, inside the 6.66
    // after which startDigging hides the popup.
    auto say = [this](int from, int to, const char* voice) {
        tutorialTimeline->gotoFrameAndPlay(from, to, false);
        playEffect(std::string(kTutorialVoices) + voice, false);
    };
    runAction(Sequence::create({
        CallFunc::create([say] { say(0, 45, "first.mp3"); }),
        DelayTime::create(1.5f),
        CallFunc::create([say] { say(45, 75, "grow.mp3"); }),
        DelayTime::create(1.0f),
        CallFunc::create([say] { say(75, 125, "flow.mp3"); }),
        DelayTime::create(1.6f),
        CallFunc::create([say] { say(125, 140, "popups (3).mp3"); }),
    }));
}

void GamePlayScenePlanting::startDigging() {
    tutorialPopup->setVisible(false);
    girlTimeline->play("smellingFlowers", true);
    blink("troewlBlinks0");
    digReady[0] = true;
}

// --- helpers ---------------------------------------------------------------------------------------

void GamePlayScenePlanting::blink(const std::string& animation) const { toolsTimeline->play(animation, true); }

void GamePlayScenePlanting::bounceShower() { ScalingWithBounce(showerNode); }

void GamePlayScenePlanting::stopShower() {
    // A bounce can be stopped halfway through a change of size, so the scale is put back to 1
    // after the actions are dropped.
    showerNode->stopAllActions();
    showerNode->setScale(1.f, 1.f);
}

// --- touches ---------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenePlanting::sceneTouchBegan(Vec2 point) {
    // At most one step flag is set at a time, so at most one test takes the tap.
    for (int k = 0; k < kHoles; ++k)
        if (digReady[k] && hits(trowelNode, point)) {
            dig(k);
            return TouchResult::NotTaken;
        }
    // sowIndex serves both tools, so it must point at the one open sowing or feeding. After the
    // third feeding it stays at 2, where both flags are down, and taps fall through to the
    // watering loop.
    if (seedReady[sowIndex] && hits(seedBagNode, point)) {
        sow(sowIndex);
    } else if (fertilizerReady[sowIndex] && hits(fertilizerNode, point)) {
        feed(sowIndex);
    } else {
        for (int k = 0; k < kWaterings; ++k)
            if (waterReady[k] && hits(showerNode, point)) {
                water(k);
                break;
            }
    }
    // The sparkle answers every tap in this scene.
    return TouchResult::NotTaken;
}

// --- the steps ---------------------------------------------------------------------------------------

void GamePlayScenePlanting::dig(int k) {
    // Cleared before anything plays, so further taps do nothing until the last callback opens the
    // next step. The other steps do the same.
    digReady[k] = false;
    // Dig 1 starts with the hint's sound; the later digs answer the arrow instead.
    static constexpr float kToSecond[kHoles] = {2.f, 2.f, 1.66f};
    // Added to kToSecond this gives the whole dig: 4 seconds for the first, 3.66 for each of the
    // other two.
    static constexpr float kToEnd[kHoles] = {2.f, 1.66f, 2.f};
    const std::string n = std::to_string(k);
    toolsTimeline->play("holeDigging" + n, false);
    if (k == 0) playEffect("selction.mp3", false);
    else arrowHint->setVisible(false);
    runAction(Sequence::create({
        DelayTime::create(kToSecond[k]),
        CallFunc::create([this, n] {
            // The second half's name doubles the digit: hole 1 plays "holeDigging1", then
            // "holeDigging11".
            toolsTimeline->play("holeDigging" + n + n, false);
            playEffect(kDigSound, true);
        }),
        DelayTime::create(kToEnd[k]),
        CallFunc::create([this, k] {
            // The digging sound loops, so it has to be stopped before the next tool is offered.
            stopAllEffect();
            if (k < kHoles - 1) {
                arrowHint->setVisible(true);
                digReady[k + 1] = true;
            } else {
                blink("seedBagBlinks0");
                seedReady[0] = true;
            }
        }),
    }));
}

void GamePlayScenePlanting::sow(int k) {
    seedReady[k] = false;
    toolsTimeline->play("seedingAnim" + std::to_string(k), false);
    later(0.83f, [this] { playEffect(kDigSound, true); });
    // Both delays count from the tap, so the digging sound runs for 3.33 - 0.83 = 2.5 seconds.
    later(3.33f, [this, k] {
        stopAllEffect();
        if (k < kHoles - 1) {
            sowIndex = k + 1;
            blink("seedBagBlinks" + std::to_string(k + 1));
            seedReady[k + 1] = true;
        } else {
            // Back to 0 because feeding starts again at the first hole; left at 2, sceneTouchBegan
            // would test fertilizerReady[2] and miss the open flag.
            sowIndex = 0;
            toolsTimeline->play("fertilizerBlinks0", false);  // the first fertilizer hint plays once
            fertilizerReady[0] = true;
        }
    });
}

void GamePlayScenePlanting::feed(int k) {
    fertilizerReady[k] = false;
    toolsTimeline->play("fertilizerAnim" + std::to_string(k), false);
    later(0.83f, [this] { playEffect(kDigSound, true); });
    later(fertilizerDelays[k], [this, k] {
        stopAllEffect();
        if (k < kHoles - 1) {
            sowIndex = k + 1;
            blink("fertilizerBlinks" + std::to_string(k + 1));
            fertilizerReady[k + 1] = true;
        } else {
            blink("showerBlinks");
            waterReady[0] = true;
        }
    });
}

void GamePlayScenePlanting::water(int k) {
    const Watering& w = kWateringSteps[k];
    waterReady[k] = false;
    // The can bounces only after a watering that leads straight to another; the first one of a day
    // is announced by the blinking animation instead.
    if (w.stopsShower) stopShower();
    toolsTimeline->gotoFrameAndPlay(w.toolFrom, w.toolTo, false);
    if (w.plantFrom >= 0) plantTimeline->gotoFrameAndPlay(w.plantFrom, w.plantTo, false);
    later(0.1f, [this] { playEffect(kWaterSound, true); });
    later(w.closeAfter, [this, k] {
        // Waterings 2 and 5 end a day and hand over to nightAndDay, which sets the next flag
        // itself; the last one ends the scene. The others open the following watering at once.
        switch (k) {
            case 0:  // the first watering leaves its sound running into the second
                bounceShower();
                waterReady[1] = true;
                break;
            case 2:
                nightAndDay(dayOneCard, dayOneTimeline, "afterOneDayAnim", "pops.mp3", 3);
                break;
            case 5:
                nightAndDay(dayTwoCard, dayTwoTimeline, "after2Days", "planting-scene/speaking/popup-5.mp3", 6);
                break;
            case kWaterings - 1:
                finish();
                break;
            default:
                stopAllEffect();
                bounceShower();
                waterReady[k + 1] = true;
                break;
        }
    });
}

void GamePlayScenePlanting::nightAndDay(Node* card, Timeline* cardTimeline, const char* cardAnimation,
                                       const char* cardSound, int nextWatering) {
    // No water flag is set from here until the last callback, 20.32 seconds on, so taps on the can
    // are ignored through the night.
    stopAllEffect();
    mainTimeline->play("dayToNight", false);
    // Copied into strings that the card's callback captures, so the text does not depend on the
    // caller's pointers when it is used 17.82 seconds later.
    std::string animation = cardAnimation, sound = cardSound;
    runAction(Sequence::create({
        DelayTime::create(6.66f),
        CallFunc::create([this] { girlNode->runAction(MoveTo::create(0.5f, kGirlAway)); }),
        DelayTime::create(4.f),
        CallFunc::create([this] { mainTimeline->play("NIghtToDay", false); }),
        DelayTime::create(6.66f),
        CallFunc::create([this] { girlNode->runAction(MoveTo::create(0.5f, kGirlHere)); }),
        DelayTime::create(0.5f),
        CallFunc::create([this, card, cardTimeline, animation, sound] {
            card->setVisible(true);
            cardTimeline->play(animation, false);
            playEffect(sound, false);
        }),
        DelayTime::create(2.5f),
        CallFunc::create([this, card, nextWatering] {
            card->setVisible(false);
            blink("showerBlinks");
            waterReady[nextWatering] = true;
        }),
    }));
}

void GamePlayScenePlanting::finish() {
    // The ninth watering's sound is still looping here and has to end before the level does.
    stopAllEffect();
    levelComplete();
}
