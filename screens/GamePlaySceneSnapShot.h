// GamePlaySceneSnapShot: the end of the story. The party photo the last chapter captured
// ("GalleryImageName.png" in the writable directory) fills the screen, with two pulsing
// buttons: home (to the main menu) and save (captures the screen again without the
// buttons and asks the platform side to put the picture into the gallery).
#pragma once

#include <string>

#include "ads/loadAd.h"

namespace eng {
class Menu;
class MenuItemImage;
class Ref;
class Scene;
class Sprite;
}  // namespace eng
class exitMenu;

class GamePlaySceneSnapShot : public loadAd {
public:
    static eng::Scene* createScene();
    static GamePlaySceneSnapShot* create();

    bool init() override;
    // Press handler of the three items.
    void eventHandler(eng::Ref* sender);
    // Completion of the capture the save button starts.
    void onScreenShot(bool success, const std::string& path);

    eng::Sprite* getPhoto() const { return photo; }
    eng::Menu* getMenu() const { return menu; }

private:
    eng::MenuItemImage* homeItem = nullptr;
    eng::MenuItemImage* replayItem = nullptr;  // hidden for the screen's whole life
    eng::MenuItemImage* saveItem = nullptr;
    eng::Menu* menu = nullptr;
    eng::Sprite* photo = nullptr;
    exitMenu* exitPopup = nullptr;
};
