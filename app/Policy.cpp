/*
 * Writes a fixed set of starting values to the settings store, then gives way to the splash.
 * Creation runs init, which empties the texture cache and writes the values; the timer for leaving
 * starts only once the enter transition has finished.
 */
#include "app/Policy.h"

#include <string>

#include "app/Create.h"
#include "app/Keys.h"
#include "app/Splash.h"
#include "app/Store.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/assets/TextureCache.h"

using namespace eng;

Scene* Policy::createScene() { return createScreenScene<Policy>(); }
Policy* Policy::create() { return createScreen<Policy>(); }

void Policy::writeLaunchValues() {
    store::setBool(keys::scaleY, false);
    store::setInt(keys::adData, 0);
    store::setInt(keys::totalCoins, 20);
    store::setInt(keys::currentLevel, 0);
    store::setBool(keys::soundState, true);
    store::setBool(keys::effectState, true);
    store::setBool(keys::touchState, true);
    store::setBool(keys::bannerAllowed, false);
    // Writes scene_0 as true and scene_1 to scene_9 as false, replacing whatever an earlier run
    // saved.
    for (int i = 0; i < keys::houseCount; ++i) store::setBool(("scene_" + std::to_string(i)).c_str(), i == 0);
    store::setInt(keys::useCase, 2);
    store::setInt(keys::load, 5);
    store::setInt(keys::show, 1);
}

bool Policy::init() {
    if (!Layer::init()) return false;
    TextureCache::get().removeAllTextures();
    writeLaunchValues();
    return true;
}

void Policy::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // The splash is built inside the inner lambda, so its init cannot run before the delay ends.
    runAction(Sequence::create({DelayTime::create(0.4f), CallFunc::create([this] { leaveFor([] { return Splash::createScene(); }); })}));
}
