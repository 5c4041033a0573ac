#include "screens/GamePlaySceneSnapShot.h"

#include "ads/exitMenu.h"
#include "app/Create.h"
#include "app/ScreenRegistry.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/action/Composite.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Capture.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
const char* kPhotoFile = "GalleryImageName.png";
}  // namespace

Scene* GamePlaySceneSnapShot::createScene() { return createScreenScene<GamePlaySceneSnapShot>(); }
GamePlaySceneSnapShot* GamePlaySceneSnapShot::create() { return createScreen<GamePlaySceneSnapShot>(); }

bool GamePlaySceneSnapShot::init() {
    if (!Layer::init()) return false;

    auto handler = [this](Ref* sender) { eventHandler(sender); };
    homeItem = MenuItemImage::create("home.png", "home.png", handler);
    homeItem->setPosition({84, 220});
    scaleUpDown(homeItem, 0.3f, 1.1f, 1.0f);
    saveItem = MenuItemImage::create("save.png", "save.png", handler);
    saveItem->setPosition({84, 80});
    scaleUpDown(saveItem, 0.3f, 1.1f, 1.0f);
    replayItem = MenuItemImage::create("replay.png", "replay.png", handler);
    replayItem->setPosition({84, -60});
    replayItem->setVisible(false);
    scaleUpDown(replayItem, 0.3f, 1.1f, 1.0f);
    menu = Menu::create({homeItem, replayItem, saveItem});
    menu->setPosition({0, 0});
    addChild(menu, 5);

    photo = Sprite::create(FileUtils::get().getWritablePath() + kPhotoFile);
    photo->setPosition({0, 0});
    photo->setAnchorPoint({0, 0});
    addChild(photo, 0);
    // The capture has the window's size; the window shows the design area stretched to
    // it, so the photo stretched to the design area fills the window whatever its size.
    Size window = Director::get().getWinSize();
    Rect box = photo->getBoundingBox();
    if (box.size.width > 0 && box.size.height > 0)
        photo->setScale(window.width / box.size.width, window.height / box.size.height);

    TextureCache::get().removeUnusedTextures();
    addBlackBand();
    // The popup stays out of sight for the screen's first 2 s; its back key works at once.
    if ((exitPopup = exitMenu::createExitMenu(menu, this))) {
        exitPopup->setVisible(false);
        addChild(exitPopup, 10);
        exitPopup->runAction(Sequence::create(
            {DelayTime::create(2.0f), CallFunc::create([popup = exitPopup] { popup->setVisible(true); })}));
    }
    return true;
}

void GamePlaySceneSnapShot::eventHandler(Ref* sender) {
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == homeItem) {
        homeItem->setEnabled(false);
        leaveFor([] { return screens::createScene("MainMenu"); });
    } else if (sender == saveItem) {
        saveItem->setEnabled(false);
        menu->setVisible(false);
        playEffect("sounds/camera.mp3", false);
        WeakRef<GamePlaySceneSnapShot> self(this);
        captureScreen(
            [self](bool ok, const std::string& path) {
                if (auto* screen = self.get()) screen->onScreenShot(ok, path);
            },
            kPhotoFile);
    }
}

void GamePlaySceneSnapShot::onScreenShot(bool success, const std::string&) {
    // The menu comes back either way: a failed save must not leave the child with no
    // button at all. Save answers again then, so the child may try once more.
    menu->setVisible(true);
    if (success) {
        NDKHelper::SendMessageWithParams("savePhoto");
    } else {
        Log::write("photo: the picture could not be written, nothing saved");
        saveItem->setEnabled(true);
    }
}
