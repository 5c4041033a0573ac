// The headless backend: runs the game in virtual time, frame by frame (the director's
// frame interval, 1/30 s), with input injected at exact times, and writes the event log
// (EventLog.h). Nothing reads the wall clock, so the same inputs and seed give the same
// log byte for byte.
//
// As a library (tests drive the game in-process):
//
//   HeadlessRunner run;
//   run.start(app);                 // or a function that runs the first scene
//   run.advance(2.0);
//   run.tap("main/playBtn");        // the centre of the node's box
//   EXPECT_EQ(run.activeSceneName(), "GamePlaySceneSelection");
//
// As the program: runProgram() parses the options (RunnerOptions.h), runs the script
// and the game until it quits or the time is up, and prints the log.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/headless/RunnerOptions.h"
#include "engine/backend/headless/Script.h"
#include "engine/core/Math.h"
#include "engine/input/Event.h"

namespace eng {

class Application;
class Node;
class Scene;

class HeadlessRunner {
public:
    explicit HeadlessRunner(RunnerOptions options = {});
    // Tears the game down (Director::reset) and uninstalls the log sink, the scene
    // observer and the address handler.
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    // Starts from a clean engine: resets the director, sets the 960 x 640 frame, seeds
    // the shared random source, makes --data-dir the writable directory (when given),
    // installs the event log, runs the beforeLaunch hooks and launches the game. False
    // when the game refused to start.
    bool start(Application& app);
    bool start(std::function<void()> runFirstScene);

    // --- time ------------------------------------------------------------------------
    // Runs frames; nothing happens once the run is stopped.
    void step(int frames = 1);
    // Runs as many frames as fit in `seconds` (rounded to the nearest frame).
    void advance(double seconds);
    // Virtual seconds since the start, counting paused (background) frames too.
    double time() const { return time_; }
    uint64_t frame() const { return frame_; }
    // The game asked to quit (the log has its `quit` line).
    bool hasQuit() const { return quit_; }
    int exitStatus() const { return status_; }
    // Quit, or the --seconds limit reached.
    bool stopped() const;
    // Runs until stopped; without a limit, for at most RunnerOptions::kDefaultSeconds.
    void runUntilEnd();

    // --- input (design coordinates; finger 0 unless given) -----------------------------
    // False (and nothing sent) when it makes no sense: a finger that is already down,
    // or one that is not down.
    bool touchDown(Vec2 p, int finger = 0);
    bool touchMove(Vec2 p, int finger = 0);
    bool touchUp(Vec2 p, int finger = 0);
    bool touchCancel(Vec2 p, int finger = 0);
    bool isTouching(int finger = 0) const { return fingers_.count(finger) != 0; }
    // Down, one frame, up.
    bool tap(Vec2 p);
    // False when no node matches the path.
    bool tap(const std::string& path);
    // Down at `from`, one move a frame along the line, up at `to`.
    bool drag(Vec2 from, Vec2 to, double seconds = 0.5);
    // Press and release.
    void key(KeyCode k);
    void keyBack() { key(KeyCode::BACK); }
    void background();
    void foreground();

    // --- nodes ------------------------------------------------------------------------
    // The first node, depth-first in draw order from the active scene (the running
    // scene, or the incoming one during a transition), at which the whole path of
    // '/'-separated names matches; null when none does.
    Node* find(const std::string& path) const;
    // Centre of the node's box in world coordinates.
    static Vec2 centreOf(const Node* node);
    // The name the log uses for a scene: the class of its first Layer child (or of the
    // scene itself), without namespaces.
    static std::string sceneName(const Scene* scene);
    std::string activeSceneName() const;

    // --- scripts ----------------------------------------------------------------------
    // Parses and runs a script; at the first bad line or a path that matches no node:
    // false, with "NAME:LINE: message". Stops early (true) when the run stops.
    bool runScript(const std::string& text, std::string& error, const std::string& name = "script");
    bool runScriptFile(const std::string& path, std::string& error);
    bool runCommands(const std::vector<ScriptCommand>& commands, std::string& error,
                     const std::string& name = "script");

    const RunnerOptions& options() const { return options_; }

private:
    bool sendTouch(TouchPhase phase, Vec2 p, int finger);
    bool resolve(const ScriptPoint& point, Vec2& out, std::string& error) const;
    void checkQuit();

    RunnerOptions options_;
    std::unique_ptr<Application> ownedApp_;
    Application* app_ = nullptr;
    std::set<int> fingers_;  // down now (the director's input queue keeps their touches)
    double time_ = 0;
    uint64_t frame_ = 0;
    bool started_ = false;
    bool quit_ = false;
    int status_ = 0;
};

// Parses a program's arguments: -1 to go on with `options` filled in, else the exit
// status to end with: 0 after printing --help or --version; 2 after reporting a bad
// option, or a --data-dir or --shots folder that cannot be made or written, on `err`;
// 1 when checkAssetPack fails.
int parseProgramArguments(const std::vector<std::string>& args, RunnerOptions& options, std::ostream& out,
                          std::ostream& err);
// True when the resource root holds AppIdentity::packProbe() (or no probe is set); else
// false, after naming every folder it looked in on `err`.
bool checkAssetPack(std::ostream& err);

// The game program: parses `args` (without the program name), runs the game headless
// and writes the event log to `out`, errors to `err`. Exit status: the game's quit status
// (0 when the time ran out), 2 for bad options or a script error, 3 when
// --strict-assets found missing assets (listed on `err` as `missing KIND NAME`), 1 when
// the game did not start.
int runProgram(const std::vector<std::string>& args, Application& app, std::ostream& out,
               std::ostream& err);
int runProgram(int argc, char** argv, Application& app);

}  // namespace eng
