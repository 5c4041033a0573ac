// Chapter 3: Pelora signs the contract for her land and her shop is built. The child
// signs with the pen, lays four floor tiles (each first spread with mortar by the
// trowel), puts three wall parts in place, and a machine finishes the building. Touches
// never drag anything here: each step's animation moves the arrow to the next target and
// sets its flag.
#pragma once

#include <array>

#include "story/StoryScene.h"

class GamePlayScenceConstruction : public StoryScene {
public:
    static constexpr int kTiles = 4;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceConstruction>(); }
    static GamePlayScenceConstruction* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceConstruction>(world);
    }

    GamePlayScenceConstruction() : StoryScene("GamePlayScenceConstruction") {}

    // For tests: where the story is.
    bool isSignReady() const { return signReady; }
    bool isToolReady() const { return toolReady; }
    bool isTileReady(int k) const { return tileReady[k]; }
    bool isWallReady() const { return wallReady; }
    bool isRightReady() const { return rightReady; }
    bool isLeftReady() const { return leftReady; }
    int getTileIndex() const { return tileIndex; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;

private:
    void sign();
    void openSite();
    void spreadMortar();
    void layTile();
    void nextTile();
    void placeWall();
    void placeRightPart();
    void placeLeftPart();
    // The arrow is never hidden here, only moved out of the design area.

    eng::Node* contractPopup = nullptr;
    eng::Node* signatureNode = nullptr;
    eng::Node* machineNode = nullptr;
    eng::Node* siteNode = nullptr;
    eng::Node* penNode = nullptr;
    eng::Node* upperChunk = nullptr;
    eng::Node* wallTarget = nullptr;
    eng::Node* rightChunk = nullptr;
    eng::Node* rightChunkTarget = nullptr;
    eng::Node* leftChunk = nullptr;
    eng::Node* leftChunkTarget = nullptr;
    eng::Node* floorNode = nullptr;
    eng::Node* toolHolder = nullptr;
    std::array<eng::Node*, kTiles> tiles{};
    eng::Node* toolNode = nullptr;
    eng::Node* shopPopup = nullptr;
    eng::Timeline* contractTimeline = nullptr;
    eng::Timeline* machineTimeline = nullptr;
    eng::Timeline* signatureTimeline = nullptr;
    eng::Timeline* toolTimeline = nullptr;
    eng::Timeline* upperChunkTimeline = nullptr;
    eng::Timeline* rightChunkTimeline = nullptr;
    eng::Timeline* leftChunkTimeline = nullptr;
    eng::Timeline* shopPopupTimeline = nullptr;
    bool toolReady = false;
    std::array<bool, kTiles> tileReady{};
    bool wallReady = false, rightReady = false, leftReady = false, signReady = false;
    int tileIndex = 0;
    eng::Timeline* tilesTimeline = nullptr;
};
