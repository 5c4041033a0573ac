// Chapter 4, first half: the seed shop. Pelora walks past the shelf and off; the child
// drags the nine goods into the basket; Pelora comes back for it and the story goes on
// straight to the planting scene.
#pragma once

#include "story/BasketShop.h"
#include "story/StoryScene.h"

class GamePlayScenceItemPurchasing : public StoryScene {
public:
    static constexpr int kItems = 9;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceItemPurchasing>(); }
    static GamePlayScenceItemPurchasing* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceItemPurchasing>(world);
    }

    GamePlayScenceItemPurchasing();

    bool isItemReady(int i) const { return shop.isReady(i); }
    bool isInBasket(int i) const { return shop.isInBasket(i); }
    bool isDraggingItem() const { return shop.isDragging(); }
    // Every item is in the basket: Pelora comes back, takes it and the garden follows.
    void finale();

protected:
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchMoved(eng::Vec2 point) override;
    void sceneTouchEnded(eng::Vec2 point) override;

private:
    BasketShop shop;
};
