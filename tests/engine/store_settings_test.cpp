#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/assets/FileUtils.h"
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
        SettingsStore::shared().close();
        FileUtils::reset();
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

    std::string dir_, path_;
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

// A file the store cannot use never stops the game: it logs, runs in memory, and leaves
// the file as it found it.
TEST_F(SettingsStoreTest, UnusableFileStartsEmptyInMemory) {
    struct Case {
        const char* what;
        void (*make)(SettingsStoreTest&);
    };
    const Case cases[] = {
        {"not a database", [](SettingsStoreTest& t) { t.writeFile(std::string(5000, '\x5a')); }},
        {"header then junk",
         [](SettingsStoreTest& t) { t.writeFile(std::string("SQLite format 3\0", 16) + std::string(4080, '\xee')); }},
        {"truncated database",
         [](SettingsStoreTest& t) {
             ASSERT_TRUE(t.store().open(t.path_));
             for (int i = 0; i < 400; ++i) t.store().setString("key" + std::to_string(i), std::string(300, 'v'));
             t.store().close();
             std::string whole = t.readFile();
             ASSERT_GT(whole.size(), 8192u);
             t.writeFile(whole.substr(0, whole.size() / 2 + 100));
         }},
        {"table of another shape",
         [](SettingsStoreTest& t) {
             sqlite3* db = nullptr;
             sqlite3_open(t.path_.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE settings(a INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a folder in its place", [](SettingsStoreTest& t) { fs::create_directory(t.path_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(path_, ec);
        fs::remove(path_ + "-wal", ec);
        fs::remove(path_ + "-shm", ec);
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
        if (fs::is_regular_file(path_)) EXPECT_TRUE(readFile() == before) << "the file is left for inspection";
    }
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
