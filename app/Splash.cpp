/*
 * Shows an animated logo with particles and a sound, then leaves for the main menu. init resets
 * the stored promotion values, builds the nodes, starts the promotion fetch and sets a five-second
 * timer; the end of the enter transition starts the animation. The way out is loadNextScene, and
 * nextSceneRequested keeps it from running twice.
 */
#include "app/Splash.h"

#include "ads/Promotion.h"
#include "app/Create.h"
#include "app/Keys.h"
#include "app/Store.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/timeline/SceneFiles.h"
#include "engine/timeline/Timeline.h"
#include "screens/MainMenu.h"

using namespace eng;

Scene* Splash::createScene() { return createScreenScene<Splash>(); }
Splash* Splash::create() { return createScreen<Splash>(); }

bool Splash::init() {
    if (!Layer::init()) return false;
    TextureCache::get().removeAllTextures();

    // The reset value is the four-letter text NULL, not an empty string, so readers have to
    // compare against that text.
    for (const char* key : {keys::rulesMetaResponce, keys::rulesExitMetaResponce, keys::exitImagePath,
                            keys::adImagePath, keys::newImagePath})
        store::setString(key, "NULL");
    store::setBool(keys::laodingImages, true);
    store::setBool(keys::downloadAdImageComplete, false);
    store::setBool(keys::downloadExitImageComplete, false);
    store::setBool(keys::downloadThumbImageComplete, false);

    podium = ParticleSystem::create("particles/onPodium.plist");
    podium->setPosition({480, 270});
    addChild(podium, 6);
    // Held back here; resetSystem starts the particles one second after the transition ends.
    podium->stopSystem();

    logoNode = SceneFiles::loadNode("splashLandWick.csb");
    logoTimeline = SceneFiles::loadTimeline("splashLandWick.csb");
    // Holds the first frame until onEnterTransitionDidFinish plays the animation.
    logoTimeline->gotoFrameAndPause(0);
    logoNode->setPosition({480, 320});
    logoNode->setAnchorPoint({0.5f, 0.5f});
    addChild(logoNode, 0);
    logoNode->runAction(logoTimeline);

    // Comes after the resets above, so they cannot overwrite anything this fetch stores.
    Promotion::instance()->callForLinks();

    logoNode->runAction(Sequence::create({DelayTime::create(5.0f), CallFunc::create([this] {
                                              // If the move was already requested, the HTTP client
                                              // is left alone too.
                                              if (nextSceneRequested) return;
                                              // Feeds that have not answered by now are dropped.
                                              HttpClient::destroyInstance();
                                              loadNextScene();
                                          })}));
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    runAction(Sequence::create({
        CallFunc::create([this] { logoTimeline->play("timeLineSN", false); }),
        DelayTime::create(1.0f),
        CallFunc::create([this] {
            podium->resetSystem();
            playEffect("allPubSounds/wick-tunes.mp3", false);
        }),
        DelayTime::create(1.66f),
    }));
}

void Splash::loadNextScene() {
    if (nextSceneRequested) return;
    Log::line("load next scene crash");
    // Set before the delay is queued, so a second call during that second returns at once. With
    // the timer in init, leaving starts at about 5 + 1 = 6 s.
    nextSceneRequested = true;
    runAction(Sequence::create({DelayTime::create(1.0f), CallFunc::create([this] {
                                    leaveFor([] { return MainMenu::createScene(); });
                                })}));
}
