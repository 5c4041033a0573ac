// The sound facade: the music and effect switches and the sound button.
#include "ads/loadAd.h"
#include "app/Create.h"
#include "engine/audio/AudioEngine.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {

// A bare screen with the sound button where the story scenes put it.
class SoundScreen : public loadAd {
public:
    // Goes through the same createScreen helper as a real screen, so init() below runs as part of
    // the build.
    static SoundScreen* create() { return createScreen<SoundScreen>(); }
    bool init() override {
        if (!Layer::init()) return false;
        addSoundButton(900, 60, this);
        return true;
    }
};

// A null image or one that is not a Sprite gives an empty name, so a wrong button image fails the
// comparison instead of crashing the test.
std::string picture(Node* image) {
    auto* s = dynamic_cast<Sprite*>(image);
    return s ? s->getFileName() : "";
}

}  // namespace

class SoundTest : public GameHarness {
protected:
    // The screen is built inside the start callback, and the short advance lets the scene get on
    // stage before a test taps it.
    void open() {
        startWith([this] {
            Scene* scene = Scene::create();
            screen = SoundScreen::create();
            scene->addChild(screen);
            return scene;
        });
        advance(0.1);
    }
    // Taps the exact point where init() placed the button; the two positions must be changed
    // together.
    void pressSoundButton() {
        run().tap(Vec2{900, 60});
        advance(0.1);
    }
    std::string buttonPicture() const { return picture(screen->getSoundItem()->getNormalImage()); }
    float volume() const { return AudioEngine::shared().getBackgroundMusicVolume(); }

    SoundScreen* screen = nullptr;
};

TEST_F(SoundTest, PressingTwiceReturnsToTheFirstPictureAndVolume) {
    open();
    EXPECT_EQ(buttonPicture(), "soundOn.png");
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    pressSoundButton();
    EXPECT_EQ(buttonPicture(), "soundOff.png");
    EXPECT_EQ(picture(screen->getSoundItem()->getSelectedImage()), "soundOff.png");
    EXPECT_FLOAT_EQ(volume(), 0.0f);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The same holds for the later read with false.
    EXPECT_FALSE(SettingsStore::shared().getBool("soundState", true));
    pressSoundButton();
    EXPECT_EQ(buttonPicture(), "soundOn.png");
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    EXPECT_TRUE(SettingsStore::shared().getBool("soundState", false));
    // Construction applied the stored switch, then each press set the volume.
    EXPECT_EQ(eventsSinceMark("music"), (std::vector<std::string>{"volume 1.0", "volume 0.0", "volume 1.0"}));
}

TEST_F(SoundTest, ClosedGateLeavesTheButtonAlone) {
    open();
    // Closes the gate after the screen is up, so the press itself meets a closed gate.
    SettingsStore::shared().setBool("touchState", false);
    pressSoundButton();
    EXPECT_EQ(buttonPicture(), "soundOn.png");
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    EXPECT_TRUE(SettingsStore::shared().getBool("soundState", false));
}

TEST_F(SoundTest, AScreenBuiltAfterMusicWasSwitchedOffStartsSilent) {
    open();
    pressSoundButton();
    // The next screen reads the stored switch.
    SoundScreen* next = SoundScreen::create();
    // This screen is never added to a scene: building it is enough to apply the stored switch to
    // its button and the volume.
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isMusicOn());
    EXPECT_FLOAT_EQ(volume(), 0.0f);
    EXPECT_EQ(picture(next->getSoundItem()->getNormalImage()), "soundOff.png");
}

TEST_F(SoundTest, MusicSwitchedOffStartsNoTrackAndSwitchingOnStaysSilent) {
    open();
    pressSoundButton();
    mark();
    // A track asked for while music is off is dropped, not kept for later. Switching on therefore
    // gives only a volume event, and the track must be asked for again.
    screen->playbackGroundMusic("bg.mp3");
    EXPECT_TRUE(eventsSinceMark("music").empty());
    pressSoundButton();
    EXPECT_EQ(eventsSinceMark("music"), std::vector<std::string>{"volume 1.0"});
    EXPECT_FALSE(AudioEngine::shared().isBackgroundMusicPlaying());
    screen->playbackGroundMusic("bg.mp3");
    EXPECT_TRUE(AudioEngine::shared().isBackgroundMusicPlaying());
}

TEST_F(SoundTest, EffectsOffPlayNothingButStopAllStillStopsEarlierEffects) {
    open();
    // A looping effect keeps playing, which leaves something for the later stop-all to end.
    screen->playEffect("sounds/selection.mp3", true);
    ASSERT_EQ(AudioEngine::shared().playingEffects().size(), 1u);
    SettingsStore::shared().setBool("effectState", false);
    // Built after the switch is stored, so this screen has its effects off while the effect of the
    // first one still plays.
    SoundScreen* quiet = SoundScreen::create();
    mark();
    quiet->playEffect("sounds/startSP.mp3", false);
    quiet->playEffect("sounds/startSP.mp3", true);
    EXPECT_TRUE(eventsSinceMark("sound").empty());
    // Stopping must not depend on the effect switch, or a loop started earlier could not be
    // silenced.
    quiet->stopAllEffect();
    EXPECT_TRUE(AudioEngine::shared().playingEffects().empty());
    EXPECT_EQ(eventsSinceMark("sound"), std::vector<std::string>{"stop-all"});
}
