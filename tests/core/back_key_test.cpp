// The back key offline (no feed server, the default): the exit popup of the story scenes
// and the map, the more-apps popup of the main menu, the quit dialog and its banner
// state, "yes" ending the game, and the back key still answering after every way a
// screen is left.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ads/exitMenu.h"
#include "ads/mainAd.h"
#include "app/ScreenRegistry.h"
#include "engine/director/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "engine/timeline/Timeline.h"
#include "screens/LevelUp.h"
#include "screens/MainMenu.h"
#include "story/StoryScene.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

const std::string kShowAd = R"(out {"calling_method_name":"showAd"})";
const std::string kHideAd = R"(out {"calling_method_name":"hideAd"})";
constexpr double kFrame = 1.0 / 30;
constexpr float kSqueezed = 1.f - 100.f / 640.f;  // the stand-in's banner on the 640-pixel frame

template <class T>
T* findIn(Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (Node* c : n->getChildren())
        if (T* t = findIn<T>(c)) return t;
    return nullptr;
}

// Where a node's anchor is on the screen.
Vec2 onScreen(const Node* n) {
    return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
}

bool gateOpen() { return SettingsStore::shared().getBool("touchState", true); }

}  // namespace

class BackKeyTest : public GameHarness {
protected:
    exitMenu* popup() const { return findIn<exitMenu>(Director::get().getActiveScene()); }
    mainAd* moreApps() const { return findIn<mainAd>(Director::get().getActiveScene()); }

    // A story scene first, with the banner known and allowed, as after the main menu.
    void openStory(const char* name) {
        startWith([name] {
            auto& s = SettingsStore::shared();
            s.setBool("bannerAllowed", true);
            s.setBool("scaleY", true);
            s.setInteger("adData", 100);
            return screens::createScene(name);
        });
        advance(6.0);  // the loading screen closes at 5 s, on the stand-in's report
        ASSERT_EQ(sceneName(), name);
        ASSERT_NE(popup(), nullptr);
    }
    StoryScene* story() const { return runningLayer<StoryScene>(); }

    // The card's place once its slide has ended.
    Vec2 cardAfterSlide() {
        advance(0.45);
        return onScreen(popup()->dialog().text);
    }

    // The back key on this screen opens its dialog and a second press closes it.
    void expectBackKeyAnswers(const std::string& where) {
        SCOPED_TRACE(where);
        exitMenu* p = popup();
        ASSERT_NE(p, nullptr);
        run().keyBack();
        EXPECT_TRUE(p->isDialogOpen());
        EXPECT_FALSE(gateOpen());
        run().keyBack();
        EXPECT_FALSE(p->isDialogOpen());
        advance(0.6);
        EXPECT_TRUE(gateOpen());
    }
};

TEST_F(BackKeyTest, TwiceOnAStorySceneOpensAndClosesTheDialogAndTouchesReturnHalfASecondLater) {
    openStory("GamePlayScenceCookiesTaste");
    StoryScene* layer = story();
    exitMenu* p = popup();
    EXPECT_EQ(p->getLocalZOrder(), 100);
    EXPECT_FALSE(p->isTouchBlocked());
    EXPECT_FALSE(p->dialog().isPromotion()) << "offline: the default dialog";
    EXPECT_FLOAT_EQ(layer->getScaleY(), kSqueezed) << "squeezed for the banner once the loading screen closed";
    EXPECT_GT(onScreen(p->dialog().text).y, 640 + 150) << "the card rests above the screen";

    mark();
    run().keyBack();
    EXPECT_TRUE(p->isDialogOpen());
    EXPECT_FALSE(gateOpen());
    EXPECT_EQ(eventsSinceMark("bridge"), std::vector<std::string>{kHideAd});
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f) << "the banner makes way for the dialog";
    EXPECT_EQ(cardAfterSlide(), (Vec2{480, 350}));
    // While it is open the scene takes no touch.
    layer->touchSparkle->stopSystem();
    run().tap(Vec2{300, 150});
    EXPECT_FALSE(layer->touchSparkle->isActive());

    mark();
    run().keyBack();
    double closed = now();
    EXPECT_FALSE(p->isDialogOpen());
    EXPECT_EQ(eventsSinceMark("bridge")[0], kShowAd);
    EXPECT_FLOAT_EQ(layer->getScaleY(), kSqueezed) << "the banner state comes back";
    EXPECT_GT(cardAfterSlide().y, 640 + 150);
    // The gate opens 0.5 s after the close, not before.
    advance(closed + 0.5 - kFrame - now());
    EXPECT_FALSE(gateOpen());
    advance(2 * kFrame);
    EXPECT_TRUE(gateOpen());
    run().touchDown(Vec2{300, 150});
    EXPECT_TRUE(layer->touchSparkle->isActive()) << "touches reach the scene again";
    EXPECT_NEAR(layer->touchSparkle->getPositionY(), 150 / kSqueezed, 1e-3) << "in the squeezed scene's space";
    run().touchUp(Vec2{300, 150});
    expectNoMissingAssets();
}

TEST_F(BackKeyTest, NoClosesTheDialogAsTheBackKeyDoes) {
    openStory("GamePlayScenceCookiesTaste");
    exitMenu* p = popup();
    run().keyBack();
    advance(0.5);
    mark();
    tap("text/no");
    EXPECT_FALSE(p->isDialogOpen());
    EXPECT_EQ(eventsSinceMark("bridge")[0], kShowAd);
    EXPECT_FLOAT_EQ(story()->getScaleY(), kSqueezed);
    advance(0.6);
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(run().hasQuit());
    // A second tap where "no" was, as the card slides away, brings nothing back.
    mark();
    tap("text/no");
    EXPECT_TRUE(eventsSinceMark("bridge").empty());
}

// A touch on a dialog button reaches the screen below as well: the popup never claims it.
TEST_F(BackKeyTest, TheScreenBelowReceivesTouchesOnTheDialog) {
    openStory("GamePlayScenceCookiesTaste");
    StoryScene* layer = story();
    run().keyBack();
    advance(0.5);
    Animations::enableSceneTouch();  // let the scene act on what reaches it
    layer->touchSparkle->stopSystem();
    Vec2 no = centre("text/no");
    run().touchDown(no);
    EXPECT_FALSE(popup()->isDialogOpen()) << "the dialog took the touch";
    EXPECT_TRUE(layer->touchSparkle->isActive()) << "and so did the scene below";
    run().touchUp(no);
}

TEST_F(BackKeyTest, YesEndsTheGameWithStatusZeroOnceTheSettingsAreOnDisk) {
    openStory("GamePlayScenceCookiesTaste");
    std::string file = SettingsStore::shared().path();
    // Another process holds the file while the dialog opens: closing the gate is refused.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    run().keyBack();
    advance(0.5);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    tap("text/yes");
    EXPECT_TRUE(run().hasQuit());
    EXPECT_EQ(run().exitStatus(), 0);
    EXPECT_EQ(count("quit", "0"), 1);
    // The refused write reached the file before the game ended.
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM settings WHERE key = 'touchState'", -1, &q, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 0);
    sqlite3_finalize(q);
    sqlite3_close(other);
}

TEST_F(BackKeyTest, YesSaysSoWhenTheSettingsCannotBeMadeDurable) {
    openStory("GamePlayScenceCookiesTaste");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(SettingsStore::shared().path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    run().keyBack();
    advance(0.5);
    tap("text/yes");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(run().hasQuit());
    EXPECT_EQ(run().exitStatus(), 1);
    EXPECT_EQ(count("log", "settings store: not every setting is on disk; the game ends with status 1"), 1);
}

// Home and next build the new screen before the old one removes every listener; the
// new screen's back key must work all the same, and so after the map and the level-up.
TEST_F(BackKeyTest, TheBackKeyAnswersAfterEveryWayOfLeavingAScreen) {
    openStory("GamePlayScenceCookiesTaste");
    expectBackKeyAnswers("chapter 1");

    run().tap(HeadlessRunner::centreOf(story()->homeButton));
    advance(1.0);
    ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
    EXPECT_EQ(popup()->getLocalZOrder(), 100);
    expectBackKeyAnswers("the map, after home");

    tap("bg_1/btn0");
    advance(2.5);
    ASSERT_EQ(sceneName(), "GamePlayScenceCookiesTaste");
    expectBackKeyAnswers("chapter 1, from the map");

    run().tap(HeadlessRunner::centreOf(story()->nextButton));
    advance(1.0);
    ASSERT_EQ(sceneName(), "GamePlayScenceCookiesMaking");
    expectBackKeyAnswers("chapter 2, after next");

    story()->levelComplete();
    advance(6.0);
    auto* levelUp = findIn<LevelUp>(Director::get().getRunningScene());
    ASSERT_NE(levelUp, nullptr);
    ASSERT_TRUE(levelUp->isTouchEnabled());
    expectBackKeyAnswers("chapter 2 under its level-up popup");
    tap("bg/refresh");
    advance(1.0);
    ASSERT_EQ(sceneName(), "GamePlayScenceCookiesMaking");
    EXPECT_EQ(count("scene", "GamePlayScenceCookiesMaking"), 2);
    expectBackKeyAnswers("chapter 2 again, after the level-up's replay");
    expectNoMissingAssets();
}

// The main menu offline: no rules and no pictures, so the privacy page slides in by
// itself, the first back key takes it away, then the quit dialog opens and closes.
TEST_F(BackKeyTest, OnTheMainMenuThePrivacyPageComesFirstThenTheQuitDialog) {
    launch();
    advance(6.45);  // the menu went on stage at 6.4 s, as its fade began
    ASSERT_EQ(sceneName(), "MainMenu");
    mainAd* m = moreApps();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getLocalZOrder(), 30);
    EXPECT_FALSE(m->dialog().isPromotion());
    Node* page = find("modal");
    ASSERT_NE(page, nullptr);
    EXPECT_LT(onScreen(page).y + 170, 0) << "the page waits below the screen";
    EXPECT_TRUE(m->isPrivacyOpen());
    EXPECT_FALSE(find("privacyBtn")->isVisible());
    EXPECT_FALSE(find("newImg")->isVisible());
    EXPECT_FALSE(find("ad")->isVisible());
    advance(0.5);  // 0.1 s, then the 0.4 s slide
    EXPECT_EQ(onScreen(page), (Vec2{228, 188}));

    advance(1.0);
    run().keyBack();
    EXPECT_FALSE(m->isPrivacyOpen());
    EXPECT_FALSE(m->isQuitDialogOpen()) << "the first back key only takes the page away";
    advance(0.6);
    EXPECT_LT(onScreen(page).y + 170, 0);
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(SettingsStore::shared().getBool("isAdShowing", true));

    mark();
    run().keyBack();
    EXPECT_TRUE(m->isQuitDialogOpen());
    EXPECT_FALSE(gateOpen());
    EXPECT_EQ(eventsSinceMark("bridge"), std::vector<std::string>{kHideAd});
    advance(0.5);
    EXPECT_EQ(onScreen(m->dialog().text), (Vec2{480, 350}));
    EXPECT_LT(onScreen(page).y + 170, 0) << "the page stays away";
    run().keyBack();
    EXPECT_FALSE(m->isQuitDialogOpen());
    advance(0.4);
    EXPECT_FALSE(gateOpen());
    advance(0.2);
    EXPECT_TRUE(gateOpen());
    // The menu works again: play leads to the map.
    tap("playBtn");
    advance(1.2);
    EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
    expectNoMissingAssets();
}

TEST_F(BackKeyTest, ThePrivacyPageClosesByItsButtonsAndTheMenuStillGetsTheTouch) {
    for (const char* button : {"modal/btnOk", "modal/cross"}) {
        SCOPED_TRACE(button);
        launch();
        advance(9.0);  // the page is in, play is enabled
        ASSERT_EQ(sceneName(), "MainMenu");
        mainAd* m = moreApps();
        ASSERT_TRUE(m->isPrivacyOpen());
        tap(button);
        EXPECT_FALSE(m->isPrivacyOpen());
        EXPECT_FALSE(gateOpen());
        advance(0.6);
        EXPECT_TRUE(gateOpen());
        EXPECT_FALSE(SettingsStore::shared().getBool("isAdShowing", true));
        // The rule that takes the page away fires once, here on a page already closed;
        // from then on the back key opens the quit dialog.
        run().keyBack();
        EXPECT_FALSE(m->isQuitDialogOpen());
        advance(0.6);
        run().keyBack();
        EXPECT_TRUE(m->isQuitDialogOpen());
    }
}

TEST_F(BackKeyTest, YesOnTheMainMenuEndsTheGame) {
    launch();
    advance(8.0);
    run().keyBack();  // the privacy page goes
    advance(0.6);
    run().keyBack();  // the quit dialog comes
    advance(0.5);
    tap("text/yes");
    EXPECT_TRUE(run().hasQuit());
    EXPECT_EQ(run().exitStatus(), 0);
    EXPECT_EQ(count("quit", "0"), 1);
}

// The photo screen's popup stays out of sight for 2 s; its back key works from the start.
TEST_F(BackKeyTest, OnThePhotoScreenThePopupShowsAfterTwoSecondsAndAnswersAtOnce) {
    startWith([] { return screens::createScene("GamePlaySceneSnapShot"); });
    exitMenu* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getLocalZOrder(), 10);
    advance(0.5);
    EXPECT_FALSE(p->isVisible());
    run().keyBack();
    EXPECT_TRUE(p->isDialogOpen());
    run().keyBack();
    EXPECT_FALSE(p->isDialogOpen());
    advance(1.4);
    EXPECT_FALSE(p->isVisible());
    advance(0.2);
    EXPECT_TRUE(p->isVisible());
}
