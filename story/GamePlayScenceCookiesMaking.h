// Chapter 2: Pelora buys eight ingredients by dragging them into her basket, pours them
// into a bowl in her kitchen, stirs the dough, bakes the cookies and sells them to a
// customer, who pays with two banknotes. One chain of steps, each opened by a one-shot
// flag the previous step's animation sets, with the bobbing arrow at the next target.
#pragma once

#include <array>

#include "story/BasketShop.h"
#include "story/StoryScene.h"

class GamePlayScenceCookiesMaking : public StoryScene {
public:
    static constexpr int kItems = 8;
    static constexpr int kCookies = 3;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceCookiesMaking>(); }
    static GamePlayScenceCookiesMaking* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceCookiesMaking>(world);
    }

    GamePlayScenceCookiesMaking();

    // For tests: where the story is.
    bool isItemReady(int i) const { return shop.isReady(i); }
    bool isInBasket(int i) const { return shop.isInBasket(i); }
    bool isDraggingItem() const { return shop.isDragging(); }
    bool isIngredientReady(int i) const { return mixReady[i]; }
    bool isPouringIngredient() const { return isPouring; }
    bool isMixtureReady() const { return mixtureReady; }
    bool isBowlReady() const { return bowlReady; }
    bool isOvenOpenReady() const { return ovenOpenReady; }
    bool isTrayReady() const { return trayReady; }
    bool isOvenReopenReady() const { return ovenReopenReady; }
    bool isBakedReady() const { return bakedReady; }
    bool isCustomerReady() const { return customerReady; }
    const eng::Rect& getMixtureRect() const { return mixtureRect; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchMoved(eng::Vec2 point) override;
    void sceneTouchEnded(eng::Vec2 point) override;

private:
    void goToKitchen();
    void openKitchen();
    // The kitchen.
    void pourIngredient(int i);
    void pourEffect(int i);
    void pourDone();
    void mixture();
    void bowl();
    void stir();
    void openOven();
    void bake();
    void reopenOven();
    void serve();
    void talk();
    void pay();

    BasketShop shop;
    eng::Node* customerNode = nullptr;
    std::array<eng::Node*, 2> dollarNotes{};
    eng::Node* kitchenNode = nullptr;
    std::array<eng::Node*, 4> talkPopups{};

    // Kitchen.
    std::array<eng::Node*, kItems> pouringItems{};
    std::array<eng::Node*, kItems> mixingItems{};
    eng::Node* mixtureFade = nullptr;
    eng::Node* cookingGirlNode = nullptr;
    eng::Node* bowlNode = nullptr;
    eng::Node* spoonNode = nullptr;
    eng::Node* trayNode = nullptr;
    std::array<eng::Node*, kCookies> rawCookies{};
    std::array<eng::Node*, kCookies> bakedCookies{};
    eng::Node* ovenNode = nullptr;
    eng::Node* ovenTray = nullptr;
    eng::Node* doughNode = nullptr;
    eng::Node* flourPour = nullptr;
    eng::Node* milkPour = nullptr;
    std::array<eng::Vec2, kItems> mixingHomes{};
    std::array<eng::Vec2, kItems> pourPoints{};
    std::array<eng::Vec2, kItems> pourReturnPoints{};
    std::array<float, kItems> pourDelays{};
    eng::Rect mixtureRect;
    std::array<bool, kItems> mixReady{};
    bool isPouring = false;
    int selectedIngredient = 0;
    bool mixtureReady = false, bowlReady = false, ovenOpenReady = false, trayReady = false,
         ovenReopenReady = false, bakedReady = false, customerReady = false;

    // Timelines, each run on its node at creation.
    eng::Timeline* customerTimeline = nullptr;
    std::array<eng::Timeline*, 4> talkTimelines{};
    std::array<eng::Timeline*, kItems> pouringTimelines{};
    eng::Timeline* cookingGirlTimeline = nullptr;
    eng::Timeline* bowlTimeline = nullptr;
    eng::Timeline* ovenTimeline = nullptr;
};
