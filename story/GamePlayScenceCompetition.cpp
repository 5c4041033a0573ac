/*
 * Plays the contest chapter: the newspaper, two flowers, two judges, the winner and the final
 * line-up. Taps matter only while newsButtonActive or an entry of judgeActive is set, or when a
 * flower accepts them; the rest of the chain is driven by timed sequences that call the next step
 * at their end. The flowers are linked in by callbacks from the constructor. The last sequence in
 * lineUp ends the level.
 */
#include "story/GamePlayScenceCompetition.h"

#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

const char* kTap = "selection.mp3";



}  // namespace

// The callbacks name methods that use the flower panels. They run only when a flower is done, so
// setting them before buildSceneContent has built the panels does no harm.
GamePlayScenceCompetition::GamePlayScenceCompetition()
    : StoryScene("GamePlayScenceCompetition"), flower1(*this, 6), flower2(*this, 10) {
    flower1.setOnDone([this] { firstFlowerDone(); });
    flower2.setOnDone([this] { secondFlowerDone(); });
}

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceCompetition::buildSceneContent() {
    // The starting flags are set here, before any action is queued: neither the news button nor a
    // judge answers until a later step arms it.
    newsButtonActive = false;
    judgeActive.fill(false);
    mainNode = keep(SceneFiles::loadNode("judgeOpenion/competition.csb"));

    girlNode = mainNode->getChildByName("girl1");
    girl2Node = mainNode->getChildByName("girl2");
    girl3Node = mainNode->getChildByName("girl3");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_2.csb");
    girl2Timeline = runTimeline(girl2Node, "skeleton/girl2/girl2Anim_1.csb");
    girl3Timeline = runTimeline(girl3Node, "skeleton/girl3/girl3Anim.csb");
    later(girlNode, 0.5f, [this] { girlTimeline->play("smellingFlowers", true); });
    later(girl2Node, 0.5f, [this] { girl2Timeline->play("waving", true); });
    later(girl3Node, 1.5f, [this] { girl3Timeline->play("playingWithHair", true); });

    findPeloraLens();
    // The last name of the path is "lenses" for the second girl and "lens" for the third. The
    // lookup goes by exact name, so the two cannot share one path.
    addEyeLens(childAt(girl2Node, {"centreBone", "faceBone", "lensBone", "lenses"}));
    addEyeLens(childAt(girl3Node, {"centreBone", "faceBone", "lensBone", "lens"}));

    for (int i = 0; i < 2; ++i) {
        // Judges are counted from one in the scene file and score boards from zero: index 0 pairs
        // "j1" with "scoreBoard0".
        judgeNodes[i] = mainNode->getChildByName("j" + std::to_string(i + 1));
        scoreBoards[i] = mainNode->getChildByName("scoreBoard" + std::to_string(i));
    }
    entryNode = mainNode->getChildByName("b2");
    takePartPopup = mainNode->getChildByName("popup1");
    takePartTimeline = runTimeline(takePartPopup, "judgeOpenion/1/iWillTakePart.csb");
    winnerPopup = mainNode->getChildByName("popup2");
    winnerTimeline = runTimeline(winnerPopup, "judgeOpenion/2/winnerPelora.csb");
    newsButton = mainNode->getChildByName("btn");
    newsPaper = mainNode->getChildByName("newsPaper");

    // Pelora waits 0.5 seconds and walks for 0.5, so the news button starts to bounce and becomes
    // tappable one second after set-up.
    girlNode->runAction(Sequence::create({
        DelayTime::create(0.5f),
        MoveTo::create(0.5f, {500.f, 278.f}),
        CallFunc::create([this] {
            ScalingWithBounce(newsButton);
            newsButtonActive = true;
        }),
        DelayTime::create(5.f),
    }));

    flower1.build(mainNode->getChildByName("flower1Making"), "mothersDay/flowerMaking3/flower1Making_0.csb");
    flower2.build(mainNode->getChildByName("flower2Making"), "mothersDay/flowerMaking3/flower2Making_0.csb");

    addArrowHint({1100.f, 1100.f});
}


// --- touches -----------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceCompetition::sceneTouchBegan(Vec2 point) {
    // Every check runs on every touch; none stops the later ones.
    if (newsButtonActive && hits(newsButton, point)) openNews();
    flower1.tap(point);
    flower2.tap(point);
    // judgeOne does not arm the second judge at once but half a second later, so a single touch
    // cannot set off both.
    if (judgeActive[0] && hits(judgeNodes[0], point)) judgeOne();
    if (judgeActive[1] && hits(judgeNodes[1], point)) judgeTwo();
    return TouchResult::NotTaken;  // the sparkle answers every touch
}

// --- the steps -----------------------------------------------------------------------------------------

void GamePlayScenceCompetition::openNews() {
    newsButtonActive = false;
    // The bounce is stopped before the scale is set. Otherwise the button would freeze at some
    // size in between, or the bounce would go on changing it.
    newsButton->stopAllActions();
    newsButton->setScale(0.66f, 0.64f);
    playEffect(kTap, false);
    // The paper grows, stays and shrinks in 0.5 + 3 + 0.5 = 4 seconds, then the popup and its
    // sound start. The first flower follows 6 seconds later, 10 seconds after the tap.
    newsPaper->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        DelayTime::create(3.f),
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] {
            takePartTimeline->play("iWillTakePart", false);
            playEffect("popups2/contest-scene/popups (2).mp3", false);
        }),
        DelayTime::create(6.f),
        CallFunc::create([this] { firstFlowerIn(); }),
    }));
}

// The petal moves in only when the panel has reached full size.
void GamePlayScenceCompetition::firstFlowerIn() {
    flower1.panel()->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        CallFunc::create([this] { flower1.moveInCurrent(); }),
    }));
}

// The first panel is gone after one second. The second then grows for 0.5 seconds, the same time
// as the delay before the blink, so the petal blinks on a fully open panel.
void GamePlayScenceCompetition::firstFlowerDone() {
    flower1.panel()->runAction(Sequence::create({
        DelayTime::create(0.5f),
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] { flower2.panel()->runAction(ScaleTo::create(0.5f, 1.f, 1.f)); }),
        DelayTime::create(0.5f),
        // The second flower's first petal is there already: it only blinks.
        CallFunc::create([this] { flower2.blinkCurrent(); }),
    }));
}

// The flower's panel shrinks away before the entry is shown. Only then does the first judge become
// tappable, with the arrow placed as the hint.
void GamePlayScenceCompetition::secondFlowerDone() {
    flower2.panel()->runAction(Sequence::create({
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] {
            entryNode->setVisible(true);
            // Right of the next button at (550, 580), whose box a tap on the arrow must miss.
            arrowHint->setPosition({640.f, 580.18f});
            judgeActive[0] = true;
        }),
    }));
}

// The judge is disarmed before the board turns, so repeated taps do nothing. RotateTo turns to an
// absolute angle, here 9.17 degrees, and the second judge is armed when the board has come to
// rest.
void GamePlayScenceCompetition::judgeOne() {
    judgeActive[0] = false;
    parkArrow();
    playEffect(kTap, false);
    scoreBoards[0]->runAction(Sequence::create({
        RotateTo::create(0.5f, 9.17f),
        CallFunc::create([this] {
            judgeActive[1] = true;
            arrowHint->setPosition({836.52f, 581.75f});
        }),
    }));
}

// The winner popup starts when the second board has finished its half-second turn. The line-up
// begins 7 seconds after that, 7.5 seconds after the tap.
void GamePlayScenceCompetition::judgeTwo() {
    judgeActive[1] = false;
    parkArrow();
    playEffect(kTap, false);
    scoreBoards[1]->runAction(Sequence::create({
        RotateTo::create(0.5f, 3.16f),
        CallFunc::create([this] {
            winnerTimeline->play("winnerPelora", false);
            playEffect("winner.mp3", false);
        }),
        DelayTime::create(7.f),
        CallFunc::create([this] { lineUp(); }),
    }));
}

// The girls move one after another. Each sequence runs on a single node, so the next girl's is
// started from the callback of the one before. Three walks and two pauses of 0.5 seconds each make
// 2.5 seconds until the level is completed.
void GamePlayScenceCompetition::lineUp() {
    girl3Node->runAction(Sequence::create({
        MoveTo::create(0.5f, {520.f, 420.f}),
        DelayTime::create(0.5f),
        CallFunc::create([this] {
            girl2Node->runAction(Sequence::create({
                MoveTo::create(0.5f, {750.f, 470.f}),
                DelayTime::create(0.5f),
                CallFunc::create([this] {
                    // Pelora comes last and has no pause after her walk. Her callback passes
                    // levelComplete to an action on the scene itself instead of calling it from
                    // her own sequence.
                    girlNode->runAction(Sequence::create({
                        MoveTo::create(0.5f, {510.f, 460.f}),
                        CallFunc::create(
                            [this] { runAction(Sequence::create({CallFunc::create([this] { levelComplete(); })})); }),
                    }));
                }),
            }));
        }),
    }));
}
