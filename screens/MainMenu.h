// MainMenu: the title screen, a living picture of the flower town with the play button
// (to the selection map), the more-fun button (the maker's apps in the store) and the
// sound button. The eyes of three girls follow the finger.
#pragma once

#include <array>

#include "ads/loadAd.h"
#include "engine/core/Math.h"

namespace eng {
class Event;
class Node;
class ParticleSystem;
class Scene;
class Timeline;
class Touch;
}  // namespace eng
class mainAd;

class MainMenu : public loadAd {
public:
    static eng::Scene* createScene();
    static MainMenu* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    bool isPlayEnabled() const { return playEnabled; }

private:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void moveEyes(eng::Vec2 point);
    void restEyes();
    void pressPlay();

    eng::Node* mainNode = nullptr;
    eng::Timeline* mainTimeline = nullptr;
    bool playEnabled = false;
    std::array<eng::Vec2, 3> lensRest{};
    std::array<eng::Node*, 3> lenses{};
    eng::Node* playButton = nullptr;
    eng::Node* moreFunButton = nullptr;
    eng::Timeline* playTimeline = nullptr;
    eng::ParticleSystem* stars = nullptr;
    mainAd* moreApps = nullptr;  // owns the back key on this screen
};
