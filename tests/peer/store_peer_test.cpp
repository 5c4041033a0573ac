// The settings store against a real SQLite file and a real kill: a child process writes
// a long burst and is killed with SIGKILL in the middle of it. The file must open again
// and hold, for every key, exactly what the writes acknowledged so far left there (plus
// at most the one write that was under way).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/SettingsStore.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr int kKeysPerType = 4;
constexpr int kKeys = 3 * kKeysPerType;
constexpr uint32_t kMaxWrites = 2000000;  // the child stops by itself if never killed

using Value = std::variant<bool, int, std::string>;

std::string keyName(int k) {
    static const char* kinds[] = {"flag_", "count_", "text_"};
    return kinds[k / kKeysPerType] + std::to_string(k % kKeysPerType);
}

// Write number w (0-based) of the burst: which key, and its value. Round 0 is the state
// before the burst. Texts are long so that one value spans several database pages.
int keyOf(uint32_t w) { return static_cast<int>(w % kKeys); }
Value valueOf(int key, uint32_t round) {
    switch (key / kKeysPerType) {
        case 0: return round % 2 == 1;
        case 1: return static_cast<int>(round);
        default: return "round " + std::to_string(round) + ":" +
                        std::string(1500 + (round % 5) * 1100, static_cast<char>('a' + key % 26));
    }
}
uint32_t roundOf(uint32_t w) { return w / kKeys + 1; }

void write(SettingsStore& s, int key, const Value& v) {
    const std::string name = keyName(key);
    if (auto* b = std::get_if<bool>(&v)) s.setBool(name, *b);
    else if (auto* i = std::get_if<int>(&v)) s.setInteger(name, *i);
    else s.setString(name, std::get<std::string>(v));
}

Value read(SettingsStore& s, int key) {
    const std::string name = keyName(key);
    switch (key / kKeysPerType) {
        case 0: return s.getBool(name, false);
        case 1: return s.getInteger(name, -1);
        default: return s.getString(name, "<absent>");
    }
}

// The store's contents after the first `prefix` writes of the burst.
std::vector<Value> expectedAfter(uint32_t prefix) {
    std::vector<Value> v;
    for (int k = 0; k < kKeys; ++k) v.push_back(valueOf(k, 0));
    uint32_t from = prefix > kKeys ? prefix - kKeys : 0;  // only the last round matters
    for (uint32_t w = from; w < prefix; ++w) v[keyOf(w)] = valueOf(keyOf(w), roundOf(w));
    return v;
}

std::string describe(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    const std::string& s = std::get<std::string>(v);
    return "\"" + s.substr(0, s.find(':')) + "...\" (" + std::to_string(s.size()) + " bytes)";
}

// The child: writes the burst, telling the parent through `ackFd` after each write has
// returned.
[[noreturn]] void burst(const std::string& path, int ackFd) {
    SettingsStore& s = SettingsStore::shared();
    if (!s.open(path)) _exit(3);
    for (uint32_t w = 0; w < kMaxWrites; ++w) {
        write(s, keyOf(w), valueOf(keyOf(w), roundOf(w)));
        uint32_t done = w + 1;
        if (::write(ackFd, &done, sizeof done) != sizeof done) _exit(4);
    }
    _exit(0);
}

class StoreKillTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/store-kill-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/settings.sqlite";
    }
    void TearDown() override {
        SettingsStore::shared().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_, path_;
};

TEST_P(StoreKillTest, KilledWriterLeavesEachKeyWithTheOldOrTheNewValue) {
    const uint32_t killAfter = GetParam();
    SettingsStore& s = SettingsStore::shared();
    ASSERT_TRUE(s.open(path_));
    for (int k = 0; k < kKeys; ++k) write(s, k, valueOf(k, 0));
    s.close();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        burst(path_, fds[1]);
    }
    close(fds[1]);

    // Let the burst run until `killAfter` writes are acknowledged, then kill it while
    // it keeps writing.
    uint32_t acked = 0, ack = 0;
    while (acked < killAfter) {
        ssize_t n = ::read(fds[0], &ack, sizeof ack);
        if (n < 0 && errno == EINTR) continue;
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof ack)) << "the child stopped before being killed";
        acked = ack;
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // Acknowledgements that were still in the pipe count too.
    ssize_t n;
    while ((n = ::read(fds[0], &ack, sizeof ack)) == static_cast<ssize_t>(sizeof ack)) acked = ack;
    close(fds[0]);

    // The file opens and passes SQLite's own check.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "ok");
    sqlite3_finalize(q);
    sqlite3_close(db);

    ASSERT_TRUE(s.open(path_)) << "the store opens the file after the kill";
    std::vector<Value> found;
    for (int k = 0; k < kKeys; ++k) found.push_back(read(s, k));
    // Every acknowledged write is there, and nothing torn: the state is the one after
    // `acked` writes, or after `acked + 1` when the kill came after a commit but before
    // its acknowledgement.
    const std::vector<Value> atAck = expectedAfter(acked), oneMore = expectedAfter(acked + 1);
    if (found != atAck && found != oneMore) {
        for (int k = 0; k < kKeys; ++k) {
            ADD_FAILURE() << keyName(k) << ": found " << describe(found[k]) << ", expected "
                          << describe(atAck[k]) << " or " << describe(oneMore[k]);
        }
    }
    // The store goes on working on the recovered file.
    s.setInteger(keyName(kKeysPerType), -5);
    s.close();
    ASSERT_TRUE(s.open(path_));
    EXPECT_EQ(s.getInteger(keyName(kKeysPerType), 0), -5);
}

// Kill points from early in the burst (the first rounds) to well into it.
INSTANTIATE_TEST_SUITE_P(AfterWrites, StoreKillTest, ::testing::Values(1u, 37u, 500u, 3001u));

}  // namespace
