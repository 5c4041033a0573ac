// Chapter 10, the last: Pelora throws a party. The child taps the phone and three digits,
// Pelora invites her friends and sits down, the child puts three flower pots on their
// stands, the friends arrive, and the child feeds each girl a piece of cake (dragged to
// her mouth) and a drink (a tap on her glass). The camera then takes the party photo and
// the photo screen shows it. No next button, no level-up popup.
#pragma once

#include <array>
#include <string>

#include "story/StoryScene.h"

class GamePlayScenceEating : public StoryScene {
public:
    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceEating>(); }
    static GamePlayScenceEating* create(eng::PhysicsWorld* world) { return createOf<GamePlayScenceEating>(world); }

    GamePlayScenceEating();

    // The capture's completion: on success the photo screen follows after a 0.8 s fade.
    void onScreenShot(bool success, const std::string& path);

    bool isPhoneButtonActive() const { return phoneButtonActive; }
    // Digit d is 1, 2 or 3.
    bool isDialActive(int d) const { return d >= 1 && d <= 3 && dialActive[d - 1]; }
    int currentPlant() const { return plantIndex; }
    bool isPlantActive(int k) const { return plantActive[k]; }
    bool isCakeActive(int i) const { return cakeActive[i]; }
    bool isCakeHeld() const { return cakeHeld; }
    bool isGlassActive(int i) const { return glassActive[i]; }
    bool isCameraActive() const { return cameraActive; }
    eng::Sprite* getFramePicture() const { return framePicture; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchMoved(eng::Vec2 point) override;
    void sceneTouchEnded(eng::Vec2 point) override;

private:
    void findNodes();
    void startBlinks();
    void pressPhone();
    void pressDigit(int d);
    void call();
    void bringPlantIn(int k);
    void placePlant(int k);
    void nextPlant();
    void guestsArrive();
    void secondGuestArrives();
    void pickCake(int i);
    void eatCake(int i);
    void cakeEaten(int i);
    void releaseCake(int i);
    void openMouth(int girl);
    void closeMouth(int girl);
    void tapGlass(int i);
    void glassBack(int i);
    void takePhoto();
    void photoFailed();

    eng::Sprite* framePicture = nullptr;
    std::array<eng::Node*, 3> plantsToPlace{};
    std::array<eng::Node*, 3> placedPlants{};
    std::array<eng::Node*, 3> seatedGirls{};
    std::array<eng::Node*, 3> cakes{};
    std::array<eng::Node*, 3> glasses{};
    eng::Node* guest1Node = nullptr;
    eng::Node* guest2Node = nullptr;
    eng::Node* comeToPartyNode = nullptr;
    std::array<eng::Node*, 3> lipsClosed{};
    std::array<eng::Node*, 2> lipsOpen{};  // girl 2 has none
    std::array<eng::Node*, 3> mouthTargets{};
    std::array<eng::Node*, 3> juiceSprites{};
    std::array<eng::Node*, 3> juices{};
    std::array<eng::Node*, 3> eyeBlinks{};
    bool cameraActive = false;
    std::array<eng::Vec2, 3> plantTargets{};
    eng::Timeline* guest2Timeline = nullptr;
    eng::Timeline* guest1Timeline = nullptr;
    eng::Timeline* comeToPartyTimeline = nullptr;
    eng::Node* phoneButton = nullptr;
    eng::Node* dialer = nullptr;
    eng::Node* callingNode = nullptr;
    std::array<eng::Node*, 3> dialDigits{};  // digits 1, 2, 3
    bool phoneButtonActive = false;
    std::array<bool, 3> dialActive{};        // digit d answers: dialActive[d - 1]
    std::array<bool, 3> cakeActive{};
    bool cakeHeld = false;
    std::array<bool, 3> glassActive{};
    int plantIndex = 0;
    std::array<bool, 3> plantActive{};
    float bannerSqueeze = 1.f;  // the layer's y scale before the photo
};
