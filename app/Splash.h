// Splash: the maker's logo. It resets the promotion values, starts the promotion fetch and
// moves on to the main menu about six seconds later.
#pragma once

#include "ads/loadAd.h"

namespace eng {
class Node;
class ParticleSystem;
class Scene;
class Timeline;
}  // namespace eng

class Splash : public loadAd {
public:
    static eng::Scene* createScene();
    static Splash* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    // Requests the move to the main menu; only the first call has an effect.
    void loadNextScene();

private:
    eng::Node* logoNode = nullptr;
    eng::Timeline* logoTimeline = nullptr;
    eng::ParticleSystem* podium = nullptr;
    bool nextSceneRequested = false;
};
