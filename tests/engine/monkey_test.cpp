// The monkey on a small game of two screens: it finds a screen that no input can leave,
// does not call a screen a dead end when a button leads out of it, and writes scripts
// that replay its runs exactly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/Monkey.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

using namespace eng;

namespace {

// A screen with a few decorations and one button that fades to the other screen.
class Screen : public Layer {
public:
    // `buttonWorks`: false makes the screen ignore every touch, as a screen whose
    // listeners were removed does.
    static Screen* create(const char* name, const char* next, bool buttonWorks) {
        Screen* s = createAndInit<Screen>();
        s->build(name, next, buttonWorks);
        return s;
    }

    static Scene* scene(const char* name, const char* next, bool buttonWorks) {
        Scene* sc = Scene::create();
        sc->addChild(create(name, next, buttonWorks), 0, name);
        return sc;
    }

    static bool deadB;  // screen B ignores touches

private:
    void build(const char* name, const char* next, bool buttonWorks) {
        for (int i = 0; i < 4; ++i) {
            Node* deco = Node::create();
            deco->setContentSize({50, 50});
            deco->setPosition(100.f + 180.f * i, 500);
            addChild(deco, 0, "deco" + std::to_string(i));
        }
        Widget* button = Widget::create();
        button->setContentSize({70, 40});
        button->setPosition(850, 60);
        button->setTouchEnabled(buttonWorks);
        std::string to = next;
        button->addTouchEventListener([to](Ref*, Widget::TouchEventType type) {
            if (type != Widget::TouchEventType::ENDED) return;
            bool toB = to == "B";
            Director::get().replaceScene(
                TransitionFade::create(0.4f, Screen::scene(to.c_str(), toB ? "A" : "B", !(toB && deadB))));
        });
        addChild(button, 1, std::string(name) + "-button");
    }
};
bool Screen::deadB = false;

class TwoScreens : public Application {
public:
    bool onLaunched() override {
        Director::get().setAnimationInterval(1.0 / 30.0);
        Director::get().setDesignResolution({960, 640});
        Director::get().runWithScene(Screen::scene("A", "B", true));
        return true;
    }
};

struct Played {
    MonkeyRun run;
    std::string script, events;
};

Played play(uint64_t seed, double seconds) {
    RunnerOptions o;
    o.headless = true;
    o.seed = seed;
    o.seconds = seconds;
    TwoScreens app;
    std::ostringstream script, events;
    Played p;
    p.run = playMonkeyRun(app, o, 180.0, script, &events);
    p.script = script.str();
    p.events = events.str();
    Director::reset();
    return p;
}

class MonkeyTest : public ::testing::Test {
protected:
    void TearDown() override {
        Screen::deadB = false;
        Engine::reset();
    }
};

TEST_F(MonkeyTest, AScreenThatIgnoresEveryTouchIsADeadEnd) {
    Screen::deadB = true;
    Played p = play(3, 3600);
    EXPECT_EQ(p.run.outcome, MonkeyRun::Outcome::DeadEnd) << p.run.detail;
    EXPECT_EQ(p.run.scene, "Screen");
    EXPECT_NE(p.events.find(" scene Screen\n"), std::string::npos);
    // Found once B had been shown for the dead-end time and a whole round had failed.
    EXPECT_GT(p.run.seconds, 180.0);
    EXPECT_LT(p.run.seconds, 3600.0);
    EXPECT_NE(p.script.find("# dead end: Screen since"), std::string::npos);
    EXPECT_NE(p.script.find("key back"), std::string::npos) << "the round begins with the back key";
}

TEST_F(MonkeyTest, ScreensWithAWayOutAreNeverDeadEnds) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Played p = play(seed, 3600);
        EXPECT_EQ(p.run.outcome, MonkeyRun::Outcome::Played) << p.run.detail;
        EXPECT_NEAR(p.run.seconds, 3600.0, 0.1);
        EXPECT_GT(p.run.sceneSwitches, 3u) << "the monkey finds the button";
        EXPECT_GT(p.run.actions, 100u);
    }
}

// The script of a run, played by the runner with the same seed, gives the same event
// log line for line: what a failing run leaves behind is enough to see it again.
TEST_F(MonkeyTest, TheScriptOfARunReplaysItExactly) {
    Screen::deadB = true;
    Played p = play(5, 1200);
    ASSERT_EQ(p.run.outcome, MonkeyRun::Outcome::DeadEnd);

    RunnerOptions o;
    o.headless = true;
    o.seed = 5;
    o.seconds = p.run.seconds;
    TwoScreens app;
    std::string error, replayed;
    {
        HeadlessRunner run(o);
        EventLog::shared().setOutput([&replayed](const std::string& line) { replayed += line + "\n"; });
        ASSERT_TRUE(run.start(app));
        ASSERT_TRUE(run.runScript(p.script, error, "monkey.txt")) << error;
        EXPECT_NEAR(run.time(), p.run.seconds, 1e-6);
        EventLog::shared().setOutput(nullptr);
    }
    EXPECT_EQ(replayed, p.events);
    // And the same seed plays the same run.
    Director::reset();
    EXPECT_EQ(play(5, 1200).script, p.script);
}

TEST(MonkeyArguments, OptionsAndTheirLimits) {
    MonkeyOptions o;
    std::string error;
    ASSERT_TRUE(parseMonkeyArguments({"--monkey", "--hours", "2.5", "--run-minutes=10", "--seed", "7", "--jobs", "2",
                                      "--out", "/tmp/m", "--keep-all"},
                                     o, error))
        << error;
    EXPECT_DOUBLE_EQ(o.hours, 2.5);
    EXPECT_DOUBLE_EQ(o.runMinutes, 10);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.jobs, 2);
    EXPECT_EQ(o.outDir, "/tmp/m");
    EXPECT_TRUE(o.keepAll);
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--hours", "-1"}, {"--jobs", "0"}, {"--run-minutes", "nan"}, {"--seed"}, {"--fly"}, {"--keep-all=1"}}) {
        MonkeyOptions m;
        EXPECT_FALSE(parseMonkeyArguments(bad, m, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
