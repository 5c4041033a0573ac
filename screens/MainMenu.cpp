/*
 * Shows the title screen and leads on to the selection map. init loads the main scene, its
 * timeline and the star particles and registers the touch listener; onEnter puts them on the
 * layer, starts the looping figures and looks up the buttons and the three lenses. Two seconds
 * later a delayed callback turns the play button on. From then on a touch turns the eyes, may open
 * the store, or goes through pressPlay, which shuts off input before it leaves the screen.
 * playEnabled, lenses and lensRest are the state these steps share.
 */
#include "screens/MainMenu.h"

#include "ads/mainAd.h"
#include "app/Create.h"
#include "app/Keys.h"
#include "app/ScreenRegistry.h"
#include "app/Store.h"
#include "bridge/NDKHelper.h"
#include "engine/scene/Hit.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/input/Device.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Event.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/PhysicsWorld.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"

using namespace eng;

namespace {

// One looping figure: the name of a direct child of the main node, the file its timeline is loaded
// from, and the animation in that file to play.
struct AnimatedChild {
    const char* child;
    const char* timelineFile;
    const char* animation;
};

// Started looping when the screen enters; the play button joins 2.0 s later.
const AnimatedChild kAnimatedChildren[] = {
    {"flowerTray", "main/flowerTray.csb", "flowerTrayAnim"},
    {"girlWateringAnim", "skeleton/girl4/girl4Anim.csb", "wateringAnimation"},
    {"girlWavingAnim", "skeleton/girl2/girl2Anim.csb", "waving"},
    {"girlPlayingWithHair", "skeleton/girl3/girl3Anim.csb", "playingWithHair"},
    {"BoyProporsing", "main/boy2/offeringFlower.csb", "OfferingFlowers"},
    {"girlPelore", "main/peloraForMainPage/mainPelora.csb", "peloraAnim"},
    {"moreFun", "main/moreFun.csb", "moreFunAnim"},
};

// Each row is a path walked down from the main node, one child per name. The row number is also
// the index into lenses and lensRest. The third row ends in "lens", not "lenses", and the names
// must match the scene files exactly.
const char* const kLensPaths[3][5] = {
    {"girlWateringAnim", "centreBone", "faceBone", "lensBone", "lenses"},
    {"girlWavingAnim", "centreBone", "faceBone", "lensBone", "lenses"},
    {"girlPlayingWithHair", "centreBone", "faceBone", "lensBone", "lens"},
};

const char* kStoreSearch = "market://search?q=pub:TambleWick";

}  // namespace

Scene* MainMenu::createScene() {
    Scene* scene = Scene::createWithPhysics();
    if (MainMenu* layer = create()) scene->addChild(layer);
    return scene;
}

MainMenu* MainMenu::create() { return createScreen<MainMenu>(); }

// A false result means the base layer failed, and nothing of this screen has been set up. The
// texture cache is emptied before the screen's own files are loaded; done after them, it would
// drop their textures from the cache too.
bool MainMenu::init() {
    if (!Layer::init()) return false;
    TextureCache::get().removeAllTextures();
    store::setBool(keys::bannerAllowed, true);
    playEnabled = false;

    Size visible = Director::get().getVisibleSize();
    // The box is 200 units taller than the visible area and centred on half its own size, so the
    // extra height lies entirely above the screen. With a visible height of 640 it reaches from 0
    // to 840.
    Size box{visible.width, visible.height + 200.f};
    Node* edge = Node::create();
    edge->setPhysicsBody(PhysicsBody::createEdgeBox(box, 3.f));
    edge->setPosition({box.width / 2, box.height / 2});
    addChild(edge);

    EventDispatcher& dispatcher = Director::get().eventDispatcher();
    Device::setAccelerometerEnabled(true);
    dispatcher.addEventListenerWithSceneGraphPriority(EventListenerAcceleration::create([](Acceleration*, Event*) {}),
                                                      this);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    // A cancelled touch ends like a lifted one, so the eyes return to rest even when the system
    // takes the touch away.
    touches->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    dispatcher.addEventListenerWithSceneGraphPriority(touches, this);

    // These three are created here but join the layer only in onEnter, so each goes through keep.
    stars = keep(ParticleSystem::create("particles/stars.plist"));
    mainNode = keep(SceneFiles::loadNode("main/MainScene.csb"));
    mainTimeline = keep(SceneFiles::loadTimeline("main/MainScene.csb"));
    return true;
}

void MainMenu::onEnter() {
    playbackGroundMusic("bg.mp3");
    stars->setPosition({305.28f, 614.34f});
    addChild(stars, 6);
    // The stars are on the layer but silent at first; the delayed callback below restarts them at
    // the moment the play button comes alive.
    stars->stopSystem();

    addChild(mainNode, 0);
    mainNode->runAction(mainTimeline);
    mainTimeline->play("titleAnim", false);

    for (const auto& a : kAnimatedChildren) {
        Node* child = mainNode->getChildByName(a.child);
        // A figure missing from the scene file is skipped, and the others still get their
        // animation.
        if (!child) continue;
        Timeline* t = SceneFiles::loadTimeline(a.timelineFile);
        child->runAction(t);
        t->play(a.animation, true);
    }
    playButton = mainNode->getChildByName("playBtn");
    moreFunButton = mainNode->getChildByName("moreFun");
    if (moreFunButton) moreFunButton->setPositionX(240);
    if (playButton) {
        playTimeline = SceneFiles::loadTimeline("main/playButtonAnimate.csb");
        playButton->runAction(playTimeline);
    }
    // Until these two seconds are over, onTouchBegan ignores the play button. playTimeline stays
    // null when the button was not found, hence the check before it is played.
    runAction(Sequence::create({DelayTime::create(2.0f), CallFunc::create([this] {
                                    stars->resetSystem();
                                    playEnabled = true;
                                    if (playTimeline) playTimeline->play("playBtnAnim", true);
                                })}));

    for (int i = 0; i < 3; ++i) {
        Node* n = mainNode;
        // Once a name is not found, n stays null for the rest of the path. The lens is then stored
        // as null, and moveEyes and restEyes pass over it.
        for (const char* name : kLensPaths[i]) n = n ? n->getChildByName(name) : nullptr;
        lenses[i] = n;
        if (n) lensRest[i] = n->getPosition();
    }

    addSoundButton(494.47f, 60.f, this);

    addBlackBand();

    store::setBool(keys::bannerAllowed, true);
    moreApps = mainAd::createmainAd(nullptr, this);
    store::setBool(keys::isAdShowing, false);
    store::setBool(keys::isOnMain, true);
    NDKHelper::SendMessageWithParams("hideAd");
    setScaleY(1.0f);
    // moreApps may be null. Its order of 30 puts it above the main node at 0 and the stars at 6.
    if (moreApps) addChild(moreApps, 30);

    loadAd::onEnter();
}

void MainMenu::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("main-page/welcome.mp3", false);
}

// Hands iMover the rest position recorded in onEnter, not the place where the lens happens to be
// now. The point must already be in this layer's space.
void MainMenu::moveEyes(Vec2 point) {
    for (int i = 0; i < 3; ++i)
        if (lenses[i]) iMover(4, lenses[i], lensRest[i], point);
}

void MainMenu::restEyes() {
    for (int i = 0; i < 3; ++i)
        if (lenses[i]) lenses[i]->setPosition(lensRest[i]);
}

// Returning false gives the touch up, so no move or end event follows for it. A hit on the
// more-fun button opens the store but still returns true, so the eyes keep following that finger.
bool MainMenu::onTouchBegan(Touch* touch, Event*) {
    if (!isSceneTouchEnable()) return false;
    Vec2 point = convertToNodeSpace(touch->getLocation());
    moveEyes(point);
    if (hits(moreFunButton, point)) {
        stopAllEffect();
        playEffect("sounds/selection.mp3", false);
        Director::get().openURL(kStoreSearch);
    }
    if (playEnabled && hits(playButton, point)) {
        pressPlay();
        return false;
    }
    return true;
}

// The listeners go first, so a second tap cannot start this sequence again while the button is
// squeezed. The three scalings last 0.2 + 0.15 + 0.2 = 0.55 seconds; after them the main-screen
// flag is cleared, the ad is requested and the screen is left, in that order.
void MainMenu::pressPlay() {
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    Director::get().eventDispatcher().removeAllEventListeners();
    playButton->runAction(Sequence::create({
        ScaleTo::create(0.2f, 0.8f, 1.0f),
        ScaleTo::create(0.15f, 1.0f, 0.8f),
        ScaleTo::create(0.2f, 1.0f),
        CallFunc::create([] { store::setBool(keys::isOnMain, false); }),
        CallFunc::create([] { NDKHelper::SendMessageWithParams("showAd"); }),
        CallFunc::create([this] {
            leaveFor([] { return screens::createScene("GamePlaySceneSelection"); });
        }),
    }));
}

void MainMenu::onTouchMoved(Touch* touch, Event*) { moveEyes(convertToNodeSpace(touch->getLocation())); }

void MainMenu::onTouchEnded(Touch*, Event*) { restEyes(); }
