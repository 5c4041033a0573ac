// Chapter 7 played by a scripted child, with every asset found: the three items, the paper,
// ribbon and tag from the paged grid, a photo read back from its file, the hand-over and
// the free play after it; the grid's hit rules; a capture that cannot be written; and the
// ways into the chapter (the map, the level-up routing, chapter 6's next button).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ScreenRegistry.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/input/Event.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "screens/LevelUp.h"
#include "story/GamePlayScenceMotherDay.h"
#include "tests/support/GameHarness.h"

namespace fs = std::filesystem;
using namespace eng;
using MotherDay = GamePlayScenceMotherDay;

namespace {
const char* kSavePhoto = R"(out {"calling_method_name":"savePhoto"})";
const char* kInvitation = "play popups2/mother's day/customer-popups (2).mp3 loop=0";

std::string fileOf(Node* n) {
    auto* s = dynamic_cast<Sprite*>(n);
    return s ? s->getFileName() : "<not a sprite>";
}

Image decodeFile(const fs::path& path) {
    std::vector<uint8_t> bytes;
    Image img;
    if (FileUtils::readFile(path.string(), bytes)) ImageCodec::decodePng(bytes.data(), bytes.size(), img);
    return img;
}
}  // namespace

class Chapter7Test : public GameHarness {
protected:
    MotherDay* enter() {
        startWith([] { return MotherDay::createScene(); });
        chapter = runningLayer<MotherDay>();
        EXPECT_NE(chapter, nullptr);
        return chapter;
    }
    // Taps the three items as each blinks.
    void placeItems() {
        for (int k = 0; k < MotherDay::kItems; ++k) {
            SCOPED_TRACE(k);
            waitFor([&] { return chapter->isItemReady(k); }, 12.0, "the blinking item");
            tap("boketMaking/item" + std::to_string(k));
            EXPECT_FALSE(chapter->isItemReady(k));
        }
        waitFor([&] { return chapter->areCategoryButtonsActive(); }, 3.0, "the category buttons");
    }
    void openCategory(int i) { tap("btns/btn" + std::to_string(i)); }
    Vec2 slot(int s) const { return chapter->choice(MotherDay::Cover, s + 1)->getPosition(); }
    // What the scene's touch-began answers at a point (true: the touch is claimed).
    bool touchBegan(Vec2 p) {
        Touch t(0, Director::get().convertToUI(p));
        bool claimed = chapter->onTouchBegan(&t, nullptr);
        if (claimed) chapter->onTouchEnded(&t, nullptr);
        return claimed;
    }
    bool shows(MotherDay::Category c, int n) const { return chapter->choice(c, n)->isVisible(); }
    Vec2 cameraAt() const { return chapter->cameraButton->getPosition(); }

    MotherDay* chapter = nullptr;
};

TEST_F(Chapter7Test, AChildDressesTheBouquetTakesAPhotoAndHandsItOver) {
    ASSERT_NE(enter(), nullptr);
    ASSERT_NE(chapter->cameraButton, nullptr);

    // The intro: a touch moves the eyes and the sparkle, nothing is placed.
    advance(5.0);
    Vec2 item0 = centre("boketMaking/item0");
    run().touchDown(item0);
    EXPECT_TRUE(chapter->touchSparkle->isActive());
    run().touchUp(item0);
    waitFor([&] { return chapter->isItemReady(0); }, 6.0, "the first item");
    EXPECT_NEAR(now(), 10.1, 0.2);
    EXPECT_EQ(count("sound", "play popups2/mother's day/customer-popups (1).mp3 loop=0"), 1);

    // Only the blinking item answers, and only once.
    mark();
    run().tap(centre("boketMaking/spot"));
    EXPECT_TRUE(chapter->isItemReady(0));
    tap("boketMaking/item0");
    tap("boketMaking/item0");
    auto sounds = eventsSinceMark("sound");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "play sounds/selection.mp3 loop=0"), 1);
    advance(0.4);
    EXPECT_EQ(chapter->getCurrentItem(), 0);
    for (int k = 1; k < MotherDay::kItems; ++k) {
        waitFor([&] { return chapter->isItemReady(k); }, 2.0, "the next item");
        tap("boketMaking/item" + std::to_string(k));
    }
    double placed = now();
    waitFor([&] { return chapter->areCategoryButtonsActive(); }, 3.0, "the category buttons");
    EXPECT_NEAR(now() - placed, 0.6 + 0.5 + 0.5 + 0.5, 0.15);

    // The cross answers nothing before the first choice.
    run().tap(HeadlessRunner::centreOf(find("closeUp/cross")));
    advance(1.5);
    EXPECT_FALSE(chapter->isCrossActive());
    EXPECT_EQ(count("sound", kInvitation), 0);

    // Paper 5 from the second page, ribbon 2 and tag 3 from the first.
    openCategory(MotherDay::Cover);
    EXPECT_TRUE(shows(MotherDay::Cover, 1));
    tap("rightArrow");
    EXPECT_EQ(chapter->getGridPage(), 1);
    tap("coverChoice5");
    EXPECT_TRUE(chapter->isCrossActive());
    EXPECT_FALSE(find("gridBackground")->isVisible());
    EXPECT_EQ(fileOf(find("closeUp/bFront")), "motherDay1/bukahCover/5.png");
    EXPECT_EQ(fileOf(find("guldasta1")), "motherDay1/bukahCover/5.png");
    openCategory(MotherDay::Ribbon);
    EXPECT_TRUE(shows(MotherDay::Ribbon, 5)) << "the page stays when the category changes";
    tap("leftArrow");
    tap("ribbonChoice2");
    openCategory(MotherDay::Tag);
    tap("tagChoice3");
    EXPECT_EQ(fileOf(find("closeUp/ribbon")), "motherDay1/ribbon/2.png");
    EXPECT_EQ(fileOf(find("guldasta1/ribbon1")), "motherDay1/ribbon/2.png");
    EXPECT_EQ(fileOf(find("closeUp/tag")), "motherDay1/Tags/3.png");
    EXPECT_EQ(fileOf(find("guldasta1/tag1")), "motherDay1/Tags/3.png");
    EXPECT_EQ(fileOf(find("guldasta1")), "motherDay1/bukahCover/5.png") << "a tag dresses only the tag";

    // The photo, with the grid open: it closes, and the picture is the screen at the tap
    // without the camera.
    openCategory(MotherDay::Tag);
    advance(0.6);
    const fs::path photo = dataDir() / MotherDay::kPhotoFile;
    ASSERT_FALSE(fs::exists(photo));
    mark();
    run().touchDown(cameraAt());
    EXPECT_FALSE(find("gridBackground")->isVisible());
    EXPECT_FALSE(chapter->cameraButton->isVisible());
    EXPECT_TRUE(eventsSinceMark("bridge").empty()) << "nothing is sent before the picture is written";
    Renderer atTheTap(960, 640);
    atTheTap.renderRunningScene();
    const Image expected = atTheTap.toImage();
    run().step();
    run().touchUp(cameraAt());
    EXPECT_TRUE(chapter->cameraButton->isVisible()) << "the camera is back";
    const Image captured = decodeFile(photo);
    ASSERT_EQ(captured.width, 960);
    ASSERT_EQ(captured.height, 640);
    EXPECT_TRUE(captured.rgba == expected.rgba) << "the photo is the screen at the moment of the tap";
    Renderer withCamera(960, 640);
    withCamera.renderRunningScene();
    const Image shown = withCamera.toImage();
    auto cameraPixels = [](const Image& img) {
        std::vector<uint8_t> out;
        for (int y = 640 - 620; y < 640 - 540; ++y)
            for (int x = 810; x < 890; ++x)
                out.insert(out.end(), img.rgba.begin() + (y * 960 + x) * 4, img.rgba.begin() + (y * 960 + x) * 4 + 4);
        return out;
    };
    EXPECT_NE(cameraPixels(captured), cameraPixels(shown)) << "the camera is not in the photo";
    // "savePhoto" went out after the file was written, and the platform side kept that file.
    std::vector<std::string> bridge = eventsSinceMark("bridge");
    ASSERT_EQ(bridge.size(), 2u);
    EXPECT_EQ(bridge[0], kSavePhoto);
    const fs::path saved = picturesDir() / "pelora-photo-001.png";
    EXPECT_EQ(bridge[1], "gallery saved " + saved.string());
    EXPECT_TRUE(decodeFile(saved).rgba == captured.rgba);
    EXPECT_EQ(count("sound", "play sounds/camera.mp3 loop=0"), 1);

    // The hand-over.
    double pressed = now();
    tap("closeUp/cross");
    EXPECT_FALSE(chapter->isCrossActive());
    EXPECT_FALSE(chapter->areCategoryButtonsActive());
    waitFor([&] { return find("guldasta1")->isVisible(); }, 1.5, "the bouquet in the shop");
    EXPECT_NEAR(now() - pressed, 1.0, 0.1);
    waitFor([&] { return count("sound", kInvitation) == 1; }, 4.0, "the invitation");
    EXPECT_NEAR(now() - pressed, 4.33, 0.15);
    waitFor([&] { return chapter->isCrossActive(); }, 6.0, "free play");
    EXPECT_NEAR(now() - pressed, 9.83, 0.15);
    EXPECT_TRUE(chapter->areCategoryButtonsActive());
    EXPECT_FALSE(find("girl")->isVisible());
    EXPECT_FALSE(find("girl2")->isVisible());
    EXPECT_FALSE(find("come")->isVisible());
    EXPECT_EQ(find("closeUp")->getScaleX(), 0.f);

    // Free play: the cross, shrunk to nothing with the close-up, still answers at its place
    // (its box in the close-up's space) and the hand-over plays again with the girls gone.
    run().tap(find("closeUp/cross")->getPosition());
    waitFor([&] { return count("sound", kInvitation) == 2; }, 5.0, "the second invitation");
    EXPECT_FALSE(find("girl2")->isVisible());
    waitFor([&] { return chapter->isCrossActive(); }, 6.0, "free play again");
    openCategory(MotherDay::Cover);
    advance(0.6);
    EXPECT_EQ(find("closeUp")->getScaleX(), 1.f);
    EXPECT_TRUE(find("gridBackground")->isVisible());
    expectNoMissingAssets();
}

TEST_F(Chapter7Test, OnlyTheChoicesTheGridShowsCountAndCategoryAndArrowTouchesAreRefused) {
    ASSERT_NE(enter(), nullptr);
    placeItems();

    // The grid is closed: its places hold nothing, and the touch is the sparkle's.
    EXPECT_TRUE(touchBegan(slot(0)));
    EXPECT_FALSE(chapter->isFirstChoiceMade());
    EXPECT_EQ(fileOf(find("closeUp/bFront")), "motherDay/wrapPlain.png");
    EXPECT_TRUE(touchBegan(find("leftArrow")->getPosition()));
    EXPECT_EQ(chapter->getGridPage(), 0);

    // A category button's touch is refused: no sparkle. Opening the grid cuts off what is
    // playing; the button's own sounds come after that.
    chapter->touchSparkle->stopSystem();
    mark();
    EXPECT_FALSE(touchBegan(HeadlessRunner::centreOf(find("btns/btn1"))));
    EXPECT_FALSE(chapter->touchSparkle->isActive());
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{"stop-all", "play sounds/selection.mp3 loop=0",
                                                                   "play sounds/sel_0.mp3 loop=0"}));
    EXPECT_EQ(chapter->getGridCategory(), MotherDay::Ribbon);
    std::vector<int> shown;
    for (int n = 1; n <= MotherDay::kChoices; ++n)
        if (shows(MotherDay::Ribbon, n)) shown.push_back(n);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    for (int n = 1; n <= MotherDay::kChoices; ++n) {
        EXPECT_FALSE(shows(MotherDay::Cover, n));
        EXPECT_FALSE(shows(MotherDay::Tag, n));
    }

    // Both arrows turn to the other page, and their touches are refused too.
    struct Turn {
        const char* arrow;
        int page;
    };
    for (Turn t : {Turn{"rightArrow", 1}, Turn{"rightArrow", 0}, Turn{"leftArrow", 1}, Turn{"leftArrow", 0},
                   Turn{"leftArrow", 1}}) {
        SCOPED_TRACE(t.arrow);
        mark();
        EXPECT_FALSE(touchBegan(find(t.arrow)->getPosition()));
        EXPECT_EQ(chapter->getGridPage(), t.page);
        EXPECT_TRUE(shows(MotherDay::Ribbon, 3 * t.page + 1));
        EXPECT_FALSE(shows(MotherDay::Ribbon, 3 * (1 - t.page) + 1));
        // Paging cuts off whatever sound is playing.
        EXPECT_EQ(eventsSinceMark("sound"), std::vector<std::string>{"stop-all"});
    }

    // Another category while the grid is open: the page stays.
    EXPECT_FALSE(touchBegan(HeadlessRunner::centreOf(find("btns/btn2"))));
    EXPECT_TRUE(shows(MotherDay::Tag, 4));
    EXPECT_FALSE(shows(MotherDay::Ribbon, 4));

    // A choice is accepted (the sparkle shows); the slot's hidden choices do nothing.
    chapter->touchSparkle->stopSystem();
    Touch t(0, Director::get().convertToUI(slot(0)));
    EXPECT_TRUE(chapter->onTouchBegan(&t, nullptr));
    EXPECT_TRUE(chapter->touchSparkle->isActive());
    chapter->onTouchEnded(&t, nullptr);
    EXPECT_EQ(fileOf(find("closeUp/tag")), "motherDay1/Tags/4.png");
    EXPECT_EQ(fileOf(find("guldasta1/tag1")), "motherDay1/Tags/4.png");
    EXPECT_EQ(fileOf(find("closeUp/bFront")), "motherDay/wrapPlain.png");
    EXPECT_EQ(fileOf(find("closeUp/ribbon")), "motherDay/ribbonPlain.png");
    EXPECT_TRUE(chapter->isCrossActive());
    // The grid is gone with the choice: the same place again takes nothing.
    EXPECT_TRUE(touchBegan(slot(0)));
    EXPECT_EQ(fileOf(find("closeUp/tag")), "motherDay1/Tags/4.png");
    expectNoMissingAssets();
}

TEST_F(Chapter7Test, ACaptureThatCannotBeWrittenSendsNothingAndTheCameraComesBack) {
    ASSERT_NE(enter(), nullptr);
    advance(1.0);
    // The capture's name is taken by a folder: the picture cannot be written.
    const fs::path photo = dataDir() / MotherDay::kPhotoFile;
    fs::create_directory(photo);
    mark();
    run().tap(cameraAt());
    EXPECT_FALSE(chapter->isPhotoPending());
    EXPECT_TRUE(chapter->cameraButton->isVisible());
    EXPECT_EQ(count("bridge", kSavePhoto), 0);
    EXPECT_EQ(count("log", "capture: cannot write GalleryImageName.png"), 1);

    // The child is not stuck: once the picture can be written, the camera works.
    fs::remove(photo);
    advance(0.5);
    run().tap(cameraAt());
    advance(0.1);
    EXPECT_TRUE(fs::is_regular_file(photo));
    EXPECT_EQ(count("bridge", kSavePhoto), 1);
    EXPECT_TRUE(fs::exists(picturesDir() / "pelora-photo-001.png"));
    EXPECT_TRUE(chapter->cameraButton->isVisible());
}

TEST_F(Chapter7Test, TheMapsSeventhHouseOpensItAndItsButtonsLeadToTheCastleAndTheMap) {
    launch();
    advance(9.5);
    tap("playBtn");
    advance(1.5);
    ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
    tap("bg_1/btn6");
    advance(2.0);
    ASSERT_EQ(sceneName(), "GamePlayScenceMotherDay");
    advance(1.0);
    run().tap(Vec2{210, 580});
    advance(1.0);
    EXPECT_EQ(sceneName(), "GamePlayScenceCastleDecoration");
    expectNoMissingAssets();

    startWith([] { return MotherDay::createScene(); });
    advance(1.0);
    run().tap(Vec2{60, 580});
    advance(1.0);
    EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
}

TEST_F(Chapter7Test, ChapterSixLeadsIntoIt) {
    // Chapter 6's level-up popup: its next button starts chapter 7.
    LevelUp* popup = nullptr;
    startWith([&popup] {
        Scene* scene = Scene::create();
        Layer* host = Layer::create();
        scene->addChild(host);
        popup = LevelUp::createLevelUp(nullptr, host, 6);
        host->addChild(popup, 20);
        return scene;
    });
    advance(0.1);
    popup->showLevel();
    advance(0.5);
    tap("bg/next");
    advance(1.0);
    EXPECT_EQ(sceneName(), "GamePlayScenceMotherDay");

    // Chapter 6's own next button, where this build has chapter 6; else the map's way in.
    if (screens::hasScreen("GamePlaySceneShopDecoration")) {
        startWith([] { return screens::createScene("GamePlaySceneShopDecoration"); });
        advance(1.0);
        run().tap(Vec2{210, 580});
    } else {
        launch();
        advance(9.5);
        tap("playBtn");
        advance(1.5);
        tap("bg_1/btn6");
    }
    advance(2.0);
    EXPECT_EQ(sceneName(), "GamePlayScenceMotherDay");
    expectNoMissingAssets();
}
