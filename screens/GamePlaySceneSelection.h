// GamePlaySceneSelection: the map of the little town. Ten invisible touch areas lie over
// the buildings; touching one sparkles on it and starts its chapter 1.5 s later. The map
// reads no lock or progress state: every chapter can be chosen at any time.
#pragma once

#include "app/StoryOrder.h"

#include "ads/loadAd.h"

namespace eng {
class Menu;
class MenuItemImage;
class Node;
class ParticleSystem;
class Ref;
class Scene;
class Timeline;
}  // namespace eng
class exitMenu;

class GamePlaySceneSelection : public loadAd {
public:
    static constexpr int kHouses = story::kChapters;

    static eng::Scene* createScene();
    static GamePlaySceneSelection* create();

    bool init() override;
    // Press handler of the home and next items.
    void eventHandler(eng::Ref* sender);

    bool isChosen() const { return chosen; }
    int chosenIndex() const { return chosenHouse; }

private:
    void setUpDecorations();
    void houseTouched(int index, eng::Node* area);

    eng::MenuItemImage* homeItem = nullptr;
    eng::MenuItemImage* nextItem = nullptr;
    eng::Menu* menu = nullptr;
    eng::Node* sceneNode = nullptr;
    eng::Node* mapBackground = nullptr;  // "bg_1"
    eng::Timeline* mapTimelineOne = nullptr;
    eng::Timeline* mapTimelineTwo = nullptr;
    eng::ParticleSystem* sparkle = nullptr;
    exitMenu* exitPopup = nullptr;
    int chosenHouse = 0;
    bool chosen = false;
};
