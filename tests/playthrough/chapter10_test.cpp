// Chapter 10 played by a scripted child, with every asset found: the phone and its three
// digits, three flower pots, three cakes to three mouths, three drinks, the camera, and the
// photo screen with the party on it (save, home). Also: the three ways into the chapter,
// the dialer's one-digit-per-touch rule, cakes let go short of a mouth, and a photo that
// cannot be written, in the party and on the photo screen.
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/NDKHelper.h"
#include "bridge/PlatformChannel.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "screens/GamePlaySceneSnapShot.h"
#include "story/GamePlayScenceCompetition.h"
#include "story/GamePlayScenceEating.h"
#include "tests/support/GameHarness.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

const Vec2 kCamera{850, 580};
const Vec2 kHome{60, 580};
const Vec2 kPhotoHome{84, 220};
const Vec2 kPhotoSave{84, 80};
const char* kSavePhoto = R"(out {"calling_method_name":"savePhoto"})";

Image readPng(const fs::path& path) {
    std::vector<uint8_t> data;
    Image img;
    EXPECT_TRUE(FileUtils::readFile(path.string(), data)) << path;
    EXPECT_TRUE(ImageCodec::decodePng(data.data(), data.size(), img)) << path;
    return img;
}

// Pixels of `a` and `b` that differ by more than `tolerance` in any channel, counting only
// those with x >= fromX.
int differingPixels(const Image& a, const Image& b, int fromX = 0, int tolerance = 2) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = fromX; x < a.width; ++x) {
            const uint8_t* p = &a.rgba[(size_t(y) * a.width + x) * 4];
            const uint8_t* q = &b.rgba[(size_t(y) * b.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

// Sits in front of the desktop stand-in and notes, for each "savePhoto", whether the
// picture was already written when the message went out.
class SaveWitness : public PlatformChannel {
public:
    SaveWitness(PlatformChannel& next, fs::path file) : next_(next), file_(std::move(file)) {}
    void deliver(const std::string& message) override {
        if (message.find("\"savePhoto\"") != std::string::npos) fileWritten.push_back(fs::is_regular_file(file_));
        next_.deliver(message);
    }
    std::vector<bool> fileWritten;

private:
    PlatformChannel& next_;
    fs::path file_;
};

Image renderNow() {
    Size frame = Director::get().getFrameSize();
    Renderer r(int(frame.width), int(frame.height));
    r.renderRunningScene();
    return r.toImage();
}

}  // namespace

class Chapter10Test : public GameHarness {
protected:
    GamePlayScenceEating* open() {
        startWith([] { return GamePlayScenceEating::createScene(); });
        return runningLayer<GamePlayScenceEating>();
    }
    fs::path photoFile() const { return dataDir() / "GalleryImageName.png"; }

    void dial(GamePlayScenceEating* party) {
        waitFor([&] { return party->isPhoneButtonActive(); }, 1.0, "the phone");
        tap("btn");
        waitFor([&] { return party->isDialActive(1); }, 1.0, "digit 1");
        for (int d = 1; d <= 3; ++d) {
            SCOPED_TRACE(d);
            ASSERT_TRUE(party->isDialActive(d));
            tap("dialer/dial" + std::to_string(d));
            EXPECT_FALSE(party->isDialActive(d));
        }
    }
    void placePots(GamePlayScenceEating* party) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            waitFor([&] { return party->isPlantActive(k); }, 13.0, "the pot");
            tap("applyPlant" + std::to_string(k));
            EXPECT_FALSE(party->isPlantActive(k));
        }
    }
    // Cake i to the mouth area the game's table names for it.
    void feed(GamePlayScenceEating* party, int i) {
        static const char* const kMouth[3] = {"sprite0", "sprite2", "sprite1"};
        waitFor([&] { return party->isCakeActive(i); }, 9.0, "the cake");
        run().drag(centre("cake" + std::to_string(i)), centre(kMouth[i]), 0.8);
        EXPECT_FALSE(party->isCakeActive(i));
    }
    void drink(GamePlayScenceEating* party, int i) {
        waitFor([&] { return party->isGlassActive(i); }, 4.0, "the glass");
        tap("juiceSprite" + std::to_string(i));
        EXPECT_FALSE(party->isGlassActive(i));
    }
    void playToCamera(GamePlayScenceEating* party) {
        dial(party);
        placePots(party);
        for (int i = 0; i < 3; ++i) feed(party, i);
        for (int i = 0; i < 3; ++i) drink(party, i);
        waitFor([&] { return party->isCameraActive(); }, 4.0, "the camera");
    }
    // From the camera to the photo screen.
    GamePlaySceneSnapShot* photograph() {
        run().tap(kCamera);
        advance(1.0);
        EXPECT_EQ(sceneName(), "GamePlaySceneSnapShot");
        return runningLayer<GamePlaySceneSnapShot>();
    }
};

TEST_F(Chapter10Test, AChildThrowsThePartyAndTheCameraOpensThePhotoScreen) {
    GamePlayScenceEating* party = open();
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->nextButton, nullptr);
    ASSERT_NE(party->cameraButton, nullptr);

    // The phone answers only once Pelora has walked in (0.5 s).
    run().tap(centre("btn"));
    EXPECT_FALSE(party->isDialActive(1));
    waitFor([&] { return party->isPhoneButtonActive(); }, 1.0, "the phone");
    EXPECT_NEAR(now(), 0.5, 2.0 / 30 + 1e-3);
    advance(0.7);  // the bounce holds 1 for half a second, then shrinks towards 0.8
    EXPECT_NE(find("btn")->getScaleX(), 1.f) << "the phone does not bounce";

    // Out of turn, nothing: the camera, a pot, a cake.
    run().tap(kCamera);
    run().drag(centre("cake0"), centre("sprite0"), 0.3);
    EXPECT_FALSE(party->isCakeHeld());
    EXPECT_EQ(find("cake0")->getPosition(), Vec2(368.59f, 202.39f));

    mark();
    dial(party);
    double called = now();
    EXPECT_EQ(count("sound", "play call-going.mp3 loop=1"), 1);
    EXPECT_TRUE(find("dialer/calling")->isVisible());
    advance(4.1);
    EXPECT_NEAR(timeOf("sound", "stop-all", called) - called, 4.0, 2.0 / 30 + 1e-3) << "the ringing goes on";
    waitFor([&] { return party->isPlantActive(0); }, 9.0, "the first pot");
    // 4 s of ringing, 0.5 s shrinking, 7 s invitation, 0.5 s for the pot to spring in.
    EXPECT_NEAR(now() - called, 12.0, 4.0 / 30);
    EXPECT_EQ(count("sound", "play popups2/celebrate/popup.mp3 loop=0"), 1);
    EXPECT_FALSE(find("girlStanding0")->isVisible());
    EXPECT_TRUE(find("g0Sitting")->isVisible());

    placePots(party);
    double guests = now();
    for (int k = 0; k < 3; ++k) {
        waitFor([&] { return find("plant" + std::to_string(k))->isVisible(); }, 1.0, "the pot on its stand");
        EXPECT_FALSE(find("applyPlant" + std::to_string(k))->isVisible());
    }
    waitFor([&] { return party->isCakeActive(0); }, 10.0, "the first cake");
    // 0.5 s for the last pot to reach its stand and 0.3 s more, 0.5 + 2.66 + 0.3 s for
    // Rosa, 0.5 + 3.33 s for Mia.
    EXPECT_NEAR(now() - guests, 0.3 + 0.5 + 7.29, 5.0 / 30);
    EXPECT_TRUE(find("g1Sitting")->isVisible());
    EXPECT_TRUE(find("g2Sitting")->isVisible());

    for (int i = 0; i < 3; ++i) feed(party, i);
    for (int i = 0; i < 3; ++i) drink(party, i);
    waitFor([&] { return party->isCameraActive(); }, 4.0, "the camera");

    mark();
    double shot = now();
    run().touchDown(kCamera);  // the next frame already captures
    EXPECT_FALSE(party->isCameraActive());
    EXPECT_FALSE(party->homeButton->isVisible());
    EXPECT_FALSE(party->cameraButton->isVisible());
    EXPECT_FALSE(party->getSoundItem()->isVisible());
    EXPECT_TRUE(find("blink0") && !find("blink0")->isVisible());
    EXPECT_EQ(Director::get().eventDispatcher().getListenerCount(), 0u);
    EXPECT_EQ(eventsSinceMark("sound").front(), "play Camera.mp3 loop=0");
    EXPECT_TRUE(party->getFramePicture()->isVisible());
    run().touchUp(kCamera);
    advance(0.1);
    ASSERT_TRUE(fs::exists(photoFile()));
    advance(1.0);
    ASSERT_EQ(sceneName(), "GamePlaySceneSnapShot");
    EXPECT_NEAR(timeOf("scene", "GamePlaySceneSnapShot", shot) - shot, 0.8 + 1.0 / 30, 2.0 / 30 + 1e-3);

    // The photo is the party with its frame and without the buttons.
    Image photo = readPng(photoFile());
    ASSERT_EQ(photo.width, 960);
    const uint8_t* corner = &photo.rgba[(size_t(10) * photo.width + 10) * 4];
    EXPECT_GT(corner[0], 200) << "no frame in the corner of the photo";
    EXPECT_LT(corner[2], 120) << "no frame in the corner of the photo";
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, ThePhotoScreenShowsTheCapturedPartySavesItOnceAndGoesHome) {
    GamePlayScenceEating* party = open();
    playToCamera(party);
    GamePlaySceneSnapShot* screen = photograph();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->getPhoto(), nullptr);
    EXPECT_EQ(screen->getPhoto()->getBoundingBox(), (Rect{0, 0, 960, 640}));
    advance(0.2);

    // What the screen shows is the captured file, under the two buttons on the left.
    Image captured = readPng(photoFile());
    Image shown = renderNow();
    EXPECT_EQ(differingPixels(shown, captured, 150), 0);
    EXPECT_GT(differingPixels(shown, captured), 0) << "the buttons are not on the screen";

    // Save: the buttons hide, the screen is captured again without them, then
    // "savePhoto" goes out once, with the file already written.
    SaveWitness witness(platformSide(), photoFile());
    NDKHelper::SetPlatformChannel(&witness);
    mark();
    fs::remove(photoFile());
    run().tap(kPhotoSave);
    EXPECT_FALSE(screen->getMenu()->isVisible());
    EXPECT_EQ(eventsSinceMark("sound"), (std::vector<std::string>{"stop-all", "play sounds/selection.mp3 loop=0",
                                                                 "play sounds/camera.mp3 loop=0"}));
    EXPECT_TRUE(witness.fileWritten.empty()) << "sent before the capture";
    advance(0.2);
    EXPECT_EQ(witness.fileWritten, std::vector<bool>{true});
    EXPECT_EQ(count("bridge", kSavePhoto), 1);
    EXPECT_TRUE(screen->getMenu()->isVisible());
    Image saved = readPng(photoFile());
    EXPECT_EQ(differingPixels(saved, captured), 0) << "the saved picture is not the party alone";

    run().tap(kPhotoSave);  // save stays off after a good save
    advance(0.5);
    EXPECT_EQ(count("bridge", kSavePhoto), 1);

    run().tap(kPhotoHome);
    advance(0.6);
    EXPECT_EQ(sceneName(), "MainMenu");
    NDKHelper::SetPlatformChannel(&platformSide());
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, OnAWindowOfAnotherSizeThePhotoStillFillsTheScreen) {
    GamePlayScenceEating* party = open();
    playToCamera(party);
    Director::get().setFrameSize({1440, 960});  // the capture has the window's size
    GamePlaySceneSnapShot* screen = photograph();
    ASSERT_NE(screen, nullptr);
    Image captured = readPng(photoFile());
    EXPECT_EQ(captured.width, 1440);
    Rect box = screen->getPhoto()->getBoundingBox();
    EXPECT_NEAR(box.minX(), 0, 1e-3);
    EXPECT_NEAR(box.minY(), 0, 1e-3);
    EXPECT_NEAR(box.size.width, 960, 1e-3);
    EXPECT_NEAR(box.size.height, 640, 1e-3);
}

TEST_F(Chapter10Test, SqueezedForABannerThePartyIsStillPhotographedWhole) {
    GamePlayScenceEating* party = open();
    // The banner's size is known, as after any earlier chapter: the loading screen's close
    // squeezes the scene.
    SettingsStore::shared().setBool("scaleY", true);
    SettingsStore::shared().setInteger("adData", 100);
    advance(6.0);
    ASSERT_LT(party->getScaleY(), 0.9f);
    const float squeeze = party->getScaleY();
    // The child taps what the squeezed scene shows.
    dial(party);
    placePots(party);
    for (int i = 0; i < 3; ++i) feed(party, i);
    for (int i = 0; i < 3; ++i) drink(party, i);
    waitFor([&] { return party->isCameraActive(); }, 4.0, "the camera");
    Vec2 camera = party->convertToWorldSpace(kCamera);
    fs::create_directories(photoFile());  // first a photo that cannot be written
    run().tap(camera);
    advance(0.2);
    EXPECT_EQ(party->getScaleY(), squeeze) << "the party is not given back as it was";
    fs::remove(photoFile());
    run().tap(camera);
    advance(0.1);
    Image photo = readPng(photoFile());
    // No black strip along the top: no row there is mostly black.
    int blackRows = 0;
    for (int y = 30; y < 120; ++y) {
        int black = 0, samples = 0;
        for (int x = 40; x < 920; x += 8, ++samples) {
            const uint8_t* p = &photo.rgba[(size_t(y) * photo.width + x) * 4];
            black += p[0] < 16 && p[1] < 16 && p[2] < 16;
        }
        blackRows += black * 2 > samples;
    }
    EXPECT_EQ(blackRows, 0);
    advance(1.0);
    EXPECT_EQ(sceneName(), "GamePlaySceneSnapShot");
}

TEST_F(Chapter10Test, OneTouchPressesOneDigitWhereverItLandsOnTheDialerAndOnlyThreeAreNeeded) {
    GamePlayScenceEating* party = open();
    waitFor([&] { return party->isPhoneButtonActive(); }, 1.0, "the phone");
    tap("btn");
    EXPECT_FALSE(party->isPhoneButtonActive());
    EXPECT_EQ(find("btn")->getScaleX(), 0.66f);
    EXPECT_EQ(find("btn")->getScaleY(), 0.64f);
    // The dialer is still growing: a tap on it presses nothing yet.
    run().tap(Vec2{760, 380});
    EXPECT_FALSE(party->isDialActive(1));
    waitFor([&] { return party->isDialActive(1); }, 1.0, "digit 1");
    EXPECT_EQ(party->arrowHint->getPosition().x, 709.9f);
    EXPECT_TRUE(party->arrowHint->isVisible());

    // Anywhere on the dialer presses the armed digit, and only that one.
    const Vec2 places[] = {centre("dialer/dial3"), centre("dialer/title"), centre("dialer/dial1")};
    for (int d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        for (int e = 1; e <= 3; ++e) EXPECT_EQ(party->isDialActive(e), e == d);
        mark();
        run().tap(places[d - 1]);
        std::vector<std::string> sounds{"play selection.mp3 loop=0"};
        if (d == 3) sounds.push_back("play call-going.mp3 loop=1");
        EXPECT_EQ(eventsSinceMark("sound"), sounds);
        EXPECT_EQ(find("dialer/dial" + std::to_string(d))->getScaleX(), 1.f);
        EXPECT_FALSE(party->isDialActive(d));
    }
    EXPECT_EQ(count("sound", "play call-going.mp3 loop=1"), 1);
    EXPECT_EQ(party->arrowHint->getPosition().x, 1100.f);
    EXPECT_NEAR(party->arrowHint->getPosition().y, 1100.f, 10.5f);
    // More taps on the dialer (and beside it) do nothing more.
    mark();
    for (Vec2 p : {Vec2{760, 380}, Vec2{710, 346}, Vec2{300, 300}}) run().tap(p);
    for (int d = 1; d <= 3; ++d) EXPECT_FALSE(party->isDialActive(d));
    EXPECT_EQ(count("sound", "play call-going.mp3 loop=1"), 1);
    for (const auto& e : eventsSinceMark("sound")) EXPECT_NE(e, "play selection.mp3 loop=0");
    // The call goes on to the invitation just once.
    advance(12.0);
    EXPECT_EQ(count("sound", "play popups2/celebrate/popup.mp3 loop=0"), 1);
    EXPECT_TRUE(party->isPlantActive(0));
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, ACakeLetGoShortOfTheMouthSlidesHomeAndTheMouthClosesAgain) {
    GamePlayScenceEating* party = open();
    dial(party);
    placePots(party);
    waitFor([&] { return party->isCakeActive(0); }, 10.0, "the first cake");
    Node* cake = find("cake0");
    Node* lips = find("g2LipsClose");
    ASSERT_NE(lips, nullptr);

    // Picked up: no sparkle, Mia's mouth opens, the cake follows the finger.
    run().touchDown(centre("cake0"));
    EXPECT_TRUE(party->isCakeHeld());
    EXPECT_FALSE(party->touchSparkle->isActive());
    EXPECT_FALSE(lips->isVisible());
    EXPECT_EQ(cake->getScaleX(), 1.f);
    run().touchMove(Vec2{300, 300});
    run().step();
    EXPECT_EQ(cake->getPosition(), (Vec2{300, 300}));
    EXPECT_EQ(party->touchSparkle->getPosition(), (Vec2{300, 300})) << "the sparkle follows the dragged cake";
    // Another cake cannot be taken meanwhile.
    EXPECT_FALSE(party->isCakeActive(1));
    run().touchUp(Vec2{300, 300});
    EXPECT_FALSE(party->isCakeActive(0));
    EXPECT_TRUE(party->isCakeHeld());
    run().touchDown(Vec2{300, 300});  // sliding back: not to be caught
    run().touchUp(Vec2{300, 300});
    advance(0.6);
    EXPECT_EQ(cake->getPosition(), (Vec2{368.59f, 202.39f}));
    EXPECT_TRUE(party->isCakeActive(0));
    EXPECT_FALSE(party->isCakeHeld());
    EXPECT_TRUE(lips->isVisible());

    // A cancelled drag lets go the same way.
    run().touchDown(centre("cake0"));
    run().touchMove(Vec2{320, 320});
    run().touchCancel(Vec2{320, 320});
    advance(0.6);
    EXPECT_EQ(cake->getPosition(), (Vec2{368.59f, 202.39f}));
    EXPECT_TRUE(party->isCakeActive(0));

    // Eaten: the munching loops until the cake is gone, then the mouth closes for good.
    mark();
    feed(party, 0);
    EXPECT_EQ(eventsSinceMark("sound").at(1), "play party-scene/eat1.mp3 loop=1");
    advance(0.6);
    EXPECT_TRUE(party->isCakeActive(1));
    advance(1.0);
    EXPECT_TRUE(lips->isVisible()) << "Mia's mouth was left open";
    // Rosa's open lips come and go with her cake; Pelora's with hers.
    feed(party, 1);
    feed(party, 2);
    advance(1.5);
    EXPECT_TRUE(party->isGlassActive(0));
    for (const char* name : {"g0LipsClose", "g1LipsClose"}) EXPECT_TRUE(find(name)->isVisible()) << name;
    for (const char* name : {"g0LipsOpen", "g1LipsOpen"}) EXPECT_FALSE(find(name)->isVisible()) << name;
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, OnlyTheFirstGlassClicksEachDrinkLoopsTwoSecondsAndTheCameraWaitsForTheLast) {
    GamePlayScenceEating* party = open();
    dial(party);
    placePots(party);
    for (int i = 0; i < 3; ++i) feed(party, i);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        run().tap(kCamera);  // too early: nothing but the sparkle
        EXPECT_TRUE(party->cameraButton->isVisible());
        EXPECT_EQ(sceneName(), "GamePlayScenceEating");
        waitFor([&] { return party->isGlassActive(i); }, 4.0, "the glass");
        mark();
        double tapped = now();
        tap("juiceSprite" + std::to_string(i));
        std::vector<std::string> first = eventsSinceMark("sound");
        EXPECT_EQ(first.size(), i == 0 ? 1u : 0u);
        advance(0.6);
        EXPECT_EQ(eventsSinceMark("sound").back(), "play party-scene/drink.mp3 loop=1");
        double drinking = timeOf("sound", "play party-scene/drink.mp3 loop=1", tapped);
        advance(2.0);
        double stopped = timeOf("sound", "stop-all", drinking);
        EXPECT_NEAR(stopped - drinking, 2.0, 2.0 / 30 + 1e-3);
        EXPECT_EQ(find("juice" + std::to_string(i))->getOpacity(), 0);
    }
    waitFor([&] { return party->isCameraActive(); }, 1.0, "the camera");
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, APhotoThatCannotBeWrittenGivesThePartyBackAndTheCameraWorksAgain) {
    GamePlayScenceEating* party = open();
    playToCamera(party);
    // A folder where the picture should go: the capture cannot write it.
    fs::create_directories(photoFile());
    run().tap(kCamera);
    advance(0.2);
    EXPECT_EQ(sceneName(), "GamePlayScenceEating");
    EXPECT_TRUE(party->homeButton->isVisible());
    EXPECT_FALSE(party->getFramePicture()->isVisible());
    EXPECT_TRUE(party->cameraButton->isVisible());
    EXPECT_TRUE(party->getSoundItem()->isVisible());
    EXPECT_TRUE(party->isCameraActive());
    EXPECT_GT(Director::get().eventDispatcher().getListenerCount(), 0u);
    // The eyelids blink again.
    bool lidsShown = false;
    for (int f = 0; f < 70 && !lidsShown; ++f, run().step()) lidsShown = find("blink0")->isVisible();
    EXPECT_TRUE(lidsShown);
    // The sound button answers again.
    bool music = party->isMusicOn();
    run().tap(Vec2{900, 60});
    EXPECT_NE(party->isMusicOn(), music);

    fs::remove(photoFile());
    run().tap(kCamera);
    advance(1.0);
    EXPECT_EQ(sceneName(), "GamePlaySceneSnapShot");
    EXPECT_TRUE(fs::is_regular_file(photoFile()));
}

TEST_F(Chapter10Test, AFailedSaveOnThePhotoScreenBringsTheButtonsBackAndSendsNothing) {
    GamePlayScenceEating* party = open();
    playToCamera(party);
    GamePlaySceneSnapShot* screen = photograph();
    ASSERT_NE(screen, nullptr);
    advance(0.2);
    fs::remove(photoFile());
    fs::create_directories(photoFile());
    run().tap(kPhotoSave);
    advance(0.2);
    EXPECT_TRUE(screen->getMenu()->isVisible());
    EXPECT_EQ(count("bridge", kSavePhoto), 0);
    // Save answers again, and once the picture can be written it is saved.
    fs::remove(photoFile());
    run().tap(kPhotoSave);
    advance(0.2);
    EXPECT_EQ(count("bridge", kSavePhoto), 1);
    EXPECT_TRUE(fs::is_regular_file(photoFile()));
}

// The three ways in: the map's tenth house, chapter 9's next button, chapter 9's popup.
TEST_F(Chapter10Test, TheMapsTenthHouseOpensTheParty) {
    launch();
    advance(9.5);
    tap("playBtn");
    advance(1.5);
    ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
    tap("bg_1/btn9");
    advance(2.0);
    EXPECT_EQ(sceneName(), "GamePlayScenceEating");
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, ChapterNinesNextButtonOpensTheParty) {
    startWith([] { return GamePlayScenceCompetition::createScene(); });
    advance(1.0);
    run().tap(Vec2{550, 580});
    advance(0.6);
    EXPECT_EQ(sceneName(), "GamePlayScenceEating");
    expectNoMissingAssets();
}

TEST_F(Chapter10Test, ChapterNinesLevelUpPopupOpensThePartyWithItsNextButton) {
    startWith([] { return GamePlayScenceCompetition::createScene(); });
    auto* contest = runningLayer<GamePlayScenceCompetition>();
    ASSERT_NE(contest, nullptr);
    advance(1.0);
    contest->levelComplete();
    advance(2.0);
    ASSERT_NE(find("bg/next"), nullptr);
    tap("bg/next");
    advance(0.6);
    EXPECT_EQ(sceneName(), "GamePlayScenceEating");
    expectNoMissingAssets();
}
