// The back key in a real window: Escape, typed through the X server, opens the quit
// dialog and closes it again on every screen that has one (the main menu, once its
// privacy page is gone; the map; every story scene of this build; the photo screen), and
// the window shows the dialog's card while it is open.
#include <unistd.h>

#include <filesystem>

#include "ads/exitMenu.h"
#include "ads/mainAd.h"
#include "app/GameApplication.h"
#include "app/ScreenRegistry.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "platform/desktop/DesktopPlatform.h"
#include "screens/MainMenu.h"
#include "tests/window/window_fixture.h"

namespace fs = std::filesystem;
using eng::Director;
using eng::Vec2;

namespace {

const char* const kStoryScenes[] = {
    "GamePlayScenceCookiesTaste",     "GamePlayScenceCookiesMaking",   "GamePlayScenceConstruction",
    "GamePlayScenceItemPurchasing",   "GamePlayScenePlanting",         "GamePlayScenceFlowerTreatment",
    "GamePlaySceneShopDecoration",    "GamePlayScenceMotherDay",       "GamePlayScenceCastleDecoration",
    "GamePlayScenceCompetition",      "GamePlayScenceEating",          "GamePlaySceneSnapShot",
};

// A point of the quit dialog's card, between its two buttons, once it has slid in.
constexpr Vec2 kCardPoint{480, 290};
bool isCard(const wintest::Rgb& p) { return p.r == 0xff && p.g == 0xf6 && p.b == 0xe0; }

template <class T>
T* findIn(eng::Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (eng::Node* c : n->getChildren())
        if (T* t = findIn<T>(c)) return t;
    return nullptr;
}

class WindowBackKey : public wintest::GameWindowFixture {
protected:
    void SetUp() override {
        GameWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        freshInstall("data");
    }

    eng::Node* active() const { return Director::get().getActiveScene(); }

    // Whether the window shows the card at kCardPoint, read back from the X server
    // (which draws the presented frame a little later).
    bool windowShowsCard(bool expected) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            front_->step();
            x_->sync();
            int w = 0, h = 0;
            auto shot = x_->grab(front_->x11Window(), w, h);
            auto [px, py] = windowPixel(kCardPoint);
            if (!shot.empty() && px < w && py < h && isCard(shot[size_t(py) * w + px]) == expected) return expected;
            SDL_Delay(10);
        }
        return !expected;
    }

    void escape() { xdotool({"key", "Escape"}); }

    // Escape opens the dialog (and the window shows it), Escape closes it again.
    void escapeOpensAndCloses(const std::function<bool()>& open, const std::string& where) {
        SCOPED_TRACE(where);
        xdotool({"windowfocus", "--sync", win()});
        escape();
        ASSERT_TRUE(stepUntil(open)) << "Escape did not open the dialog";
        for (int i = 0; i < 15; ++i) front_->step();  // the 0.4 s slide
        EXPECT_TRUE(windowShowsCard(true)) << "the window does not show the card";
        escape();
        ASSERT_TRUE(stepUntil([&] { return !open(); })) << "Escape did not close the dialog";
        for (int i = 0; i < 15; ++i) front_->step();
        EXPECT_FALSE(windowShowsCard(false)) << "the card is still shown";
    }

};

TEST_F(WindowBackKey, EscapeOpensAndClosesTheQuitDialogOnEveryScreenThatHasOne) {
    eng::SdlFrontend::Options o;
    o.sound = false;
    openWindow(o);
    GameApplication app;
    ASSERT_TRUE(app.onLaunched());

    // The main menu: offline, the privacy page comes in first and Escape takes it away.
    ASSERT_TRUE(stepUntil([&] { auto* m = findIn<mainAd>(active()); return m && m->isPrivacyOpen(); }, 600))
        << activeScreen();
    for (int i = 0; i < 20; ++i) front_->step();
    mainAd* menuPopup = findIn<mainAd>(active());
    xdotool({"windowfocus", "--sync", win()});
    escape();
    ASSERT_TRUE(stepUntil([&] { return !menuPopup->isPrivacyOpen(); }));
    for (int i = 0; i < 20; ++i) front_->step();
    escapeOpensAndCloses([&] { return menuPopup->isQuitDialogOpen(); }, "main menu");

    // The map, reached by a click on play.
    ASSERT_TRUE(stepUntil([&] { return findIn<MainMenu>(active()) && findIn<MainMenu>(active())->isPlayEnabled(); }));
    eng::HeadlessRunner finder;  // only its node lookup
    moveTo(eng::HeadlessRunner::centreOf(finder.find("playBtn")));
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "GamePlaySceneSelection" && !Director::get().isInTransition(); }, 300));
    exitMenu* mapPopup = findIn<exitMenu>(active());
    ASSERT_NE(mapPopup, nullptr);
    for (int i = 0; i < 20; ++i) front_->step();  // the gate opens 0.5 s after the menu's dialog closed
    escapeOpensAndCloses([&] { return mapPopup->isDialogOpen(); }, "selection map");

    // Every story scene this build has, and the photo screen (its popup shows after 2 s).
    int stories = 0;
    for (const char* name : kStoryScenes) {
        if (!screens::hasScreen(name)) continue;
        ++stories;
        Director::get().replaceScene(screens::createScene(name));
        ASSERT_TRUE(stepUntil([&] { return activeScreen() == name && !Director::get().isInTransition(); }, 100))
            << name;
        exitMenu* popup = findIn<exitMenu>(active());
        ASSERT_NE(popup, nullptr) << name;
        ASSERT_TRUE(stepUntil([&] { return popup->isVisible(); }, 100)) << name;
        escapeOpensAndCloses([&] { return popup->isDialogOpen(); }, name);
    }
    EXPECT_GE(stories, 9);

    // "yes", clicked, ends the game with status 0.
    exitMenu* last = findIn<exitMenu>(active());
    escape();
    ASSERT_TRUE(stepUntil([&] { return last->isDialogOpen(); }));
    for (int i = 0; i < 15; ++i) front_->step();
    moveTo(eng::HeadlessRunner::centreOf(last->dialog().yes));
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return Director::get().isEnding(); }));
    EXPECT_EQ(Director::get().getExitStatus(), 0);
    EXPECT_FALSE(front_->step()) << "the window's loop ends";
}

}  // namespace
