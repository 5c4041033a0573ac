// The storyboard scripts played through the game program itself, in strict-assets mode:
// chapter 1 twice with the same bytes, and chapter 7 to its photo and hand-over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Starts the program with an argument vector (no shell), its standard output into
// `outFile`; 0 when it could not be started.
pid_t startProgram(const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the program to its end and collects its standard output.
Result runProgram(const std::vector<std::string>& args, const fs::path& outFile) {
    Result r;
    if (pid_t pid = startProgram(args, outFile)) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.out = readAll(outFile);
    return r;
}

// FNV-1a, 64 bits: a fingerprint of a whole event log.
uint64_t fingerprint(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The chapter-1 script's log, frozen. A change of behaviour anywhere on this path (a
// sound, a switch, a bridge message, a frame of timing) changes it: when that change is
// meant, put the new value here in the same commit and say why in its message.
constexpr uint64_t kChapterOneLog = 0xcbe7a060f88c441eull;

}  // namespace

TEST(ScriptProgram, ChapterOneScriptReachesTheLevelUpPopupWithEveryAssetFound) {
    fs::path work = fs::temp_directory_path() / ("pelora-script-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::string program = std::string(PELORA_BINARY_DIR) + "/pelora";
    std::string script = std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter1.txt";
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        fs::path data = work / ("data" + std::to_string(i));
        fs::create_directories(data);
        Result r = runProgram({program, "--headless", "--strict-assets", "--seconds", "60", "--script", script,
                               "--data-dir", data.string()},
                              work / ("out" + std::to_string(i) + ".txt"));
        ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        EXPECT_NE(r.out.find(" scene GamePlayScenceCookiesTaste\n"), std::string::npos);
        EXPECT_NE(r.out.find(" sound play congratulation.mp3 loop=0\n"), std::string::npos);
        outputs[i] = r.out;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(fingerprint(outputs[0]), kChapterOneLog)
        << std::hex << "the chapter-1 log changed: 0x" << fingerprint(outputs[0]);
    fs::remove_all(work);
}

// Chapter 7's storyboard script through the program: from the map to a photo and the
// hand-over, every asset found; the photo lands in the pictures folder the run names.
TEST(ScriptProgram, ChapterSevenScriptTakesAPhotoAndHandsTheBouquetOver) {
    fs::path work = fs::temp_directory_path() / ("pelora-script7-" + std::to_string(getpid()));
    fs::create_directories(work / "data");
    std::string program = std::string(PELORA_BINARY_DIR) + "/pelora";
    std::string script = std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter7.txt";
    Result r = runProgram({program, "--headless", "--strict-assets", "--seconds", "60", "--script", script, "--data-dir",
                           (work / "data").string(), "--pictures-dir", (work / "Pictures").string()},
                          work / "out.txt");
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_NE(r.out.find(" scene GamePlayScenceMotherDay\n"), std::string::npos);
    size_t sent = r.out.find(R"( bridge out {"calling_method_name":"savePhoto"})");
    size_t saved = r.out.find(" bridge gallery saved " + (work / "Pictures" / "pelora-photo-001.png").string());
    EXPECT_NE(sent, std::string::npos);
    EXPECT_NE(saved, std::string::npos);
    EXPECT_LT(sent, saved);
    EXPECT_TRUE(fs::is_regular_file(work / "Pictures" / "pelora-photo-001.png"));
    EXPECT_NE(r.out.find(" sound play popups2/mother's day/customer-popups (2).mp3 loop=0\n"), std::string::npos)
        << "the invitation after the hand-over";
    fs::remove_all(work);
}

// A run that dies (here SIGKILL, which no handler sees) leaves its event log on disk up to
// its last moment: each line is written out as it happens, not when a buffer fills.
TEST(ScriptProgram, TheEventLogIsOnDiskWhileTheGameRuns) {
    fs::path work = fs::temp_directory_path() / ("pelora-killed-" + std::to_string(getpid()));
    fs::create_directories(work / "data");
    fs::path out = work / "out.txt";
    std::string program = std::string(PELORA_BINARY_DIR) + "/pelora";
    // Far more virtual time than it plays before the kill: the main menu waits idle.
    pid_t pid = startProgram({program, "--headless", "--seconds", "10000000", "--data-dir", (work / "data").string()},
                             out);
    ASSERT_GT(pid, 0);
    std::string text;
    for (int i = 0; i < 600 && text.find(" scene MainMenu\n") == std::string::npos; ++i) {
        usleep(50 * 1000);
        text = readAll(out);
    }
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFSIGNALED(st));
    text = readAll(out);
    EXPECT_NE(text.find(" scene Policy\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" log load next scene crash\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" scene MainMenu\n"), std::string::npos) << text;
    fs::remove_all(work);
}
