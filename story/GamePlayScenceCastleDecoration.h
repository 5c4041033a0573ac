// Chapter 8: Pelora decorates a castle for the customer. The child taps the blinking
// vase, builds two flowers petal by petal, presses three buttons that put up decorations,
// picks five apples into a basket, and hands the basket to Pelora.
#pragma once

#include <array>

#include "story/PetalFlower.h"
#include "story/StoryScene.h"

class GamePlayScenceCastleDecoration : public StoryScene {
public:
    static constexpr int kApples = 5;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceCastleDecoration>(); }
    static GamePlayScenceCastleDecoration* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceCastleDecoration>(world);
    }

    GamePlayScenceCastleDecoration();

    bool isVaseActive() const { return vaseActive; }
    const PetalFlower& firstFlower() const { return flower1; }
    const PetalFlower& secondFlower() const { return flower2; }
    bool isButtonActive(int i) const { return buttonActive[i]; }
    bool isAppleReady(int i) const { return appleReady[i]; }
    bool isBasketActive() const { return basketActive; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchCancelled(eng::Vec2 point) override;

private:
    void tapVase();
    void pressButton(int i);
    void pickApple(int k);
    void nextApple();
    void giveBasket();

    eng::Node* buttonPanel = nullptr;
    std::array<eng::Node*, 3> panelButtons{};
    std::array<eng::Node*, 5> firstDecorations{};
    std::array<eng::Node*, 2> secondDecorations{};
    eng::Node* almirah = nullptr;
    eng::Node* vase = nullptr;
    eng::Node* customerNode = nullptr;
    eng::Node* basketBack = nullptr;
    eng::Node* basketFront = nullptr;
    eng::Node* thankYouNode = nullptr;
    std::array<eng::Node*, kApples> apples{};
    std::array<eng::Node*, 3> vaseFlowers{};
    PetalFlower flower1;
    PetalFlower flower2;
    bool vaseActive = true;
    int appleIndex = 0;
    eng::Node* customerLensNode = nullptr;
    eng::Vec2 customerLensRest;
    eng::Node* handBasketBack = nullptr;
    eng::Node* handBasketFront = nullptr;
    eng::Timeline* buttonPanelTimeline = nullptr;
    eng::Timeline* thankYouTimeline = nullptr;
    eng::Timeline* almirahTimeline = nullptr;
    std::array<bool, 3> buttonActive{};
    std::array<bool, kApples> appleReady{};
    bool basketActive = false;
    bool basketGiven = false;  // the basket is in Pelora's hand
};
