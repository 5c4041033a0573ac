/*
 * Drives a game in virtual time. start resets the engine's shared services, routes their messages
 * into the event log and launches the application; step then adds one frame interval at a time to
 * the clock and runs the director's main loop. Touches and keys are pushed and drained between
 * frames, so the game has handled them when the call returns. Scripts are parsed into commands
 * first and then run through these same calls. checkQuit latches the game's request to end, and
 * stopped holds back further frames and input. start must come first, and the destructor undoes
 * the global hookups.
 */
#include "engine/backend/headless/HeadlessRunner.h"

#include <cxxabi.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <typeinfo>

#include "engine/assets/FileUtils.h"
#include "engine/core/EventLog.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

namespace eng {
namespace {

constexpr Size kFrameSize{960.f, 640.f};

// Launches through a plain function; background and foreground keep their defaults.
class FunctionApplication : public Application {
public:
    explicit FunctionApplication(std::function<void()> fn) : fn_(std::move(fn)) {}
    // An empty function is accepted: nothing runs and the launch still counts as a success.
    bool onLaunched() override {
        if (fn_) fn_();
        return true;
    }

private:
    std::function<void()> fn_;
};

std::string demangledName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : type.name();
    // __cxa_demangle allocates with malloc, so the buffer is released with free once copied; on
    // failure it is null, which free ignores.
    std::free(d);
    // Strip namespaces (and enclosing classes), but not inside template arguments.
    size_t cut = 0;
    int depth = 0;
    // For "eng::Box<a::B>" the cut lands at 5, after the first "::"; the one inside the angle
    // brackets is at depth 1 and ignored, which leaves "Box<a::B>".
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

// The result has at least one element, which lets find read parts[0]. Empty pieces are kept:
// "a//b" gives "a", "" and "b".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The node at the end of parts[i..] below `node`, trying every same-named child.
Node* follow(Node* node, const std::vector<std::string>& parts, size_t i) {
    if (i == parts.size()) return node;
    // A child that matches by name but leads nowhere does not end the search. For a/b/c with two
    // children named b, the second is tried when the first has no c.
    for (Node* c : node->getChildren())
        if (c->getName() == parts[i])
            if (Node* found = follow(c, parts, i + 1)) return found;
    return nullptr;
}

}  // namespace

HeadlessRunner::HeadlessRunner(RunnerOptions options) : options_(std::move(options)) {}

HeadlessRunner::~HeadlessRunner() {
    // A runner that was never started has installed nothing, so it must not reset the director or
    // the log under another one.
    if (!started_) return;
    fingers_.clear();
    // Answers still in flight belong to this run; they must not reach the next one.
    HttpClient::destroyInstance();
    Director::reset();
    // Removed after Director::reset, so messages logged during the teardown still reach the event
    // log.
    Log::setSink(nullptr);
    // The clock function holds this runner's this pointer and would dangle if it outlived the
    // runner.
    EventLog::shared().setClock(nullptr);
    EventLog::shared().setOutput(nullptr);
}

bool HeadlessRunner::start(std::function<void()> runFirstScene) {
    // The other overload keeps only a plain pointer, so the runner itself must own the wrapper for
    // background and foreground to call later.
    ownedApp_ = std::make_unique<FunctionApplication>(std::move(runFirstScene));
    return start(*ownedApp_);
}

bool HeadlessRunner::start(Application& app) {
    // Not owned: the application must stay alive as long as background or foreground may be
    // called.
    app_ = &app;
    // Set before anything is installed, so the destructor cleans up even when the launch fails.
    started_ = true;
    Director::reset();
    AutoreleasePool::instance().drain();
    Director& d = Director::get();
    d.setFrameSize(kFrameSize);
    Random::shared().seed(options_.seed);
    if (!options_.dataDir.empty()) {
        FileUtils::get().setWritablePath(options_.dataDir);
        // The store follows the writable directory: reopened there on its next use.
        SettingsStore::shared().close();
    }
    NetConfig::setServer(options_.serverUrl);

    EventLog& log = EventLog::shared();
    log.clear();
    // Reads time_ at each call, so log lines are stamped with virtual time rather than the time of
    // day.
    log.setClock([this] { return time_; });
    Log::setSink([](const std::string& line) { EventLog::shared().write("log", line); });
    d.setSceneObserver([](Scene* s) { EventLog::shared().write("scene", sceneName(s)); });
    d.setOpenURLHandler([](const std::string& url) { EventLog::shared().write("open", url); });
    d.input().setJournal([](const std::string& line) { EventLog::shared().write("input", line); });

    // The hooks run once the seed, the paths and the log are in place, but before any game code.
    for (auto& hook : RunnerHooks::shared().beforeLaunch)
        if (hook) hook(options_);
    bool ok = app.onLaunched();
    AutoreleasePool::instance().drain();
    // The game may ask to quit while launching; noticing it here keeps any frame from running.
    checkQuit();
    return ok;
}

// --- time -------------------------------------------------------------------------------------

bool HeadlessRunner::stopped() const {
    if (quit_) return true;
    // A negative limit means none. The tolerance absorbs rounding in the summed time: thirty steps
    // of 1/30 may end a hair below 1.0, and a one-second run would otherwise get a 31st frame.
    return options_.seconds >= 0 && time_ + 1e-9 >= options_.seconds;
}

void HeadlessRunner::step(int frames) {
    for (int i = 0; i < frames && !stopped(); ++i) {
        Director& d = Director::get();
        // Read again for each frame, so an interval changed by the game counts from the next frame
        // on.
        double dt = d.getAnimationInterval();
        ++frame_;
        // The clock moves before the main loop, so whatever the frame logs carries the time of the
        // frame's end; the first frame is at 1/30 s, not 0.
        time_ += dt;
        d.mainLoop(float(dt));
        // Called before checkQuit, so the hooks also run for the frame in which the game asks to
        // quit.
        for (auto& hook : RunnerHooks::shared().afterFrame)
            if (hook) hook();
        checkQuit();
    }
}

void HeadlessRunner::advance(double seconds) {
    double dt = Director::get().getAnimationInterval();
    if (seconds <= 0 || dt <= 0) return;
    // At 1/30 s a frame, 0.5 s gives 15 frames, while 0.01 s is 0.3 of a frame and rounds to none.
    step(int(std::lround(seconds / dt)));
}

void HeadlessRunner::runUntilEnd() {
    // The limit counts from the start of the run, not from this call, so time already spent by a
    // script is included. The default is needed because stopped never ends a run without a limit
    // by time.
    double limit = options_.seconds >= 0 ? options_.seconds : RunnerOptions::kDefaultSeconds;
    while (!stopped() && time_ + 1e-9 < limit) step();
}

void HeadlessRunner::checkQuit() {
    // Once quit_ is set this returns at once, so the log gets a single quit line and the first
    // exit status is kept.
    if (quit_ || !Director::get().isEnding()) return;
    quit_ = true;
    status_ = Director::get().getExitStatus();
    EventLog::shared().write("quit", std::to_string(status_));
}

// --- input ------------------------------------------------------------------------------------

bool HeadlessRunner::sendTouch(TouchPhase phase, Vec2 p, int finger) {
    if (stopped()) return false;
    const bool down = fingers_.count(finger) != 0;
    // Refuses Began for a finger that is down, and Moved, Ended or Cancelled for one that is up,
    // so the game sees each touch as a proper sequence.
    if ((phase == TouchPhase::Began) == down) return false;
    // Began adds the finger, Ended and Cancelled remove it, and Moved leaves the set alone. The
    // set is updated before the event is handed out.
    if (phase == TouchPhase::Began) fingers_.insert(finger);
    else if (phase != TouchPhase::Moved) fingers_.erase(finger);
    Director& d = Director::get();
    InputEvent e;
    e.phase = phase;
    e.finger = finger;
    // Callers give design coordinates, while the event carries view coordinates.
    e.view = d.convertToUI(p);
    d.input().push(e);
    d.drainInput();  // between frames, where the script says
    AutoreleasePool::instance().drain();
    // A touch handler can end the game, and the quit is logged now instead of after the next
    // frame.
    checkQuit();
    return true;
}

bool HeadlessRunner::touchDown(Vec2 p, int finger) { return sendTouch(TouchPhase::Began, p, finger); }
bool HeadlessRunner::touchMove(Vec2 p, int finger) { return sendTouch(TouchPhase::Moved, p, finger); }
bool HeadlessRunner::touchUp(Vec2 p, int finger) { return sendTouch(TouchPhase::Ended, p, finger); }
bool HeadlessRunner::touchCancel(Vec2 p, int finger) { return sendTouch(TouchPhase::Cancelled, p, finger); }

bool HeadlessRunner::tap(Vec2 p) {
    if (!touchDown(p)) return false;
    // The finger stays down for one whole frame, so the game updates between press and release.
    step();
    // The result is ignored on purpose: if the run stopped during that frame nothing is sent, and
    // the tap still counts as made.
    touchUp(p);
    return true;
}

bool HeadlessRunner::tap(const std::string& path) {
    Node* n = find(path);
    return n && tap(centreOf(n));
}

bool HeadlessRunner::drag(Vec2 from, Vec2 to, double seconds) {
    if (!touchDown(from)) return false;
    double dt = Director::get().getAnimationInterval();
    // 0.5 s at 1/30 s a frame gives 15 moves. A zero duration still gives one, and a zero interval
    // is replaced by 1.0 to avoid dividing by it.
    int frames = std::max(1, int(std::lround(seconds / (dt > 0 ? dt : 1.0))));
    for (int i = 1; i <= frames && !stopped(); ++i) {
        step();
        // Counting from 1 puts the first of 15 moves at 1/15 of the way and the last exactly on
        // the end point.
        touchMove(from.lerp(to, float(i) / float(frames)));
    }
    touchUp(to);
    return true;
}

void HeadlessRunner::key(KeyCode k) {
    for (bool pressed : {true, false}) {
        // Tested for the release as well: when the press makes the game quit, no release follows.
        if (stopped()) return;
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = k;
        e.pressed = pressed;
        Director::get().input().push(e);
        Director::get().drainInput();
        AutoreleasePool::instance().drain();
        checkQuit();
    }
}

void HeadlessRunner::background() {
    // app_ is null until start, so an early call does nothing.
    if (!app_ || stopped()) return;
    Director::get().input().note("background");
    app_->onEnterBackground();
}

void HeadlessRunner::foreground() {
    if (!app_ || stopped()) return;
    Director::get().input().note("foreground");
    app_->onEnterForeground();
}

// --- nodes ------------------------------------------------------------------------------------

Node* HeadlessRunner::find(const std::string& path) const {
    Scene* root = Director::get().getActiveScene();
    if (!root || path.empty()) return nullptr;
    std::vector<std::string> parts = splitPath(path);
    Node* found = nullptr;
    // The visit goes on over the remaining nodes after a match, so the test of found is what keeps
    // the first one. The first name may match at any depth, but each later name must be a direct
    // child of the node before it.
    root->visitInDrawOrder([&](Node* n) {
        if (!found && n->getName() == parts[0]) found = follow(n, parts, 1);
    });
    return found;
}

Vec2 HeadlessRunner::centreOf(const Node* n) {
    const Size& s = n->getContentSize();
    // The box starts at 0,0 in the node's own space and goes through the full transform to world
    // space, so the parents' position and scale count too.
    return n->getNodeToWorldTransform().apply(Rect{0, 0, s.width, s.height}).center();
}

std::string HeadlessRunner::sceneName(const Scene* scene) {
    if (!scene) return "none";
    // typeid on the dereferenced pointer gives the object's actual class, so a class derived from
    // Layer is reported under its own name.
    for (Node* c : scene->getChildren())
        if (dynamic_cast<Layer*>(c)) return demangledName(typeid(*c));
    return demangledName(typeid(*scene));
}

std::string HeadlessRunner::activeSceneName() const { return sceneName(Director::get().getActiveScene()); }

// --- scripts ----------------------------------------------------------------------------------

bool HeadlessRunner::resolve(const ScriptPoint& point, Vec2& out, std::string& error) const {
    if (point.path.empty()) {
        out = point.xy;
        return true;
    }
    // Looked up when the command runs, not when the script is parsed, so the path refers to the
    // scene active at that moment.
    Node* n = find(point.path);
    if (!n) {
        error = "no node matches '@" + point.path + "' in scene " + activeSceneName();
        return false;
    }
    out = centreOf(n);
    return true;
}

bool HeadlessRunner::runScript(const std::string& text, std::string& error, const std::string& name) {
    std::vector<ScriptCommand> commands;
    // The whole text is parsed before the first command runs, so a syntax error near the end
    // leaves the game untouched.
    if (!parseScript(text, name, commands, error)) return false;
    return runCommands(commands, error, name);
}

bool HeadlessRunner::runScriptFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the script";
        return false;
    }
    std::string text;
    char buf[4096];
    // The last, partly filled read fails but still delivers bytes, hence the gcount test. A
    // 5000-byte file comes as 4096 and then 904 bytes, and without the test the 904 would be lost.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        // Checked after every chunk, so an oversized file is given up at most one buffer past the
        // limit.
        if (text.size() > kMaxScriptBytes) {
            error = path + ": script larger than 1 MiB";
            return false;
        }
    }
    return runScript(text, error, path);
}

bool HeadlessRunner::runCommands(const std::vector<ScriptCommand>& commands, std::string& error,
                                 const std::string& name) {
    using K = ScriptCommand::Kind;
    for (const ScriptCommand& c : commands) {
        // A run that has ended skips the remaining commands and counts as success, since quitting
        // is a normal outcome for a script.
        if (stopped()) return true;
        auto fail = [&](const std::string& message) {
            error = name + ":" + std::to_string(c.line) + ": " + message;
            return false;
        };
        Vec2 a, b;
        std::string why;
        switch (c.kind) {
        case K::Wait: advance(c.seconds); break;
        case K::Background: background(); break;
        case K::Foreground: foreground(); break;
        case K::Key: key(c.key); break;
        case K::Shot:
            // The hook is optional; without one the command does nothing and is no error.
            if (RunnerHooks::shared().shot) RunnerHooks::shared().shot(c.name);
            break;
        case K::Tap:
            if (!resolve(c.from, a, why)) return fail(why);
            // stopped was ruled out just above and resolving runs no game code, so the only reason
            // left for a refusal is a finger that is already down.
            if (!tap(a)) return fail("tap while a finger is down");
            break;
        case K::Down:
            if (!resolve(c.from, a, why)) return fail(why);
            if (!touchDown(a)) return fail("down while a finger is already down");
            break;
        case K::Move:
        case K::Up:
        case K::Cancel: {
            if (!resolve(c.from, a, why)) return fail(why);
            bool ok = c.kind == K::Move ? touchMove(a) : c.kind == K::Up ? touchUp(a) : touchCancel(a);
            if (!ok) return fail("no finger is down");
            break;
        }
        case K::Drag:
            // Both ends are fixed before the drag starts, so a target node that moves during the
            // drag is not followed.
            if (!resolve(c.from, a, why) || !resolve(c.to, b, why)) return fail(why);
            if (!drag(a, b, c.seconds)) return fail("drag while a finger is down");
            break;
        }
    }
    return true;
}

// --- the program ------------------------------------------------------------------------------

namespace {

// An output folder given on the command line: made when missing, and it must take files.
bool usableFolder(const std::string& option, const std::string& dir, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string why;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) why = "not a folder";
    else if (fs::create_directories(dir, ec); ec) {
        // Answers through error codes only: a name the system refuses (too long, say)
        // must be a message, not an exception out of the command line.
        std::error_code made;
        // An error from creation only matters if the folder is still not there. The second error
        // code keeps the message in ec intact.
        if (!fs::is_directory(dir, made)) why = "cannot create the folder (" + ec.message() + ")";
    }
    // Creating files in a folder takes both write and search permission, so both are asked for.
    if (why.empty() && ::access(dir.c_str(), W_OK | X_OK) != 0) why = std::string("cannot write in it (") + std::strerror(errno) + ")";
    if (why.empty()) return true;
    err << AppIdentity::name() << ": " << option << " " << dir << ": " << why << "\n";
    return false;
}

}  // namespace

int parseProgramArguments(const std::vector<std::string>& args, RunnerOptions& options, std::ostream& out,
                          std::ostream& err) {
    std::string error;
    if (!parseRunnerArguments(args, options, error)) {
        err << AppIdentity::name() << ": " << error << "\n" << runnerUsage(AppIdentity::name());
        return 2;
    }
    // Help and version are answered before the folder and pack checks, so they work without an
    // asset pack and create no folders.
    if (options.help) {
        out << runnerUsage(AppIdentity::name());
        return 0;
    }
    if (options.version) {
        out << AppIdentity::name() << " " << (AppIdentity::version().empty() ? "(no version)" : AppIdentity::version())
            << "\n";
        return 0;
    }
    if (!options.dataDir.empty() && !usableFolder("--data-dir", options.dataDir, err)) return 2;
    if (!options.shotsDir.empty() && !usableFolder("--shots", options.shotsDir, err)) return 2;
    if (!checkAssetPack(err)) return 1;
    return -1;
}

bool checkAssetPack(std::ostream& err) {
    const std::string& probe = AppIdentity::packProbe();
    if (probe.empty()) return true;
    std::string root = FileUtils::get().getResourceRoot();
    std::error_code ec;
    // With an error code given, a path that cannot be examined counts as not found instead of
    // throwing.
    if (std::filesystem::is_regular_file(std::filesystem::path(root) / probe, ec)) return true;
    err << AppIdentity::name() << ": no asset pack found (no " << probe << " in ";
    std::vector<std::string> looked = FileUtils::resourceRootCandidates();
    // Puts the folder actually probed first in the message when it is not one of the standard
    // candidates.
    if (std::find(looked.begin(), looked.end(), root) == looked.end()) looked.insert(looked.begin(), root);
    for (size_t i = 0; i < looked.size(); ++i) err << (i ? ", " : "") << looked[i];
    err << "); build it with `make play` or name its folder in ENG_PACK_DIR\n";
    return false;
}

int runProgram(const std::vector<std::string>& args, Application& app, std::ostream& out, std::ostream& err) {
    RunnerOptions options;
    // Any status from 0 up ends the program here; -1 means carry on.
    if (int status = parseProgramArguments(args, options, out, err); status >= 0) return status;
    std::string error;

    // Read and check the whole script before the game starts: a typo on line 90 should
    // not cost a full run.
    std::vector<ScriptCommand> commands;
    // Without a script the command list stays empty, and the game simply runs until it quits or
    // its time is up.
    if (!options.scriptPath.empty()) {
        std::ifstream in(options.scriptPath, std::ios::binary);
        std::string text;
        if (in) {
            char buf[4096];
            while (text.size() <= kMaxScriptBytes && (in.read(buf, sizeof buf) || in.gcount() > 0))
                text.append(buf, size_t(in.gcount()));
        }
        // Reading to the end also sets the fail bit, but together with eof. Failure without eof
        // means the file could not be opened or read, so an empty script file still passes.
        if (!in && !in.eof()) {
            err << AppIdentity::name() << ": " << options.scriptPath << ": cannot read the script\n";
            return 2;
        }
        if (!parseScript(text, options.scriptPath, commands, error)) {
            err << AppIdentity::name() << ": " << error << "\n";
            return 2;
        }
    }

    int status = 0;
    {
        // The runner lives only inside this block, so its teardown is complete, and its last lines
        // written, before the final flush and the missing-asset check.
        HeadlessRunner runner(options);
        // Each line reaches the file at once: the log of a run that crashes or is killed
        // goes up to its last moment.
        EventLog::shared().setOutput([&out](const std::string& line) { out << line << '\n' << std::flush; });
        // Returning from here still destroys the runner and so undoes its hookups, but the atEnd
        // hooks are not run.
        if (!runner.start(app)) {
            err << AppIdentity::name() << ": the game did not start\n";
            return 1;
        }
        if (!runner.runCommands(commands, error, options.scriptPath)) {
            // Flushed first so that the log comes out ahead of the error message when both go to
            // the same place.
            out.flush();
            err << AppIdentity::name() << ": " << error << "\n";
            status = 2;
        } else {
            runner.runUntilEnd();
            status = runner.hasQuit() ? runner.exitStatus() : 0;
        }
        // Run after a script error as well as after a normal end, while the game's scenes have not
        // yet been torn down.
        for (auto& hook : RunnerHooks::shared().atEnd)
            if (hook) hook();
    }
    out.flush();

    if (options.strictAssets && !MissingAssets::entries().empty()) {
        for (const auto& m : MissingAssets::entries()) err << "missing " << m.kind << " " << m.name << "\n";
        // Only a success turns into 3: a script error stays 2 and the game's own nonzero status is
        // kept, though the missing assets are listed either way.
        if (status == 0) status = 3;
    }
    return status;
}

int runProgram(int argc, char** argv, Application& app) {
    // Skips the program name, and with argc 0 builds an empty list instead of starting past the
    // end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return runProgram(args, app, std::cout, std::cerr);
}

}  // namespace eng
