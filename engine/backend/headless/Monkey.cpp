/*
 * Plays a game with random input in forked child processes and sorts the runs by how they ended.
 * The parent splits the virtual time into runs; in each child, Player writes script lines and
 * carries them out on the HeadlessRunner, and the outcome goes to result.txt. The parent reads
 * that file back, or judges by the wait status when there is none, and sums up. Inside a run, the
 * event-log output counts scene switches in a variable that Player reads by reference, so that
 * output must be removed before the variable goes away.
 */
#include "engine/backend/headless/Monkey.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Sanitizers.h"
#include "engine/director/Director.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

constexpr double kFps = 30.0;  // the game's frame rate: waits are whole frames

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts the text at 255 characters and still ends it with a null, so file paths are
// joined with + or << instead of passing through here.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A node worth touching: visible, with an area on the screen.
struct Target {
    // Weak, so the list keeps no node alive: the systematic round holds it for many virtual
    // seconds, while its own taps may remove nodes.
    WeakRef<Node> node;
    Rect box;     // in design coordinates, clipped to the screen
    int weight;   // buttons first, then named nodes
};

// An invisible or fully transparent node hides its whole subtree. A node without size, or one that
// fills the screen, is left out itself but its children are still visited. Parents come before
// their children in the list.
void collect(Node* n, const Rect& screen, std::vector<Target>& out) {
    if (!n->isVisible() || n->getOpacity() == 0) return;
    const Size& s = n->getContentSize();
    if (s.width > 0 && s.height > 0) {
        Rect box = n->getNodeToWorldTransform().apply(Rect{0, 0, s.width, s.height});
        // Cut to the screen: on a 960 wide screen a box from x -40 to 60 becomes 0 to 60. A box
        // wholly outside ends up with x1 <= x0 or y1 <= y0 and fails the test below.
        float x0 = std::max(box.minX(), screen.minX()), y0 = std::max(box.minY(), screen.minY());
        float x1 = std::min(box.maxX(), screen.maxX()), y1 = std::min(box.maxY(), screen.maxY());
        // Not the screen-filling backgrounds: a tap anywhere reaches them anyway.
        bool wholeScreen = x1 - x0 >= screen.size.width * 0.95f && y1 - y0 >= screen.size.height * 0.95f;
        if (x1 > x0 && y1 > y0 && !wholeScreen) {
            // Buttons first, then nodes that move (a blinking hint, a bobbing item), then
            // named ones: what a child's eye goes to.
            int weight = 1;
            if (dynamic_cast<MenuItem*>(n) || dynamic_cast<Widget*>(n)) weight = 8;
            else if (n->getNumberOfRunningActions() > 0) weight = 6;
            else if (!n->getName().empty()) weight = 3;
            out.push_back({WeakRef<Node>(n), Rect{x0, y0, x1 - x0, y1 - y0}, weight});
        }
    }
    for (Node* c : n->getChildren()) collect(c, screen, out);
}

// Plays one run. Points and times are carried out as read back from the script text, so a replay
// takes the same steps. The runner, the script and the switch counter are held by reference and
// must outlive the player.
class Player {
public:
    Player(HeadlessRunner& run, uint64_t seed, std::ostream& script, const uint64_t& switches, double deadEnd)
        : run_(run), rng_(seed * 0x9E3779B97F4A7C15ull + 0x5EED), script_(script), switches_(switches),
          deadEnd_(deadEnd) {}

    // Acts, waits, then looks for a scene switch, until the runner stops or a dead end is found.
    // Scenes entered during start-up are already counted, so seen_ begins at the present count.
    // With deadEnd_ at 180 and the last switch noticed at 40 s, the round begins at the first
    // check from 220 s on.
    void play() {
        seen_ = switches_;
        while (!run_.stopped()) {
            act();
            if (!run_.stopped()) wait(between());
            notice();
            if (run_.time() - lastSwitch_ >= deadEnd_ && !run_.stopped()) {
                std::string scene = run_.activeSceneName();
                double since = lastSwitch_;
                line("# " + format("%.3f", run_.time()) + ": " + scene + " since " + format("%.3f", since) +
                     " s; the systematic round begins");
                // When the round leaves the scene, left() has already moved lastSwitch_ on, so
                // normal play resumes with a fresh count. A round cut short because the runner
                // stopped also returns true and is not taken for a dead end.
                if (!systematicRound()) {
                    result.outcome = MonkeyRun::Outcome::DeadEnd;
                    result.scene = scene;
                    result.detail = format("dead end: %s since t=%.1f s; the back key, a tap on every visible node, "
                                           "a grid of taps and drags between nodes did not leave it",
                                           scene.c_str(), since);
                    line("# " + result.detail);
                    break;
                }
            }
        }
        result.seconds = run_.time();
        result.sceneSwitches = switches_;
        if (result.scene.empty()) result.scene = run_.activeSceneName();
        // Only a run still marked Played is judged by the exit status, so a dead end keeps its
        // outcome. Status 0 becomes Quit, which is no failure.
        if (run_.hasQuit() && result.outcome == MonkeyRun::Outcome::Played) {
            result.outcome = run_.exitStatus() == 0 ? MonkeyRun::Outcome::Quit : MonkeyRun::Outcome::Error;
            if (run_.exitStatus() != 0) result.detail = format("the game quit with status %d", run_.exitStatus());
        }
    }

    MonkeyRun result;

private:
    // --- choices --------------------------------------------------------------------------
    int frames(int lo, int hi) { return lo + int(rng_.next() % uint64_t(hi - lo + 1)); }
    bool chance(double p) { return rng_.nextFloat() < p; }
    // About three pauses in ten last a single frame, so inputs also come in quick succession; the
    // others last up to 30 frames, one second at kFps.
    int between() { return chance(0.3) ? 1 : frames(1, 30); }

    Rect screen() const {
        Size s = Director::get().getWinSize();
        // Falls back to 960 by 640 when the director reports no size; a zero-sized screen would
        // leave no targets and put every random point at the origin.
        return Rect{0, 0, s.width > 0 ? s.width : 960.f, s.height > 0 ? s.height : 640.f};
    }
    std::vector<Target> targets() const {
        std::vector<Target> out;
        if (Scene* s = Director::get().getActiveScene()) collect(s, screen(), out);
        return out;
    }
    Vec2 anywhere() {
        Rect r = screen();
        return {r.minX() + rng_.nextFloat() * r.size.width, r.minY() + rng_.nextFloat() * r.size.height};
    }
    // A point on a live node (weighted), or anywhere.
    Vec2 somewhere() {
        if (chance(0.25)) return anywhere();
        std::vector<Target> ts = targets();
        int total = 0;
        for (const Target& t : ts) total += t.weight;
        if (total == 0) return anywhere();
        // Each target owns as many values of pick as its weight. With a button of 8 and a named
        // node of 3 the total is 11; a pick of 9 drops to 1 at the button and to -2 at the node,
        // which is taken. The check for a zero total above keeps the remainder from dividing by
        // zero.
        int pick = int(rng_.next() % uint64_t(total));
        for (const Target& t : ts) {
            if ((pick -= t.weight) >= 0) continue;
            if (chance(0.6)) return t.box.center();
            return {t.box.minX() + rng_.nextFloat() * t.box.size.width,
                    t.box.minY() + rng_.nextFloat() * t.box.size.height};
        }
        return anywhere();
    }

    void act() {
        // One draw picks the action by cumulative bounds: about 45% taps, 15% drags, 8% holds, 4%
        // back key, 2% trips and 26% waits. One wait in ten is long, 300 to 1800 frames or 10 to
        // 60 s; the others take 0.1 to 4 s.
        float r = rng_.nextFloat();
        if (r < 0.45f) tap(somewhere());
        else if (r < 0.60f) drag(somewhere(), chance(0.8) ? somewhere() : anywhere(), frames(3, 45));
        else if (r < 0.68f) hold(somewhere());
        else if (r < 0.72f) back();
        else if (r < 0.74f) trip();
        else wait(chance(0.1) ? frames(300, 1800) : frames(3, 120));
    }

    // --- actions: each writes its script line, then does exactly what the line does ----
    void line(const std::string& text) {
        // The flush hands the line to the system before the caller acts, so it outlives a crash of
        // the process.
        script_ << text << '\n' << std::flush;
        // Waits, moves and lifts count as actions too; only `#` notes do not.
        if (text[0] != '#') ++result.actions;
    }
    // The point as the script will read it back.
    static Vec2 written(Vec2 p, std::string& text) {
        // The rounded numbers are the ones played: 123.456 is written as 123.5 and touched at
        // 123.5. Using the unrounded point would let a replay drift away from the run.
        text = format("%.1f %.1f", double(p.x), double(p.y));
        char* end = nullptr;
        double x = std::strtod(text.c_str(), &end);
        double y = std::strtod(end, nullptr);
        return {float(x), float(y)};
    }
    static double seconds(int frames, std::string& text) {
        // 10 frames give the text 0.333333, and that value goes to the runner rather than 10 / 30.
        text = format("%.6f", frames / kFps);
        return std::strtod(text.c_str(), nullptr);
    }

    void wait(int n) {
        std::string t;
        double s = seconds(n, t);
        line("wait " + t);
        run_.advance(s);
    }
    void tap(Vec2 p) {
        std::string t;
        p = written(p, t);
        line("tap " + t);
        run_.tap(p);
    }
    void drag(Vec2 a, Vec2 b, int n) {
        std::string ta, tb, ts;
        a = written(a, ta);
        b = written(b, tb);
        double s = seconds(n, ts);
        line("drag " + ta + " " + tb + " " + ts);
        run_.drag(a, b, s);
    }
    // A finger held down and moved about, then lifted (or slid off the glass).
    void hold(Vec2 p) {
        std::string t;
        p = written(p, t);
        line("down " + t);
        run_.touchDown(p);
        // Up to five moves, each within 60 units of the last point or to a newly chosen one. t and
        // p change together, so the closing line and call name the latest point. If the runner
        // stops midway the moves end, but the finger is still lifted.
        for (int i = frames(0, 5); i > 0 && !run_.stopped(); --i) {
            wait(frames(3, 30));
            Vec2 q = chance(0.7) ? Vec2{p.x + rng_.range(-60.f, 60.f), p.y + rng_.range(-60.f, 60.f)} : somewhere();
            q = written(q, t);
            line("move " + t);
            run_.touchMove(q);
            p = q;
        }
        wait(frames(1, 30));
        bool cancel = chance(0.1);
        line(std::string(cancel ? "cancel " : "up ") + t);
        if (cancel) run_.touchCancel(p);
        else run_.touchUp(p);
    }
    void back() {
        line("key back");
        run_.keyBack();
    }
    // Home button and back: the app in the background for a while.
    void trip() {
        line("background");
        run_.background();
        // 15 to 300 frames, so the app is away for 0.5 to 10 virtual seconds.
        wait(frames(15, 300));
        line("foreground");
        run_.foreground();
    }

    // --- dead ends ------------------------------------------------------------------------
    void notice() {
        // lastSwitch_ becomes the time the switch is noticed, not the moment it happened. Several
        // switches between two calls are noticed as one.
        if (switches_ != seen_) {
            seen_ = switches_;
            lastSwitch_ = run_.time();
        }
    }
    bool left() {
        notice();
        // Compares with roundStart_ and not with seen_, which notice() has just brought up to
        // date.
        return switches_ != roundStart_ || run_.stopped();
    }

    // The input a child stuck on a screen would try, in order; true once the scene is left.
    bool systematicRound() {
        roundStart_ = switches_;
        back();
        wait(60);
        if (left()) return true;

        // Collected after the back key, which may have changed what is on the screen, and only
        // once for the whole round.
        std::vector<Target> ts = targets();
        std::set<std::pair<int, int>> done;
        std::vector<Target> nodes;
        for (const Target& t : ts) {
            Vec2 c = t.box.center();
            // Nodes whose centres share the same whole coordinates are tapped once: (100.2, 50.7)
            // and (100.9, 50.1) both give (100, 50), and the node collected first stays.
            if (done.insert({int(c.x), int(c.y)}).second) nodes.push_back(t);
        }
        // Bounds the round: 300 nodes with 30 frames of waiting each already take 300 virtual
        // seconds.
        if (nodes.size() > 300) nodes.resize(300);
        for (const Target& t : nodes) {
            // Earlier taps may have removed or moved the node, so one that is gone is skipped and
            // the tap point is worked out again from the present transform, not from the stored
            // box.
            Node* n = t.node.get();
            if (!n || !n->isRunning()) continue;
            const Size& s = n->getContentSize();
            tap(n->getNodeToWorldTransform().apply(Rect{0, 0, s.width, s.height}).center());
            wait(30);
            if (left()) return true;
        }

        Rect r = screen();
        for (int gy = 0; gy < 6; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                // Taps the centre of each cell of an 8 by 6 grid. On a 960 wide screen the cells
                // are 120 wide, so the taps in a row fall at x 60, 180 and so on to 900.
                tap({r.minX() + (gx + 0.5f) * r.size.width / 8, r.minY() + (gy + 0.5f) * r.size.height / 6});
                wait(15);
                if (left()) return true;
            }

        // Written as i + 1 < size because size - 1 would wrap round for an empty list. Drags join
        // neighbours in collection order, using the boxes stored before the taps, and end after
        // 60.
        for (size_t i = 0; i + 1 < nodes.size() && i < 60; ++i) {
            drag(nodes[i].box.center(), nodes[i + 1].box.center(), 15);
            wait(15);
            if (left()) return true;
        }
        return left();
    }

    HeadlessRunner& run_;
    Random rng_;  // the monkey's own: the game's draws stay the game's
    std::ostream& script_;
    // Can change during any call that advances the runner, as the event-log output set up in
    // playMonkeyRun() adds to it; Player only reads it.
    const uint64_t& switches_;
    double deadEnd_;
    uint64_t seen_ = 0, roundStart_ = 0;
    double lastSwitch_ = 0;
};

bool isSceneLine(const std::string& line) {
    // Looks at the second word, after the first space: `x scene Menu` counts, `scene Menu` does
    // not.
    size_t sp = line.find(' ');
    return sp != std::string::npos && line.compare(sp + 1, 6, "scene ") == 0;
}

// --- the program --------------------------------------------------------------------------

const char* outcomeName(MonkeyRun::Outcome o) {
    // These words go into result.txt and are matched again by outcomeNamed(), so each outcome
    // needs its own.
    switch (o) {
        case MonkeyRun::Outcome::Played: return "played";
        case MonkeyRun::Outcome::Quit: return "quit";
        case MonkeyRun::Outcome::DeadEnd: return "dead-end";
        case MonkeyRun::Outcome::Crash: return "crash";
        case MonkeyRun::Outcome::Leaks: return "leaks";
        case MonkeyRun::Outcome::Error: return "error";
    }
    return "error";
}

// Error is left out of the list because it is also the answer for unknown text. A new outcome must
// be added here, or it is read back as Error.
MonkeyRun::Outcome outcomeNamed(const std::string& s) {
    for (auto o : {MonkeyRun::Outcome::Played, MonkeyRun::Outcome::Quit, MonkeyRun::Outcome::DeadEnd,
                   MonkeyRun::Outcome::Crash, MonkeyRun::Outcome::Leaks})
        if (s == outcomeName(o)) return o;
    return MonkeyRun::Outcome::Error;
}

std::string programPath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the bare name is returned. It has no parent folder, so the
    // default output folder is then `monkey` in the working directory.
    return ec ? AppIdentity::name() : exe.string();
}

// The whole text must be a finite number within lo and hi, both included: `1e3` is taken as 1000,
// `30x` is refused. On failure `out` is left untouched.
bool parseNumber(const std::string& s, double lo, double hi, double& out) {
    if (s.empty() || s.size() > 32) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

void writeResult(const fs::path& file, const MonkeyRun& r) {
    std::ofstream out(file, std::ios::binary);
    out << "outcome=" << outcomeName(r.outcome) << "\nseconds=" << format("%.3f", r.seconds) << "\nscene=" << r.scene
        << "\nactions=" << r.actions << "\nswitches=" << r.sceneSwitches << "\ndetail=" << r.detail << "\n";
}

// Returns false, with r unchanged, when the file is missing or names no outcome. Lines are split
// at the first `=`, so a detail may contain more of them. The seed and folder are not in the file;
// the parent keeps its own values for those.
bool readResult(const fs::path& file, MonkeyRun& r) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::map<std::string, std::string> kv;
    for (std::string l; std::getline(in, l);) {
        size_t eq = l.find('=');
        if (eq != std::string::npos) kv[l.substr(0, eq)] = l.substr(eq + 1);
    }
    if (!kv.count("outcome")) return false;
    r.outcome = outcomeNamed(kv["outcome"]);
    r.seconds = std::strtod(kv["seconds"].c_str(), nullptr);
    r.scene = kv["scene"];
    r.actions = std::strtoull(kv["actions"].c_str(), nullptr, 10);
    r.sceneSwitches = std::strtoull(kv["switches"].c_str(), nullptr, 10);
    r.detail = kv["detail"];
    return true;
}

// The child: one run in the folder `dir`, then _exit.
[[noreturn]] void childRun(Application& app, uint64_t seed, double seconds, double deadEnd, const fs::path& dir) {
    rlimit noCore{0, 0};  // a crash is reported, not dumped
    setrlimit(RLIMIT_CORE, &noCore);
    int quiet = open("/dev/null", O_WRONLY);
    int errors = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // From here on normal output is dropped, while what is printed to stderr lands in the file
    // that finish() quotes for crashes and leaks.
    if (quiet >= 0) dup2(quiet, 1);
    if (errors >= 0) dup2(errors, 2);

    RunnerOptions o;
    o.headless = true;
    o.seed = seed;
    o.seconds = seconds;
    o.dataDir = (dir / "data").string();
    std::ofstream script(dir / "script.txt", std::ios::binary);
    std::ofstream events(dir / "events.log", std::ios::binary);
    script << "# " << AppIdentity::name() << " monkey, seed " << seed << ", " << format("%.0f", seconds)
           << " virtual seconds\n# replay: " << programPath() << " --headless --seed " << seed
           << " --data-dir EMPTY_FOLDER --script " << fs::absolute(dir / "script.txt").string() << "\n"
           << std::flush;
    MonkeyRun r = playMonkeyRun(app, o, deadEnd, script, &events);
    // _exit() runs no destructors for these streams, so they are closed by hand.
    script.close();
    events.close();
    // Leaks are asked about after the run is over and do not replace a failure already found.
    if (sanitizers::leaksFound() && !r.failed()) {
        r.outcome = MonkeyRun::Outcome::Leaks;
        r.detail = "LeakSanitizer found leaks (stderr.txt)";
    }
    writeResult(dir / "result.txt", r);
    _exit(0);  // the parent owns everything else of the process
}

std::string tail(const fs::path& file, size_t lines) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    std::string out;
    // Starts at the first of the last `lines` lines: with 20 in the file and 12 wanted, at index
    // 8. A shorter file is returned whole, without the subtraction wrapping below zero.
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "      " + all[i] + "\n";
    return out;
}

}  // namespace

MonkeyRun playMonkeyRun(Application& app, const RunnerOptions& options, double deadEndSeconds, std::ostream& script,
                        std::ostream* events) {
    MonkeyRun r;
    r.seed = options.seed;
    uint64_t switches = 0;
    HeadlessRunner run(options);
    // Installed before start() so that the lines logged while the game launches are counted and
    // saved as well. The lambda refers to the local `switches`, so both ways out below remove it
    // before returning.
    EventLog::shared().setOutput([&switches, events](const std::string& line) {
        if (isSceneLine(line)) ++switches;
        if (events) *events << line << '\n' << std::flush;
    });
    if (!run.start(app)) {
        r.outcome = MonkeyRun::Outcome::Error;
        r.detail = "the game did not start";
        EventLog::shared().setOutput(nullptr);
        return r;
    }
    Player player(run, options.seed, script, switches, deadEndSeconds);
    player.play();
    r = player.result;
    r.seed = options.seed;
    EventLog::shared().setOutput(nullptr);
    return r;
}

bool isMonkeyRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--monkey") == 0) return true;
    return false;
}

std::string monkeyUsage(const std::string& program) {
    return "usage: " + program + " --monkey [options]\n"
           "  --hours H          virtual hours to play in all (default 1)\n"
           "  --run-minutes M    virtual minutes per run, each a fresh install (default 30)\n"
           "  --seed S           seed of the first run; run i plays seed S+i (default 1)\n"
           "  --jobs N           runs at a time, each in a child process (default 1)\n"
           "  --out DIR          where failing runs are kept (default: monkey beside the program)\n"
           "  --keep-all         keep the folder of every run, not only the failing ones\n"
           "  --dead-end-seconds S  time in one scene before the systematic round (default 180)\n"
           "A run fails on a crash, a sanitizer report, leaks, or a dead end (one scene for\n"
           "180 virtual seconds that the back key, a tap on every visible node, a grid of taps\n"
           "and drags between nodes cannot leave). Each failing run keeps script.txt, which\n"
           "replays it: " + program + " --headless --seed S --data-dir EMPTY --script script.txt\n";
}

// Takes `--name value` and `--name=value` alike. Options are stored as they are read, so after a
// false return `o` may hold those that came before the bad one.
bool parseMonkeyArguments(const std::vector<std::string>& args, MonkeyOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&] {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // Moves the loop's own index on, so the value is not read as the next option.
            value = args[++i];
            return true;
        };
        auto number = [&](double lo, double hi, double& out) {
            if (!takeValue()) return false;
            if (!parseNumber(value, lo, hi, out)) {
                error = name + ": not a number from " + format("%g", lo) + " to " + format("%g", hi) + ": '" + value + "'";
                return false;
            }
            return true;
        };
        double v = 0;
        // A flag given a value, such as `--help=1`, matches none of the flag branches and ends as
        // an unknown option.
        if (name == "--monkey" && !inlineValue) continue;
        if (name == "--help" && !inlineValue) o.help = true;
        else if (name == "--keep-all" && !inlineValue) o.keepAll = true;
        else if (name == "--hours") { if (!number(0, 1e6, o.hours)) return false; }
        else if (name == "--run-minutes") { if (!number(0.1, 1e5, o.runMinutes)) return false; }
        else if (name == "--dead-end-seconds") { if (!number(10, 1e7, o.deadEndSeconds)) return false; }
        else if (name == "--seed") {
            // The limit lies below 2^53, so each whole seed up to it passes through a double
            // exactly. A fraction is dropped: 2.7 becomes 2.
            if (!number(0, 9e15, v)) return false;
            o.seed = uint64_t(v);
        } else if (name == "--jobs") {
            if (!number(1, 256, v)) return false;
            o.jobs = int(v);
        } else if (name == "--out") {
            if (!takeValue()) return false;
            o.outDir = value;
        } else {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
    }
    return true;
}

// Returns 0 when no run failed or help was asked for, 1 when at least one run failed, and 2 when
// the arguments, the output folder or a fork fail.
int runMonkey(const std::vector<std::string>& args, Application& app, std::ostream& out, std::ostream& err) {
    MonkeyOptions o;
    std::string error;
    if (!parseMonkeyArguments(args, o, error)) {
        err << AppIdentity::name() << ": " << error << "\n" << monkeyUsage(AppIdentity::name());
        return 2;
    }
    if (o.help) {
        out << monkeyUsage(AppIdentity::name());
        return 0;
    }
    // The monkey plays the game, not the desktop's check for grown-ups in front of links
    // out: a child who opens it cannot get past it, by design, and every later round would
    // count as a dead end. Addresses are only logged in a headless run.
    Director::setOpenURLGate(nullptr);
    fs::path outDir = o.outDir.empty() ? fs::path(programPath()).parent_path() / "monkey" : fs::path(o.outDir);
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        err << AppIdentity::name() << ": cannot create " << outDir.string() << "\n";
        return 2;
    }

    // Runs are started until the virtual time played reaches the total: a run that ends
    // early (a dead end, a crash, a quit) leaves its time to the runs after it.
    const double total = o.hours * 3600.0, perRun = o.runMinutes * 60.0;
    // Stops the loop when runs end at once and use up almost no time. One hour in runs of 30
    // minutes needs 2 runs and allows 2 * 20 + 10 = 50.
    const size_t maxRuns = size_t(std::ceil(total / perRun)) * 20 + 10;
    constexpr int kShownPerKind = 3;  // failing runs kept and described per outcome and scene
    std::vector<MonkeyRun> runs;
    std::map<pid_t, size_t> running;
    std::map<size_t, double> planned;  // run -> its length, while it runs
    std::map<std::string, int> shown;
    size_t hidden = 0;
    double played = 0;
    // fork() copies unwritten buffers into the child, so they are emptied first.
    out.flush();
    err.flush();
    std::cout.flush();
    std::cerr.flush();
    // Books an ended child: its planned length leaves the budget and the time it really played
    // takes its place.
    auto finish = [&](pid_t pid, int status) {
        size_t i = running[pid];
        running.erase(pid);
        planned.erase(i);
        MonkeyRun& r = runs[i];
        fs::path dir = r.dir;
        if (!readResult(dir / "result.txt", r)) {
            // Without a result file the wait status decides: death by a signal is a crash, any
            // other end an error. The scene stays empty, so such runs are grouped by outcome
            // alone.
            r.outcome = WIFSIGNALED(status) ? MonkeyRun::Outcome::Crash : MonkeyRun::Outcome::Error;
            r.detail = WIFSIGNALED(status) ? std::string("crash: ") + strsignal(WTERMSIG(status))
                                           : "the run ended without a result";
            // What it played is in its script: the waits say how far it got.
            r.seconds = 0;
            std::ifstream script(dir / "script.txt");
            for (std::string l; std::getline(script, l);)
                if (l.rfind("wait ", 0) == 0) r.seconds += std::strtod(l.c_str() + 5, nullptr);
        }
        played += r.seconds;
        bool keep = o.keepAll;
        // The count is raised only for failed runs: the first three of an outcome and scene are
        // described, and from the fourth on they go to `hidden`.
        if (r.failed() && shown[std::string(outcomeName(r.outcome)) + " " + r.scene]++ < kShownPerKind) {
            keep = true;
            out << "  seed " << r.seed << ": " << (r.detail.empty() ? outcomeName(r.outcome) : r.detail) << "\n"
                << "    in " << (r.scene.empty() ? "?" : r.scene) << " after " << format("%.1f", r.seconds)
                << " virtual s; kept in " << fs::absolute(dir).string() << "\n"
                << "    replay: " << programPath() << " --headless --seed " << r.seed
                << " --data-dir $(mktemp -d) --script " << fs::absolute(dir / "script.txt").string() << "\n";
            if (r.outcome == MonkeyRun::Outcome::Crash || r.outcome == MonkeyRun::Outcome::Leaks)
                out << tail(dir / "stderr.txt", 12);
            out.flush();
        } else if (r.failed()) {
            ++hidden;
        }
        if (!keep) {
            fs::remove_all(dir, ec);
            r.dir.clear();
        }
    };
    // Running children count with their full planned length. With 3600 s in all, 600 played and a
    // run of 1800 under way, 1200 are left for new runs.
    auto budgetLeft = [&] {
        double inFlight = 0;
        for (const auto& [i, len] : planned) inFlight += len;
        return total - played - inFlight;
    };
    // Goes on after the budget is used up until the last child is collected. Remainders of half a
    // second or less, such as those from rounded times in result.txt, start no further run.
    while ((budgetLeft() > 0.5 && runs.size() < maxRuns) || !running.empty()) {
        while (budgetLeft() > 0.5 && runs.size() < maxRuns && int(running.size()) < o.jobs) {
            size_t i = runs.size();
            runs.emplace_back();
            MonkeyRun& r = runs.back();
            r.seed = o.seed + i;
            // The last run is shortened to what is left of the budget.
            double length = std::min(perRun, budgetLeft());
            fs::path dir = outDir / ("run-" + std::to_string(r.seed));
            fs::remove_all(dir, ec);  // a folder of our own making, from an earlier monkey
            fs::create_directories(dir / "data", ec);
            r.dir = dir.string();
            pid_t pid = fork();
            // childRun() never returns, so the child cannot carry on with the parent's loop.
            if (pid == 0) childRun(app, r.seed, length, o.deadEndSeconds, dir);
            if (pid < 0) {
                err << AppIdentity::name() << ": cannot start a run (" << std::strerror(errno) << ")\n";
                return 2;
            }
            running[pid] = i;
            planned[i] = length;
        }
        int status = 0;
        // Blocks until some child ends. An interrupted call is tried again; another error, such as
        // having no children, ends the loop.
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The check keeps running[pid] in finish() from adding an entry for an unknown child,
        // which would point at run 0.
        if (running.count(pid)) finish(pid, status);
    }
    if (hidden) out << "  (" << hidden << " more failing runs like those above, not kept)\n";

    double seconds = 0;
    uint64_t switches = 0, actions = 0;
    std::map<MonkeyRun::Outcome, int> counts;
    std::map<std::string, int> deadEnds;
    // A run without a result file adds the time taken from its script, but no actions or switches.
    for (const MonkeyRun& r : runs) {
        seconds += r.seconds;
        switches += r.sceneSwitches;
        actions += r.actions;
        ++counts[r.outcome];
        if (r.outcome == MonkeyRun::Outcome::DeadEnd) ++deadEnds[r.scene];
    }
    using O = MonkeyRun::Outcome;
    out << AppIdentity::name() << " monkey: " << runs.size() << " runs (seeds " << o.seed << " to "
        << o.seed + runs.size() - 1 << "), " << format("%.2f", seconds / 3600.0) << " virtual hours, " << actions
        << " actions, " << switches << " scene switches\n"
        << "  crashes " << counts[O::Crash] << ", dead ends " << counts[O::DeadEnd] << ", leaks " << counts[O::Leaks]
        << ", errors " << counts[O::Error] << ", quits " << counts[O::Quit] << "\n";
    for (const auto& [scene, n] : deadEnds) out << "  dead end in " << scene << ": " << n << " runs\n";
    // Must cover the same outcomes as MonkeyRun::failed(), since it decides the exit status.
    int failed = counts[O::Crash] + counts[O::DeadEnd] + counts[O::Leaks] + counts[O::Error];
    if (failed) out << "  failing runs are kept in " << fs::absolute(outDir).string() << "\n";
    return failed ? 1 : 0;
}

int runMonkey(int argc, char** argv, Application& app) {
    // Skips the program name; with argc at 0 the list is simply empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return runMonkey(args, app, std::cout, std::cerr);
}

}  // namespace eng
