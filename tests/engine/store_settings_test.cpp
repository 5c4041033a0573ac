#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class SettingsStoreTest : public ::testing::Test {
public:  // the case tables below reach the helpers through a reference
    void SetUp() override {
        char tmpl[] = "/tmp/store-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/settings.sqlite";
        Log::clear();
    }
    void TearDown() override {
        Engine::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Log::clear();
    }

    SettingsStore& store() { return SettingsStore::shared(); }

    void reopen() {
        store().close();
        ASSERT_TRUE(store().open(path_));
    }

    bool logHas(const std::string& part) {
        const auto& lines = Log::lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    void writeFile(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::string readFile() {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Reads the stored text of a key through a connection of its own, bypassing the store.
    std::string rawValue(const std::string& key) {
        sqlite3* db = nullptr;
        std::string out = "<absent>";
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT CAST(value AS TEXT) FROM settings WHERE key = ?1", -1, &q,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(q) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            }
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return out;
    }

    // The store's damaged copies beside its file.
    std::vector<fs::path> damagedCopies() {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            if (name.rfind("settings.sqlite.damaged-", 0) == 0 && name.find("-wal") == std::string::npos)
                out.push_back(e.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string dir_, path_;
    sqlite3* locker_ = nullptr;  // another connection holding a lock
};

TEST_F(SettingsStoreTest, ValuesSurviveReopening) {
    ASSERT_TRUE(store().open(path_));
    EXPECT_TRUE(store().isPersistent());
    static const char kOdd[] = "a\0b\xff\n\"'; DROP TABLE settings; --";
    const std::string binary(kOdd, sizeof kOdd - 1);
    store().setBool("soundState", true);
    store().setBool("scene_1", false);
    store().setInteger("totalCoins", 20);
    store().setInteger("min", INT_MIN);
    store().setInteger("max", INT_MAX);
    store().setString("rulesMetaResponce", "a=on|b=off|c=2");
    store().setString("empty", "");
    store().setString("bytes", binary);
    store().setString(binary, "key with odd bytes");
    reopen();
    EXPECT_TRUE(store().getBool("soundState", false));
    EXPECT_FALSE(store().getBool("scene_1", true));
    EXPECT_TRUE(store().contains("scene_1"));
    EXPECT_EQ(store().getInteger("totalCoins", -1), 20);
    EXPECT_EQ(store().getInteger("min", 0), INT_MIN);
    EXPECT_EQ(store().getInteger("max", 0), INT_MAX);
    EXPECT_EQ(store().getString("rulesMetaResponce", "NULL"), "a=on|b=off|c=2");
    EXPECT_EQ(store().getString("empty", "NULL"), "");
    EXPECT_EQ(store().getString("bytes", ""), binary);
    EXPECT_EQ(store().getString(binary, ""), "key with odd bytes");
}

TEST_F(SettingsStoreTest, EveryWriteIsInTheFileBeforeTheSetterReturns) {
    ASSERT_TRUE(store().open(path_));
    store().setInteger("useCase", 2);
    EXPECT_EQ(rawValue("useCase"), "2");
    store().setInteger("useCase", 3);
    EXPECT_EQ(rawValue("useCase"), "3");
    store().setString("adImagePath", "/data/adImage.png");
    EXPECT_EQ(rawValue("adImagePath"), "/data/adImage.png");
    store().setBool("touchState", false);
    EXPECT_EQ(rawValue("touchState"), "0");
}

// A launch replays the journal the last run left (the game never closes its store): it is
// folded back into the file as it grows, so that replay stays short however long the game
// was played. Hundreds of writes, as an afternoon of play makes, stay within 64 pages.
TEST_F(SettingsStoreTest, TheJournalStaysShortHoweverManyWrites) {
    ASSERT_TRUE(store().open(path_));
    for (int i = 0; i < 300; ++i) store().setInteger("score" + std::to_string(i % 40), i);
    std::error_code ec;
    auto journal = fs::file_size(path_ + "-wal", ec);
    ASSERT_FALSE(ec) << "the store runs with a write-ahead journal";
    EXPECT_LE(journal, uintmax_t(32 + 70 * (24 + 4096)));
    reopen();
    EXPECT_EQ(store().getInteger("score19", -1), 299);
    EXPECT_EQ(store().getInteger("score20", -1), 260);
}

TEST_F(SettingsStoreTest, AbsentKeysAnswerTheDefault) {
    ASSERT_TRUE(store().open(path_));
    store().setInteger("other", 7);
    EXPECT_TRUE(store().getBool("touchState", true));
    EXPECT_FALSE(store().getBool("touchState", false));
    EXPECT_EQ(store().getInteger("load", 5), 5);
    EXPECT_EQ(store().getString("exitImagePath", "NULL"), "NULL");
    EXPECT_FALSE(store().contains("touchState"));
    // Defaults are answers, not writes.
    reopen();
    EXPECT_FALSE(store().contains("touchState"));
    EXPECT_EQ(store().getInteger("load", 9), 9);
}

// A value written with one type and read with another, after a reopen so the typed
// value comes back from the file.
TEST_F(SettingsStoreTest, ReadingWithAnotherTypeConverts) {
    struct Case {
        const char* what;
        void (*write)(SettingsStore&);
        bool asBool;           // read with default false
        int asInt;             // read with default -7
        std::string asString;  // read with default "dflt"
    };
    const Case cases[] = {
        {"bool true", [](SettingsStore& s) { s.setBool("k", true); }, true, 1, "true"},
        {"bool false", [](SettingsStore& s) { s.setBool("k", false); }, false, 0, "false"},
        {"int 0", [](SettingsStore& s) { s.setInteger("k", 0); }, false, 0, "0"},
        {"int 42", [](SettingsStore& s) { s.setInteger("k", 42); }, true, 42, "42"},
        {"int -3", [](SettingsStore& s) { s.setInteger("k", -3); }, true, -3, "-3"},
        {"str true", [](SettingsStore& s) { s.setString("k", "true"); }, true, -7, "true"},
        {"str 1", [](SettingsStore& s) { s.setString("k", "1"); }, true, 1, "1"},
        {"str 0", [](SettingsStore& s) { s.setString("k", "0"); }, false, 0, "0"},
        {"str -15", [](SettingsStore& s) { s.setString("k", "-15"); }, false, -15, "-15"},
        {"str too big", [](SettingsStore& s) { s.setString("k", "2147483648"); }, false, -7, "2147483648"},
        {"str smallest", [](SettingsStore& s) { s.setString("k", "-2147483648"); }, false, INT_MIN, "-2147483648"},
        {"str spaced", [](SettingsStore& s) { s.setString("k", " 5"); }, false, -7, " 5"},
        {"str trailing", [](SettingsStore& s) { s.setString("k", "5x"); }, false, -7, "5x"},
        {"str sign only", [](SettingsStore& s) { s.setString("k", "-"); }, false, -7, "-"},
        {"str NULL", [](SettingsStore& s) { s.setString("k", "NULL"); }, false, -7, "NULL"},
        {"int then str", [](SettingsStore& s) { s.setInteger("k", 9); s.setString("k", "x"); }, false, -7, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path_);
        ASSERT_TRUE(store().open(path_));
        c.write(store());
        reopen();
        EXPECT_EQ(store().getBool("k", false), c.asBool);
        EXPECT_EQ(store().getInteger("k", -7), c.asInt);
        EXPECT_EQ(store().getString("k", "dflt"), c.asString);
        store().close();
    }
}

// A damaged store would be refused at every launch, and nothing saved again on that
// device: it is moved aside (kept, named with the time) and a fresh store is made. An
// empty file is an empty database and a garbage write-ahead log is dropped by SQLite;
// both simply go on. Every case leaves a store that keeps what is written to it, and a
// next launch that finds nothing wrong.
TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        void (*make)(SettingsStoreTest&);
        bool movedAside;
        int keptValue;  // what "kept" reads after the open (-1: absent)
    };
    const Case cases[] = {
        {"garbage", [](SettingsStoreTest& t) { t.writeFile(std::string(5000, '\x5a')); }, true, -1},
        {"empty file", [](SettingsStoreTest& t) { t.writeFile(""); }, false, -1},
        {"header then junk",
         [](SettingsStoreTest& t) { t.writeFile(std::string("SQLite format 3\0", 16) + std::string(4080, '\xee')); },
         true, -1},
        {"truncated database",
         [](SettingsStoreTest& t) {
             ASSERT_TRUE(t.store().open(t.path_));
             for (int i = 0; i < 400; ++i) t.store().setString("key" + std::to_string(i), std::string(300, 'v'));
             t.store().close();
             std::string whole = t.readFile();
             ASSERT_GT(whole.size(), 8192u);
             t.writeFile(whole.substr(0, whole.size() / 2 + 100));
         },
         true, -1},
        {"wrong schema",
         [](SettingsStoreTest& t) {
             sqlite3* db = nullptr;
             sqlite3_open(t.path_.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE settings(a INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         true, -1},
        {"garbage write-ahead log",
         [](SettingsStoreTest& t) {
             ASSERT_TRUE(t.store().open(t.path_));
             t.store().setInteger("kept", 7);
             t.store().close();  // the last connection checkpoints: "kept" is in the main file
             std::ofstream(t.path_ + "-wal", std::ios::binary) << std::string(70000, '\x77');
         },
         false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        c.make(*this);
        std::string before = readFile();
        Log::clear();
        EXPECT_TRUE(store().open(path_));
        EXPECT_TRUE(store().isPersistent());
        EXPECT_EQ(store().getInteger("kept", -1), c.keptValue);
        std::vector<fs::path> aside = damagedCopies();
        if (c.movedAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(logHas("is damaged")) << "the log says what happened";
            EXPECT_TRUE(logHas("moved it to " + aside[0].string()));
            std::ifstream in(aside[0], std::ios::binary);
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before) << "kept as it was";
        } else {
            EXPECT_TRUE(aside.empty());
        }
        store().setBool("touchState", false);
        store().close();
        Log::clear();
        ASSERT_TRUE(store().open(path_)) << "the next launch finds a sound store";
        EXPECT_FALSE(store().getBool("touchState", true)) << "what was written after the repair is on disk";
        EXPECT_EQ(damagedCopies().size(), aside.size());
        EXPECT_FALSE(logHas("damaged"));
        store().close();
    }
}

// Damage found again and again (a failing disk) keeps only the newest few copies, each
// named with the time it was found.
TEST_F(SettingsStoreTest, AtMostAFewDamagedCopiesAreKept) {
    const int rounds = int(SettingsStore::kKeptDamagedCopies) + 2;
    auto utcNow = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
        return std::string(buf);
    };
    std::string first = utcNow();
    for (int i = 0; i < rounds; ++i) {
        store().close();
        std::error_code ec;
        fs::remove(path_ + "-wal", ec);
        writeFile("garbage " + std::to_string(i) + std::string(3000, '#'));
        ASSERT_TRUE(store().open(path_));
    }
    std::string last = utcNow();
    store().close();
    std::vector<fs::path> aside = damagedCopies();
    ASSERT_EQ(aside.size(), SettingsStore::kKeptDamagedCopies);
    std::vector<std::string> kept;
    for (const auto& p : aside) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        kept.push_back(bytes.substr(0, bytes.find('#')));
        std::string stamp = p.filename().string().substr(std::string("settings.sqlite.damaged-").size(), 15);
        EXPECT_GE(stamp, first) << p;
        EXPECT_LE(stamp, last) << p;
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> newest;
    for (int i = rounds - int(SettingsStore::kKeptDamagedCopies); i < rounds; ++i)
        newest.push_back("garbage " + std::to_string(i));
    EXPECT_EQ(kept, newest);
}

// A file the store cannot use for a reason that says nothing about its contents is never
// moved: it logs, runs in memory, and leaves the file as it found it.
TEST_F(SettingsStoreTest, UnusableFileRunsInMemoryAndIsLeftAlone) {
    struct Case {
        const char* what;
        void (*make)(SettingsStoreTest&);
    };
    const Case cases[] = {
        {"a folder in its place", [](SettingsStoreTest& t) { fs::create_directory(t.path_); }},
        {"locked by another connection past the busy timeout",
         [](SettingsStoreTest& t) {
             ASSERT_TRUE(t.store().open(t.path_));
             t.store().setInteger("key1", 5);
             t.store().close();
             sqlite3_open(t.path_.c_str(), &t.locker_);
             sqlite3_exec(t.locker_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        c.make(*this);
        std::string before = fs::is_regular_file(path_) ? readFile() : "";
        Log::clear();
        EXPECT_FALSE(store().open(path_));
        EXPECT_FALSE(store().isPersistent());
        EXPECT_TRUE(logHas("in memory only")) << "the log says the store runs in memory";
        EXPECT_EQ(store().getInteger("key1", -1), -1);
        EXPECT_TRUE(store().getBool("touchState", true));
        store().setInteger("totalCoins", 20);
        EXPECT_EQ(store().getInteger("totalCoins", 0), 20);
        store().close();
        if (locker_) {
            sqlite3_exec(locker_, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(locker_);
            locker_ = nullptr;
        }
        EXPECT_TRUE(damagedCopies().empty());
        if (fs::is_regular_file(path_)) {
            EXPECT_TRUE(readFile() == before) << "the file is left as it was";
            ASSERT_TRUE(store().open(path_));
            EXPECT_EQ(store().getInteger("key1", -1), 5) << "and still holds its values";
            store().close();
        }
    }
}

// The game rewrites flags the platform side reads with unchanged values; a write that
// failed (the file locked by another connection past the busy timeout) must be retried
// by the next write of the same value, or the disk keeps the old one.
TEST_F(SettingsStoreTest, AWriteThatFailedIsRetriedByTheSameValue) {
    ASSERT_TRUE(store().open(path_));
    store().setBool("bannerAllowed", false);
    store().setBool("isOnLoading", false);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::clear();
    store().setBool("bannerAllowed", true);  // waits out the busy timeout, then fails
    EXPECT_TRUE(logHas("writing \"bannerAllowed\" failed"));
    EXPECT_TRUE(store().getBool("bannerAllowed", false)) << "the game reads what it wrote";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(rawValue("bannerAllowed"), "0") << "the failed write did not reach the disk";

    store().setBool("bannerAllowed", true);  // the same value again
    EXPECT_EQ(rawValue("bannerAllowed"), "1") << "the retry reached the disk";
    store().close();
    ASSERT_TRUE(store().open(path_));
    EXPECT_TRUE(store().getBool("bannerAllowed", false));
    EXPECT_FALSE(store().getBool("isOnLoading", true));
}

TEST_F(SettingsStoreTest, RowsOfUnknownShapeAreSkippedAndTheRestLoads) {
    ASSERT_TRUE(store().open(path_));
    store().setInteger("good", 5);
    store().close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "INSERT INTO settings VALUES('weird type', 9, 1);"
                 "INSERT INTO settings VALUES('int as text', 1, 'abc');"
                 "INSERT INTO settings VALUES('huge', 1, 9000000000);"
                 "INSERT INTO settings VALUES('null', 2, NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Log::clear();
    ASSERT_TRUE(store().open(path_));
    EXPECT_EQ(store().getInteger("good", 0), 5);
    for (const char* k : {"weird type", "int as text", "huge", "null"}) EXPECT_FALSE(store().contains(k)) << k;
    EXPECT_TRUE(logHas("ignored 4 malformed entries"));
}

TEST_F(SettingsStoreTest, SharedStoreUsesTheWritableDirectory) {
    FileUtils::get().setWritablePath(dir_ + "/data");
    store().close();
    store().setBool("bannerAllowed", true);  // first use opens the default file
    EXPECT_EQ(store().path(), dir_ + "/data/settings.sqlite");
    EXPECT_TRUE(store().isPersistent());
    store().close();
    EXPECT_TRUE(store().getBool("bannerAllowed", false)) << "read back from the file after close";
}

// A write refused while another process holds the file locked stays in memory; flush()
// is what tells whether everything reached the disk, and retries what did not.
TEST_F(SettingsStoreTest, FlushRetriesRefusedWritesAndSaysWhetherAllIsOnDisk) {
    ASSERT_TRUE(store().open(path_));
    store().setInteger("useCase", 2);
    EXPECT_TRUE(store().flush()) << "nothing pending";

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::clear();
    store().setInteger("useCase", 3);  // waits out the busy timeout, then gives up
    EXPECT_TRUE(logHas("writing \"useCase\" failed"));
    EXPECT_EQ(store().getInteger("useCase", 0), 3) << "the game still sees what it wrote";
    EXPECT_FALSE(store().flush()) << "still locked";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_EQ(rawValue("useCase"), "2");
    EXPECT_TRUE(store().flush());
    EXPECT_EQ(rawValue("useCase"), "3");
    EXPECT_TRUE(store().flush());

    store().close();
    EXPECT_FALSE(store().open(dir_)) << "a folder: memory only";
    EXPECT_FALSE(store().flush()) << "a store in memory only is never durable";
}

}  // namespace
