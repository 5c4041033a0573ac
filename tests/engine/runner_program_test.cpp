// The game program as a whole (runProgram): options, script files, exit statuses,
// strict assets, and the same bytes from the same inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "runner_test_app.h"

using namespace eng;

namespace {

// What one run of the program leaves behind: the returned status and the text written to each
// stream, kept apart so that a test can require one of them to be empty.
struct Result {
    int status;
    std::string out, err;
};

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The director and the event log are shared by the whole process, so the engine is reset
        // after each test rather than left as it is for the next one.
        Engine::reset();
    }

    // Makes a new app and new streams for each call but does not reset the engine between calls. A
    // test that calls this several times therefore relies on runProgram to begin each run afresh.
    Result runWith(std::vector<std::string> args) {
        demo::TestApp app;
        std::ostringstream out, err;
        int status = runProgram(args, app, out, err);
        return {status, out.str(), err.str()};
    }

    std::string script(const std::string& text) {
        // Tests of this suite run side by side in separate processes: names must not meet.
        std::string path = ::testing::TempDir() + "/runner_script_" + std::to_string(getpid()) + "_" +
                           std::to_string(++files_) + ".txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the text is complete before the program opens the path.
        std::ofstream(path) << text;
        return path;
    }

    // Keeps apart the scripts of one test. The fixture is built anew for each test, so the count
    // restarts, and a later test in the same process writes over the earlier file.
    int files_ = 0;
};

// With 30 frames a second the drag runs from 1.5 to 1.7 s and passes below the button. The tap
// goes down at 1.7 and up at 1.733, and the last tap, at 3.733, meets the second screen, which has
// no touch listener.
const char* kPlay =
    "wait 1.5\n"
    "drag 10 10 300 50 0.2\n"  // 6 frames
    "tap @panel/button\n"
    "wait 2\n"
    "tap 5 5\n";

TEST_F(ProgramTest, SameInputsAndSeedGiveTheSameBytesAndAnotherSeedOtherOnes) {
    std::string path = script(kPlay);
    Result a = runWith({"--headless", "--seconds", "6", "--script", path, "--seed", "7"});
    Result b = runWith({"--headless", "--seconds", "6", "--script", path, "--seed", "7"});
    Result c = runWith({"--headless", "--seconds", "6", "--script", path, "--seed", "8"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);  // the ticks and the press draw random numbers
    // The tap's up at 1.733 s presses the button; the fade starts a frame later, 0.4 s.
    EXPECT_NE(a.out.find("t=1.733 log pressed "), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("t=2.167 scene SecondScreen\n"), std::string::npos) << a.out;
    // The printed log is what was recorded, and every line is an event.
    EXPECT_EQ(c.out, EventLog::shared().text());
    std::istringstream lines(a.out);
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // "starts with" test.
    for (std::string l; std::getline(lines, l);) EXPECT_EQ(l.rfind("t=", 0), 0u) << l;
}

// The ticks the test game logs with the default seed, 1.
std::string tick(Random& r, int second) {
    // Each call draws once from the caller's generator, just as the game's timer does, so calls
    // must be made once a second and in order.
    return "t=" + std::to_string(second) + ".000 log tick " + std::to_string(r.nextInt() % 100) + "\n";
}

TEST_F(ProgramTest, RunStopsAtTheTimeLimit) {
    // There is no script here, so the time limit alone ends the run. Ticks fall at 1, 2 and 3 s,
    // and 3.5 lies before the fourth.
    Result r = runWith({"--headless", "--seconds", "3.5"});
    EXPECT_EQ(r.status, 0);
    // A second generator with the same seed foretells the numbers. This works because nothing but
    // the timer draws while the button is not pressed.
    Random seeded(1);
    std::string expected = "t=0.000 scene TestScreen\n";
    for (int s = 1; s <= 3; ++s) expected += tick(seeded, s);
    EXPECT_EQ(r.out, expected);
}

TEST_F(ProgramTest, QuitEndsTheRunWithTheGamesStatus) {
    // The key's release calls end(0) on the director. Had the run gone on into the long wait,
    // ticks would follow in the output and the exact comparison below would fail.
    Result r = runWith({"--headless", "--script", script("wait 0.1\nkey back\nwait 100\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "t=0.000 scene TestScreen\nt=0.100 input key back\nt=0.100 quit 0\n");
}

// A command line that must be refused. The name becomes part of the test's name, so it holds
// letters only, and errStart is just the beginning of the message.
struct BadRun {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* errStart;
};

class BadRuns : public ProgramTest, public ::testing::WithParamInterface<BadRun> {};

TEST_P(BadRuns, FailWithAMessage) {
    Result r = runWith(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err.rfind(GetParam().errStart, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");  // the game never started
}

// Both ways of giving a value, as the next word and after '=', are covered. 1e999 is beyond the
// range of a double, and the long seed is 2^64, one more than 64 unsigned bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Program, BadRuns,
    ::testing::Values(BadRun{"UnknownOption", {"--fast"}, 2, "game: unknown option '--fast'"},
                      BadRun{"MissingValue", {"--seconds"}, 2, "game: --seconds needs a value"},
                      BadRun{"BadSeconds", {"--seconds", "1e999"}, 2, "game: --seconds: not a number"},
                      BadRun{"SeedOverflow", {"--seed", "18446744073709551616"}, 2, "game: --seed: not a"},
                      BadRun{"NegativeSeed", {"--seed=-1"}, 2, "game: --seed: not a"},
                      BadRun{"FlagWithValue", {"--headless=yes"}, 2, "game: --headless takes no value"},
                      BadRun{"ZeroFps", {"--fps", "0"}, 2, "game: --fps: not a frame rate"},
                      BadRun{"HugeFps", {"--fps=5000"}, 2, "game: --fps: not a frame rate"},
                      BadRun{"WordFps", {"--fps", "fast"}, 2, "game: --fps: not a frame rate"},
                      BadRun{"NoRenderDriver", {"--render-driver"}, 2, "game: --render-driver needs a value"},
                      BadRun{"NoScriptFile", {"--script", "/nonexistent/s.txt"}, 2,
                             "game: /nonexistent/s.txt: cannot read the script"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ScriptSyntaxErrorIsReportedBeforeTheGameStarts) {
    std::string path = script("wait 1\n\nwiggle 2\n");
    Result r = runWith({"--headless", "--script", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "game: " + path + ":3: unknown command 'wiggle'\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(ProgramTest, MissingNodeStopsTheRunAtItsLine) {
    // The path is looked up when its line is reached, so unlike a syntax error this lets the first
    // second run, and its tick stays in the output.
    std::string path = script("wait 1\ntap @panel/nope\nwait 5\n");
    Result r = runWith({"--headless", "--script", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "game: " + path + ":2: no node matches '@panel/nope' in scene TestScreen\n");
    Random seeded(1);
    EXPECT_EQ(r.out, "t=0.000 scene TestScreen\n" + tick(seeded, 1));
}

TEST_F(ProgramTest, StrictAssetsListsWhatWasMissingAndFails) {
    demo::TestApp app;
    std::ostringstream out, err;
    // The hook stands in for a game that misses a file: it checks the parsed options, empties the
    // record of missing assets and then adds exactly one.
    RunnerHooks::shared().beforeLaunch.push_back([](const RunnerOptions& o) {
        EXPECT_TRUE(o.strictAssets);
        EXPECT_EQ(o.shotsDir, "/tmp/shots");
        EXPECT_EQ(o.serverUrl, "http://127.0.0.1:1");
        EXPECT_EQ(o.picturesDir, "/tmp/photos");
        EXPECT_DOUBLE_EQ(o.fps, 75.0);  // the window's; a headless run takes and ignores them
        EXPECT_EQ(o.renderDriver, "software");
        MissingAssets::clear();
        MissingAssets::record("file", "ghost.png");
    });
    int status = runProgram({"--headless", "--seconds", "0.1", "--strict-assets", "--shots", "/tmp/shots",
                             "--server=http://127.0.0.1:1", "--pictures-dir", "/tmp/photos", "--fps", "75",
                             "--render-driver=software"},
                            app, out, err);
    // The hooks outlive the run. Left in place, this one would be called by the second run below,
    // where its check for strict assets would fail.
    RunnerHooks::shared().clear();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(err.str(), "missing file ghost.png\n");

    Result lax = runWith({"--headless", "--seconds", "0.1"});  // the same miss, not strict
    EXPECT_EQ(lax.status, 0);
}

TEST_F(ProgramTest, HelpListsTheOptions) {
    Result r = runWith({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--seconds", "--script", "--seed", "--data-dir", "--strict-assets",
                            "--shots", "--server", "--pictures-dir", "--fps", "--render-driver"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

}  // namespace
