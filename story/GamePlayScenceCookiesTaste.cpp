/*
 * Plays a two-part spoken wish, then lets the player drag six cookies, one at a time, to a mouth
 * area. setUpOnEnter starts a timed chain through intro1, intro2 and intro3, and the last of these
 * makes the cookies pickable. From there pick leads to drag, which ends in eat and eaten, or on
 * release in giveBack and returned. isDragging stays set until one of those endings has finished,
 * so their callbacks can rely on selectedCookie not changing. Once all six are eaten,
 * levelComplete runs.
 */
#include "story/GamePlayScenceCookiesTaste.h"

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
const char* kScene = "cookieTaste/cookiesTasteScene.csb";
const char* kVoices = "popups2/eating-ccokies/";
// Lies inside mouthRect (x 743.43 to 777.90, y 412.34 to 429.21), so an eaten cookie shrinks into
// the area that caught it.
constexpr Vec2 kMouthTarget{757.68f, 417.31f};
}  // namespace

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceCookiesTaste::resetSceneState() {
    // selectedCookie is not reset: it is read once isDragging is set, and pick sets the two
    // together.
    isDragging = false;
    cookieReady.fill(false);
    cookieEaten.fill(false);
    // buildSceneContent places the big cookies from this list and giveBack slides them back to it,
    // so it must be filled before the scene is built.
    cookieHomes = {Vec2{666.81f, 115.12f}, Vec2{726.99f, 133.48f}, Vec2{732.18f, 103.77f},
                   Vec2{785.62f, 102.99f}, Vec2{794.13f, 132.42f}, Vec2{839.82f, 118.48f}};
    mouthRect = Rect{743.43f, 412.34f, 34.47f, 16.87f};
}

void GamePlayScenceCookiesTaste::buildSceneContent() {
    // Loaded but not attached yet; addMainNode puts it in the layer and starts its timeline.
    mainNode = keep(SceneFiles::loadNode(kScene));
    mainTimeline = keep(SceneFiles::loadTimeline(kScene));

    // Pelora's little idle remarks, every 20 s until the layer's actions stop.

    girlNode = mainNode->getChildByName("girl");
    girlTimeline = SceneFiles::loadTimeline("skeleton/pelora/peloraAnim_0.csb");
    girlNode->runAction(girlTimeline);

    plateNode = mainNode->getChildByName("plate");
    plateTimeline = SceneFiles::loadTimeline("cookieTaste/cookiePlateAnim.csb");
    plateNode->runAction(plateTimeline);

    loadCompletionCard();

    // A missing plate or cookie leaves a null entry. pick skips those, so returned can use the
    // entry without a check.
    Node* plate = plateNode->getChildByName("plate");
    for (int i = 0; i < kCookies; ++i)
        plateCookies[i] = plate ? plate->getChildByName("cookie" + std::to_string(i)) : nullptr;

    // The draggable cookies are children of the layer, not of the plate, so drag can set their
    // position straight from the touch point. They stay hidden until pick swaps one in for its
    // small twin.
    for (int i = 0; i < kCookies; ++i) {
        bigCookies[i] = Sprite::create("cookieTaste/cookies/" + std::to_string(i) + ".png");
        bigCookies[i]->setPosition(cookieHomes[i]);
        addChild(bigCookies[i], 2);
        bigCookies[i]->setVisible(false);
    }

    wishPopupOne = mainNode->getChildByName("popUp1");
    wishTimelineOne = keep(SceneFiles::loadTimeline("cookieTaste/Popups/iWishPopUp.csb"));
    wishPopupTwo = mainNode->getChildByName("popUp2");
    wishTimelineTwo = keep(SceneFiles::loadTimeline("cookieTaste/Popups/iWishPopUp_0.csb"));

    findPeloraLens();
}

void GamePlayScenceCookiesTaste::addMainNode() {
    mainNode->setPosition({0, 0});
    mainNode->setAnchorPoint({0, 0});
    mainNode->runAction(mainTimeline);
    addChild(mainNode, 0);
}

void GamePlayScenceCookiesTaste::setUpOnEnter() {
    mainTimeline->play("blink", true);
    // (the frame has placed the completion card before this step)
    wishPopupOne->runAction(wishTimelineOne);
    // Zero scale keeps the bubble out of sight until intro1 sets it back to 1; intro2 does the
    // same for the second one.
    wishPopupOne->setScale(0.f);
    wishPopupTwo->runAction(wishTimelineTwo);
    wishPopupTwo->setScale(0.f);
    // Added up, the delays start intro1 at 1.3 s, intro2 at 7.96 s and intro3 at 16.28 s. The
    // chain runs on girlNode, so stopping that node's actions before the end would leave the
    // cookies unpickable.
    girlNode->runAction(Sequence::create({
        DelayTime::create(0.5f),
        MoveTo::create(0.5f, {1250.f, 238.85f}),
        DelayTime::create(0.3f),
        CallFunc::create([this] { intro1(); }),
        DelayTime::create(6.66f),
        CallFunc::create([this] { intro2(); }),
        DelayTime::create(8.32f),
        CallFunc::create([this] { intro3(); }),
    }));
}

// --- the intro -------------------------------------------------------------------------------

void GamePlayScenceCookiesTaste::intro1() {
    girlTimeline->play("smellingFlowers", true);
    wishPopupOne->setScale(1.f);
    // The bubble plays in four pieces, started at 0, 1.5, 3.5 and 5.5 s. The last has no voice and
    // begins before intro2 is due at 6.66 s.
    wishTimelineOne->gotoFrameAndPlay(0, 45, false);
    auto range = [this](int from, int to) { wishTimelineOne->gotoFrameAndPlay(from, to, false); };
    runAction(Sequence::create({
        CallFunc::create([this] { playEffect(std::string(kVoices) + "iWish.mp3", false); }),
        DelayTime::create(1.5f),
        CallFunc::create([this, range] { range(45, 80); playEffect(std::string(kVoices) + "toahve.mp3", false); }),
        DelayTime::create(2.f),
        CallFunc::create([this, range] { range(80, 115); playEffect(std::string(kVoices) + "butINeed.mp3", false); }),
        DelayTime::create(2.f),
        CallFunc::create([range] { range(115, 150); }),
    }));
}

void GamePlayScenceCookiesTaste::intro2() {
    wishPopupTwo->setScale(1.f);
    wishTimelineTwo->gotoFrameAndPlay(0, 45, false);
    // A null voice moves the bubble on without starting a sound, as the last piece does.
    auto say = [this](int from, int to, const char* voice) {
        wishTimelineTwo->gotoFrameAndPlay(from, to, false);
        if (voice) playEffect(std::string(kVoices) + voice, false);
    };
    // These delays add up to 8.32 s, the same as the wait before intro3 in setUpOnEnter, so a
    // change here needs the same change there.
    runAction(Sequence::create({
        CallFunc::create([this] { playEffect(std::string(kVoices) + "cookies.mp3", false); }),
        DelayTime::create(2.f),
        CallFunc::create([say] { say(45, 80, "yumm.mp3"); }),
        DelayTime::create(1.16f),
        CallFunc::create([say] { say(80, 115, "also.mp3"); }),
        DelayTime::create(2.f),
        CallFunc::create([say] { say(115, 150, "business.mp3"); }),
        DelayTime::create(2.f),
        CallFunc::create([say] { say(150, 185, "earn.mp3"); }),
        DelayTime::create(1.16f),
        CallFunc::create([say] { say(185, 200, nullptr); }),
    }));
}

void GamePlayScenceCookiesTaste::intro3() {
    plateTimeline->play("cookiePlateAnim", true);
    // Until this point pick refuses every cookie, so touches during the intro start no drag.
    cookieReady.fill(true);
}

// --- the steps -----------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceCookiesTaste::sceneTouchBegan(Vec2 point) {
    return pick(point) ? TouchResult::TakenClaim : TouchResult::NotTaken;
}

bool GamePlayScenceCookiesTaste::pick(Vec2 point) {
    // The point is in the layer's space, which a banner squeezes: through the world to the plate.
    Vec2 onPlate = plateNode->convertToNodeSpace(convertToWorldSpace(point));
    for (int i = 0; i < kCookies; ++i) {
        // isDragging also covers the flight after a drag, so a second touch in that time cannot
        // replace selectedCookie.
        if (!cookieReady[i] || isDragging || !plateCookies[i]) continue;
        if (!hits(plateCookies[i], onPlate)) continue;
        isDragging = true;
        selectedCookie = i;
        playEffect("selection.mp3", false);
        // The big cookie appears at its home position and jumps to the finger on the first move.
        bigCookies[i]->setVisible(true);
        plateTimeline->gotoFrameAndPause(0);
        plateCookies[i]->setVisible(false);
        girlTimeline->gotoFrameAndPause(105);
        return true;
    }
    return false;
}

void GamePlayScenceCookiesTaste::sceneTouchMoved(Vec2 point) {
    // Both flags are needed: during a flight isDragging is still set but the cookie is no longer
    // ready, and a move must not pull it off its path.
    if (isDragging && cookieReady[selectedCookie]) drag(point);
}

void GamePlayScenceCookiesTaste::drag(Vec2 point) {
    Sprite* cookie = bigCookies[selectedCookie];
    cookie->setPosition(point);
    if (cookie->getBoundingBox().intersectsRect(mouthRect)) eat();
}

void GamePlayScenceCookiesTaste::eat() {
    // Cleared first, so later moves and the release of the same touch are ignored and eat runs
    // once per cookie.
    cookieReady[selectedCookie] = false;
    girlTimeline->play("speaking", false);
    playEffect("buisness-plan/eating-sound.mp3", true);
    bigCookies[selectedCookie]->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(0.6f, 0.f, 0.f), MoveTo::create(0.6f, kMouthTarget)}),
        CallFunc::create([this] { eaten(); }),
    }));
}

void GamePlayScenceCookiesTaste::eaten() {
    // Ends the eating sound, which eat started as a loop.
    stopAllEffect();
    plateTimeline->play("cookiePlateAnim", true);
    girlTimeline->play("smellingFlowers", true);
    isDragging = false;
    // cookieReady stays false for this cookie and its plate twin stays hidden, so it cannot be
    // picked again.
    cookieEaten[selectedCookie] = true;
    if (std::all_of(cookieEaten.begin(), cookieEaten.end(), [](bool e) { return e; })) {
        // Overrides the looping plate animation started a few lines above, so the empty plate
        // rests at frame 0.
        plateTimeline->gotoFrameAndPause(0);
        runAction(Sequence::create({CallFunc::create([this] { levelComplete(); })}));
    }
}

void GamePlayScenceCookiesTaste::sceneTouchEnded(Vec2) {
    // A cookie that already reached the mouth is no longer ready, so lifting the finger does not
    // send it home.
    if (isDragging && cookieReady[selectedCookie]) giveBack();
}

void GamePlayScenceCookiesTaste::giveBack() {
    cookieReady[selectedCookie] = false;
    girlTimeline->play("smellingFlowers", true);
    bigCookies[selectedCookie]->runAction(Sequence::create({
        MoveTo::create(0.5f, cookieHomes[selectedCookie]),
        CallFunc::create([this] { returned(); }),
    }));
}

void GamePlayScenceCookiesTaste::returned() {
    // The swap of pick in reverse. The cookie becomes ready again only here, after the 0.5 s
    // slide, so it cannot be caught on its way back.
    bigCookies[selectedCookie]->setVisible(false);
    plateCookies[selectedCookie]->setVisible(true);
    plateTimeline->play("cookiePlateAnim", true);
    isDragging = false;
    cookieReady[selectedCookie] = true;
}
