// The headless runner as a library: virtual time, injected touches and keys, node paths,
// input scripts and their errors, the event log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "runner_test_app.h"

using namespace eng;

namespace {

using Lines = std::vector<std::string>;

// Starts the test game before each test and lets the test drive it frame by frame. If the start
// fails, the assertion in SetUp keeps the test body from running.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.start(app)); }
    void TearDown() override { Engine::reset(); }

    // Log lines written since the start, without the timer's ticks.
    Lines events() const {
        // Ticks carry random numbers and come once a second of game time, so leaving them out lets
        // a test compare the remaining lines exactly.
        Lines out;
        for (const auto& l : EventLog::shared().lines())
            if (l.find(" log tick ") == std::string::npos) out.push_back(l);
        return out;
    }
    // The same without the journal of the input itself: what the game did.
    Lines reactions() const {
        // Works on what events() kept, so ticks are gone too. The match is on the word between
        // spaces, so a game message containing " input " would also be dropped.
        Lines out;
        for (const auto& l : events())
            if (l.find(" input ") == std::string::npos) out.push_back(l);
        return out;
    }

    // Members are destroyed in reverse order, so the app declared first outlives the runner that
    // was started with it.
    demo::TestApp app;
    HeadlessRunner run;
};

TEST_F(RunnerTest, TapAtANodePathPressesItAndTheLogShowsTheSceneSwitchAfterTheFade) {
    run.advance(1.0);
    ASSERT_TRUE(run.tap("panel/button"));
    run.advance(1.0);
    const Lines lines = reactions();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "t=0.000 scene TestScreen");
    // The first 19 characters end right after "pressed"; the random number behind them is left out
    // of the comparison.
    EXPECT_EQ(lines[1].substr(0, 19), "t=1.033 log pressed");  // up, one frame after down
    EXPECT_EQ(lines[2], "t=1.033 open market://details?id=demo");
    // Requested at 1.033; the fade starts at the end of the next frame and lasts 12.
    EXPECT_EQ(lines[3], "t=1.467 scene SecondScreen");
    // Exactly four: the touch taken by the button does not reach the layer's own listener, which
    // would have added a "down" and an "up" line.
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(RunnerTest, TapSendsDownAndOneFrameLaterUp) {
    run.advance(0.5);
    run.tap(Vec2{40, 50});
    // Each touch is journaled as the script line that replays it, then delivered.
    EXPECT_EQ(events(), (Lines{"t=0.000 scene TestScreen", "t=0.500 input down 40.000 50.000", "t=0.500 log down 40 50",
                               "t=0.533 input up 40.000 50.000", "t=0.533 log up 40 50"}));
    // Half a second is 15 frames, and the tap itself takes one more between down and up.
    EXPECT_EQ(run.frame(), 16u);
}

TEST_F(RunnerTest, DragMovesOnceEveryFrameAlongTheLine) {
    // Three frames cut the line into steps of (50, 100). The first move comes one frame after the
    // down, and the up shares its time with the last move.
    ASSERT_TRUE(run.drag({0, 0}, {150, 300}, 0.1));  // 3 frames
    EXPECT_EQ(reactions(), (Lines{"t=0.000 scene TestScreen", "t=0.000 log down 0 0", "t=0.033 log move 50 100",
                                  "t=0.067 log move 100 200", "t=0.100 log move 150 300", "t=0.100 log up 150 300"}));
}

TEST_F(RunnerTest, BackgroundStopsTheGameClockButNotTheRunnersOwn) {
    run.advance(1.0);
    run.background();
    // These five seconds count for the runner alone: its clock reaches 6 while the game's stays at
    // 1, and the timer, which follows the game's, does not tick.
    run.advance(5.0);
    EXPECT_NEAR(Director::get().getTotalTime(), 1.0, 1e-6);
    EXPECT_NEAR(run.time(), 6.0, 1e-9);
    run.foreground();
    run.advance(1.0);
    EXPECT_NEAR(Director::get().getTotalTime(), 2.0, 1e-6);
    size_t ticks = 0;
    // Reads the raw log because events() removes the very lines counted here. The comparison adds
    // 1 for a match and 0 otherwise.
    for (const auto& l : EventLog::shared().lines()) ticks += l.find(" log tick ") != std::string::npos;
    EXPECT_EQ(ticks, 2u);  // one a second of game time
}

TEST_F(RunnerTest, KeyBackQuitsAndTheRunStops) {
    run.advance(0.2);
    run.keyBack();
    EXPECT_TRUE(run.hasQuit());
    EXPECT_EQ(events().back(), "t=0.200 quit 0");
    const uint64_t frame = run.frame();
    // After the quit, advancing does nothing and a tap reports failure, so the frame number must
    // stay where it was.
    run.advance(3);
    EXPECT_FALSE(run.tap(Vec2{10, 10}));
    EXPECT_EQ(run.frame(), frame);
}

TEST_F(RunnerTest, PathsResolveDepthFirstInDrawOrderAndDuringAFadeInTheIncomingScene) {
    // The scene's first child is the TestScreen layer, which already holds a "panel" with the
    // button in it.
    Node* layer = Director::get().getRunningScene()->getChildren()[0];
    // A second "panel" drawn later holds no "button": the path must still find the first.
    Node* late = Node::create();
    layer->addChild(late, 5, "panel");
    Node* kid = Node::create();
    late->addChild(kid, 0, "other");
    EXPECT_EQ(run.find("panel/button"), layer->getChildByName("panel")->getChildByName("button"));
    // The first panel has no "other", so the search must go on to the next node called "panel"
    // instead of giving up at the first match.
    EXPECT_EQ(run.find("panel/other"), kid);
    EXPECT_EQ(run.find("panel"), layer->getChildByName("panel"));
    EXPECT_EQ(run.find("button"), run.find("panel/button"));  // a single name is found anywhere
    EXPECT_EQ(run.find("panel/nothing"), nullptr);
    EXPECT_EQ(HeadlessRunner::centreOf(run.find("panel/button")), Vec2(300, 200));

    run.tap("panel/button");
    // The press asks for the new scene at the tap's up, and one more frame starts the fade. From
    // then on paths are looked up in SecondScreen, which has a panel but no button.
    run.step();
    ASSERT_TRUE(Director::get().isInTransition());
    EXPECT_EQ(run.activeSceneName(), "SecondScreen");
    EXPECT_EQ(run.find("button"), nullptr);
    EXPECT_NE(run.find("panel"), nullptr);
}

TEST_F(RunnerTest, ScriptRunsItsCommandsInOrder) {
    std::vector<std::string> shots;
    // The hook holds a reference to the local list, so it has to be cleared before this test
    // returns.
    RunnerHooks::shared().shot = [&](const std::string& n) { shots.push_back(n); };
    std::string error;
    // Down, move and up take no time, so all three are logged at 0.500. The tap's up comes at
    // 0.533, and with one frame and the 0.4 s fade the new scene stands at 0.967, well within the
    // last wait.
    bool ok = run.runScript("# a comment line\n"
                            "wait 0.5   # half a second\n"
                            "down 10 20\n"
                            "move 30 40\n"
                            "up 30 40\n"
                            "shot first.frame\n"
                            "\n"
                            "tap @panel/button\n"
                            "wait 1\n",
                            error);
    RunnerHooks::shared().clear();
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(shots, (Lines{"first.frame"}));
    const Lines lines = reactions();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "t=0.500 log down 10 20");
    EXPECT_EQ(lines[2], "t=0.500 log move 30 40");
    EXPECT_EQ(lines[3], "t=0.500 log up 30 40");
    EXPECT_EQ(lines[4].substr(0, 19), "t=0.533 log pressed");
    EXPECT_EQ(lines.back(), "t=0.967 scene SecondScreen");
    EXPECT_EQ(run.activeSceneName(), "SecondScreen");
}

// A script that must fail, with the full text of its message. The name goes into the test's name,
// so it contains letters only.
struct ScriptError {
    const char* name;
    const char* script;
    const char* error;  // the whole message
};

class ScriptErrors : public RunnerTest, public ::testing::WithParamInterface<ScriptError> {};

TEST_P(ScriptErrors, StopTheRunNamingTheLine) {
    std::string error;
    // The third argument is the name the messages give to the script, which here comes from memory
    // and not from a file.
    EXPECT_FALSE(run.runScript(GetParam().script, error, "s.txt"));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ScriptErrors,
    ::testing::Values(
        ScriptError{"UnknownCommand", "wait 1\njump 3\n", "s.txt:2: unknown command 'jump'"},
        ScriptError{"BadNumber", "tap 10 ten\n", "s.txt:1: tap: bad number 'ten'"},
        ScriptError{"MissingY", "tap 10\n", "s.txt:1: tap: a point needs X and Y"},
        ScriptError{"NegativeWait", "wait -1\n", "s.txt:1: wait: bad number of seconds '-1'"},
        ScriptError{"NotFiniteWait", "wait nan\n", "s.txt:1: wait: bad number of seconds 'nan'"},
        ScriptError{"ExtraWord", "background now\n", "s.txt:1: background: unexpected 'now'"},
        ScriptError{"UnknownKey", "key home\n", "s.txt:1: key: unknown key 'home'"},
        ScriptError{"EmptyPathPart", "tap @panel//button\n", "s.txt:1: tap: bad node path '@panel//button'"},
        ScriptError{"ShotOutsideTheFolder", "shot ../x\n", "s.txt:1: shot: bad shot name '../x'"},
        ScriptError{"NoNode", "wait 1\n\ntap @panel/nothing\n",
                    "s.txt:3: no node matches '@panel/nothing' in scene TestScreen"},
        ScriptError{"MoveWithoutDown", "move 1 2\n", "s.txt:1: no finger is down"},
        ScriptError{"DownTwice", "down 1 2\ndown 3 4\n", "s.txt:2: down while a finger is already down"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, ASyntaxErrorAnywhereStopsTheScriptBeforeItStarts) {
    std::string error;
    EXPECT_FALSE(run.runScript("wait 2\ntap 1 2\nfly\n", error));
    // Not one frame has passed although two valid commands stand before the bad one: the text is
    // checked as a whole first.
    EXPECT_EQ(run.frame(), 0u);
    // A missing node is only known when the line is reached: what came before has run.
    EXPECT_FALSE(run.runScript("wait 2\ntap @nowhere\nwait 5\n", error));
    // Two seconds at 30 frames each. The wait after the missing node would have brought the count
    // to 210.
    EXPECT_EQ(run.frame(), 60u);
}

// Uses no fixture, since no game has to run. A plain node is passed over, and a scene without a
// layer goes by its own class name.
TEST(RunnerNames, SceneNameIsTheFirstLayersClassWithoutNamespaces) {
    Scene* s = Scene::create();
    EXPECT_EQ(HeadlessRunner::sceneName(s), "Scene");
    s->addChild(Node::create());
    s->addChild(demo::SecondScreen::create());
    EXPECT_EQ(HeadlessRunner::sceneName(s), "SecondScreen");
    // There is no TearDown here to do this, so the test resets the engine itself.
    Engine::reset();
}

}  // namespace
