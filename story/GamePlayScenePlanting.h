// Chapter 4, second half: Pelora plants the seeds from the shop and raises them over
// three days. One tool blinks at a time and the child taps it: the trowel digs three
// holes, the seed bag sows, the fertilizer feeds, and the watering can waters three times
// a day. Night falls and day breaks between the days; a card shows how the plants grew.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "story/StoryScene.h"

class GamePlayScenePlanting : public StoryScene {
public:
    static constexpr int kHoles = 3;
    static constexpr int kWaterings = 9;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenePlanting>(); }
    static GamePlayScenePlanting* create(eng::PhysicsWorld* world) { return createOf<GamePlayScenePlanting>(world); }

    GamePlayScenePlanting() : StoryScene("GamePlayScenePlanting") {}

    // For tests: where the story is.
    bool isDigReady(int k) const { return digReady[k]; }
    bool isSeedReady(int k) const { return seedReady[k]; }
    bool isFertilizerReady(int k) const { return fertilizerReady[k]; }
    bool isWaterReady(int k) const { return waterReady[k]; }
    int getSowIndex() const { return sowIndex; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;

private:
    void tutorial();
    void startDigging();
    void dig(int k);
    void sow(int k);
    void feed(int k);
    void water(int k);
    void nightAndDay(eng::Node* card, eng::Timeline* cardTimeline, const char* cardAnimation, const char* cardSound,
                     int nextWatering);
    void finish();
    void blink(const std::string& animation) const;
    void bounceShower();
    void stopShower();
    // Runs the step's sequence on the scene layer, counted from the tap.

    eng::Node* toolsNode = nullptr;
    eng::Node* trowelNode = nullptr;
    eng::Node* seedBagNode = nullptr;
    eng::Node* fertilizerNode = nullptr;
    eng::Node* showerNode = nullptr;
    eng::Node* tutorialPopup = nullptr;
    eng::Node* plantNode = nullptr;
    eng::Node* dayOneCard = nullptr;
    eng::Node* dayTwoCard = nullptr;
    eng::Timeline* tutorialTimeline = nullptr;
    eng::Timeline* toolsTimeline = nullptr;
    eng::Timeline* plantTimeline = nullptr;
    eng::Timeline* dayOneTimeline = nullptr;
    eng::Timeline* dayTwoTimeline = nullptr;
    std::array<bool, kHoles> digReady{};
    std::array<bool, kHoles> seedReady{};
    std::array<bool, kHoles> fertilizerReady{};
    std::array<bool, kWaterings> waterReady{};
    int sowIndex = 0;
    std::array<float, kHoles> fertilizerDelays{};
};
