/*
 * Turns the program's argument list into a RunnerOptions and holds the process-wide RunnerHooks
 * object. parseRunnerArguments walks the list once, splits off an inline value, and matches the
 * name against a chain of comparisons; the numeric options go through strict helpers that write
 * their result only on success. Parsing stops at the first problem with a message in error, and
 * options read before it stay set in the caller's struct. The options are not reset first, so the
 * caller's struct supplies the defaults and a repeated option overrides the earlier one.
 */
#include "engine/backend/headless/RunnerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace eng {

// The object is built on the first call and lives until the process ends. RunnerHooks::clear()
// assigns over it in place, so references obtained earlier stay valid after a clear.
RunnerHooks& RunnerHooks::shared() {
    static RunnerHooks hooks;
    return hooks;
}

namespace {

bool parseSeconds(const std::string& s, double& out) {
    // The empty string must be refused here: strtod would convert nothing, return 0 and leave end
    // on the terminator, which the test below would take for a good number.
    if (s.empty() || s.size() > 32) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // A non-zero *end means text was left over, as in "5s". The isfinite test is needed because
    // strtod also accepts "inf" and "nan".
    if (errno || *end || !std::isfinite(v) || v < 0 || v > 1e7) return false;
    out = v;
    return true;
}

// A window's frame rate: a positive number up to 1000.
bool parseRate(const std::string& s, double& out) {
    double v = 0;
    // Zero passes parseSeconds but is refused here, because fps == 0 in RunnerOptions already
    // means that no rate was given.
    if (!parseSeconds(s, v) || v <= 0 || v > 1000) return false;
    out = v;
    return true;
}

bool parseSeed(const std::string& s, uint64_t& out) {
    // Twenty digits is the length of the largest 64-bit value, 18446744073709551615.
    if (s.empty() || s.size() > 20) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        uint64_t d = uint64_t(c - '0');
        // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently.
        // With v = 1844674407370955161, the digit 5 gives a limit of 1844674407370955161 and
        // passes, while 6 gives 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

}  // namespace

bool parseRunnerArguments(const std::vector<std::string>& args, RunnerOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // The split is at the first '=', so "--script=a=b" yields the value "a=b". Only names
        // starting with "--" are split; "-h=x" stays whole and ends up as an unknown option.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto flag = [&](bool& b) {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            b = true;
            return true;
        };
        // Must be called at most once per option, because it moves i past the value. The next
        // argument is taken whatever it looks like, even when it starts with dashes.
        auto takeValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };

        if (name == "--headless") { if (!flag(o.headless)) return false; }
        else if (name == "--play") { if (!flag(o.play)) return false; }
        else if (name == "--strict-assets") { if (!flag(o.strictAssets)) return false; }
        else if (name == "--demo-ads") { if (!flag(o.demoAds)) return false; }
        else if (name == "--help" || name == "-h") { if (!flag(o.help)) return false; }
        else if (name == "--version") { if (!flag(o.version)) return false; }
        else if (name == "--seconds") {
            if (!takeValue()) return false;
            if (!parseSeconds(value, o.seconds)) {
                error = "--seconds: not a number of seconds: '" + value + "'";
                return false;
            }
        } else if (name == "--seed") {
            if (!takeValue()) return false;
            if (!parseSeed(value, o.seed)) {
                error = "--seed: not a non-negative 64-bit integer: '" + value + "'";
                return false;
            }
        } else if (name == "--fps") {
            if (!takeValue()) return false;
            if (!parseRate(value, o.fps)) {
                error = "--fps: not a frame rate above 0 and up to 1000: '" + value + "'";
                return false;
            }
        } else if (name == "--script" || name == "--data-dir" || name == "--shots" || name == "--server" ||
                   name == "--pictures-dir" || name == "--record" || name == "--render-driver") {
            if (!takeValue()) return false;
            // Catches both "--script=" and an empty separate argument. An empty string in these
            // fields means "not given", so it cannot be accepted as a value.
            if (value.empty()) {
                error = name + " needs a value";
                return false;
            }
            // picturesDir is the fallback of this chain. A name added to the condition above needs
            // its own arm here, or its value would land in picturesDir.
            std::string& slot = name == "--script"     ? o.scriptPath
                                : name == "--data-dir" ? o.dataDir
                                : name == "--shots"    ? o.shotsDir
                                : name == "--server"   ? o.serverUrl
                                : name == "--record"   ? o.recordPath
                                : name == "--render-driver" ? o.renderDriver
                                                       : o.picturesDir;
            slot = value;
        } else {
            // Quotes args[i] rather than name, so the message shows the argument as typed,
            // including any "=value" part.
            error = "unknown option '" + args[i] + "'";
            return false;
        }
    }
    return true;
}

// The defaults quoted in this text, such as seed 1 and 30 minutes, are written out by hand and
// have to be changed together with RunnerOptions.
std::string runnerUsage(const std::string& program) {
    return "usage: " + program + " [options]\n"
           "Without options the game opens in a window; without a display it plays the story\n"
           "by itself and writes a storyboard of pictures.\n"
           "  --headless         run without a window, in virtual time, and print the event\n"
           "                     log (t=SECONDS KIND ...) on standard output\n"
           "  --play             the interactive run (the default); with --headless, the\n"
           "                     storyboard\n"
           "  --monkey           random play that looks for crashes and dead ends\n"
           "                     (make monkey; " + program + " --monkey --help)\n"
           "  --seconds N        stop after N seconds of virtual time (default: when the\n"
           "                     game quits, at most 30 minutes)\n"
           "  --script FILE      input script, one command a line (# starts a comment):\n"
           "                       wait S | tap P | down P | move P | up P | cancel P |\n"
           "                       drag P P [S] | key back | background | foreground |\n"
           "                       shot NAME\n"
           "                     a point P is 'X Y' in design coordinates or @NAME/NAME...\n"
           "  --seed N           seed of the random source (default 1)\n"
           "  --data-dir DIR     the writable directory (settings, captures, the window's log)\n"
           "  --strict-assets    exit non-zero if any asset was missing\n"
           "  --shots DIR        where screenshots (the storyboard) are written\n"
           "  --server URL       the feed server\n"
           "  --pictures-dir DIR where saved photos go (default: the user's pictures\n"
           "                     folder)\n"
           "  --demo-ads         show a drawn placeholder where a banner advertisement would be\n"
           "  --record FILE      in the window: write the session's input as a script that\n"
           "                     --headless --script FILE plays back to the same game\n"
           "  --render-driver NAME in the window: SDL's render driver (software, opengl,\n"
           "                     opengles2); default an accelerated one, or software when the\n"
           "                     only OpenGL is a software rasteriser (llvmpipe)\n"
           "  --fps N            in the window: frames a second (default the display's rate,\n"
           "                     60 when it does not say); the game itself steps every 1/30 s\n"
           "  --version          print the version and exit\n";
}

}  // namespace eng
