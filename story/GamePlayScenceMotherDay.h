// Chapter 7: the Mother's Day bouquet. A customer asks Pelora for a bouquet; the child taps
// three items into the bouquet panel, then dresses the bouquet in a close-up, choosing a
// paper, a ribbon and a tag from a paged grid of pictures; each choice shows at once on the
// close-up and on the bouquet in the shop. The close-up's cross hands the bouquet over and
// the customer invites Pelora to her castle; after that the child may go on dressing and
// hand it over again. The camera saves a photo of the screen at any time. The scene has no
// ending of its own: the child leaves by home or next.
#pragma once

#include <array>
#include <string>

#include "story/StoryScene.h"

class GamePlayScenceMotherDay : public StoryScene {
public:
    static constexpr int kItems = 3;
    static constexpr int kChoices = 6;
    enum Category { Cover = 0, Ribbon = 1, Tag = 2 };
    // The capture the camera writes into the writable directory.
    static constexpr const char* kPhotoFile = "GalleryImageName.png";

    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceMotherDay>(); }
    static GamePlayScenceMotherDay* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceMotherDay>(world);
    }

    GamePlayScenceMotherDay();

    // Hides the 18 choices and shows the three of gridCategory on page gridPage.
    void gridFun();
    // Hides the 18 choices, the grid's background and both arrows.
    void gridFunOut();
    // The capture's completion: asks the platform side to keep the picture.
    void onScreenShot(bool succeeded, const std::string& path);

    bool isItemReady(int k) const { return itemReady[k]; }
    int getCurrentItem() const { return currentItem; }
    bool areCategoryButtonsActive() const { return categoryButtonsActive; }
    bool isCrossActive() const { return crossActive; }
    bool isFirstChoiceMade() const { return firstChoiceMade; }
    int getGridPage() const { return gridPage; }
    int getGridCategory() const { return gridCategory; }
    bool isPhotoPending() const { return photoPending; }
    // Choice n (1 to 6) of a category, as the grid shows it.
    eng::Sprite* choice(Category category, int n) const;

protected:
    void resetSceneState() override;
    void buildSceneContent() override;
    void addMainNode() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;

private:
    void findShopAndCloseUp();
    void dressTheShop();
    void makeTheGrid();
    void startIntro();
    void bringItem();
    void placeItem();
    void nextItem();
    void openCloseUp();
    void armCategoryButtons();
    void openGrid(int category);
    void turnPage(int step);
    void applyChoice(Category category, int n);
    void finish();
    void handOver();
    void invite();
    void leave();
    void reArm();
    void takePhoto();

    eng::Node* customerNode = nullptr;
    eng::Node* needBouquetNode = nullptr;
    eng::Node* bouquetPanel = nullptr;
    std::array<eng::Node*, kItems> bouquetItems{};
    eng::Node* customerLensNode = nullptr;
    eng::Vec2 customerLensRest;
    eng::Node* closeUp = nullptr;
    eng::Node* crossButton = nullptr;
    eng::Node* choicePanel = nullptr;
    std::array<eng::Node*, 3> categoryButtons{};
    eng::Sprite* shopBouquet = nullptr;
    eng::Sprite* shopRibbon = nullptr;
    eng::Sprite* shopTag = nullptr;
    std::array<bool, kItems> itemReady{};
    int currentItem = 0;
    eng::Node* comeNode = nullptr;
    eng::Sprite* gridBackground = nullptr;
    eng::Sprite* leftArrow = nullptr;
    eng::Sprite* rightArrow = nullptr;
    // By category: covers, ribbons, tags; choice n at index n - 1.
    std::array<std::array<eng::Sprite*, kChoices>, 3> choices{};
    eng::Sprite* closeUpCover = nullptr;
    eng::Sprite* closeUpRibbon = nullptr;
    eng::Sprite* closeUpTag = nullptr;
    bool categoryButtonsActive = false;
    bool crossActive = false;
    bool firstChoiceMade = false;
    int gridPage = 0;
    int gridCategory = 0;
    eng::Timeline* comeTimeline = nullptr;
    eng::Timeline* customerTimeline = nullptr;
    eng::Timeline* needBouquetTimeline = nullptr;
    eng::Timeline* bouquetPanelTimeline = nullptr;
    eng::Timeline* choicePanelTimeline = nullptr;
    bool photoPending = false;  // a capture is on its way; the camera is hidden meanwhile
};
