/*
 * Runs the game in a window or, when asked to or when no window can be had, plays it by itself
 * through scripts into a folder of pictures. runPlay parses the arguments and chooses; a -1 from
 * runWindow sends it on to the storyboard. There each script is played in a forked child, and the
 * parent learns the outcome from a small result file or from the way the child ended. The event
 * log, director, audio and settings are shared by the whole process, so each run sets up its own
 * outputs and paths first.
 */
#include "engine/backend/sdl/PlayProgram.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/headless/InputRecorder.h"
#include "engine/backend/headless/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/sdl/ContactSheet.h"
#include "engine/backend/sdl/SdlFrontend.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Sanitizers.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/net/NetConfig.h"
#include "engine/store/SettingsStore.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

std::string programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// Beside the program in a build folder (where its pack is); an installed program's
// folder is not the user's to write in, so there it goes to the user's data folder.
std::string defaultStoryboardDir(const RunnerOptions& options) {
    fs::path beside = fs::path(programDir());
    std::error_code ec;
    if (fs::is_directory(beside / "pack", ec)) return (beside / "storyboard").string();
    // getWritablePath answers for the path set just before, so the order matters. When it gives
    // nothing, the storyboard goes beside the program after all.
    FileUtils::get().setWritablePath(options.dataDir);
    std::string data = FileUtils::get().getWritablePath();
    return data.empty() ? (beside / "storyboard").string() : (fs::path(data) / "storyboard").string();
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Names of the pictures a run left in its folder, in the order they were taken.
std::vector<std::string> picturesIn(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // Looks only at the folder itself, so photos in its pictures subfolder stay out of the contact
    // sheet. A folder that cannot be read gives an empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".png") out.push_back(it->path().string());
    // Name order is the order taken because the names begin with a zero-padded number.
    std::sort(out.begin(), out.end());
    return out;
}

// Names in the order a person counts: "chapter9" before "chapter10".
bool countingOrder(const std::string& a, const std::string& b) {
    // Walks both names together, comparing digit runs as whole numbers and other characters one by
    // one. chapter9 and chapter10 agree up to the digits, where "9" is shorter than "10" and so
    // comes first.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t i2 = i, j2 = j;
            while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
            while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
            std::string x = a.substr(i, i2 - i), y = b.substr(j, j2 - j);
            // Leading zeros go but one digit stays: "000" becomes "0". After that a shorter run is
            // a smaller number, and comparing text cannot overflow however long the run is.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = i2;
            j = j2;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with less left goes first. Names that differ
    // only in zeros, such as ch01 and ch1, tie and fall back to plain comparison, which gives
    // std::sort a definite order.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// "0003-MainMenu.png" in run "chapter01" -> "CHAPTER01 3 MAINMENU".
std::string captionFor(const std::string& run, const std::string& picture) {
    std::string stem = fs::path(picture).stem().string();
    size_t dash = stem.find('-');
    // The loop below strips the padding but keeps the last digit, so 0000 reads 0. A name without
    // a dash has no number and is used whole.
    std::string number = dash == std::string::npos ? "" : stem.substr(0, dash);
    while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
    std::string rest = dash == std::string::npos ? stem : stem.substr(dash + 1);
    return run + " " + number + " " + rest;
}

bool readScript(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the script";
        return false;
    }
    char buf[4096];
    // The last read usually fails because the file ends before the buffer is full; gcount still
    // reports that tail, so it is appended before the loop ends.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (text.size() > kMaxScriptBytes) {
            error = path + ": script larger than 1 MiB";
            return false;
        }
    }
    return true;
}

// Plays one script, or a plain launch, in the calling process and leaves pictures, data and
// events.log in a folder named after the script. The shared store, audio and writable path are
// reset before and after, which matters when playIsolated could not fork and runs follow each
// other in one process.
StoryboardRun playOne(Application& app, const RunnerOptions& base, const std::string& script,
                      const fs::path& dir, double secondsWithoutScript) {
    StoryboardRun run;
    run.scriptPath = script;
    run.name = script.empty() ? "launch" : fs::path(script).stem().string();
    fs::path runDir = dir / run.name;
    std::error_code ec;
    fs::remove_all(runDir, ec);  // a folder of our own making: the last storyboard's
    fs::create_directories(runDir / "data", ec);

    // Reading and parsing come before the shared store and audio are touched, so a bad script
    // returns with run.error set and no game started.
    std::vector<ScriptCommand> commands;
    if (!script.empty()) {
        std::string text;
        if (!readScript(script, text, run.error) || !parseScript(text, script, commands, run.error))
            return run;
    }

    RunnerOptions o = base;
    o.play = false;
    o.headless = true;
    o.scriptPath = script;
    o.shotsDir = runDir.string();
    o.dataDir = (runDir / "data").string();
    // A photo the script takes stays with its run, out of the user's pictures.
    if (o.picturesDir.empty()) o.picturesDir = (runDir / "pictures").string();
    // Each run is a fresh install: its own store file, nothing heard before.
    SettingsStore::shared().close();
    AudioEngine::reset();
    FileUtils::get().setWritablePath(o.dataDir);
    MissingAssets::clear();

    std::ofstream events(runDir / "events.log", std::ios::binary);
    {
        // The inner block destroys the runner before the log output is taken away, so events from
        // its teardown still reach events.log.
        HeadlessRunner runner(o);
        // Flushed per line: a chapter that crashes leaves its log up to the crash.
        EventLog::shared().setOutput([&events](const std::string& line) { events << line << '\n' << std::flush; });
        if (!runner.start(app)) {
            run.error = "the game did not start";
        } else if (script.empty()) {
            runner.advance(secondsWithoutScript);
            run.completed = true;
        } else if (runner.runCommands(commands, run.error, script)) {
            // Let the last step's answer (a popup, a switch) reach the pictures.
            if (!runner.stopped()) runner.advance(2.0);
            // A script may end by quitting the game; that counts as completed only with status 0.
            run.completed = !runner.hasQuit() || runner.exitStatus() == 0;
            if (!run.completed) run.error = "the game quit with status " + std::to_string(runner.exitStatus());
        }
        for (auto& hook : RunnerHooks::shared().atEnd)
            if (hook) hook();
    }
    EventLog::shared().setOutput(nullptr);
    for (const auto& m : MissingAssets::entries()) events << "missing " << m.kind << " " << m.name << '\n';
    run.pictures = picturesIn(runDir);
    SettingsStore::shared().close();
    AudioEngine::reset();
    // Points the writable path back at the caller's data folder, for when this ran in the parent
    // itself.
    FileUtils::get().setWritablePath(base.dataDir);
    return run;
}

// Plays one run in a child process: a game that crashes in one chapter still leaves its
// pictures so far, and the other chapters are played.
StoryboardRun playIsolated(Application& app, const RunnerOptions& base, const std::string& script,
                           const fs::path& dir, double secondsWithoutScript) {
    StoryboardRun run;
    run.scriptPath = script;
    run.name = script.empty() ? "launch" : fs::path(script).stem().string();
    fs::path result = dir / run.name / "result";
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::cout.flush();
    std::cerr.flush();
    pid_t pid = fork();
    // When fork fails the script is still played, but in this process, where a crash ends the
    // whole program.
    if (pid < 0) return playOne(app, base, script, dir, secondsWithoutScript);
    if (pid == 0) {
        rlimit noCore{0, 0};  // a crash is reported, not dumped
        setrlimit(RLIMIT_CORE, &noCore);
        StoryboardRun r = playOne(app, base, script, dir, secondsWithoutScript);
        // The child ends with _exit, which skips the leak check at exit: run it here.
        if (sanitizers::leaksFound()) {
            r.completed = false;
            r.error = "LeakSanitizer found leaks (reported on standard error)";
        }
        {
            // The block closes the file before _exit, which runs no destructors and would lose
            // buffered text. The first line is 1 or 0, the rest is the error.
            std::ofstream out(result, std::ios::binary);
            out << (r.completed ? 1 : 0) << '\n' << r.error;
        }
        _exit(0);  // the parent owns everything else of the process
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(result, std::ios::binary);
    int flag = 0;
    if (in >> flag) {
        // Skips the newline after the flag; reading up to a NUL then takes the whole error, line
        // breaks included. A "0" line followed by "the game did not start" gives flag 0 and that
        // text.
        in.get();
        std::getline(in, run.error, '\0');
        run.completed = flag == 1;
    } else if (WIFSIGNALED(status)) {
        run.error = std::string("the game crashed (") + strsignal(WTERMSIG(status)) + ")";
    } else {
        run.error = "the run ended without a result";
    }
    in.close();
    std::error_code ec;
    fs::remove(result, ec);
    // Listed from the folder, since the child's own StoryboardRun is gone with its memory; a
    // crashed run still shows what it had taken.
    run.pictures = picturesIn(dir / run.name);
    return run;
}

// Engine diagnostics are "module: text"; those that report a failure are the ones a
// person at the terminal should see.
bool reportsAProblem(const std::string& kind, const std::string& text) {
    // "audio: cannot open the audio device" has the lower-case module name audio before its colon
    // and "cannot " after it, so it is shown. "audio: mixer open on driver dummy" holds none of
    // the words and stays in the log.
    if (kind != "log") return false;
    size_t colon = text.find(": ");
    if (colon == std::string::npos || colon == 0 || colon > 24) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::islower(static_cast<unsigned char>(text[i])) && text[i] != ' ') return false;
    // A game with no feed server is offline, its normal state: nothing to tell anyone.
    if (text.find("(offline: ", colon) != std::string::npos) return false;
    for (const char* word : {"cannot ", "no ", "refused", "ignored", "dropped", "too large", "not a ", "failed"})
        if (text.find(word, colon) != std::string::npos) return true;
    return false;
}

// Returns the session's exit status, 2 when the recording cannot be started, or -1 with whyNot
// filled in when no window opens, which runPlay takes as the signal to play a storyboard.
int runWindow(const RunnerOptions& options, Application& app, std::ostream& out, std::ostream& err,
              std::string& whyNot) {
    FileUtils::get().setWritablePath(options.dataDir);
    NetConfig::setServer(options.serverUrl);
    Random::shared().seed(options.seed);
    // The event log of a window session goes to a file in the user's data folder; the
    // terminal gets the start, the problems and the end.
    const std::string dataDir = FileUtils::get().getWritablePath();
    const std::string logPath = dataDir.empty() ? std::string() : dataDir + "events.log";
    std::ofstream logFile;
    if (!logPath.empty()) logFile.open(logPath, std::ios::binary | std::ios::trunc);
    EventLog& log = EventLog::shared();
    log.clear();
    log.setClock(nullptr);  // the director's time
    // An open that fails says why in the caller's one line; the problems of one that
    // succeeds (no sound device, say) follow the line that says the game is playing.
    bool echo = false;
    std::vector<std::string> heldBack;
    log.setOutput([&logFile, &err, &echo, &heldBack](const std::string& line) {
        if (logFile.is_open()) logFile << line << '\n' << std::flush;
        // "t=1.234 kind text"
        size_t a = line.find(' ');
        // Splits a line such as "t=1.234 log audio: cannot ..." at its first two spaces into the
        // kind, log, and the text after it. A line with fewer spaces goes to the file only.
        size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos || !reportsAProblem(line.substr(a + 1, b - a - 1), line.substr(b + 1))) return;
        if (echo) err << AppIdentity::name() << ": " << line.substr(b + 1) << std::endl;
        else heldBack.push_back(line.substr(b + 1));
    });
    // Sends engine messages into the event log under the kind "log", the one kind reportsAProblem
    // accepts.
    Log::setSink([](const std::string& line) { EventLog::shared().write("log", line); });
    Director::get().setSceneObserver(
        [](Scene* s) { EventLog::shared().write("scene", HeadlessRunner::sceneName(s)); });

    // --record: the session's input as the headless runner's script.
    InputRecorder recorder;
    if (!recorder.start(options.recordPath, options.seed)) {
        err << AppIdentity::name() << ": --record " << options.recordPath << ": cannot write it\n";
        return 2;
    }

    RunnerOptions windowOptions = options;
    windowOptions.shotsDir.clear();  // pictures are a headless affair
    for (auto& hook : RunnerHooks::shared().beforeLaunch)
        if (hook) hook(windowOptions);

    SdlFrontend::Options frontOptions;
    frontOptions.renderDriver = options.renderDriver;
    frontOptions.fps = options.fps;
    SdlFrontend front(frontOptions);
    int status = 1;
    if (front.open()) {
        echo = true;
        out << AppIdentity::name() << ": playing in a window (F11: fullscreen; " << front.describeOutput()
            << "); user data in "
            << (dataDir.empty() ? std::string("memory only") : dataDir);
        if (logFile.is_open()) out << "; event log in " << logPath;
        out << std::endl;
        for (const std::string& problem : heldBack) err << AppIdentity::name() << ": " << problem << std::endl;
        heldBack.clear();
        if (!logFile.is_open() && !logPath.empty()) err << AppIdentity::name() << ": cannot write " << logPath << "\n";
        status = front.run(app);
        log.write("quit", std::to_string(status));
        out << AppIdentity::name() << ": quit (" << status << ")" << std::endl;
    } else {
        status = -1;
        whyNot = front.openError();
    }
    // The game goes while the window and its sound are still there: every scene, the
    // actions its screens started, what waits in the release pool.
    Director::reset();
    // The log stays connected through the director's reset and this close, so lines written during
    // the teardown still reach the file.
    front.close();
    recorder.stop();
    Director::get().setSceneObserver(nullptr);
    Log::setSink(nullptr);
    log.setOutput(nullptr);
    return status;
}

}  // namespace

// The window is the default: only --headless without --play gives false, and --play wins when both
// are given.
bool isPlayRun(int argc, char** argv) {
    bool play = false, headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--play") == 0) play = true;
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    }
    return play || !headless;
}

bool haveDisplay() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY"); }

// A launch without a script has an empty scriptPath and does not count as a chapter, even when it
// completed.
size_t StoryboardReport::chaptersFinished() const {
    return size_t(std::count_if(runs.begin(), runs.end(),
                                [](const StoryboardRun& r) { return r.completed && !r.scriptPath.empty(); }));
}

size_t StoryboardReport::pictureCount() const {
    size_t n = 0;
    for (const auto& r : runs) n += r.pictures.size();
    return n;
}

std::vector<std::string> findPlaythroughScripts() {
    std::vector<fs::path> dirs;
    if (!AppIdentity::playScriptsDir().empty()) dirs.emplace_back(AppIdentity::playScriptsDir());
    // The first folder that exists decides, even when it holds no .txt file; the result is then
    // empty.
    for (const fs::path& dir : dirs) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<std::string> scripts;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".txt") scripts.push_back(it->path().string());
        std::sort(scripts.begin(), scripts.end(), countingOrder);
        return scripts;
    }
    return {};
}

StoryboardReport writeStoryboard(Application& app, const RunnerOptions& options,
                                 const std::vector<std::string>& scripts, const std::string& dir,
                                 double secondsWithoutScript) {
    StoryboardReport report;
    report.dir = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An empty script name asks for a plain launch, so the report has at least one run.
    if (scripts.empty()) report.runs.push_back(playIsolated(app, options, "", dir, secondsWithoutScript));
    for (const std::string& s : scripts)
        report.runs.push_back(playIsolated(app, options, s, dir, secondsWithoutScript));

    std::vector<ContactSheetEntry> entries;
    for (const auto& r : report.runs)
        for (const auto& p : r.pictures) entries.push_back({p, captionFor(r.name, p)});
    fs::path sheet = fs::path(dir) / "contact-sheet.png";
    // The old sheet goes first, so a failed write does not leave an earlier run's picture in its
    // place. contactSheet then stays empty, which runPlay turns into exit status 1.
    fs::remove(sheet, ec);
    if (writeContactSheet(entries, sheet.string())) report.contactSheet = sheet.string();
    return report;
}

int runPlay(const std::vector<std::string>& args, Application& app, std::ostream& out, std::ostream& err) {
    RunnerOptions options;
    if (int status = parseProgramArguments(args, options, out, err); status >= 0) return status;

    if (!options.headless) {
        std::string whyNot;
        if (!haveDisplay()) {
            whyNot = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        } else {
            int status = runWindow(options, app, out, err, whyNot);
            // Only -1 falls through to the storyboard; another status becomes the program's own.
            if (status != -1) return status;
        }
        err << AppIdentity::name() << ": " << whyNot << "; playing the story by itself into a storyboard instead"
            << std::endl;
    }

    std::vector<std::string> scripts;
    if (!options.scriptPath.empty()) scripts.push_back(options.scriptPath);
    else scripts = findPlaythroughScripts();
    std::string dir = !options.shotsDir.empty() ? options.shotsDir : defaultStoryboardDir(options);
    if (scripts.empty()) out << AppIdentity::name() << ": no playthrough scripts found; playing 30 s from launch\n";

    StoryboardReport report = writeStoryboard(app, options, scripts, dir);
    for (const auto& r : report.runs) {
        out << "  " << r.name << ": " << (r.completed ? "played to the end" : "stopped") << ", "
            << r.pictures.size() << " pictures";
        if (!r.error.empty()) out << " (" << r.error << ")";
        out << "\n";
    }
    out << AppIdentity::name() << ": storyboard in " << fs::absolute(dir).string() << " (" << report.pictureCount()
        << " pictures";
    if (!report.contactSheet.empty()) out << ", contact sheet " << fs::absolute(report.contactSheet).string();
    out << ")\n";
    if (!scripts.empty())
        out << AppIdentity::name() << ": " << report.chaptersFinished() << " of " << scripts.size()
            << " chapter scripts finished\n";
    else
        out << AppIdentity::name() << ": 0 chapters finished (no scripts)\n";
    // Success needs the contact sheet and every run completed, so one crashed chapter gives exit
    // status 1.
    bool ok = !report.contactSheet.empty() &&
              std::all_of(report.runs.begin(), report.runs.end(), [](const StoryboardRun& r) { return r.completed; });
    return ok ? 0 : 1;
}

int runPlay(int argc, char** argv, Application& app) {
    // Skips the program name; with argc 0 the list is empty instead of starting past the end of
    // argv.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return runPlay(args, app, std::cout, std::cerr);
}

}  // namespace eng
