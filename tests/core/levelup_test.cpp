// The level-up popup: nothing before showLevel, the selection sound on any touch after it,
// the routing of its three buttons, and a store it never writes.
#include <map>
#include <string>

#include "app/Keys.h"
#include "app/ScreenRegistry.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "screens/LevelUp.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

// Stands in for the screen a button opens; its class name is what the log shows.
template <int N>
class Destination : public Layer {
public:
    // Each N makes a separate class, so the type name alone tells which registered screen was
    // opened, as in "Destination<4>".
    static Scene* scene() {
        Scene* s = Scene::create();
        s->addChild(createAndInit<Destination<N>>());
        return s;
    }
};

// Reads the listed keys as text so that two states of the store compare with one ==. A missing key
// reads as "<absent>", so a key that gets created shows up as a difference too. Keys not named
// here go unnoticed: add any new one the popup could touch.
std::map<std::string, std::string> storeSnapshot() {
    std::map<std::string, std::string> out;
    std::vector<std::string> names = {"scaleY", "adData", "totalCoins", "currentLevel", "soundState",
                                      "effectState", "touchState", "bannerAllowed", "useCase", "load", "show",
                                      "isOnLoading", "isOnMain", "isAdShowing"};
    for (int i = 0; i < keys::houseCount; ++i) names.push_back("scene_" + std::to_string(i));
    for (const auto& n : names) out[n] = SettingsStore::shared().getString(n, "<absent>");
    return out;
}

}  // namespace

class LevelUpTest : public GameHarness {
protected:
    // Starts the game on a scene whose host layer carries a popup for the given chapter. The
    // callback fills in the popup pointer, so show() and the taps must come after this call.
    void open(int chapter) {
        startWith([this, chapter] {
            // The three buttons of a chapter 4 popup lead to these names; a test that follows the
            // buttons of another chapter has to register its targets too.
            screens::registerScreen("GamePlaySceneSelection", [] { return Destination<0>::scene(); });
            screens::registerScreen("GamePlayScenceItemPurchasing", [] { return Destination<4>::scene(); });
            screens::registerScreen("GamePlayScenceFlowerTreatment", [] { return Destination<5>::scene(); });
            Scene* scene = Scene::create();
            Layer* host = Layer::create();
            scene->addChild(host);
            popup = LevelUp::createLevelUp(nullptr, host, chapter);
            host->addChild(popup, 20);
            return scene;
        });
        advance(0.1);
    }
    void show() {
        popup->showLevel();
        advance(0.2);
        // Touch must be on by now, or a later tap without effect would prove nothing. A failed
        // assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(popup->isTouchEnabled());
    }
    LevelUp* popup = nullptr;
};

TEST_F(LevelUpTest, TouchesBeforeShowLevelDoNothing) {
    open(4);
    mark();
    tap("bg/next");
    tap("bg/home");
    advance(1.0);
    EXPECT_TRUE(eventsSinceMark("sound").empty());
    // The single scene event is the opening one; a button that routed would add a second.
    EXPECT_EQ(events("scene").size(), 1u);
}

TEST_F(LevelUpTest, ShowLevelPlaysTheCongratulationAndStartsTheStars) {
    open(1);
    mark();
    show();
    EXPECT_EQ(eventsSinceMark("sound").front(), "play congratulation.mp3 loop=0");
    expectNoMissingAssets();
}

TEST_F(LevelUpTest, ATouchOutsideTheButtonsPlaysTheSelectionAndChangesNothing) {
    open(4);
    show();
    auto before = storeSnapshot();
    mark();
    run().tap(Vec2{5, 5});
    advance(1.0);
    // The whole list is compared, so a second sound would fail the test as well.
    EXPECT_EQ(eventsSinceMark("sound"), std::vector<std::string>{"play sounds/selection.mp3 loop=0"});
    EXPECT_EQ(events("scene").size(), 1u);
    EXPECT_EQ(storeSnapshot(), before);
}

TEST_F(LevelUpTest, ButtonsRouteHomeToTheMapRefreshToTheChapterAndNextToTheFollowingOne) {
    struct Case {
        const char* button;
        const char* scene;
    };
    // The planting popup is chapter 4: it replays the seed shop and goes on to flower care.
    for (Case c : {Case{"bg/home", "Destination<0>"}, Case{"bg/refresh", "Destination<4>"},
                   Case{"bg/next", "Destination<5>"}}) {
        SCOPED_TRACE(c.button);
        // A routed button replaces the scene and its popup, so each case needs a fresh start.
        open(4);
        show();
        auto before = storeSnapshot();
        tap(c.button);
        advance(0.6);
        EXPECT_EQ(sceneName(), c.scene);
        EXPECT_EQ(storeSnapshot(), before);
    }
}

TEST_F(LevelUpTest, RunSceneNumberIgnoresNumbersOutsideTheStory) {
    open(1);
    for (int n : {0, 11, -3}) LevelUp::runSceneNumber(n);
    advance(1.0);
    EXPECT_EQ(events("scene").size(), 1u);
}

TEST_F(LevelUpTest, StarsAreParticleSystemsStoppedUntilShowLevelStartsThem) {
    open(2);
    // The cast gives null both for a missing node and for one of another type, so the assertions
    // below cover either.
    auto* star1 = dynamic_cast<ParticleSystem*>(find("bg/particleStar1"));
    auto* star3 = dynamic_cast<ParticleSystem*>(find("bg/particleStar3"));
    ASSERT_NE(star1, nullptr);
    ASSERT_NE(star3, nullptr);
    EXPECT_FALSE(star1->isActive());
    show();
    advance(0.2);
    EXPECT_TRUE(star1->isActive());
    EXPECT_FALSE(star3->isActive());  // the third star never sparkles
}
