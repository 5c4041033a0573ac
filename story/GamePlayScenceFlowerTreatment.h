// Chapter 5: the flower bed has grown. A popup tells Pelora to look after her flowers, and
// the child taps the tools one at a time as they blink: the spray bottle three times, the
// watering can three times, the scissors three times.
#pragma once

#include <array>
#include <functional>

#include "story/StoryScene.h"

class GamePlayScenceFlowerTreatment : public StoryScene {
public:
    static constexpr int kUses = 3;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceFlowerTreatment>(); }
    static GamePlayScenceFlowerTreatment* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceFlowerTreatment>(world);
    }

    GamePlayScenceFlowerTreatment() : StoryScene("GamePlayScenceFlowerTreatment") {}

    bool isSprayReady(int k) const { return sprayReady[k]; }
    bool isWaterReady(int k) const { return waterReady[k]; }
    bool isCutReady(int k) const { return cutReady[k]; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    void addButtonExtras() override;
    void addMainNode() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;

private:
    void introduction();
    void treatPopup();
    void spray(int k);
    void water(int k);
    void cut(int k);
    void finish();
    void stopTool(eng::Node* tool);

    eng::Node* trowelNode = nullptr;
    eng::Node* sprayBottleNode = nullptr;
    eng::Node* showerNode = nullptr;
    eng::Node* scissorsNode = nullptr;
    eng::Node* toolsNode = nullptr;
    eng::Node* plantNode = nullptr;
    eng::Node* treatPopupNode = nullptr;
    eng::Timeline* treatPopupTimeline = nullptr;
    eng::Timeline* plantTimeline = nullptr;
    eng::Timeline* toolsTimeline = nullptr;
    std::array<bool, kUses> waterReady{};
    std::array<bool, kUses> sprayReady{};
    std::array<bool, kUses> cutReady{};
};
