// `cmake --install` into a fresh prefix, then the installed game run from somewhere else:
// it finds its pack beside itself (no build folder, no ENG_PACK_DIR) and plays chapter 1
// to its level-up popup with every asset there, and without a display writes its
// storyboard into the user's data folder; the launcher names the installed program and
// an icon that exists.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs `argv` in `cwd` without a shell, standard output and error to one file.
Outcome runIn(const fs::path& cwd, std::vector<std::string> argv, const fs::path& outFile) {
    Outcome r;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(outFile);
    std::stringstream s;
    s << in.rdbuf();
    r.out = s.str();
    return r;
}

std::string tail(const std::string& s, size_t n = 3000) { return s.size() > n ? s.substr(s.size() - n) : s; }

std::string desktopKey(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

TEST(Install, TheInstalledGameRunsHeadlessFromAnotherFolder) {
    char tmpl[] = "/tmp/pelora-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path tmp = tmpl, prefix = tmp / "prefix", elsewhere = tmp / "elsewhere";
    fs::create_directories(elsewhere);
    unsetenv("ENG_PACK_DIR");

    Outcome inst = runIn(tmp, {PELORA_CMAKE_COMMAND, "--install", PELORA_BINARY_DIR, "--prefix", prefix.string()},
                         tmp / "install.txt");
    ASSERT_EQ(inst.status, 0) << tail(inst.out);

    const fs::path program = prefix / "bin" / "pelora";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_TRUE(fs::exists(prefix / "share" / "pelora" / "pack" / "scenes" / "splashLandWick.csb.json"));
    EXPECT_FALSE(fs::exists(prefix / "share" / "pelora" / "pack" / ".bake-manifest.json")) << "a build file";
    const fs::path script = prefix / "share" / "pelora" / "scripts" / "chapter1.txt";
    ASSERT_TRUE(fs::exists(script));

    std::ifstream launcherFile(prefix / "share" / "applications" / "pelora.desktop");
    std::stringstream launcher;
    launcher << launcherFile.rdbuf();
    EXPECT_EQ(desktopKey(launcher.str(), "Exec"), program.string()) << "the launcher runs it without options";
    std::string icon = desktopKey(launcher.str(), "Icon");
    EXPECT_TRUE(!icon.empty() && fs::exists(icon)) << icon;
    EXPECT_EQ(desktopKey(launcher.str(), "Type"), "Application");

    Outcome version = runIn(elsewhere, {program.string(), "--version"}, tmp / "version.txt");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("pelora ") + PELORA_VERSION + "\n");

    Outcome play = runIn(elsewhere,
                         {program.string(), "--headless", "--strict-assets", "--seconds", "60", "--script",
                          script.string(), "--data-dir", (tmp / "data").string()},
                         tmp / "play.txt");
    EXPECT_EQ(play.status, 0) << tail(play.out);
    EXPECT_NE(play.out.find(" scene GamePlayScenceCookiesTaste\n"), std::string::npos) << tail(play.out);
    EXPECT_NE(play.out.find(" sound play congratulation.mp3 loop=0\n"), std::string::npos) << tail(play.out);
    EXPECT_EQ(play.out.find("missing "), std::string::npos) << tail(play.out);

    // Without a display it plays into a storyboard, which goes to the user's data folder:
    // the program's own folder is not the user's to write in.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::ofstream(tmp / "short.txt") << "wait 1.0\n";
    Outcome board = runIn(elsewhere, {program.string(), "--script", (tmp / "short.txt").string(), "--data-dir",
                                      (tmp / "data").string()},
                          tmp / "board.txt");
    EXPECT_EQ(board.status, 0) << tail(board.out);
    EXPECT_TRUE(fs::exists(tmp / "data" / "storyboard" / "short" / "0001-Policy.png")) << tail(board.out);
    EXPECT_FALSE(fs::exists(prefix / "bin" / "storyboard"));

    std::error_code ec;
    fs::remove_all(tmp, ec);
}

}  // namespace
