// The interactive run: `PROGRAM` with no options, or `PROGRAM --play` (`make play` for
// the game).
//
// With a display (DISPLAY or WAYLAND_DISPLAY set, a window SDL can show, and no
// --headless) the game opens in a window (SdlFrontend) with sound. The event log goes
// to "events.log" in the user's data folder; standard output gets a line saying where
// that is, and standard error the log lines that report a problem.
// When the window closes, the game is torn down (Director::reset) before the program ends.
//
// Without one (it says why in one line), the game plays itself: one headless run per playthrough script (every
// *.txt of AppIdentity::playScriptsDir(), in name order, or just --script FILE), each from a
// fresh launch and a fresh data folder, and when there is no script one run of 30 s of
// virtual time from launch. Each run is a child process of its own, so a game that
// crashes in one chapter costs only that chapter. Every run leaves under the storyboard
// folder (--shots DIR, else "storyboard" beside the program in a build folder, or in the
// user's data folder for an installed program):
//   NAME/NNNN-<scene or shot>.png   a picture at every scene switch and `shot` command
//   NAME/events.log                 the run's event log
//   NAME/pictures/                  the photos the run saved (unless --pictures-dir)
// and the folder gets one contact-sheet.png of every picture. At the end it prints
// where the storyboard is and how many chapter scripts were played to their end.
//
// The user's data (settings store, captures) goes to --data-dir, else the per-user data
// folder (FileUtils); the storyboard runs never touch it: each uses NAME/data. Photos
// go to --pictures-dir, else the user's pictures folder (the window) or NAME/pictures (the
// storyboard runs).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/backend/headless/RunnerOptions.h"

namespace eng {

class Application;

// True unless the arguments ask for the headless runner (--headless without --play):
// the program's main hands these runs here.
bool isPlayRun(int argc, char** argv);
// True when a display is there to open a window on.
bool haveDisplay();

struct StoryboardRun {
    std::string name;        // the script's file name without .txt, or "launch"
    std::string scriptPath;  // "" for the run without a script
    bool completed = false;  // the script ran to its last line without an error
    std::string error;       // the script error or the crash, when there was one
    std::vector<std::string> pictures;  // PNG files written, in order
};

struct StoryboardReport {
    std::string dir;
    std::string contactSheet;  // "" when none could be written
    std::vector<StoryboardRun> runs;
    size_t chaptersFinished() const;
    size_t pictureCount() const;
};

// The headless half; the pictures come from the runner's shot hooks (installShotHooks),
// which must be installed once beforehand, as the program's main does. `options` gives the seed, --strict-assets, --server and, through
// scriptPath, a single script; `scripts` the scripts to play ("" entries are not
// allowed). The storyboard goes to `dir`.
StoryboardReport writeStoryboard(Application& app, const RunnerOptions& options,
                                 const std::vector<std::string>& scripts, const std::string& dir,
                                 double secondsWithoutScript = 30.0);

// The playthrough scripts the game named (every *.txt in AppIdentity::playScriptsDir()),
// in counting order (chapter9 before chapter10); empty when there are none.
std::vector<std::string> findPlaythroughScripts();

// The whole `--play` program; `args` without the program name.
int runPlay(const std::vector<std::string>& args, Application& app, std::ostream& out,
            std::ostream& err);
int runPlay(int argc, char** argv, Application& app);

}  // namespace eng
