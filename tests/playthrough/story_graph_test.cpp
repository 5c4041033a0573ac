// The whole story graph, walked through the real program: every house of the map, every
// story scene's home and next button, every level-up popup's home, refresh and next, the
// interstitial loading screen's close. After each edge the new screen must be alive: a tap
// on its home button is answered and leads where the routing says, and nothing switches a
// second time.
#include <functional>
#include <set>
#include <string>

#include "app/ScreenRegistry.h"
#include "app/StoryOrder.h"
#include "ads/exitMenu.h"
#include "ads/loadAd.h"
#include "story/StoryScene.h"
#include "story/StoryTable.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

// Screens the story leads to that this build does not have yet (none today). Each edge
// towards them is checked to stay quiet; the day one lands, the first test below fails
// until it is taken off this list, and from then on its edges are walked like every other.
const std::set<std::string> kNotBuiltYet = {};

// Every story scene class, the planting scene (reached only from the seed shop) included.
const char* const kStoryScenes[] = {
    "GamePlayScenceCookiesTaste",    "GamePlayScenceCookiesMaking",   "GamePlayScenceConstruction",
    "GamePlayScenceItemPurchasing",  "GamePlayScenePlanting",         "GamePlayScenceFlowerTreatment",
    "GamePlaySceneShopDecoration",   "GamePlayScenceMotherDay",       "GamePlayScenceCastleDecoration",
    "GamePlayScenceCompetition",     "GamePlayScenceEating",
};

constexpr double kFade = 0.4 + 2.0 / 30;  // the scene switch and the frames around it
const Vec2 kMapHome{80, 60};

bool built(const std::string& scene) { return screens::hasScreen(scene); }

}  // namespace

class StoryGraphTest : public GameHarness {
protected:
    void startAt(const std::string& scene) {
        startWith([scene] { return screens::createScene(scene); });
        ASSERT_EQ(sceneName(), scene);
    }

    StoryScene* storyLayer() { return runningLayer<StoryScene>(); }

    // Taps a point of the running story scene where the child sees it (a banner may have
    // squeezed the scene).
    void tapShown(Vec2 designPoint) {
        StoryScene* layer = storyLayer();
        ASSERT_NE(layer, nullptr) << sceneName() << " is not a story scene";
        run().tap(layer->convertToWorldSpace(designPoint));
    }
    // Taps the home button of the story scene that is running (from the story table).
    void tapStoryHome() {
        StoryScene* layer = storyLayer();
        ASSERT_NE(layer, nullptr) << sceneName() << " is not a story scene";
        tapShown(layer->info().homeButton);
    }

    // After a switch has been asked for: the fade ends on `expected`, which then stays.
    void expectArrives(const std::string& expected) {
        advance(kFade);
        ASSERT_EQ(sceneName(), expected);
        mark();
        advance(1.0);
        EXPECT_EQ(sceneName(), expected);
        EXPECT_TRUE(eventsSinceMark("scene").empty()) << "a second switch after arriving at " << expected;
    }

    // The screen now running answers its home button and leads where the routing says
    // (a story scene to the map, the map to the main menu); afterwards that screen is alive
    // too. Leaves the game on the screen the home button led to.
    void expectAlive() {
        const std::string here = sceneName();
        if (storyLayer()) {
            tapStoryHome();
            expectArrives("GamePlaySceneSelection");
        } else if (here == "GamePlaySceneSelection") {
            run().tap(kMapHome);
            expectArrives("MainMenu");
        } else {
            FAIL() << "no home button known for " << here;
        }
    }

    // Waits until the loading screen of the running story scene has closed.
    void waitForLoadingScreen() {
        auto* layer = runningLayer<loadAd>();
        ASSERT_NE(layer, nullptr);
        waitFor([&] { return !layer->isLoadingScreenUp(); }, 12.0, "the loading screen's close");
    }

    exitMenu* exitPopup() const {
        std::function<exitMenu*(Node*)> in = [&](Node* n) -> exitMenu* {
            if (auto* e = dynamic_cast<exitMenu*>(n)) return e;
            for (Node* c : n->getChildren())
                if (exitMenu* e = in(c)) return e;
            return nullptr;
        };
        Scene* scene = Director::get().getActiveScene();
        return scene ? in(scene) : nullptr;
    }

    // The back key opens the quit dialog and closes it again; half a second later the
    // screen answers touches as before.
    void expectBackKeyOpensAndClosesTheQuitDialog() {
        exitMenu* popup = exitPopup();
        ASSERT_NE(popup, nullptr) << sceneName() << " has no exit popup";
        run().keyBack();
        advance(0.1);
        EXPECT_TRUE(popup->isDialogOpen());
        EXPECT_FALSE(Animations::isSceneTouchEnable()) << "the screen must not answer under the dialog";
        run().keyBack();
        advance(0.6);
        EXPECT_FALSE(popup->isDialogOpen());
        EXPECT_TRUE(Animations::isSceneTouchEnable());
    }

    // Ends the running chapter the way its steps would, and waits for the popup's buttons.
    void openLevelUpPopup() {
        StoryScene* layer = storyLayer();
        ASSERT_NE(layer, nullptr);
        layer->levelComplete();
        waitFor([&] { return layer->levelUpPopup && find("bg/home") != nullptr; }, 1.0, "the popup");
        advance(5.5);  // the card (at most 0.3 + 4.33 + 0.3 s), then the popup's entry
    }
};

TEST_F(StoryGraphTest, EveryChapterOfTheStoryIsBuiltOrListedAsNotYet) {
    startAt("GamePlaySceneSelection");
    for (const char* scene : kStoryScenes) {
        SCOPED_TRACE(scene);
        EXPECT_NE(storyInfo(scene), nullptr) << "no row in the story table";
        EXPECT_EQ(built(scene), kNotBuiltYet.count(scene) == 0)
            << (built(scene) ? "now built: take it off kNotBuiltYet" : "neither built nor listed as not built yet");
    }
    // The one story order: each chapter's scene is a story scene of that chapter.
    for (int chapter = 1; chapter <= story::kChapters; ++chapter) {
        const StorySceneInfo* row = storyInfo(story::chapterScene(chapter));
        ASSERT_NE(row, nullptr) << chapter;
        EXPECT_EQ(row->chapter, chapter);
    }
    EXPECT_EQ(story::chapterScene(0), nullptr);
    EXPECT_EQ(story::chapterScene(story::kChapters + 1), nullptr);
}

TEST_F(StoryGraphTest, EveryHouseOfTheMapStartsItsChapterAliveAfterTheLoadingScreen) {
    for (int house = 0; house < story::kChapters; ++house) {
        const std::string chapter = story::chapterScene(house + 1);
        SCOPED_TRACE(chapter);
        startAt("GamePlaySceneSelection");
        advance(0.5);
        tap("bg_1/btn" + std::to_string(house));
        if (!built(chapter)) {
            // Quiet: no sparkle sound, no switch, and the map still answers.
            advance(2.0);
            EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
            expectAlive();
            continue;
        }
        advance(1.5);  // the sparkle, then the switch
        expectArrives(chapter);
        waitForLoadingScreen();
        expectAlive();
        expectAlive();  // and the map the chapter led back to
        expectNoMissingAssets();
    }
}

TEST_F(StoryGraphTest, EveryNextButtonOpensTheNextChapterAliveOrStaysQuiet) {
    for (const char* scene : kStoryScenes) {
        if (!built(scene)) continue;
        const StorySceneInfo& row = *storyInfo(scene);
        SCOPED_TRACE(scene);
        startAt(scene);
        advance(1.0);
        const char* next = row.nextClass();
        if (!next) {
            EXPECT_EQ(storyLayer()->nextButton, nullptr) << "the last chapter has no next button";
            continue;
        }
        EXPECT_STREQ(next, story::chapterScene(row.chapter + 1)) << "the next button leaves the story order";
        tapShown(row.nextButton);
        if (!built(next)) {
            advance(1.0);
            EXPECT_EQ(sceneName(), scene) << "a next button towards a chapter not in the build must stay quiet";
            EXPECT_TRUE(Animations::isSceneTouchEnable()) << "the gate stays open";
            expectAlive();
            continue;
        }
        expectArrives(next);
        expectAlive();
        expectNoMissingAssets();
    }
}

TEST_F(StoryGraphTest, EveryLevelUpPopupLeadsHomeAgainAndOnAlive) {
    for (const char* scene : kStoryScenes) {
        if (!built(scene)) continue;
        const StorySceneInfo& row = *storyInfo(scene);
        if (row.ending == StoryEnding::Own) continue;  // these open no popup
        SCOPED_TRACE(scene);
        struct Edge {
            const char* button;
            const char* expected;  // null: not in the build, the popup stays
        };
        const char* again = story::chapterScene(row.chapter);
        const char* onward = story::chapterScene(row.chapter + 1);
        const Edge edges[] = {
            {"bg/home", "GamePlaySceneSelection"},
            {"bg/refresh", again},
            {"bg/next", onward && built(onward) ? onward : nullptr},
        };
        for (const Edge& edge : edges) {
            SCOPED_TRACE(edge.button);
            startAt(scene);
            advance(1.0);
            openLevelUpPopup();
            ASSERT_EQ(count("sound", "play congratulation.mp3 loop=0"), 1);
            tap(edge.button);
            if (!edge.expected) {
                advance(1.0);
                EXPECT_EQ(sceneName(), scene);
                // The popup's other buttons still work.
                tap("bg/home");
                expectArrives("GamePlaySceneSelection");
                continue;
            }
            expectArrives(edge.expected);
            expectAlive();
            EXPECT_EQ(count("sound", "play congratulation.mp3 loop=0"), 1) << "the old scene ended twice";
            expectNoMissingAssets();
        }
    }
}

TEST_F(StoryGraphTest, TheShellLeadsFromLaunchToTheMapAndBackAlive) {
    launch();
    advance(7.0);
    ASSERT_EQ(sceneName(), "MainMenu");
    advance(2.1);
    tap("playBtn");
    advance(0.55);
    expectArrives("GamePlaySceneSelection");
    expectAlive();  // home: to the main menu
    advance(2.1);
    tap("playBtn");
    advance(0.55);
    expectArrives("GamePlaySceneSelection");
    expectNoMissingAssets();
}

// The back key on every screen that has an exit popup, reached the ways a child reaches
// it: the map from the menu and from a chapter's home, each chapter from the map and from
// the previous chapter's next. After the dialog has come and gone the screen is alive.
TEST_F(StoryGraphTest, TheBackKeyDialogComesAndGoesOnEveryScreenAndLeavesItAlive) {
    for (const char* scene : kStoryScenes) {
        if (!built(scene)) continue;
        SCOPED_TRACE(scene);
        startAt(scene);
        advance(1.0);
        expectBackKeyOpensAndClosesTheQuitDialog();
        const StorySceneInfo& row = *storyInfo(scene);
        if (const char* next = row.nextClass(); next && built(next)) {
            tapShown(row.nextButton);
            expectArrives(next);
            expectBackKeyOpensAndClosesTheQuitDialog();
        }
        tapStoryHome();
        expectArrives("GamePlaySceneSelection");
        expectBackKeyOpensAndClosesTheQuitDialog();
        expectAlive();
    }
}
