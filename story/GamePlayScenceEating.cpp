/*
 * Runs a party as one fixed chain of taps and drags: phone, three digits, three flower pots, two
 * arriving guests, three cakes, three glasses and a photo. Flags such as dialActive or cakeActive
 * say which target answers a touch; a handler clears its own flag at once, and the flag of the
 * next target is set when the step is done, mostly from the callback at the end of an animation.
 * sceneTouchBegan sends a touch to the armed target, while moves and releases matter to the cakes
 * alone. The photo step removes the listeners and hides the controls, then either leaves for the
 * snapshot scene or puts everything back.
 */
#include "story/GamePlayScenceEating.h"

#include "engine/action/Composite.h"
#include "engine/action/Ease.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Capture.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "screens/GamePlaySceneSnapShot.h"

using namespace eng;

namespace {

const char* kTap = "selection.mp3";
const char* kPhotoFile = "GalleryImageName.png";
constexpr Vec2 kDigitOneArrow{709.9f, 411.07f};
constexpr Vec2 kPlantSpot{806.94f, 422.12f};
constexpr float kPhotoFade = 0.8f;

// Which girl each cake feeds. The mouths are crossed on purpose: cake 1 goes to the
// mouth area "sprite2" and cake 2 to "sprite1".
struct CakeRoute {
    int girl;
    int mouth;          // index into mouthTargets
    Vec2 eatenAt;       // where it flies, shrinking, when it touches the mouth
    Vec2 home;          // where it slides back when let go short of the mouth
    const char* sound;  // looped while it is eaten
};
// Indexed by cake. Cake 1 is {girl 1, mouth 2}: its box is tested against "sprite2", while the
// lips that open and chew are those of seated girl 1. Mixing up the two numbers would animate the
// wrong girl.
const CakeRoute kCakes[3] = {
    {2, 0, {211.7f, 400.41f}, {368.59f, 202.39f}, "party-scene/eat1.mp3"},
    {1, 2, {757.23f, 385.03f}, {600.57f, 188.14f}, "party-scene/eat2.mp3"},
    {0, 1, {490.24f, 393.91f}, {500.34f, 229.98f}, "party-scene/eat3.mp3"},
};

struct GlassRoute {
    Vec2 drinkAt;   // at the girl's mouth
    Vec2 table;     // back on the table
    bool tapSound;  // only the first glass clicks
};
// Indexed by glass. tapGlass moves the glass to drinkAt and, after the drink, to table.
const GlassRoute kGlasses[3] = {
    {{478.16f, 368.68f}, {415.9f, 261.33f}, true},
    {{200.74f, 375.68f}, {430.43f, 212.58f}, false},
    {{746.98f, 359.22f}, {627.82f, 251.87f}, false},
};

// Eyelids: seconds per cycle and blinks in it, for each girl.
struct Blinking {
    float seconds;
    int times;
};
// {3, 2} means two blinks spread over 3 s, then the cycle repeats. The different cycles keep the
// girls from blinking in step.
const Blinking kBlinks[3] = {{2.f, 1}, {3.f, 2}, {4.f, 1}};

// Builds the node names of the layout: indexed("g", 1, "Sitting") gives "g1Sitting" and
// indexed("dial", 2) gives "dial2".
std::string indexed(const char* base, int i, const char* suffix = "") {
    return base + std::to_string(i) + suffix;
}

}  // namespace

GamePlayScenceEating::GamePlayScenceEating() : StoryScene("GamePlayScenceEating") {}

// --- set-up ------------------------------------------------------------------------------------

void GamePlayScenceEating::resetSceneState() {
    // With all flags off no target answers a touch; the first one is armed when Pelora has walked
    // in.
    cameraActive = false;
    phoneButtonActive = false;
    dialActive.fill(false);
    cakeActive.fill(false);
    cakeHeld = false;
    glassActive.fill(false);
    plantActive.fill(false);
    plantIndex = 0;
    plantTargets = {Vec2{167.39f, 456.39f}, Vec2{458.22f, 385.39f}, Vec2{812.29f, 458.63f}};
}

void GamePlayScenceEating::buildSceneContent() {
    // The nodes must be found before startBlinks, which runs actions on the eyelids that findNodes
    // looks up.
    mainNode = keep(SceneFiles::loadNode("party/party.csb"));
    findNodes();
    startBlinks();

    comeToPartyNode = mainNode->getChildByName("comeToParty");
    comeToPartyTimeline = runTimeline(comeToPartyNode, "party/jashan/comeToParty.csb");
    girlNode = mainNode->getChildByName("girlStanding0");
    guest2Node = mainNode->getChildByName("girlStanding2");
    guest1Node = mainNode->getChildByName("girlStanding1");
    girlTimeline = runTimeline(girlNode, "skeleton/pelora/peloraAnim_2.csb");
    guest2Timeline = runTimeline(guest2Node, "skeleton/girl2/girl2Anim_1.csb");
    guest1Timeline = runTimeline(guest1Node, "skeleton/girl3/girl3Anim.csb");

    // Pelora walks in; the phone is looked up only below, so the callback reads the
    // member when it runs, not now.
    girlNode->runAction(Sequence::create({
        MoveTo::create(0.5f, {700.f, 303.38f}),
        CallFunc::create([this] {
            ScalingWithBounce(phoneButton);
            phoneButtonActive = true;
        }),
    }));

    phoneButton = mainNode->getChildByName("btn");
    dialer = mainNode->getChildByName("dialer");
    // Digits are numbered from 1 in the layout but from 0 in the array: "dial1" is dialDigits[0].
    for (int d = 1; d <= 3; ++d) dialDigits[d - 1] = dialer->getChildByName(indexed("dial", d));
    callingNode = dialer->getChildByName("calling");

    framePicture = Sprite::create("frame.png");
    framePicture->setAnchorPoint({0, 0});
    framePicture->setPosition({0, 0});
    // Stays hidden until takePhoto shows it, so that it becomes part of the captured picture.
    framePicture->setVisible(false);
    addChild(framePicture, 20);

    addArrowHint({1100.f, 1100.f});
}

void GamePlayScenceEating::findNodes() {
    for (int i = 0; i < 3; ++i) {
        plantsToPlace[i] = mainNode->getChildByName(indexed("applyPlant", i));
        placedPlants[i] = mainNode->getChildByName(indexed("plant", i));
        seatedGirls[i] = mainNode->getChildByName(indexed("g", i, "Sitting"));
        cakes[i] = mainNode->getChildByName(indexed("cake", i));
        glasses[i] = mainNode->getChildByName(indexed("glass", i, "Back"));
        mouthTargets[i] = mainNode->getChildByName(indexed("sprite", i));
        // Lips, eyelids and juice are children of nodes found earlier in this same pass, so those
        // lookups must come first.
        lipsClosed[i] = seatedGirls[i]->getChildByName(indexed("g", i, "LipsClose"));
        juiceSprites[i] = mainNode->getChildByName(indexed("juiceSprite", i));
        juices[i] = glasses[i]->getChildByName(indexed("juice", i));
        eyeBlinks[i] = seatedGirls[i]->getChildByName(indexed("blink", i));
    }
    // Two entries only: girl 2 has no open-lips node, which is why openMouth and closeMouth check
    // girl < 2.
    for (int i = 0; i < 2; ++i) lipsOpen[i] = seatedGirls[i]->getChildByName(indexed("g", i, "LipsOpen"));
}

// Called when the scene is built and again by photoFailed, since takePhoto stops these endless
// actions.
void GamePlayScenceEating::startBlinks() {
    for (int i = 0; i < 3; ++i)
        eyeBlinks[i]->runAction(RepeatForever::create(Blink::create(kBlinks[i].seconds, kBlinks[i].times)));
}

// --- touches -----------------------------------------------------------------------------------------

StoryScene::TouchResult GamePlayScenceEating::sceneTouchBegan(Vec2 point) {
    if (phoneButtonActive && hits(phoneButton, point)) pressPhone();
    // Only the digit armed when the touch began: one touch presses one digit at most.
    for (int d = 1; d <= 3; ++d)
        if (dialActive[d - 1]) {
            // The whole dialer is the touch area, not the single digit. pressDigit arms the next
            // digit at once, so without the break a single touch would run through digits 1, 2 and
            // 3 and place the call.
            if (hits(dialer, point)) pressDigit(d);
            break;
        }
    // plantIndex names the one pot in play. Its flag is off while it slides in or out, so a tap
    // then does nothing.
    if (plantActive[plantIndex] && hits(plantsToPlace[plantIndex], point)) placePlant(plantIndex);
    // cakeHeld is still set while a cake is being eaten or sliding home, which keeps a new touch
    // from picking one up.
    if (!cakeHeld)
        for (int i = 0; i < 3; ++i)
            if (cakeActive[i] && hits(cakes[i], point)) {
                pickCake(i);
                return TouchResult::TakenClaim;  // no sparkle under the cake
            }
    // The touch is tested against the juice sprite, while tapGlass moves the glass node.
    for (int i = 0; i < 3; ++i)
        if (glassActive[i] && hits(juiceSprites[i], point)) tapGlass(i);
    if (cameraActive && hits(cameraButton, point)) takePhoto();
    return TouchResult::NotTaken;
}

void GamePlayScenceEating::sceneTouchMoved(Vec2 point) {
    if (!cakeHeld) return;
    for (int i = 0; i < 3; ++i) {
        // Cakes are armed one after the other, so at most one passes this test: the held one. Once
        // eaten or released it is disarmed and stops following the finger.
        if (!cakeActive[i]) continue;
        cakes[i]->setPosition(point);
        // Cake and mouth area are both children of mainNode, so their boxes are in the same space
        // and can be compared directly.
        if (cakes[i]->getBoundingBox().intersectsRect(mouthTargets[kCakes[i].mouth]->getBoundingBox())) eatCake(i);
    }
}

void GamePlayScenceEating::sceneTouchEnded(Vec2) {
    if (!cakeHeld) return;
    // A cake that reached the mouth is already disarmed, so lifting the finger afterwards does not
    // send it home.
    for (int i = 0; i < 3; ++i)
        if (cakeActive[i]) releaseCake(i);
}

// --- the phone -----------------------------------------------------------------------------------------

void GamePlayScenceEating::pressPhone() {
    phoneButtonActive = false;
    // Stopping the bounce can leave the button at an in-between size, so its resting scale is set
    // by hand. The digits, cakes, glasses and camera get the same treatment with a scale of 1.
    phoneButton->stopAllActions();
    phoneButton->setScale(0.66f, 0.64f);
    playEffect(kTap, false);
    // The first digit is armed only after the 0.5 s opening, so the touch that pressed the phone
    // cannot also dial.
    dialer->runAction(Sequence::create({
        ScaleTo::create(0.5f, 1.f, 1.f),
        CallFunc::create([this] {
            ScalingWithBounce(dialDigits[0]);
            dialActive[0] = true;
            pointArrowAt(kDigitOneArrow);
        }),
    }));
}

// d counts from 1, so d - 1 is the pressed digit and d is already the index of the next one. For d
// = 1, entry 0 is switched off and entry 1 armed; d = 3 has no successor and places the call.
void GamePlayScenceEating::pressDigit(int d) {
    playEffect(kTap, false);
    dialActive[d - 1] = false;
    Node* digit = dialDigits[d - 1];
    digit->stopAllActions();
    digit->setScale(1.f, 1.f);
    if (d < 3) {
        ScalingWithBounce(dialDigits[d]);
        dialActive[d] = true;
    } else {
        call();
    }
}

void GamePlayScenceEating::call() {
    parkArrow();
    callingNode->setVisible(true);
    // Looped, so the sequence below has to stop it after 4 s. The popup follows at 4.5 s, and at
    // 11.5 s the standing Pelora is swapped for seated girl 0 and the first pot comes in.
    playEffect("call-going.mp3", true);
    dialer->runAction(Sequence::create({
        DelayTime::create(4.f),
        CallFunc::create([this] { stopAllEffect(); }),
        ScaleTo::create(0.5f, 0.f, 0.f),
        CallFunc::create([this] {
            comeToPartyTimeline->play("comeToParty", false);
            playEffect("popups2/celebrate/popup.mp3", false);
        }),
        DelayTime::create(7.f),
        CallFunc::create([this] {
            girlNode->setVisible(false);
            seatedGirls[0]->setVisible(true);
            bringPlantIn(0);
        }),
    }));
}

// --- the flower pots -------------------------------------------------------------------------------------

void GamePlayScenceEating::bringPlantIn(int k) {
    Node* plant = plantsToPlace[k];
    plant->runAction(Sequence::create({
        EaseElasticIn::create(MoveTo::create(0.5f, kPlantSpot), 0.5f),
        CallFunc::create([this, k] {
            ScalingWithBounce(plantsToPlace[k]);
            plantActive[k] = true;
        }),
    }));
}

void GamePlayScenceEating::placePlant(int k) {
    // Disarmed before the slide, so a second tap cannot start another one and advance plantIndex
    // twice.
    plantActive[k] = false;
    playEffect(kTap, false);
    // The movable pot travels to its target and is then replaced by the ready-placed one; 0.3 s
    // later nextPlant takes over.
    plantsToPlace[k]->runAction(Sequence::create({
        MoveTo::create(0.5f, plantTargets[k]),
        CallFunc::create([this, k] {
            plantsToPlace[k]->setVisible(false);
            placedPlants[k]->setVisible(true);
        }),
        DelayTime::create(0.3f),
        CallFunc::create([this] { nextPlant(); }),
    }));
}

void GamePlayScenceEating::nextPlant() {
    // Indexes 0 and 1 have a successor. After pot 2 the index stays at 2, its flag is off, and the
    // guests come in.
    if (plantIndex < 2) {
        ++plantIndex;
        bringPlantIn(plantIndex);
        return;
    }
    guestsArrive();
}

// --- the friends -------------------------------------------------------------------------------------------

void GamePlayScenceEating::guestsArrive() {
    // The steps last 0.5 + 2.66 + 0.3 = 3.46 s before the second guest starts. The standing figure
    // and the seated one are separate nodes, so one is hidden as the other is shown.
    guest1Node->runAction(Sequence::create({
        MoveTo::create(0.5f, {1200.f, 274.79f}),
        CallFunc::create([this] { guest1Timeline->play("playingWithHair", false); }),
        DelayTime::create(2.66f),
        CallFunc::create([this] {
            guest1Node->setVisible(false);
            seatedGirls[1]->setVisible(true);
        }),
        DelayTime::create(0.3f),
        CallFunc::create([this] { secondGuestArrives(); }),
    }));
}

void GamePlayScenceEating::secondGuestArrives() {
    guest2Node->runAction(Sequence::create({
        MoveTo::create(0.5f, {700.f, 337.36f}),
        CallFunc::create([this] { guest2Timeline->play("waving", false); }),
        DelayTime::create(3.33f),
        CallFunc::create([this] {
            guest2Node->setVisible(false);
            seatedGirls[2]->setVisible(true);
            ScalingWithElasticity(cakes[0]);
            // The first cake becomes touchable only when the second guest is seated, because cake
            // 0 feeds girl 2.
            cakeActive[0] = true;
        }),
    }));
}

// --- the cakes ---------------------------------------------------------------------------------------------

void GamePlayScenceEating::openMouth(int girl) {
    // For girl 2 hiding the closed lips is the whole change, as she has no second lips node.
    lipsClosed[girl]->setVisible(false);
    if (girl < 2) lipsOpen[girl]->setVisible(true);
}

void GamePlayScenceEating::closeMouth(int girl) {
    lipsClosed[girl]->setVisible(true);
    if (girl < 2) lipsOpen[girl]->setVisible(false);
}

void GamePlayScenceEating::pickCake(int i) {
    playEffect(kTap, false);
    // Set until the cake is eaten or back home, not just until the finger lifts.
    cakeHeld = true;
    cakes[i]->stopAllActions();
    cakes[i]->setScale(1.f, 1.f);
    openMouth(kCakes[i].girl);
}

void GamePlayScenceEating::eatCake(int i) {
    const CakeRoute& route = kCakes[i];
    cakeActive[i] = false;  // cakeHeld stays set: no other cake until this one is gone
    playEffect(route.sound, true);
    const int girl = route.girl;
    // Chewing runs on the closed-lips node, so cakeEaten can stop it there without touching the
    // cake's own actions.
    lipsClosed[girl]->runAction(Repeat::create(Sequence::create({
        CallFunc::create([this, girl] { closeMouth(girl); }),
        DelayTime::create(0.2f),
        CallFunc::create([this, girl] { openMouth(girl); }),
        DelayTime::create(0.2f),
    }), 2));
    cakes[i]->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(0.5f, 0.f, 0.f), MoveTo::create(0.5f, route.eatenAt)}),
        CallFunc::create([this, i] { cakeEaten(i); }),
    }));
}

void GamePlayScenceEating::cakeEaten(int i) {
    stopAllEffect();
    cakeHeld = false;
    // The chewing lasts 0.8 s, the cake 0.5 s: left to run, its last bite would open the
    // mouth again after this closes it, and the girl would keep it open for good.
    lipsClosed[kCakes[i].girl]->stopAllActions();
    closeMouth(kCakes[i].girl);
    // Cakes 0 and 1 arm the one after them; cake 2 opens the drinks with glass 0.
    if (i < 2) {
        ScalingWithElasticity(cakes[i + 1]);
        cakeActive[i + 1] = true;
    } else {
        ScalingWithBounce(glasses[0]);
        glassActive[0] = true;
    }
}

void GamePlayScenceEating::releaseCake(int i) {
    // Disarmed for the 0.5 s slide so moves no longer drag it, with cakeHeld still set so it
    // cannot be grabbed. The callback arms it again, frees the hold and closes the mouth that
    // pickCake opened.
    cakeActive[i] = false;
    cakes[i]->runAction(Sequence::create({
        MoveTo::create(0.5f, kCakes[i].home),
        CallFunc::create([this, i] {
            ScalingWithElasticity(cakes[i]);
            cakeActive[i] = true;
            cakeHeld = false;
            closeMouth(kCakes[i].girl);
        }),
    }));
}

// --- the drinks ----------------------------------------------------------------------------------------------

void GamePlayScenceEating::tapGlass(int i) {
    glassActive[i] = false;
    Node* glass = glasses[i];
    glass->stopAllActions();
    glass->setScale(1.f, 1.f);
    if (kGlasses[i].tapSound) playEffect(kTap, false);
    // The trip takes 3 s: 0.5 s to the mouth, 2 s of drinking while the juice fades over the same
    // 2 s, and 0.5 s back. The drinking sound loops, so it must be stopped before the return.
    glass->runAction(Sequence::create({
        MoveTo::create(0.5f, kGlasses[i].drinkAt),
        CallFunc::create([this, i] {
            playEffect("party-scene/drink.mp3", true);
            juices[i]->runAction(FadeOut::create(2.f));
        }),
        DelayTime::create(2.f),
        CallFunc::create([this] { stopAllEffect(); }),
        MoveTo::create(0.5f, kGlasses[i].table),
        CallFunc::create([this, i] { glassBack(i); }),
    }));
}

void GamePlayScenceEating::glassBack(int i) {
    // The next glass is armed only when this one is back on the table, so two glasses never move
    // at once.
    if (i < 2) {
        ScalingWithBounce(glasses[i + 1]);
        glassActive[i + 1] = true;
    } else {
        ScalingWithBounce(cameraButton);
        cameraActive = true;
    }
}

// --- the photo -----------------------------------------------------------------------------------------------

void GamePlayScenceEating::takePhoto() {
    cameraActive = false;
    cameraButton->stopAllActions();
    cameraButton->setScale(1.f, 1.f);
    playEffect("Camera.mp3", false);
    // A blink stopped midway can leave the lids showing, so they are hidden by hand and the photo
    // has open eyes.
    for (Node* lids : eyeBlinks) {
        lids->stopAllActions();
        lids->setVisible(false);
    }
    // The capture takes the whole screen, so the controls have to be gone before it is requested.
    homeButton->setVisible(false);
    setSoundButtonVisible(false);
    cameraButton->setVisible(false);
    // No touch reaches the scene while the picture is being written. photoFailed must register the
    // listeners again, or nothing would answer.
    Director::get().eventDispatcher().removeAllEventListeners();
    framePicture->setVisible(true);
    // Squeezed for a banner, the scene leaves a black strip at the top that the photo
    // would keep for good (the banner itself is the platform's, not in the picture): the
    // photo is taken of the whole party.
    bannerSqueeze = getScaleY();
    setScaleY(1.f);
    // The result arrives through a callback, and the scene may be gone by then. The weak reference
    // gives null in that case and the result is dropped.
    WeakRef<GamePlayScenceEating> self(this);
    captureScreen(
        [self](bool ok, const std::string& path) {
            if (auto* scene = self.get()) scene->onScreenShot(ok, path);
        },
        kPhotoFile);
}

void GamePlayScenceEating::onScreenShot(bool success, const std::string&) {
    if (!success) {
        photoFailed();
        return;
    }
    // The frame, the hidden controls and the removed listeners are not put back here, because the
    // scene is being left.
    leaveFor([] { return GamePlaySceneSnapShot::createScene(); }, kPhotoFade);
}

// The photo could not be written: the party comes back as it was before the camera was
// tapped, so the child can try again or go home, rather than being left with no button
// that answers.
void GamePlayScenceEating::photoFailed() {
    Log::write("party photo: the picture could not be written; the camera is ready again");
    // Undoes takePhoto piece by piece, starting with the vertical scale saved there. Anything
    // newly hidden or stopped in takePhoto needs its counterpart here.
    setScaleY(bannerSqueeze);
    framePicture->setVisible(false);
    homeButton->setVisible(true);
    setSoundButtonVisible(true);
    cameraButton->setVisible(true);
    startBlinks();
    registerListeners();
    ScalingWithBounce(cameraButton);
    // Armed last, once the button is visible and the listeners are back.
    cameraActive = true;
}
