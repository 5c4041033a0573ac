/*
 * Puts a loading screen over the host layer, sends the platform the messages that request, load
 * and show an interstitial, and takes the screen down again. loadInterAd stores the host and hands
 * over to showImage, which builds the nodes and picks a timed schedule from the stored use case.
 * The screen ends when that schedule runs out or when the platform's report reaches onCloseReturn.
 * Both go through closeLoadingScreen, which nulls the node pointers, so whichever comes second
 * finds nothing to remove.
 */
#include "ads/loadAd.h"

#include "app/Keys.h"
#include "app/Store.h"
#include "bridge/NDKHelper.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/director/Director.h"
#include "engine/ui/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

void loadAd::loadInterAd(Node* layer, Menu* menu) {
    // Both must be set before showImage, which adds its nodes to the layer and disables the menu.
    // The menu may be null, the layer may not.
    hostLayer = layer;
    hostMenu = menu;
    showImage();
}

void loadAd::showImage() {
    Size v = Director::get().getVisibleSize();
    float w = v.width, h = v.height;

    loadingBackground = Sprite::create("Adloading/bg.png");
    loadingBackground->setPosition({0, 0});
    loadingBackground->setAnchorPoint({0, 0});
    hostLayer->addChild(loadingBackground, 16);
    // Keeps the buttons under the loading screen from reacting; closeLoadingScreen enables them
    // again.
    if (hostMenu) hostMenu->setEnabled(false);

    // With a visible height of 640 the strip sits at 320 - 217.6 = 102.4 and the text panel at 320
    // + 83.2 = 403.2.
    stripPosition = {w / 2, h / 2 - 0.34f * h};
    textPanelPosition = {w / 2, h / 2 + 0.13f * h};

    store::setBool(keys::isOnLoading, true);
    NDKHelper::SendMessageWithParams("hideAd");
    // The loading screen is a child of the host, so a squeeze left by setSceneScale would flatten
    // it too.
    hostLayer->setScaleY(1.0f);

    Sprite* cover = Sprite::create("Adloading/bg.png");
    cover->setPosition({w / 2, h / 2});
    if (w < h) cover->setRotation(90);
    loadingBackground->addChild(cover, 1);

    textPanel = Sprite::create("Adloading/textBg.png");
    textPanel->setPosition(textPanelPosition);
    loadingBackground->addChild(textPanel, 2);
    Size t = textPanel->getContentSize();
    // Publisher and title are children of the text panel, so their places are in its own space.
    // For a panel 200 high they come to 100 + 51.4 = 151.4 and 100 - 7.4 = 92.6.
    publisherPosition = {t.width / 2, t.height / 2 + t.height * 25.7f / 100};
    titlePosition = {t.width / 2, t.height / 2 - t.height * 3.7f / 100};

    publisher = Sprite::create("Adloading/pub.png");
    publisher->setPosition(publisherPosition);
    textPanel->addChild(publisher, 2);
    title = Sprite::create("Adloading/title.png");
    title->setPosition(titlePosition);
    textPanel->addChild(title, 2);

    strip = Sprite::create("Adloading/strip.png");
    strip->setPosition(stripPosition);
    loadingBackground->addChild(strip, 3);

    progressBar = ProgressTimer::create(Sprite::create("Adloading/bar.png"));
    progressBar->setType(ProgressTimer::Type::Bar);
    // A midpoint at the left edge and a change rate across but not upwards make the bar fill from
    // left to right at full height.
    progressBar->setMidpoint({0, 0.5f});
    progressBar->setBarChangeRate({1, 0});
    progressBar->setPosition(stripPosition);
    progressBar->setPercentage(0);
    loadingBackground->addChild(progressBar, 2);

    titleParticles = ParticleSystem::create("Adloading/title.plist");
    titleParticles->setPosition(textPanelPosition);
    loadingBackground->addChild(titleParticles, 2);
    titleParticles->resetSystem();

    // Two endless moves overlap, one up and down in 2 s, one sideways in 4.2 s. The steps of a
    // pair cancel out, so the title floats without drifting away.
    title->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(1.0f, {0, 10}), MoveBy::create(1.0f, {0, -10})})));
    title->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(2.1f, {5, 0}), MoveBy::create(2.1f, {-5, 0})})));

    // Clearing the group first drops the handler of an earlier run, and registering before the
    // request is sent means a quick answer finds its handler.
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "returnFromAD",
                           [this](Node* n, const Value& d) { returnFromAD(n, d); }, hostLayer);
    NDKHelper::SendMessageWithParams("requestAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));

    // With the defaults 2, 5 and 1 the show step runs at 2 s, the bar fills from 1 s to 6 s,
    // showAd goes out at 6 s and the screen closes at 6.2 s.
    int useCase = store::getInt(keys::useCase, 2);
    int load = store::getInt(keys::load, 5);
    int show = store::getInt(keys::show, 1);

    if (useCase == 1 || useCase == 2) {
        progressBar->runAction(Sequence::create({
            DelayTime::create(1.0f),
            ProgressTo::create(static_cast<float>(load), 100.f),
            CallFunc::create([] {
                store::setBool(keys::isOnLoading, false);
                NDKHelper::SendMessageWithParams("showAd");
            }),
            CallFunc::create([this] {
                setSceneScale(hostLayer);
                Log::line("i am back form hell");
            }),
            DelayTime::create(0.2f),
            CallFunc::create([this] { closeLoadingScreen(); }),
        }));
        // "show" is whatever the store holds: add the second in floating point, where
        // the largest value cannot overflow.
        runAction(Sequence::create({DelayTime::create(static_cast<float>(show) + 1.0f),
                                    CallFunc::create([this] { showStep(); })}));
    } else if (useCase == 3) {
        // The short schedule leaves the bar at 0: the show step comes at 0.2 s, and at 0.4 s
        // showAd goes out and the screen closes.
        runAction(Sequence::create({
            DelayTime::create(0.2f),
            CallFunc::create([this] { showStep(); }),
            DelayTime::create(0.2f),
            CallFunc::create([] {
                store::setBool(keys::isOnLoading, false);
                NDKHelper::SendMessageWithParams("showAd");
            }),
            CallFunc::create([this] {
                setSceneScale(hostLayer);
                Log::line("i am back form another hell");
            }),
            CallFunc::create([this] { closeLoadingScreen(); }),
        }));
    }
    // Any other use case starts neither the show step nor the closing.
}

// Swaps the handler in the group: from here on the platform's close report is answered, and
// returnFromAD is no longer registered.
void loadAd::showStep() {
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn",
                           [this](Node* n, const Value& d) { onCloseReturn(n, d); }, hostLayer);
    NDKHelper::SendMessageWithParams("loadAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
}

void loadAd::closeLoadingScreen() {
    if (loadingBackground && loadingBackground->getParent() == hostLayer) loadingBackground->removeFromParent();
    // Everything on the loading screen went with it; a late close report must not reach it.
    loadingBackground = strip = textPanel = publisher = title = nullptr;
    titleParticles = nullptr;
    progressBar = nullptr;
    if (hostMenu) hostMenu->setEnabled(true);
}

bool loadAd::isLoadingScreenUp() const {
    // Testing hostLayer as well keeps a background without a parent from matching a host that is
    // still null.
    return loadingBackground && hostLayer && loadingBackground->getParent() == hostLayer;
}

void loadAd::returnFromAD(Node*, const Value&) { Log::line("i am called returnFromAD"); }

void loadAd::onCloseReturn(Node*, const Value&) {
    Log::line("i am called onCloseReturn");
    // The closing steps of use cases 1 and 2 run on the bar, so stopping its actions keeps them
    // from running again after this early close.
    if (progressBar) progressBar->stopAllActions();
    setSceneScale(hostLayer);
    store::setBool(keys::isOnLoading, false);
    closeLoadingScreen();
}
