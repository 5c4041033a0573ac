// StoryScene: the frame all eleven story scenes share. It builds the scene with its
// physics world in a fixed order, adds the buttons and particle systems, plays the
// entry sounds, runs the common front part of every touch (gate, touch point, eyes,
// home, next, sparkle) and ends a chapter with the completion card and the level-up
// popup. A scene class fills in only its own steps through the hooks below; every value
// in which the frames differ comes from the story table (StoryTable.h).
#pragma once

#include <functional>
#include <new>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ads/loadAd.h"
#include "engine/core/Math.h"
#include "engine/scene/Hit.h"
#include "engine/scene/Scene.h"
#include "story/StoryTable.h"

namespace eng {
struct Acceleration;
class Event;
class Node;
class ParticleSystem;
struct PhysicsContact;
struct PhysicsContactPreSolve;
struct PhysicsContactPostSolve;
class PhysicsWorld;
class Scene;
class Sprite;
class Timeline;
class Touch;
}  // namespace eng
class exitMenu;

class StoryScene : public loadAd {
public:
    // A new physics scene holding one new layer of the story scene class T.
    template <class T>
    static eng::Scene* createSceneOf();
    // The layer of class T made with the world, or null when its creation step fails.
    template <class T>
    static T* createOf(eng::PhysicsWorld* world);

    // The creation step, in its fixed order; answers false when the layer cannot be set up.
    virtual bool initWithPhysicsWorld(eng::PhysicsWorld* world);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);
    virtual void onTouchCancelled(eng::Touch* touch, eng::Event* event);
    virtual void onAcceleration(eng::Acceleration* acc, eng::Event* event);

    bool onContactBegin(eng::PhysicsContact& contact);
    bool onContactPreSolve(eng::PhysicsContact& contact, eng::PhysicsContactPreSolve& solve);
    void onContactPostSolve(eng::PhysicsContact& contact, const eng::PhysicsContactPostSolve& solve);

    void setPhyWorld(eng::PhysicsWorld* world);
    void LoadButton();
    // The chapter's ending in the card or direct form of the table.
    void levelComplete();

    const StorySceneInfo& info() const { return *info_; }

    // --- timing: every step of a scene is a delay, then a callback ------------------------
    // `fn` runs `delay` seconds from now, on the scene layer (0: the next frame).
    void later(float delay, std::function<void()> fn);
    // The same on another node: it stops with that node's actions.
    static void later(eng::Node* node, float delay, std::function<void()> fn);
    void nextFrame(std::function<void()> fn) { later(0.f, std::move(fn)); }

    // --- frame members ---------------------------------------------------------------
    eng::PhysicsWorld* physicsWorld = nullptr;
    exitMenu* exitPopup = nullptr;
    eng::Sprite* homeButton = nullptr;
    eng::Sprite* nextButton = nullptr;
    eng::Sprite* cameraButton = nullptr;
    eng::Sprite* arrowHint = nullptr;
    eng::Node* mainNode = nullptr;
    eng::Timeline* mainTimeline = nullptr;
    eng::Node* girlNode = nullptr;
    eng::Timeline* girlTimeline = nullptr;
    eng::Node* lensNode = nullptr;
    eng::Vec2 lensRest;
    eng::Node* completionCard = nullptr;
    eng::Timeline* completionTimeline = nullptr;
    eng::Node* levelUpPopup = nullptr;
    eng::ParticleSystem* explosionParticle = nullptr;
    eng::ParticleSystem* touchSparkle = nullptr;
    eng::ParticleSystem* dressParticle = nullptr;

protected:
    explicit StoryScene(const char* className);

    // What a scene's own touch tests did with a touch that began.
    enum class TouchResult {
        NotTaken,     // nothing of the scene took it: the sparkle restarts, the touch is claimed
        TakenClaim,   // a scene item took it: claimed, no sparkle
        TakenPass,    // a scene item took it, and the touch is not claimed
    };

    // --- the scene's own steps ------------------------------------------------------------
    virtual void resetSceneState() {}               // creation step 3
    virtual void buildSceneContent() {}             // creation step 8
    virtual void addButtonExtras() {}               // LoadButton step 7
    virtual void addMainNode();                     // entering step 1 (adds mainNode at z 0)
    virtual void setUpOnEnter() {}                  // entering step 4
    // Runs after the eyes, before home and next: an answer ends the handler with it.
    virtual std::optional<bool> touchGuard(eng::Vec2 point) { return std::nullopt; }
    virtual TouchResult sceneTouchBegan(eng::Vec2 point) { return TouchResult::NotTaken; }
    virtual void sceneTouchMoved(eng::Vec2 point) {}
    virtual void sceneTouchEnded(eng::Vec2 point) {}
    virtual void sceneTouchCancelled(eng::Vec2 point) {}

    // The contact, acceleration and touch listeners of the creation step (steps 5 to 7);
    // a scene that removed every listener may register them again.
    void registerListeners();

    // --- the bobbing arrow at the next thing to touch ------------------------------------
    // Makes `arrowHint`, at `at`, z 3, bobbing; hidden unless `shown`.
    void addArrowHint(eng::Vec2 at, bool shown = true);
    // Moves the arrow to `at` and shows it.
    void pointArrowAt(eng::Vec2 at);
    // Moves the arrow outside the design area (it keeps bobbing there).
    void parkArrow();
    void hideArrow();

    // Eye lenses that follow the finger (Pelora's lensNode is added by addEyeLens too).
    void addEyeLens(eng::Node* lens);
    // The touch location in the scene layer's space (the design coordinates).
    eng::Vec2 touchPoint(eng::Touch* touch) const;
    // The id of the finger whose touch is being handled (a dragged item follows one finger).
    int touchFinger() const { return finger_; }
    // Loads a timeline and runs it on the node (a missing node runs nothing).
    static eng::Timeline* runTimeline(eng::Node* node, const std::string& file);
    // The node reached from `from` through children of these names, or null.
    static eng::Node* childAt(eng::Node* from, std::initializer_list<const char*> names);
    // Pelora's eye lens under her node ("centrBone" / "faceBone" / "lensBone" / "lens"):
    // sets lensNode and lensRest and lets it follow the finger.
    void findPeloraLens();
    // The storybook card of the table's card ending and its timeline (kept until the
    // scene enters the stage).
    void loadCompletionCard();
    void restartSparkleAt(eng::Vec2 point);

private:
    // Home and next: the next screen is built only after the listeners are gone.
    void leaveTo(const char* className);
    void showLevelUp();
    void moveEyes(eng::Vec2 point);
    // The table's two idle remarks, one every 10 s, for as long as the scene lives.
    void startIdleRemarks();

    // False (logged, recorded) when the table's scene file is missing, broken or has no nodes.
    bool sceneFileUsable() const;

    const StorySceneInfo* info_;
    bool broken_ = false;  // the scene file is unusable: only the frame runs, then the map
    struct Eye {
        eng::Node* node;
        eng::Vec2 rest;
    };
    std::vector<Eye> eyes_;
    int finger_ = 0;
};

template <class T>
T* StoryScene::createOf(eng::PhysicsWorld* world) {
    T* layer = new (std::nothrow) T();
    if (!layer) return nullptr;
    if (!layer->initWithPhysicsWorld(world)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

template <class T>
eng::Scene* StoryScene::createSceneOf() {
    eng::Scene* scene = eng::Scene::createWithPhysics();
    if (T* layer = createOf<T>(scene->getPhysicsWorld())) scene->addChild(layer);
    return scene;
}
