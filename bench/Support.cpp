/*
 * Starts other programs and collects their output or wall time, launches the game headless inside
 * this process, and works out the figures of a row. runProgram() and timeProgram() share spawn();
 * runChild() and besideSelf() depend on the path given to setSelf(), which must therefore be
 * called first.
 */
#include "bench/Support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/EventLog.h"

extern char** environ;

namespace fs = std::filesystem;

namespace bench {
namespace {
std::string& self() {
    static std::string path;
    return path;
}

// Starts args[0], which must be a path since PATH is not searched, with standard output on outFd
// and errors discarded. argv points into the strings of args. Answers -1 when the program cannot
// be started.
pid_t spawn(const std::vector<std::string>& args, int outFd) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
}  // namespace

void setSelf(const std::string& path) { self() = path; }

std::string dataDir() {
    // One folder a process, gone when it ends: every child run makes its own.
    struct Folder {
        fs::path path;
        Folder() {
            // In memory where the machine has it: the settings store syncs every write to
            // its device, and a disk's sync time says nothing about the game's own speed.
            std::error_code ec;
            fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
            path = base / ("pelora-bench-" + std::to_string(getpid()));
            fs::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            // The error code keeps a failed removal from throwing out of a destructor, which would
            // end the program.
            fs::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path.string() + "/";
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string chapterScript(int chapter) {
    return std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter" + std::to_string(chapter) + ".txt";
}

std::vector<int> storyChapters() {
    std::vector<int> out;
    for (int i = 1; i <= 10; ++i)
        if (fs::exists(chapterScript(i))) out.push_back(i);
    return out;
}

std::unique_ptr<eng::HeadlessRunner> launchGame(GameApplication& app) {
    eng::RunnerOptions options;
    options.headless = true;
    options.dataDir = dataDir();
    auto runner = std::make_unique<eng::HeadlessRunner>(options);
    // Silenced before the start, because a child's standard output carries the figures its parent
    // parses.
    eng::EventLog::shared().setOutput(nullptr);
    runner->start(app);
    return runner;
}

std::string runChild(const std::vector<std::string>& args) {
    std::vector<std::string> all{self()};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all);
}

std::string besideSelf(const std::string& name) { return (fs::path(self()).parent_path() / name).string(); }

std::string runProgram(const std::vector<std::string>& all) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = spawn(all, fds[1]);
    // The parent must drop its copy of the write end, or read() would never see the end of the
    // output. After a failed spawn this makes the loop end at once with an empty answer.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // Read to the end before waiting: a child that filled the pipe would otherwise block while the
    // parent waited for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return out;
}

// Timed from just before the spawn until the program has been reaped. Answers -1 if it did not
// start, was killed by a signal or exited with a non-zero status.
double timeProgram(const std::vector<std::string>& args) {
    int null = open("/dev/null", O_WRONLY);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = spawn(args, null);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    close(null);
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

void report(benchmark::State& state, double project, double peer, double goal) {
    state.counters["project"] = project;
    state.counters["peer"] = peer;
    state.counters["ratio"] = peer > 0 ? project / peer : 0;
    state.counters["goal"] = goal;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // An even count averages the middle two: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
