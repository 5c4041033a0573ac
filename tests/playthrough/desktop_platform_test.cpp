// The desktop stand-in for the phone's platform side as the game meets it: every link out
// waits behind the grown-up check drawn over the game, repeated opens merge into one, and
// a desktop without an ad network squeezes no screen for a banner unless --demo-ads asks
// for the drawn placeholder.
#include <algorithm>

#include "bridge/NDKHelper.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

const char* const kMoreGames = "market://search?q=pub:TambleWick";

class DesktopPlatformTest : public GameHarness {
protected:
    // From launch to the main menu, 2.5 s after it came in (its buttons work then).
    void toTheMainMenu() {
        launch();
        waitFor([&] { return timeOf("scene", "MainMenu") >= 0; }, 10.0, "the main menu");
        advance(timeOf("scene", "MainMenu") + 2.5 - now());
    }
    bool gateUp() const { return find("gatePanel") != nullptr; }
    // A grown-up's finger on the hold button for `seconds`.
    void hold(double seconds) {
        Vec2 at = centre("gatePanel/gateHold");
        ASSERT_TRUE(run().touchDown(at));
        advance(seconds);
        run().touchUp(at);
        advance(0.1);
    }
    // Where the frame's home button shows (a squeezed scene moves it).
    Vec2 homeButton() const {
        Vec2 at{60, 580};
        if (Scene* scene = Director::get().getRunningScene())
            scene->visitInDrawOrder([&](Node* n) {
                if (auto* s = dynamic_cast<Sprite*>(n); s && s->getFileName() == "home.png")
                    at = HeadlessRunner::centreOf(s);
            });
        return at;
    }
    // Addresses that went out through the backend (the runner logs them as `open URL`).
    int opened() const {
        auto all = events("open");
        return int(std::count(all.begin(), all.end(), std::string(kMoreGames)));
    }
};

// The more-games button of the main menu: the check comes up over the game and takes
// every touch (play does nothing); three seconds on the hold button open the store once.
TEST_F(DesktopPlatformTest, MoreGamesOpensTheStoreOnlyAfterAGrownUpHoldsTheButton) {
    toTheMainMenu();
    tap("moreFun");
    advance(0.1);
    ASSERT_TRUE(gateUp());
    EXPECT_EQ(opened(), 0);
    tap("playBtn");  // under the dim: the game does not see it
    advance(1.5);
    EXPECT_EQ(sceneName(), "MainMenu");
    hold(3.2);
    EXPECT_FALSE(gateUp());
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(count("log", "open: the grown-up check passed"), 1);
    expectNoMissingAssets();
    // The game answers touches again.
    tap("playBtn");
    waitFor([&] { return sceneName() == "GamePlaySceneSelection"; }, 3.0, "the map");
}

// A child tapping "more games" again and again gets one check, and letting go early,
// closing it or pressing back opens nothing.
TEST_F(DesktopPlatformTest, RepeatedTapsShortHoldsCloseAndBackOpenNothing) {
    toTheMainMenu();
    for (int i = 0; i < 3; ++i) tap("moreFun");
    advance(0.1);
    ASSERT_TRUE(gateUp());
    EXPECT_EQ(count("log", "open: merged a repeated request for market://search?q=pub:TambleWick"), 0)
        << "the taps after the first land on the check, not on the button";
    hold(2.0);  // let go a second early
    EXPECT_TRUE(gateUp());
    auto* bar = static_cast<ProgressTimer*>(find("gatePanel/gateBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercentage(), 0.f) << "the bar starts again";
    tap("gatePanel/gateClose");
    advance(0.1);
    EXPECT_FALSE(gateUp());
    EXPECT_EQ(count("log", "open: the grown-up check was closed; market://search?q=pub:TambleWick not opened"), 1);

    advance(1.0);
    tap("moreFun");
    advance(0.1);
    ASSERT_TRUE(gateUp());
    run().keyBack();
    advance(0.1);
    EXPECT_FALSE(gateUp());
    EXPECT_EQ(sceneName(), "MainMenu");
    EXPECT_EQ(opened(), 0);
}

// Opens from the game within a second of each other are one; later ones are new.
TEST_F(DesktopPlatformTest, OpensWithinASecondAreMergedIntoOne) {
    platformSettings.gate.enabled = false;  // the merging alone
    toTheMainMenu();
    for (int i = 0; i < 3; ++i) Director::get().openURL("market://search?q=pub:TambleWick");
    advance(0.9);
    Director::get().openURL("market://search?q=pub:TambleWick");
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(count("log", "open: merged a repeated request for market://search?q=pub:TambleWick"), 3);
    advance(0.2);
    Director::get().openURL("market://search?q=pub:TambleWick");
    EXPECT_EQ(opened(), 2);
}

// The check belongs to the screen it came up on: when the game moves on (the splash's
// own timer), it goes, and its address is not opened later by surprise.
TEST_F(DesktopPlatformTest, TheCheckLeavesWithItsScreen) {
    launch();
    waitFor([&] { return sceneName() == "Splash"; }, 3.0, "the splash");
    Director::get().openURL("https://example.com/privacy");
    advance(0.1);
    ASSERT_TRUE(gateUp());
    waitFor([&] { return sceneName() == "MainMenu"; }, 10.0, "the main menu");
    advance(1.0);
    EXPECT_FALSE(gateUp());
    EXPECT_EQ(count("log", "open: the grown-up check was gone with its screen; https://example.com/privacy not opened"), 1);
    EXPECT_EQ(events("open").size(), 0u);
}

// The menu, the map, chapter 1, home, chapter 1 again: with the desktop's default no
// banner is ever reported, so nothing is squeezed; with --demo-ads the 100-pixel banner
// (reported by the time of the second visit) squeezes the chapter and its drawn
// placeholder fills exactly the freed strip.
TEST_F(DesktopPlatformTest, NoBannerSqueezesNothingAndTheDemoBannerFillsTheStrip) {
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "--demo-ads" : "default");
        platformSettings = {};
        if (demo) {
            platformSettings.bannerHeightPixels = 100;
            platformSettings.demoBanner = true;
        }
        toTheMainMenu();
        tap("playBtn");
        for (int visit = 0; visit < 2; ++visit) {
            waitFor([&] { return sceneName() == "GamePlaySceneSelection"; }, 3.0, "the map");
            advance(1.0);
            tap("bg_1/btn0");
            waitFor([&] { return sceneName() == "GamePlayScenceCookiesTaste"; }, 3.0, "chapter 1");
            advance(8.0);  // the loading screen closes at 6.2 s, then the banner step
            if (visit == 0) run().tap(homeButton());
        }
        Layer* layer = runningLayer<Layer>();  // the chapter's own: the first layer of its scene
        ASSERT_NE(layer, nullptr);
        Node* banner = find("demoBanner");
        if (!demo) {
            EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f) << "squeezed for a banner that is not there";
            EXPECT_EQ(banner, nullptr);
            EXPECT_FALSE(SettingsStore::shared().getBool("scaleY", false));
        } else {
            float scale = layer->getScaleY();
            EXPECT_NEAR(scale, 1.f - 100.f / 640.f, 1e-4);
            ASSERT_NE(banner, nullptr);
            Rect box = banner->getBoundingBox();
            EXPECT_NEAR(box.minX(), 0.f, 1e-3);
            EXPECT_NEAR(box.minY(), 0.f, 1e-3);
            EXPECT_NEAR(box.size.width, 960.f, 1e-3);
            EXPECT_NEAR(box.size.height, 640.f * (1.f - scale), 1e-2) << "the strip the squeeze left";
            // The game hides the banner (as the loading screen of the next chapter does).
            NDKHelper::SendMessageWithParams("hideAd");
            EXPECT_EQ(find("demoBanner"), nullptr);
        }
        expectNoMissingAssets();
    }
}

}  // namespace
