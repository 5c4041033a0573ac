// The game program as a person starts it: `--version`, folders it cannot use, no asset
// pack, and no display (unset, or naming an X server that is not there). Each failure is
// one clear message; none of them opens a window or plays where nobody can see it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/window/x_server.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(PELORA_BINARY_DIR) + "/pelora";

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome run(std::vector<std::string> args) {
    Outcome r;
    args.insert(args.begin(), kProgram);
    r.status = wintest::runProgram(args, &r.out, &r.err);
    return r;
}

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Environment variables for the life of the object (unset when a value is null).
class Env {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        char tmpl[] = "/tmp/pelora-program-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ / "a-file") << "not a folder";
        std::ofstream(dir_ / "short.txt") << "wait 1.0\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(Program, VersionIsTheProjectsVersion) {
    for (const char* mode : {"", "--headless"}) {
        SCOPED_TRACE(mode);
        Outcome r = run(*mode ? std::vector<std::string>{mode, "--version"} : std::vector<std::string>{"--version"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string("pelora ") + PELORA_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// A folder the program cannot make or write is the user's mistake: status 2 and a
// message naming it, before anything runs, in the window's mode as in the runner's.
TEST_F(Program, AnUnusableDataOrShotsFolderIsAnErrorWithStatusTwo) {
    struct Case {
        std::string option, folder, why;
    };
    const Case cases[] = {
        {"--data-dir", "/proc/pelora-cannot-be-made", "cannot create the folder"},
        {"--data-dir", (dir_ / "a-file").string(), "not a folder"},
        {"--shots", (dir_ / "a-file" / "below").string(), "cannot create the folder"},
        {"--shots", (dir_ / "a-file").string(), "not a folder"},
        // A name the system refuses outright (found by the command-line fuzz target: the
        // check used to throw out of the program).
        {"--data-dir", (dir_ / std::string(300, 'x')).string(), "cannot create the folder"},
    };
    Env env;
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    for (const Case& c : cases) {
        for (bool headless : {true, false}) {
            SCOPED_TRACE(c.option + " " + c.folder + (headless ? " --headless" : ""));
            std::vector<std::string> args = {c.option, c.folder, "--seconds", "1"};
            if (headless) args.insert(args.begin(), "--headless");
            Outcome r = run(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.rfind("pelora: " + c.option + " " + c.folder + ": " + c.why, 0), 0u) << r.err;
            EXPECT_EQ(lines(r.err), 1u) << r.err;
            EXPECT_EQ(r.out, "") << "something ran";
        }
    }
}

// No pack where the program looks: a message naming every place, status 1, and with a
// display no window (a black window would be all there is to see).
TEST_F(Program, WithoutAnAssetPackItSaysWhereItLookedAndOpensNothing) {
    wintest::Xvfb x;
    std::string error;
    ASSERT_TRUE(x.start(error)) << error;
    Env env;
    env.set("DISPLAY", x.display().c_str());
    env.set("SDL_AUDIODRIVER", "dummy");
    env.set("ENG_PACK_DIR", (dir_ / "no-pack-here").c_str());
    for (const char* mode : {"", "--headless"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"--data-dir", (dir_ / "data").string()};
        if (*mode) args.push_back(mode);
        Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("pelora: no asset pack found"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find((dir_ / "no-pack-here").string()), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    wintest::XClient client(x.display());
    ASSERT_TRUE(client.ok());
    EXPECT_TRUE(client.windowsNamed("Pelora").empty());
}

// No display, or one that is not there: one line says so, then the story plays itself
// into a storyboard, as without options `make play` does on a machine with no screen.
TEST_F(Program, WithoutAUsableDisplayItSaysSoOnceAndWritesTheStoryboard) {
    // A display number no X server listens on.
    int free = 4000 + int(getpid() % 1000);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free))) ++free;
    const std::string stale = ":" + std::to_string(free);
    struct Case {
        const char* name;
        const char* display;
        std::string says;
    };
    const Case cases[] = {
        {"unset", nullptr, "pelora: no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
        {"stale", stale.c_str(), "pelora: no display (DISPLAY=" + stale + " cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
        env.set("DISPLAY", c.display);
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("SDL_VIDEODRIVER", nullptr);
        fs::path board = dir_ / (std::string("board-") + c.name);
        Outcome r = run({"--script", (dir_ / "short.txt").string(), "--shots", board.string(), "--data-dir",
                     (dir_ / "data").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("; playing the story by itself into a storyboard instead\n"), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err), 1u) << r.err;
        EXPECT_TRUE(fs::exists(board / "short" / "0001-Policy.png"));
        EXPECT_NE(r.out.find("storyboard in " + board.string()), std::string::npos) << r.out;
    }
}

}  // namespace
