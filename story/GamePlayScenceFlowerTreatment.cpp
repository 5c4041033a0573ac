/*
 * Runs the flower bed chapter as one chain of taps and timers. introduction() plays the opening
 * and arms the first spray; from then on a tap on the armed tool starts a use, and a timer ends it
 * and arms the next one. Three ready arrays, one per tool, hold the whole progress, and a step
 * clears its own flag before doing anything else, so a second tap during a use finds nothing
 * armed. The third use of a tool leads to the next tool, and the third cut ends the level. The
 * bottle and scissors live in the plant timeline, the shower in the tools timeline.
 */
#include "story/GamePlayScenceFlowerTreatment.h"

#include <string>

#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

const char* kSpraySound = "flower-treatment/spray-bottle.mp3";
const char* kWaterSound = "flower-treatment/water-sound.mp3";
const char* kScissorSound = "flower-treatment/scissor-loop.mp3";
// Folder only: treatPopup() appends the file name to it.
const char* kVoices = "popups2/treatment-scene/";


// One use of a tool: the frames to play and the time until its sound stops. Frames of kSprays and
// kCuts belong to plantTimeline, those of kWaters to toolsTimeline. Within a table each range
// starts on the frame where the one before ended, such as 550 to 610 and then 610 to 680, so the
// picture does not jump between uses.
struct Range {
    int from, to;
    float closeAfter;  // seconds from the tap to the step's close
};
constexpr Range kSprays[GamePlayScenceFlowerTreatment::kUses] = {{550, 610, 2.f}, {610, 680, 2.33f}, {680, 800, 2.5f}};
constexpr Range kWaters[GamePlayScenceFlowerTreatment::kUses] = {{1140, 1170, 1.3f}, {1170, 1235, 2.16f},
                                                                 {1235, 1300, 2.16f}};
constexpr Range kCuts[GamePlayScenceFlowerTreatment::kUses] = {{1000, 1110, 3.5f}, {1110, 1165, 2.f},
                                                               {1165, 1245, 2.66f}};

}  // namespace

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceFlowerTreatment::resetSceneState() {
    waterReady.fill(false);
    sprayReady.fill(false);
    cutReady.fill(false);
}

void GamePlayScenceFlowerTreatment::buildSceneContent() {
    mainNode = keep(SceneFiles::loadNode("planting/planting_0.csb"));
    mainTimeline = keep(SceneFiles::loadTimeline("planting/planting_0.csb"));
    mainNode->runAction(mainTimeline);
    mainTimeline->gotoFrameAndPause(205);

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_1.csb");
    findPeloraLens();

    toolsNode = mainNode->getChildByName("trowelWorking");
    toolsTimeline = runTimeline(toolsNode, "planting/trowelAnim.csb");
    toolsTimeline->gotoFrameAndPause(0);
    showerNode = toolsNode->getChildByName("shower");
    trowelNode = toolsNode->getChildByName("trowel");
    treatPopupNode = mainNode->getChildByName("treatFlowers");
    treatPopupTimeline = runTimeline(treatPopupNode, "planting/flowersTreatment/1/treatThempopUp.csb");
    // The bed goes on from where the planting left it.
    plantNode = mainNode->getChildByName("growingPlants");
    plantTimeline = runTimeline(plantNode, "planting/plantGrowing/plantGrowing.csb");
    plantTimeline->gotoFrameAndPause(330);
    scissorsNode = plantNode->getChildByName("scissor1");
    sprayBottleNode = plantNode->getChildByName("sparyBottle");

    // Comes after the lookups above, because its steps use those nodes and timelines.
    introduction();
}

void GamePlayScenceFlowerTreatment::addButtonExtras() {
    loadCompletionCard();
}

// trowelNode is found in buildSceneContent(), so that has to run before this.
void GamePlayScenceFlowerTreatment::addMainNode() {
    StoryScene::addMainNode();
    trowelNode->setVisible(false);
}

// The delays add up: Pelora moves in at 6.66 s, the popup opens at 7.66 s, the bottle enters at
// 14.66 s and can be tapped from 15.26 s. Calls inside the sequence return at once, so each delay
// has to cover the movement or popup started just before it.
void GamePlayScenceFlowerTreatment::introduction() {
    runAction(Sequence::create({
        CallFunc::create([this] {
            mainTimeline->gotoFrameAndPlay(205, 405, false);
            plantTimeline->gotoFrameAndPlay(330, 450, false);
        }),
        DelayTime::create(6.66f),
        CallFunc::create([this] { MoveInWithElasticity(girlNode, 1100.f, 327.41f, 1.0f); }),
        DelayTime::create(1.0f),
        CallFunc::create([this] { treatPopup(); }),
        DelayTime::create(7.0f),
        CallFunc::create([this] {
            treatPopupNode->setVisible(false);
            plantTimeline->play("sprayMovesIn", false);
        }),
        DelayTime::create(0.6f),
        CallFunc::create([this] {
            plantTimeline->play("sprayBlinks", true);
            sprayReady[0] = true;
        }),
    }));
}

// Runs its own sequence beside the one in introduction(). The last voice starts 1 + 3 + 1.66 =
// 5.66 s after the popup opens, and introduction() hides the popup at 7 s, so longer delays here
// must be matched there.
void GamePlayScenceFlowerTreatment::treatPopup() {
    girlTimeline->play("smellingFlowers", false);
    treatPopupNode->setVisible(true);
    treatPopupTimeline->gotoFrameAndPlay(0, 75, false);
    auto voice = [this](const char* file) { playEffect(std::string(kVoices) + file, false); };
    runAction(Sequence::create({
        CallFunc::create([voice] { voice("popups (2).mp3"); }),
        DelayTime::create(1.f),
        CallFunc::create([voice] { voice("popups (1).mp3"); }),
        DelayTime::create(3.f),
        CallFunc::create([this, voice] {
            treatPopupTimeline->gotoFrameAndPlay(75, 125, false);
            voice("popups (5).mp3");
        }),
        DelayTime::create(1.66f),
        CallFunc::create([this, voice] {
            treatPopupTimeline->gotoFrameAndPlay(125, 145, false);
            voice("treat them.mp3");
        }),
    }));
}

// --- touches ---------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceFlowerTreatment::sceneTouchBegan(Vec2 point) {
    // At most one flag is set at a time, so at most one step takes the tap.
    for (int k = 0; k < kUses; ++k)
        if (sprayReady[k] && hits(sprayBottleNode, point)) spray(k);
    for (int k = 0; k < kUses; ++k)
        if (waterReady[k] && hits(showerNode, point)) water(k);
    for (int k = 0; k < kUses; ++k)
        if (cutReady[k] && hits(scissorsNode, point)) cut(k);
    return TouchResult::NotTaken;  // the sparkle answers every tap
}

// --- the steps ---------------------------------------------------------------------------------------

void GamePlayScenceFlowerTreatment::stopTool(Node* tool) {
    // Ends the bounce that invited the tap. The stop can catch the tool at any size, hence the
    // return to scale 1.
    tool->stopAllActions();
    tool->setScale(1.f, 1.f);
}

void GamePlayScenceFlowerTreatment::spray(int k) {
    sprayReady[k] = false;
    // The first use has no bounce to stop: its invitation was the blink in the timeline, which the
    // jump to new frames replaces. The same holds in water().
    if (k > 0) stopTool(sprayBottleNode);
    plantTimeline->gotoFrameAndPlay(kSprays[k].from, kSprays[k].to, false);
    // The sound loops, so it goes on until the timer below calls stopAllEffect().
    playEffect(kSpraySound, true);
    if (k < kUses - 1) {
        later(kSprays[k].closeAfter, [this, k] {
            stopAllEffect();
            ScalingWithBounce(sprayBottleNode);
            sprayReady[k + 1] = true;
        });
        return;
    }
    // Both timers count from the third tap: the sound stops at 2.5 s and the shower is armed at 4
    // s, not at 6.5 s.
    later(kSprays[k].closeAfter, [this] { stopAllEffect(); });
    later(4.f, [this] {
        toolsTimeline->play("showerBlinks", true);
        waterReady[0] = true;
    });
}

void GamePlayScenceFlowerTreatment::water(int k) {
    waterReady[k] = false;
    if (k > 0) stopTool(showerNode);
    toolsTimeline->gotoFrameAndPlay(kWaters[k].from, kWaters[k].to, false);
    playEffect(kWaterSound, true);
    later(kWaters[k].closeAfter, [this, k] {
        stopAllEffect();
        if (k < kUses - 1) {
            ScalingWithBounce(showerNode);
            waterReady[k + 1] = true;
            return;
        }
        // Here the waits are nested, so they add up: after the third watering the scissors come in
        // at 2.16 s and can be tapped at 2.76 s, once they have arrived.
        plantTimeline->play("scissorMovesIn2", false);
        later(0.6f, [this] {
            plantTimeline->play("scissorBlink2", true);
            cutReady[0] = true;
        });
    });
}

void GamePlayScenceFlowerTreatment::cut(int k) {
    // The scissors are never stopped between cuts: they keep bouncing.
    cutReady[k] = false;
    plantTimeline->gotoFrameAndPlay(kCuts[k].from, kCuts[k].to, false);
    playEffect(kScissorSound, true);
    later(kCuts[k].closeAfter, [this, k] {
        // The last cut returns before arming anything, since k + 1 would be past the end of
        // cutReady. finish() stops the looping sound in its place.
        if (k == kUses - 1) {
            finish();
            return;
        }
        stopAllEffect();
        ScalingWithBounce(scissorsNode);
        cutReady[k + 1] = true;
    });
}

void GamePlayScenceFlowerTreatment::finish() {
    stopAllEffect();
    levelComplete();
}
