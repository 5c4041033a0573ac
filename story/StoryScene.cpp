/*
 * Carries a story layer from creation through play to its ending and calls the scene's hooks at
 * set points. Creation prepares the nodes, and entering the stage puts the main node, the card and
 * the exit popup on it. When the scene file is unusable, broken_ makes the content, entering and
 * touch hooks be skipped, while the home button keeps working until the timed return to the map. A
 * touch runs down a chain of tests, several of which can end it early. Delays set on the layer are
 * its actions, so stopping the layer's actions cancels them.
 */
#include "story/StoryScene.h"

#include <string>

#include "ads/exitMenu.h"
#include "app/ScreenRegistry.h"
#include "engine/action/Composite.h"
#include "engine/action/Ease.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Device.h"
#include "engine/input/EventListener.h"
#include "engine/input/Event.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/PhysicsWorld.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "screens/LevelUp.h"

using namespace eng;

namespace {
constexpr float kEyeRange = 4.f;
const char* kSelectionSound = "sounds/selection.mp3";
constexpr Vec2 kArrowPark{1100.f, 1100.f};
constexpr float kBrokenChapterPause = 1.0f;
}  // namespace

StoryScene::StoryScene(const char* className) : info_(storyInfo(className)) {}

// --- creation ----------------------------------------------------------------------------

bool StoryScene::initWithPhysicsWorld(PhysicsWorld* world) {
    // A class for which storyInfo gave null stops here, before anything reads info(), and createOf
    // then releases the layer and answers null.
    if (!info_ || !Layer::init()) return false;
    TextureCache::get().removeAllTextures();
    resetSceneState();
    setPhyWorld(world);

    registerListeners();
    if (sceneFileUsable()) {
        startIdleRemarks();
        // Runs before LoadButton, so the buttons and the particle systems are still null inside
        // this hook. Work that needs them belongs in addButtonExtras or setUpOnEnter.
        buildSceneContent();
    } else {
        broken_ = true;
    }
    // Runs for a broken chapter too, because the child still needs the home button and the touch
    // code uses the sparkle without a null check.
    LoadButton();
    return true;
}

void StoryScene::registerListeners() {
    EventDispatcher& dispatcher = Director::get().eventDispatcher();
    auto* contact = EventListenerPhysicsContact::create();
    contact->onContactBegin = [this](PhysicsContact& c) { return onContactBegin(c); };
    contact->onContactPostSolve = [this](PhysicsContact& c, const PhysicsContactPostSolve& s) {
        onContactPostSolve(c, s);
    };
    contact->onContactPreSolve = [this](PhysicsContact& c, PhysicsContactPreSolve& s) {
        return onContactPreSolve(c, s);
    };
    dispatcher.addEventListenerWithSceneGraphPriority(contact, this);

    Device::setAccelerometerEnabled(true);
    auto* acc = EventListenerAcceleration::create([this](Acceleration* a, Event* e) { onAcceleration(a, e); });
    dispatcher.addEventListenerWithSceneGraphPriority(acc, this);

    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touches->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    dispatcher.addEventListenerWithSceneGraphPriority(touches, this);
}

void StoryScene::setPhyWorld(PhysicsWorld* world) {
    physicsWorld = world;
    Size visible = Director::get().getVisibleSize();
    auto* body = PhysicsBody::createEdgeBox(visible, 3.f);
    Node* edge = Node::create();
    // The node sits at the middle of the visible area because the edge box is laid out around its
    // node's centre; at the origin the walls would be shifted by half a screen.
    edge->setPosition({visible.width / 2, visible.height / 2});
    edge->setPhysicsBody(body);
    addChild(edge);
}

void StoryScene::LoadButton() {
    const StorySceneInfo& in = info();
    bool photoScene = in.cameraButton.has_value();
    if (in.nextClass()) {
        nextButton = Sprite::create("next.png");
        nextButton->setPosition(in.nextButton);
        addChild(nextButton, 1);
    }
    // The two photo scenes add the camera before home; the party scene has no next.
    auto addCamera = [&] {
        cameraButton = Sprite::create("camera.png");
        cameraButton->setPosition(*in.cameraButton);
        addChild(cameraButton, 1);
    };
    if (photoScene && in.nextClass()) addCamera();
    homeButton = Sprite::create("home.png");
    homeButton->setPosition(in.homeButton);
    addChild(homeButton, 1);
    if (photoScene && !in.nextClass()) addCamera();

    addSoundButton(in.soundButton.x, in.soundButton.y, this);

    explosionParticle = ParticleSystem::create("particles/explosion.plist");
    explosionParticle->setPosition({480, 320});
    addChild(explosionParticle, 5);
    // The three particle systems are created once and stopped straight away. Later effects restart
    // them with resetSystem instead of loading them again.
    explosionParticle->stopSystem();
    touchSparkle = ParticleSystem::create("particles/tinyExp.plist");
    touchSparkle->setPosition({480, 320});
    addChild(touchSparkle, 6);
    touchSparkle->stopSystem();
    dressParticle = ParticleSystem::create("particles/dressExp.plist");
    dressParticle->setPosition({510, 50});
    addChild(dressParticle, 6);
    dressParticle->stopSystem();

    if (!broken_) addButtonExtras();
    if (in.interstitial) loadInterAd(this, nullptr);
}

// --- on the stage --------------------------------------------------------------------------

void StoryScene::addMainNode() {
    if (mainNode) addChild(mainNode, 0);
}

// The order matters: the main node goes in first, then the card, so setUpOnEnter already finds
// both on the layer. The entry voice plays either at the start or after all of this, depending on
// entryVoiceLast, and never twice.
void StoryScene::onEnter() {
    const StorySceneInfo& in = info();
    if (!broken_) addMainNode();
    if (in.entryVoice && !in.entryVoiceLast) playEffect(in.entryVoice, false);
    if (completionCard) {
        completionCard->setPosition({480, 320});
        completionCard->setAnchorPoint({0.5f, 0.5f});
        // Scale 0 keeps the card out of sight, with its timeline paused on frame 0, until
        // levelComplete grows it.
        completionCard->setScale(0.f);
        addChild(completionCard, 6);
        if (completionTimeline) {
            completionCard->runAction(completionTimeline);
            completionTimeline->gotoFrameAndPause(0);
        }
    }
    if (!broken_) setUpOnEnter();
    if ((exitPopup = exitMenu::createExitMenu(nullptr, this))) addChild(exitPopup, 100);
    addBlackBand();
    if (in.entryVoice && in.entryVoiceLast) playEffect(in.entryVoice, false);
    loadAd::onEnter();
}

void StoryScene::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/startSP.mp3", false);
    // A chapter without its scene cannot be played: a moment of its frame, then the map.
    if (broken_) later(kBrokenChapterPause, [this] { leaveTo("GamePlaySceneSelection"); });
}

bool StoryScene::sceneFileUsable() const {
    const char* file = info().sceneFile;
    // A table row without a scene file counts as usable, since there is nothing to load.
    if (!file) return true;
    auto data = SceneFiles::data(file);  // a missing or unreadable file is recorded here
    if (data && !data->root.children.empty()) return true;
    // A file that loads but has no child nodes is recorded here as well, because it would leave
    // the chapter just as empty as a missing one.
    if (data) MissingAssets::record("scene", std::string(file) + " (no nodes)");
    Log::write("story: %s cannot be played: its scene file %s is missing or broken; back to the map",
               info().className, file);
    return false;
}

// --- touches ---------------------------------------------------------------------------------

Vec2 StoryScene::touchPoint(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Timeline* StoryScene::runTimeline(Node* node, const std::string& file) {
    Timeline* t = SceneFiles::loadTimeline(file);
    if (node) node->runAction(t);
    return t;
}

Node* StoryScene::childAt(Node* from, std::initializer_list<const char*> names) {
    Node* n = from;
    // Once a name is not found, null is carried through the remaining names, so a null start or a
    // gap anywhere in the path gives null.
    for (const char* name : names) n = n ? n->getChildByName(name) : nullptr;
    return n;
}

void StoryScene::findPeloraLens() {
    lensNode = childAt(girlNode, {"centrBone", "faceBone", "lensBone", "lens"});
    if (lensNode) lensRest = lensNode->getPosition();
    addEyeLens(lensNode);
}

// The first remark comes after 10 s, the second after 20 s, then the first again after 30 s. The
// loop is an action of the layer, so stopAllActions on the layer ends it along with the pending
// steps. Without a first remark the loop is not started, even if a second one is set.
void StoryScene::startIdleRemarks() {
    const auto& [first, second] = info().idleRemarks;
    if (!first) return;
    runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(10.f),
        CallFunc::create([this, first] { playEffect(first, false); }),
        DelayTime::create(10.f),
        CallFunc::create([this, second] { playEffect(second, false); }),
    })));
}

void StoryScene::later(float delay, std::function<void()> fn) { later(this, delay, std::move(fn)); }

void StoryScene::later(Node* node, float delay, std::function<void()> fn) {
    // With a null node the callback is dropped and never runs, so a step that must happen should
    // not hang on a node that may be missing.
    if (node) node->runAction(Sequence::create({DelayTime::create(delay), CallFunc::create(std::move(fn))}));
}

void StoryScene::addArrowHint(Vec2 at, bool shown) {
    arrowHint = Sprite::create("arrow.png");
    arrowHint->setPosition(at);
    addChild(arrowHint, 3);
    arrowHint->setVisible(shown);
    verticalExponentialMovementDown(arrowHint);
}

void StoryScene::pointArrowAt(Vec2 at) {
    arrowHint->setPosition(at);
    arrowHint->setVisible(true);
}

// Parking changes only the position and leaves the visible flag alone, whereas hideArrow does the
// opposite. pointArrowAt sets both, so it brings the arrow back from either state. All of these
// need addArrowHint to have run first.
void StoryScene::parkArrow() { arrowHint->setPosition(kArrowPark); }

void StoryScene::hideArrow() { arrowHint->setVisible(false); }

void StoryScene::loadCompletionCard() {
    const char* file = info().card.file;
    if (!file) return;
    completionCard = keep(SceneFiles::loadNode(file));
    completionTimeline = keep(SceneFiles::loadTimeline(file));
}

void StoryScene::addEyeLens(Node* lens) {
    // The position at this moment becomes the eye's rest, to which it returns when a touch ends,
    // so a lens must be added while it is centred.
    if (lens) eyes_.push_back({lens, lens->getPosition()});
}

void StoryScene::moveEyes(Vec2 point) {
    for (auto& eye : eyes_) iMover(kEyeRange, eye.node, eye.rest, point);
}

void StoryScene::restartSparkleAt(Vec2 point) {
    touchSparkle->setPosition(point);
    touchSparkle->resetSystem();
}

void StoryScene::leaveTo(const char* className) {
    // The name is copied into the callback, so the caller's pointer does not have to stay valid
    // until the next screen is built.
    leaveFor([name = std::string(className)] { return screens::createScene(name); });
}

bool StoryScene::onTouchBegan(Touch* touch, Event*) {
    if (!isSceneTouchEnable()) return false;
    // Stored before any hook runs, so touchFinger() is already right inside touchGuard and
    // sceneTouchBegan.
    finger_ = touch->getId();
    const StorySceneInfo& in = info();
    Vec2 point = touchPoint(touch);
    moveEyes(point);
    if (!broken_) {
        if (auto answer = touchGuard(point)) return *answer;
    }

    if (hits(homeButton, point)) {
        // Touches are switched off first, so another tap cannot start a second departure. The
        // selection sound comes after stopAllEffect, which would otherwise cut it off.
        disableSceneTouch();
        stopAllActions();
        stopAllEffect();
        playEffect(kSelectionSound, false);
        leaveTo("GamePlaySceneSelection");
        return true;
    }
    // The next chapter must exist in this build; until then its button is a picture.
    if (in.nextClass() && hits(nextButton, point) && screens::hasScreen(in.nextClass())) {
        disableSceneTouch();
        if (in.nextExtras & kNextStopsLayerActions) stopAllActions();
        if (in.nextExtras & kNextStopsEffects) stopAllEffect();
        if (in.nextExtras & kNextPlaysSelection) playEffect(kSelectionSound, false);
        leaveTo(in.nextClass());
        return true;
    }
    // A broken chapter claims the touch but runs none of the scene's own tests and shows no
    // sparkle.
    if (broken_) return true;
    // In these scenes the sparkle starts even when a scene item takes the touch. In the others it
    // starts only when nothing took it.
    if (in.sparkleBeforeOwnTests) {
        restartSparkleAt(point);
        return sceneTouchBegan(point) != TouchResult::TakenPass;
    }
    switch (sceneTouchBegan(point)) {
        case TouchResult::TakenClaim: return true;
        case TouchResult::TakenPass: return false;
        case TouchResult::NotTaken: break;
    }
    restartSparkleAt(point);
    return true;
}

void StoryScene::onTouchMoved(Touch* touch, Event*) {
    finger_ = touch->getId();
    Vec2 point = touchPoint(touch);
    moveEyes(point);
    if (info().sparkleFollowsFinger) touchSparkle->setPosition(point);
    if (!broken_) sceneTouchMoved(point);
}

void StoryScene::onTouchEnded(Touch* touch, Event*) {
    finger_ = touch->getId();
    touchSparkle->stopSystem();
    for (auto& eye : eyes_) eye.node->setPosition(eye.rest);
    if (!broken_) sceneTouchEnded(touchPoint(touch));
}

void StoryScene::onTouchCancelled(Touch* touch, Event* event) {
    // A cancelled touch goes through the normal ending first, so the scene gets sceneTouchEnded
    // and then sceneTouchCancelled for the same touch. Code in the two hooks must bear being run
    // one after the other; Rub::release does, as its second call finds the tool no longer held.
    onTouchEnded(touch, event);
    if (!broken_) sceneTouchCancelled(touchPoint(touch));
}

void StoryScene::onAcceleration(Acceleration*, Event*) {}

bool StoryScene::onContactBegin(PhysicsContact&) { return false; }
bool StoryScene::onContactPreSolve(PhysicsContact&, PhysicsContactPreSolve&) { return false; }
void StoryScene::onContactPostSolve(PhysicsContact&, const PhysicsContactPostSolve&) {}

// --- the ending ------------------------------------------------------------------------------

void StoryScene::showLevelUp() {
    if (auto* popup = dynamic_cast<LevelUp*>(levelUpPopup)) popup->showLevel();
}

void StoryScene::levelComplete() {
    const StorySceneInfo& in = info();
    // Only the card and direct endings are handled here; for any other ending the call changes
    // nothing.
    if (in.ending != StoryEnding::Card && in.ending != StoryEnding::Direct) return;
    levelUpPopup = LevelUp::createLevelUp(nullptr, this, in.chapter);
    if (levelUpPopup) addChild(levelUpPopup, 20);
    // The buttons are shrunk to nothing rather than removed, so the pointers that the touch code
    // still tests stay valid.
    if (nextButton) nextButton->setScale(0.f);
    if (homeButton) homeButton->setScale(0.f);
    playEffect("sounds/success_" + std::to_string(Random::shared().nextInt() % 3) + ".mp3", false);

    // A card ending whose card was not loaded falls back to the direct form, so the level-up popup
    // still appears.
    if (in.ending == StoryEnding::Direct || !completionCard) {
        explosionParticle->resetSystem();
        runAction(Sequence::create({CallFunc::create([this] { showLevelUp(); })}));
        return;
    }
    // The steps run strictly in turn on the card, and the callbacks take no time. With a
    // card.delay of 2 s, the card grows for 0.3 s, waits 2 s, shrinks for 0.3 s, and the popup
    // shows after about 2.6 s.
    std::vector<FiniteTimeAction*> steps;
    steps.push_back(EaseCubicInOut::create(ScaleTo::create(0.3f, 0.75f)));
    steps.push_back(CallFunc::create([this, anim = std::string(in.card.animation)] {
        if (completionTimeline) completionTimeline->play(anim, false);
    }));
    if (in.card.sting)
        steps.push_back(CallFunc::create([this] {
            playEffect("sounds/mu_" + std::to_string(Random::shared().nextInt() % 4) + ".mp3", false);
        }));
    // The sequence does not wait for the card's animation, which was only started above. The delay
    // has to cover its length, or the card shrinks while it is still playing.
    steps.push_back(DelayTime::create(in.card.delay));
    steps.push_back(CallFunc::create([this] { explosionParticle->resetSystem(); }));
    steps.push_back(EaseCubicInOut::create(ScaleTo::create(0.3f, 0.f)));
    steps.push_back(CallFunc::create([this] { showLevelUp(); }));
    completionCard->runAction(Sequence::create(steps));
}
