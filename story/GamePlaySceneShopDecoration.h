// Chapter 6: Pelora furnishes the shop she built in chapter 3. The child paints the four
// walls by rubbing them with a brush, taps the vase and builds two flowers petal by
// petal, colours a picture with two pens (it then shrinks onto the wall), builds a sofa
// from four parts, and when a customer has come in and asked for a bouquet, puts three
// items into it.
#pragma once

#include <array>

#include "story/PetalFlower.h"
#include "story/Rub.h"
#include "story/StoryScene.h"

class GamePlaySceneShopDecoration : public StoryScene {
public:
    static constexpr int kWalls = 4;

    static eng::Scene* createScene() { return createSceneOf<GamePlaySceneShopDecoration>(); }
    static GamePlaySceneShopDecoration* create(eng::PhysicsWorld* world) {
        return createOf<GamePlaySceneShopDecoration>(world);
    }

    GamePlaySceneShopDecoration();

    // For tests: where the story is.
    int getWallIndex() const { return wallIndex; }
    bool isWallReady(int k) const { return k == wallIndex && brushRub.isArmed(); }
    bool isBrushDragging() const { return brushRub.isHeld(); }
    const Rub& getBrushRub() const { return brushRub; }
    bool isVaseReady() const { return vaseReady; }
    const PetalFlower& firstFlower() const { return flowerOne; }
    const PetalFlower& secondFlower() const { return flowerTwo; }
    bool isPenReady(int k) const { return penRubs[k].isArmed(); }
    bool isPenDragging() const { return penRubs[0].isHeld() || penRubs[1].isHeld(); }
    const Rub& getPenRub(int k) const { return penRubs[k]; }
    const PetalFlower& sofaParts() const { return sofa; }
    const PetalFlower& bouquetItems() const { return bouquet; }
    bool isRubSoundOn() const { return rubSound.isOn(); }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchMoved(eng::Vec2 point) override;
    void sceneTouchEnded(eng::Vec2 point) override;

private:
    void poseFinishedShop();
    void setUpRubs();
    void bringBrush();
    // Stage 1: the walls.
    void rubWall(eng::Vec2 point);
    void wallDone();
    void openWall(int k);
    void showVase();
    // Stages 2 to 4: the vase, the two flowers.
    void tapVase();
    void flowerOneDone();
    void flowerTwoDone();
    // Stage 5: the picture.
    void bringPen(int k);
    void rubPen(int k, eng::Vec2 point);
    void penDone(int k);
    void hangPicture();
    // Stages 6 to 8: the sofa, the customer, the bouquet.
    void sofaDone();
    void customerVisit();

    eng::Node* customerNode = nullptr;
    eng::Node* backdropNode = nullptr;
    std::array<eng::Node*, kWalls> wallNodes{};
    eng::Node* paintingBrushNode = nullptr;
    std::array<eng::Node*, 3> vaseFlowers{};
    eng::Node* brushNode = nullptr;
    eng::Node* almirahNode = nullptr;
    eng::Node* vaseNode = nullptr;
    eng::Node* needBouquetNode = nullptr;
    eng::Node* customerLensNode = nullptr;
    eng::Vec2 customerLensRest;
    eng::Node* paintingNode = nullptr;
    std::array<eng::Node*, 2> penNodes{};
    std::array<eng::Node*, 2> coloredNodes{};
    eng::Node* sketchNode = nullptr;
    eng::Node* sofaNode = nullptr;
    eng::Timeline* almirahTimeline = nullptr;
    eng::Timeline* brushTimeline = nullptr;
    eng::Timeline* customerTimeline = nullptr;
    eng::Timeline* needBouquetTimeline = nullptr;

    // The steps: the flowers, the sofa's parts and the bouquet's items are panels whose
    // parts come one at a time; the walls and the picture are rubs.
    PetalFlower flowerOne;
    PetalFlower flowerTwo;
    PetalFlower sofa;
    PetalFlower bouquet;
    RubSound rubSound;
    Rub brushRub;
    std::array<Rub, 2> penRubs;
    bool vaseReady = false;
    int wallIndex = 0;
};
