// Policy: the blank first screen. It writes the launch values of the persisted settings
// on every start and hands over to the splash after 0.4 s.
#pragma once

#include "ads/loadAd.h"

namespace eng { class Scene; }

class Policy : public loadAd {
public:
    static eng::Scene* createScene();
    static Policy* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    // The launch values, in the order they are written.
    static void writeLaunchValues();
};
