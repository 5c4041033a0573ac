// loadAd: the base of every screen. It shows the interstitial loading screen while the
// platform fetches an interstitial advertisement, then closes it after the progress bar
// (or earlier, when the platform reports that the interstitial was closed).
#pragma once

#include "engine/core/Math.h"
#include "toolkit/Animations.h"
#include "toolkit/Music.h"

namespace eng {
class Menu;
class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
class Value;
}  // namespace eng

class loadAd : public Animations, public Music {
public:
    // Remembers the host layer and menu, then builds and runs the loading screen.
    void loadInterAd(eng::Node* layer, eng::Menu* menu);
    void returnFromAD(eng::Node* node, const eng::Value& data);
    void onCloseReturn(eng::Node* node, const eng::Value& data);

    // True while this screen's loading screen is up.
    bool isLoadingScreenUp() const;
    eng::ProgressTimer* getProgressBar() const { return progressBar; }

private:
    void showImage();
    void showStep();
    void closeLoadingScreen();

    eng::Node* hostLayer = nullptr;
    eng::Menu* hostMenu = nullptr;
    eng::Sprite* loadingBackground = nullptr;
    eng::Sprite* strip = nullptr;
    eng::Sprite* textPanel = nullptr;
    eng::Sprite* publisher = nullptr;
    eng::Sprite* title = nullptr;
    eng::Vec2 stripPosition, textPanelPosition, publisherPosition, titlePosition;
    eng::ParticleSystem* titleParticles = nullptr;
    eng::ProgressTimer* progressBar = nullptr;
};
