// The monkey: a seeded random player of the real program, headless, in virtual time.
//
// Each run is a fresh install launched from the first scene: a child plays it with taps
// (mostly on visible nodes, buttons first), drags between nodes, fingers held down and
// moved about, the back key, trips to the background, and waits. Every action is written
// as an input-script line (Script.h) before it is made, so the script of a run replays it
// exactly: `PROGRAM --headless --seed SEED --data-dir EMPTY_FOLDER --script script.txt`.
//
// A run fails on
//   a crash or a sanitizer report   (the child dies; its script and event log go up to
//                                     the action that killed it)
//   a dead end                       one scene for deadEndSeconds (180) of virtual time
//                                     that a round of systematic input cannot leave: the
//                                     back key, a tap on every visible node, a grid of
//                                     taps over the screen, drags from node to node
//   leaks                            (LeakSanitizer builds: checked at the end of a run)
//   a quit with a non-zero status
// and its folder is kept under the output folder: script.txt, events.log, stderr.txt,
// result.txt. Passing runs leave nothing (unless keepAll).
//
//   PROGRAM --monkey [--hours H] [--run-minutes M] [--seed S] [--jobs N] [--out DIR]
//                    [--keep-all] [--dead-end-seconds S]
// plays runs of M virtual minutes (30) with seeds S, S+1, ... (1) until H virtual hours
// (1) are played, N at a time (1), and prints what it found; exit status 1 when any run
// failed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/backend/headless/RunnerOptions.h"

namespace eng {

class Application;

struct MonkeyOptions {
    double hours = 1.0;            // virtual hours in all
    double runMinutes = 30.0;      // virtual minutes per run
    uint64_t seed = 1;             // seed of the first run (the game's and the monkey's)
    int jobs = 1;                  // runs at a time, each a child process
    std::string outDir;            // where failing runs are kept; "" = "monkey" beside the program
    bool keepAll = false;          // keep the folder of every run
    double deadEndSeconds = 180.0; // time in one scene before the systematic round
    bool help = false;
};

struct MonkeyRun {
    enum class Outcome { Played, Quit, DeadEnd, Crash, Leaks, Error };
    Outcome outcome = Outcome::Played;
    uint64_t seed = 0;
    double seconds = 0;        // virtual seconds played
    std::string scene;         // the scene it ended in (for a dead end: the one it could not leave)
    std::string detail;        // what went wrong, in words
    uint64_t actions = 0;      // script lines written
    uint64_t sceneSwitches = 0;
    std::string dir;           // the run's folder ("" once removed)

    bool failed() const { return outcome != Outcome::Played && outcome != Outcome::Quit; }
};

// Plays one run in this process: launches `app` in a headless runner made with `options`
// (seed, data folder, and seconds as the length of the run), plays random input and
// writes each action to `script` (flushed line by line) and each event-log line to
// `events` (when given). Ends at the time limit, a quit, or a dead end.
MonkeyRun playMonkeyRun(Application& app, const RunnerOptions& options, double deadEndSeconds,
                        std::ostream& script, std::ostream* events);

// True when the arguments hold --monkey (the program's main hands those runs here).
bool isMonkeyRun(int argc, char** argv);
// Parses the monkey's arguments (without the program name); false with a message.
bool parseMonkeyArguments(const std::vector<std::string>& args, MonkeyOptions& out, std::string& error);
std::string monkeyUsage(const std::string& program);

// The whole --monkey program: runs in child processes, the summary on `out`.
int runMonkey(const std::vector<std::string>& args, Application& app, std::ostream& out, std::ostream& err);
int runMonkey(int argc, char** argv, Application& app);

}  // namespace eng
