// The engine context's two resets: Engine::reset brings everything back as a new process
// would see it, Engine::resetRun (Director::reset) only the game; both take the game down
// while the services it uses on its way out are still there, and a node that outlives
// a reset, or goes in the middle of one, never reaches a part that is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A screen that, as it leaves the stage, does what screens do on their way out: saves a
// value, stops its sound and says so in the log.
class LeavingScreen : public Layer {
public:
    static LeavingScreen* create() { return createAndInit<LeavingScreen>(); }
    void onExit() override {
        Layer::onExit();
        SettingsStore::shared().setInteger("leftAt", 7);
        AudioEngine::shared().stopBackgroundMusic();
        EventLog::shared().write("left");
    }
};

class EngineReset : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
        char tmpl[] = "/tmp/pelora-engine-reset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        Engine::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A running game: a scene with a screen, a running action, a timer, a listener and a
    // queued main-thread task, after one frame.
    Scene* startGame() {
        Scene* s = Scene::create();
        s->addChild(LeavingScreen::create(), 0, "screen");
        Node* mover = Node::create();
        s->addChild(mover);
        mover->runAction(MoveBy::create(10.f, {100.f, 0.f}));
        mover->schedule([this](float) { ++ticks_; }, "tick");
        auto* l = EventListenerKeyboard::create();
        Director::get().eventDispatcher().addEventListenerWithSceneGraphPriority(l, mover);
        Director::get().scheduler().performInMainThread([this] { ++tasks_; });
        Director::get().runWithScene(s);
        Director::get().mainLoop(1.f / 30.f);
        return s;
    }

    fs::path dir_;
    int ticks_ = 0;
    int tasks_ = 0;
};

TEST_F(EngineReset, TheGameLeavesWhileTheServicesItUsesAreStillThere) {
    SettingsStore::shared().open((dir_ / "store.sqlite").string());
    std::vector<std::string> lines;
    EventLog::shared().setOutput([&lines](const std::string& l) { lines.push_back(l); });
    startGame();
    AudioEngine::shared().playBackgroundMusic("theme.mp3");

    Engine::reset();

    // The screen's onExit found the store open and the event log's output in place.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" left"), std::string::npos) << lines.back();
    SettingsStore::shared().open((dir_ / "store.sqlite").string());
    EXPECT_EQ(SettingsStore::shared().getInteger("leftAt", 0), 7);
}

TEST_F(EngineReset, EverythingComesBackAsANewProcessSeesIt) {
    const uint64_t firstDraw = Random(1).next();
    const std::vector<std::string> searchPaths = FileUtils::get().getSearchPaths();
    const std::string writable = FileUtils::get().getWritablePath();
    FileUtils::get().addSearchPath("extra");
    FileUtils::get().setWritablePath(dir_.string() + "/");
    SettingsStore::shared().open((dir_ / "store.sqlite").string());
    Random::shared().seed(99);
    EventLog::shared().write("before");
    int heard = 0;
    EventLog::shared().setOutput([&heard](const std::string&) { ++heard; });
    Log::setSink([&heard](const std::string&) { ++heard; });
    Log::write("a line");
    MissingAssets::record("file", "gone.png");
    AudioEngine::shared().setBackgroundMusicVolume(0.25f);
    Scene* s = startGame();
    WeakRef<Scene> scene(s);
    Director::get().setDesignResolution({480.f, 320.f});
    ticks_ = tasks_ = 0;
    Director::get().scheduler().performInMainThread([this] { ++tasks_; });

    Engine::reset();
    heard = 0;

    EXPECT_TRUE(scene.expired()) << "the running scene is released";
    EXPECT_EQ(Director::get().getRunningScene(), nullptr);
    EXPECT_EQ(Director::get().getTotalFrames(), 0u);
    EXPECT_EQ(Director::get().getLoopCount(), 0u);
    EXPECT_EQ(Director::get().getDesignResolution(), Size(960.f, 640.f));
    EXPECT_EQ(Engine::get().events().getListenerCount(), 0u);
    Director::get().mainLoop(1.f / 30.f);
    EXPECT_EQ(ticks_, 0) << "no timer of the old run fires";
    EXPECT_EQ(tasks_, 0) << "no task queued by the old run runs";

    EXPECT_EQ(FileUtils::get().getSearchPaths(), searchPaths);
    EXPECT_EQ(FileUtils::get().getWritablePath(), writable);
    EXPECT_EQ(SettingsStore::shared().path(), "") << "the store is closed";
    EXPECT_EQ(Random::shared().next(), firstDraw) << "the random source starts again from seed 1";
    EXPECT_TRUE(EventLog::shared().lines().empty());
    EXPECT_TRUE(Log::lines().empty());
    EXPECT_TRUE(MissingAssets::entries().empty());
    EXPECT_EQ(AudioEngine::shared().getBackgroundMusicVolume(), 1.f);
    EventLog::shared().write("after");
    Log::write("another line");
    EXPECT_EQ(heard, 0) << "no output or sink of the old run hears the new one";
    // The default audio backend writes the new event log.
    AudioEngine::shared().playEffect("pop.mp3");
    ASSERT_FALSE(EventLog::shared().lines().empty());
    EXPECT_NE(EventLog::shared().lines().back().find("pop.mp3"), std::string::npos);
}

TEST_F(EngineReset, ResettingTheRunKeepsWhatTheFrontEndSetUp) {
    FileUtils::get().setWritablePath(dir_.string() + "/");
    std::vector<std::string> lines;
    EventLog::shared().setOutput([&lines](const std::string& l) { lines.push_back(l); });
    Scene* s = startGame();
    WeakRef<Scene> scene(s);
    Director::get().setFrameSize({480.f, 320.f});

    Director::reset();

    EXPECT_TRUE(scene.expired());
    EXPECT_EQ(Director::get().getTotalFrames(), 0u);
    EXPECT_EQ(Director::get().getFrameSize(), Size(960.f, 640.f));
    EXPECT_EQ(FileUtils::get().getWritablePath(), dir_.string() + "/");
    EventLog::shared().write("still heard");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("still heard"), std::string::npos);
}

// A node that outlives a reset (held by whoever made it) goes later without reaching
// the runtime it was made in; one that goes in the middle of the teardown, after the
// runtime is gone (its last holder a scene observer of the old director), finds no part
// to unregister from and brings none back.
TEST_F(EngineReset, NodesThatGoAfterOrDuringAResetReachNoPartThatIsGone) {
    RefPtr<Node> survivor(Node::create());
    survivor->runAction(MoveBy::create(1.f, {1.f, 1.f}));
    RefPtr<Node> lastHeldByTheObserver(Node::create());
    WeakRef<Node> watched(lastHeldByTheObserver.get());
    Director::get().setSceneObserver([held = lastHeldByTheObserver](Scene*) {});
    lastHeldByTheObserver.reset();
    startGame();

    Engine::reset();
    EXPECT_TRUE(watched.expired()) << "the observer's node went with the old director";

    Node* fresh = Node::create();
    fresh->runAction(MoveBy::create(1.f, {1.f, 1.f}));
    EXPECT_EQ(fresh->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(survivor->getNumberOfRunningActions(), 0u) << "its actions went with the old run";
    survivor.reset();
    EXPECT_EQ(fresh->getNumberOfRunningActions(), 1u) << "the survivor's going leaves the new run alone";
}

}  // namespace
