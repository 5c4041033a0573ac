// Chapter 1: Pelora tastes cookies and dreams of a business. Two wish bubbles tell the
// wish, then the child feeds her six cookies by dragging each from the plate to her mouth.
#pragma once

#include <array>

#include "story/StoryScene.h"

// Keeps the drag state in two flags read together. isDragging with the selected cookie ready means
// it follows the finger; isDragging with it not ready means it is flying to the mouth or back
// home.
class GamePlayScenceCookiesTaste : public StoryScene {
public:
    // Also fixes the asset names: cookie0 to cookie5 on the plate, 0.png to 5.png for the big
    // sprites.
    static constexpr int kCookies = 6;

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceCookiesTaste>(); }
    static GamePlayScenceCookiesTaste* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceCookiesTaste>(world);
    }

    GamePlayScenceCookiesTaste() : StoryScene("GamePlayScenceCookiesTaste") {}

    bool isCookieReady(int i) const { return cookieReady[i]; }
    bool isCookieEaten(int i) const { return cookieEaten[i]; }
    bool isDraggingCookie() const { return isDragging; }
    // Null when the plate or that cookie is not found in the loaded scene.
    eng::Node* plateCookie(int i) const { return plateCookies[i]; }
    eng::Sprite* bigCookie(int i) const { return bigCookies[i]; }
    const eng::Rect& getMouthRect() const { return mouthRect; }

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    void addMainNode() override;
    void setUpOnEnter() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;
    void sceneTouchMoved(eng::Vec2 point) override;
    void sceneTouchEnded(eng::Vec2 point) override;

private:
    void intro1();
    void intro2();
    void intro3();
    // Returns true when it started a drag, which makes sceneTouchBegan claim the touch.
    bool pick(eng::Vec2 point);
    void drag(eng::Vec2 point);
    void eat();
    void eaten();
    void giveBack();
    void returned();

    eng::Node* wishPopupOne = nullptr;
    eng::Node* wishPopupTwo = nullptr;
    eng::Node* plateNode = nullptr;
    std::array<eng::Node*, kCookies> plateCookies{};
    std::array<eng::Sprite*, kCookies> bigCookies{};
    std::array<eng::Vec2, kCookies> cookieHomes{};
    eng::Timeline* wishTimelineOne = nullptr;
    eng::Timeline* wishTimelineTwo = nullptr;
    eng::Timeline* plateTimeline = nullptr;
    eng::Rect mouthRect;
    bool isDragging = false;
    // False before the intro ends, during a flight and after eating, so false alone does not mean
    // eaten; cookieEaten tells that.
    std::array<bool, kCookies> cookieReady{};
    std::array<bool, kCookies> cookieEaten{};
    int selectedCookie = 0;
};
