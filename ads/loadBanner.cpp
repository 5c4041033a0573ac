/*
 * Chooses between asking for a banner and making room for one. While the stored scaleY flag is
 * false, setSceneScale at most sends the request through setScale and leaves the layer alone; once
 * it is true, the call shows the banner and scales the layer by the stored height. Screens
 * therefore repeat the step whenever their scale may have been reset.
 */
#include "ads/loadBanner.h"

#include <algorithm>
#include <cmath>

#include "app/Keys.h"
#include "app/Store.h"
#include "bridge/NDKHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/director/Director.h"

using namespace eng;

void loadBanner::setSceneScale(Node* layer) {
    bool known = store::getBool(keys::scaleY, false);
    bool allowed = store::getBool(keys::bannerAllowed, false);
    if (!known) {
        if (allowed) {
            bannerLayer = layer;
            setScale();
        }
        return;
    }
    NDKHelper::SendMessageWithParams("showAd");
    // A screen of no height, or a banner as tall as the screen, must still leave a
    // positive, finite scale.
    int screen = NDKHelper::DeviceSceneHeight();
    int banner = store::getInt(keys::adData, 0);
    float scale = NDKHelper::SceneScaleForBanner(banner, screen);
    Log::write("ad size form java %f", static_cast<double>(banner));
    Log::write("device scene height %d", screen);
    Log::write("scale of scene %f", static_cast<double>(scale));
    // Without a layer the banner is still shown; just the squeeze is skipped.
    if (!layer) return;
    layer->setAnchorPoint({0, 0});
    layer->setScaleY(scale);
}

void loadBanner::setScale() {
    NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    // Repeated banner steps replace the handler instead of piling up more.
    NDKHelper::RemoveSelectorsInGroup("bannerSel");
    NDKHelper::AddSelector("bannerSel", "returnFromBanner",
                           [this](Node* node, const Value& data) { returnFromBanner(node, data); }, bannerLayer);
}

void loadBanner::returnFromBanner(Node*, const Value&) {}
