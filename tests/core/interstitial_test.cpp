// The interstitial loading screen and the banner step.
#include <climits>

#include "ads/loadAd.h"
#include "app/Create.h"
#include "engine/director/Director.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "bridge/NDKHelper.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

const std::string kRequest =
    R"(out {"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
const std::string kShow =
    R"(out {"calling_method_name":"loadAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
const std::string kShowAd = R"(out {"calling_method_name":"showAd"})";
const std::string kHideAd = R"(out {"calling_method_name":"hideAd"})";
const std::string kBanner =
    R"(out {"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})";

// A screen that opens the loading screen as it is built, as the story scenes do.
class AdScreen : public loadAd {
public:
    static AdScreen* create() { return createScreen<AdScreen>(); }
    bool init() override {
        if (!Layer::init()) return false;
        item = MenuItemImage::create("home.png", "home.png", nullptr);
        menu = Menu::create({item});
        addChild(menu);
        loadInterAd(this, menu);
        return true;
    }
    Menu* menu = nullptr;
    MenuItemImage* item = nullptr;
};

}  // namespace

class InterstitialTest : public GameHarness {
protected:
    void open(int useCase, int load, int show) {
        // The stand-in's own close report would cut the flows short; tests send it by hand.
        platformSettings.interstitialCloseDelay = -1;
        platformSettings.interstitialLoadedDelay = -1;
        startWith([=, this] {
            SettingsStore::shared().setInteger("useCase", useCase);
            SettingsStore::shared().setInteger("load", load);
            SettingsStore::shared().setInteger("show", show);
            Scene* scene = Scene::create();
            screen = AdScreen::create();
            scene->addChild(screen);
            return scene;
        });
    }
    void closeReport() { NDKHelper::ReceiveMessage(R"({"calling_method_name":"onCloseReturn"})"); }
    bool loadingUp() const { return screen->isLoadingScreenUp(); }
    bool onLoading() const { return SettingsStore::shared().getBool("isOnLoading", false); }

    AdScreen* screen = nullptr;
};

TEST_F(InterstitialTest, LaunchValuesAskAtTwoSecondsFillTheBarFromOneToSixAndCloseAtSixPointTwo) {
    open(2, 5, 1);
    EXPECT_TRUE(loadingUp());
    EXPECT_TRUE(onLoading());
    EXPECT_FALSE(screen->menu->isEnabled());
    EXPECT_EQ(count("bridge", kRequest), 1);
    EXPECT_EQ(count("bridge", kHideAd), 1);
    ProgressTimer* bar = screen->getProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getMidpoint(), (Vec2{0, 0.5f}));
    EXPECT_EQ(bar->getBarChangeRate(), (Vec2{1, 0}));

    advance(1.0);
    EXPECT_NEAR(bar->getPercentage(), 0.f, 1e-3);
    advance(1.0);
    EXPECT_NEAR(timeOf("bridge", kShow), 2.0, 1e-6);
    advance(1.5);
    EXPECT_NEAR(bar->getPercentage(), 50.f, 0.01);
    advance(2.5);
    EXPECT_NEAR(bar->getPercentage(), 100.f, 1e-3);
    EXPECT_NEAR(timeOf("bridge", kShowAd), 6.0, 1e-6);
    EXPECT_FALSE(onLoading());
    EXPECT_TRUE(loadingUp());
    advance(0.2);
    EXPECT_FALSE(loadingUp());
    EXPECT_TRUE(screen->menu->isEnabled());
    EXPECT_EQ(count("log", "i am back form hell"), 1);
}

TEST_F(InterstitialTest, UseCaseThreeClosesAfterPointFourSecondsWithoutABar) {
    open(3, 5, 1);
    advance(0.2);
    EXPECT_NEAR(timeOf("bridge", kShow), 0.2, 1e-6);
    EXPECT_TRUE(loadingUp());
    advance(0.2);
    EXPECT_FALSE(loadingUp());
    EXPECT_NEAR(timeOf("bridge", kShowAd), 0.4, 1e-6);
    EXPECT_EQ(count("log", "i am back form another hell"), 1);
}

TEST_F(InterstitialTest, LoadTenShowZeroAsksAtOneSecondAndFillsForTenSeconds) {
    open(1, 10, 0);
    advance(1.0);
    EXPECT_NEAR(timeOf("bridge", kShow), 1.0, 1e-6);
    advance(5.0);
    EXPECT_NEAR(screen->getProgressBar()->getPercentage(), 50.f, 0.01);
    advance(5.0);
    EXPECT_NEAR(timeOf("bridge", kShowAd), 11.0, 1e-6);
    advance(0.3);
    EXPECT_FALSE(loadingUp());
}

TEST_F(InterstitialTest, AnEarlyCloseReportClosesAtOnceAndStopsTheBar) {
    open(2, 5, 1);
    advance(2.5);
    closeReport();
    advance(0.1);  // handlers run on the next frame
    EXPECT_FALSE(loadingUp());
    EXPECT_FALSE(onLoading());
    EXPECT_EQ(count("log", "i am called onCloseReturn"), 1);
    advance(5.0);
    // The bar's own ending never comes.
    EXPECT_EQ(count("log", "i am back form hell"), 0);
    EXPECT_EQ(count("bridge", kShowAd), 0);
}

TEST_F(InterstitialTest, ALateCloseReportOnlyRedoesTheBannerStepAndTheFlag) {
    open(2, 5, 1);
    advance(7.0);
    ASSERT_FALSE(loadingUp());
    SettingsStore::shared().setBool("isOnLoading", true);
    mark();
    closeReport();
    advance(0.1);
    EXPECT_FALSE(onLoading());
    EXPECT_EQ(count("log", "i am called onCloseReturn"), 1);
    // Nothing was allowed or reported: the banner step sends nothing.
    EXPECT_TRUE(eventsSinceMark("bridge").empty());
}

TEST_F(InterstitialTest, UnknownUseCaseStartsNeitherTheShowStepNorTheClosing) {
    open(7, 5, 1);
    advance(10.0);
    EXPECT_EQ(count("bridge", kRequest), 1);
    EXPECT_EQ(count("bridge", kShow), 0);
    EXPECT_TRUE(loadingUp());
    EXPECT_TRUE(onLoading());
}

TEST_F(InterstitialTest, BannerStepBeforeAndAfterASizeReport) {
    platformSettings.bannerReportDelay = -1;
    open(7, 5, 1);
    Director::get().setFrameSize({1500, 1000});
    mark();
    // Not allowed yet: nothing is sent.
    screen->setSceneScale(screen);
    EXPECT_TRUE(eventsSinceMark("bridge").empty());
    // Allowed: the banner is requested until a size is known.
    SettingsStore::shared().setBool("bannerAllowed", true);
    screen->setSceneScale(screen);
    EXPECT_EQ(eventsSinceMark("bridge"), std::vector<std::string>{kBanner});
    EXPECT_FLOAT_EQ(screen->getScaleY(), 1.0f);
    // The platform reports a banner of 100 px; on a 1000 px screen the scene keeps 0.9.
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    EXPECT_EQ(SettingsStore::shared().getInteger("adData"), 100);
    mark();
    screen->setSceneScale(screen);
    EXPECT_EQ(eventsSinceMark("bridge"), std::vector<std::string>{kShowAd});
    EXPECT_NEAR(screen->getScaleY(), 0.9f, 1e-6);
    EXPECT_EQ(screen->getAnchorPoint(), (Vec2{0, 0}));
    // Once for the report itself, once for this banner step.
    EXPECT_EQ(count("log", "device scene height 1000"), 2);
}

TEST_F(InterstitialTest, BannerAsTallAsTheScreenOrNoScreenKeepsAPositiveScale) {
    platformSettings.bannerReportDelay = -1;
    open(7, 5, 1);
    SettingsStore::shared().setBool("scaleY", true);
    struct Case {
        float frameHeight;
        int banner;
    };
    for (Case c : {Case{1000, 1000}, Case{1000, 5000}, Case{0, 100}, Case{640, -50}}) {
        Director::get().setFrameSize({960, c.frameHeight});
        SettingsStore::shared().setInteger("adData", c.banner);
        screen->setSceneScale(screen);
        EXPECT_GT(screen->getScaleY(), 0.f) << c.frameHeight << " " << c.banner;
        EXPECT_LE(screen->getScaleY(), 1.f);
    }
}

// The timings come from the store, where the rules feed or the platform side may leave
// any integer: the largest "show" asks after about 68 years, not at once (adding the one
// second overflowed the integer, and the request came on the next frame).
TEST_F(InterstitialTest, TheLargestShowDelayIsAVeryLongWaitNotNone) {
    open(2, 5, INT_MAX);
    advance(30.0);
    EXPECT_EQ(count("bridge", kShow), 0);
    EXPECT_FALSE(loadingUp()) << "the bar still closes the screen after load seconds";
}
