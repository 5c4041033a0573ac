// The options of a run of the game program, and the hooks through which other modules
// take part in a headless run (screenshots, storyboards, the data folder, the server).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct RunnerOptions {
    bool headless = false;       // --headless: no window, virtual time, the event log printed
    bool play = false;           // --play: the interactive run (what no options mean too)
    double seconds = -1;         // --seconds N: virtual time limit; < 0 = none given
    std::string scriptPath;      // --script FILE: input script
    uint64_t seed = 1;           // --seed N: seed of the shared random source
    std::string dataDir;         // --data-dir DIR: the writable directory; "" = default
    bool strictAssets = false;   // --strict-assets: fail when an asset was missing
    std::string shotsDir;        // --shots DIR: where screenshots go
    std::string serverUrl;       // --server URL: the feed server
    std::string picturesDir;     // --pictures-dir DIR: where the platform side saves photos;
                                 // "" = the user's pictures folder
    bool demoAds = false;        // --demo-ads: the platform stand-in shows a placeholder banner
    std::string recordPath;      // --record FILE: the window session's input, as a script
    std::string renderDriver;    // --render-driver NAME: the window's SDL render driver;
                                 // "" = an accelerated one unless it is a software rasteriser
    double fps = 0;              // --fps N: the window's frames a second; 0 = the display's rate
    bool help = false;           // --help
    bool version = false;        // --version

    // A run without --seconds stops after this much virtual time (30 minutes).
    static constexpr double kDefaultSeconds = 30 * 60;
};

// Parses the program's arguments (without the program name). False with a message for
// an unknown option, a missing value or a bad number. Both `--opt VALUE` and
// `--opt=VALUE` are accepted.
bool parseRunnerArguments(const std::vector<std::string>& args, RunnerOptions& out,
                          std::string& error);
// The --help text.
std::string runnerUsage(const std::string& program);

// Process-wide hooks; modules install them before the run starts (the program's main or
// the game's application object does the wiring).
struct RunnerHooks {
    static RunnerHooks& shared();

    // Called with the options once the engine is set up, before the game launches.
    std::vector<std::function<void(const RunnerOptions&)>> beforeLaunch;
    // After every frame.
    std::vector<std::function<void()>> afterFrame;
    // Once at the end of the run, before the exit status is decided.
    std::vector<std::function<void()>> atEnd;
    // The script command `shot NAME`; without a hook the command does nothing.
    std::function<void(const std::string& name)> shot;

    void clear() { *this = RunnerHooks(); }
};

}  // namespace eng
