#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

const char* kFileName = "settings.sqlite";
const char* kDamagedInfix = ".damaged-";

// Whole-text decimal integer that fits in an int; nothing else.
bool parseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');  // at most 11 digits: no overflow of long long
    }
    if (s[0] == '-') v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::string errorText(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Runs one statement that returns no rows the caller needs; SQLITE_OK or the error.
int exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) return rc;
    error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
}

// Codes by which SQLite says the file is not a sound database (as opposed to busy,
// unreadable or out of space, which say nothing about what is in it).
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// "20250314-093005" (UTC): damaged copies sort by name in the order they were made.
std::string wallStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

struct DamagedCopy {
    std::string stamp;
    long n = 1;  // 1, 2, ... for copies made within the same second
    fs::path file;
};

// The damaged copies beside `path`, oldest first: "NAME.damaged-STAMP" and, for more
// within the same second, "NAME.damaged-STAMP.N".
std::vector<DamagedCopy> damagedCopies(const fs::path& path) {
    const std::string prefix = path.filename().string() + kDamagedInfix;
    std::vector<DamagedCopy> copies;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path().empty() ? "." : path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.compare(name.size() - 4, 4, "-wal") == 0) continue;
        std::string rest = name.substr(prefix.size());
        size_t dot = rest.find('.');
        long n = dot == std::string::npos ? 1 : std::strtol(rest.c_str() + dot + 1, nullptr, 10);
        copies.push_back({rest.substr(0, dot), n, it->path()});
    }
    std::sort(copies.begin(), copies.end(), [](const DamagedCopy& a, const DamagedCopy& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    return copies;
}

// Renames a damaged store file (and its write-ahead log) to a name with the time, and
// deletes the oldest damaged copies beyond SettingsStore::kKeptDamagedCopies.
bool moveAside(const std::string& file, std::string& aside, std::string& error) {
    fs::path path(file);
    const std::string stamp = wallStamp();
    long n = 0;
    for (const DamagedCopy& c : damagedCopies(path))
        if (c.stamp == stamp) n = std::max(n, c.n);
    aside = file + kDamagedInfix + stamp + (n > 0 ? "." + std::to_string(n + 1) : "");
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (fs::exists(file + "-wal", ec)) fs::rename(file + "-wal", aside + "-wal", ec);
    fs::remove(file + "-shm", ec);  // an index into the log; rebuilt from it
    std::vector<DamagedCopy> copies = damagedCopies(path);
    for (size_t i = 0; i + SettingsStore::kKeptDamagedCopies < copies.size(); ++i) {
        fs::remove(copies[i].file, ec);
        fs::remove(copies[i].file.string() + "-wal", ec);
    }
    return true;
}

}  // namespace

SettingsStore& SettingsStore::shared() { return Engine::get().store(); }

std::string SettingsStore::defaultPath() {
    std::string dir = FileUtils::get().getWritablePath();  // with a trailing '/'
    return dir.empty() ? dir : dir + kFileName;
}

SettingsStore::~SettingsStore() { close(); }

void SettingsStore::ensureOpen() {
    if (!opened_) openDefault();
}

bool SettingsStore::openDefault() {
    std::string p = defaultPath();
    if (p.empty()) {
        close();
        opened_ = true;
        Log::line("settings store: no writable directory; values are kept in memory only");
        return false;
    }
    return open(p);
}

void SettingsStore::fail(const std::string& what) {
    Log::write("settings store: cannot use %s (%s); starting empty, in memory only",
               path_.c_str(), what.c_str());
    detach();
}

void SettingsStore::detach() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    cache_.clear();
}

bool SettingsStore::open(const std::string& path) {
    close();
    opened_ = true;
    path_ = path;
    std::string error;
    Verdict verdict = attach(error);
    if (verdict == Verdict::Damaged) {
        // A damaged file would be refused at every launch and nothing would ever be saved
        // again: keep it for inspection under another name and start a fresh one.
        detach();
        std::string aside, why;
        if (moveAside(path_, aside, why)) {
            Log::write("settings store: %s is damaged (%s); moved it to %s and started a fresh store",
                       path_.c_str(), error.c_str(), aside.c_str());
            verdict = attach(error);
        } else {
            error += "; cannot move it aside: " + why;
        }
    }
    if (verdict != Verdict::Ok) {
        fail(error);
        return false;
    }
    return true;
}

SettingsStore::Verdict SettingsStore::attach(std::string& error) {
    error.clear();
    auto failed = [&](int rc) {
        error = errorText(db_, rc);
        return isDamage(rc) ? Verdict::Damaged : Verdict::Unusable;
    };
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    // The platform side may read the same file; wait a little for its locks.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // quick_check first: a file that is not a database, or a damaged one, is refused
    // here rather than half-read.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(check);
        return failed(rc);
    }
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(check, 0);
        if (!(verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok")) {
            error = std::string("damaged: ") + (verdict ? reinterpret_cast<const char*>(verdict) : "?");
            sqlite3_finalize(check);
            return Verdict::Damaged;
        }
    } else {
        sqlite3_finalize(check);
        return failed(rc);
    }
    sqlite3_finalize(check);
    // A table by that name in another shape (written by someone else, or by a version
    // of the game that no longer exists) is a store this one cannot read: damaged.
    sqlite3_stmt* shape = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", -1,
                            &shape, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(shape);
        return failed(rc);
    }
    rc = sqlite3_step(shape);
    sqlite3_finalize(shape);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
    if (rc == SQLITE_ROW) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings LIMIT 0", -1, &shape, nullptr);
        sqlite3_finalize(shape);
        if (rc != SQLITE_OK) {
            error = std::string("a settings table of another shape (") + errorText(db_, rc) + ")";
            return (rc & 0xff) == SQLITE_ERROR || isDamage(rc) ? Verdict::Damaged : Verdict::Unusable;
        }
    }
    // The store is a few pages: its journal is folded back into the file every 64 pages
    // written (SQLite's default is 1000), so that opening it, which replays the journal
    // left by the last run, reads at most that much.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA wal_autocheckpoint=64",
                            "CREATE TABLE IF NOT EXISTS settings("
                            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"}) {
        if (int code = exec(db_, sql, error); code != SQLITE_OK) return isDamage(code) ? Verdict::Damaged : Verdict::Unusable;
    }
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)",
                            -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    int code = SQLITE_OK;
    if (!load(error, code)) return isDamage(code) ? Verdict::Damaged : Verdict::Unusable;
    return Verdict::Ok;
}

bool SettingsStore::load(std::string& error, int& code) {
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &q, nullptr);
    if (rc != SQLITE_OK) {
        error = errorText(db_, rc);
        code = rc;
        return false;
    }
    size_t skipped = 0;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const void* k = sqlite3_column_blob(q, 0);
        std::string key(k ? static_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(q, 0)));
        int type = sqlite3_column_int(q, 1);
        int storage = sqlite3_column_type(q, 2);
        Value v;
        if ((type == int(Type::Bool) || type == int(Type::Integer)) && storage == SQLITE_INTEGER) {
            v.type = Type(type);
            v.number = sqlite3_column_int64(q, 2);
            if (v.type == Type::Bool) v.number = v.number != 0;
            if (v.number < INT_MIN || v.number > INT_MAX) {
                ++skipped;
                continue;
            }
        } else if (type == int(Type::String) && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            v.type = Type::String;
            const void* t = sqlite3_column_blob(q, 2);
            v.text.assign(t ? static_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(q, 2)));
        } else {
            // Written by someone else in a shape this store does not write; ignored.
            ++skipped;
            continue;
        }
        cache_[std::move(key)] = std::move(v);
    }
    if (rc != SQLITE_DONE) {
        error = errorText(db_, rc);
        code = rc;
    }
    sqlite3_finalize(q);
    if (!error.empty()) {
        cache_.clear();
        return false;
    }
    if (skipped) Log::write("settings store: ignored %zu malformed entries in %s", skipped, path_.c_str());
    return true;
}

void SettingsStore::close() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    cache_.clear();
    unsaved_.clear();
    opened_ = false;
}

void SettingsStore::put(const std::string& key, Value value) {
    ensureOpen();
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second == value && !unsaved_.count(key)) return;  // already on disk
    cache_[key] = value;
    if (!db_) return;
    // On failure the memory copy keeps the new value so the game sees what it wrote; the
    // next write of the key, or flush(), tries the disk again.
    write(key, cache_[key]);
}

bool SettingsStore::write(const std::string& key, const Value& value) {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, int(value.type));
    if (value.type == Type::String) {
        sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int64(upsert_, 3, value.number);
    }
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) {
        unsaved_.erase(key);
        return true;
    }
    unsaved_.insert(key);
    Log::write("settings store: writing \"%s\" failed (%s)", key.c_str(), sqlite3_errmsg(db_));
    return false;
}

bool SettingsStore::flush() {
    ensureOpen();
    if (!db_) return false;
    std::vector<std::string> pending(unsaved_.begin(), unsaved_.end());
    for (const std::string& key : pending) {
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            unsaved_.erase(key);
            continue;
        }
        write(key, it->second);
    }
    return unsaved_.empty();
}

bool SettingsStore::contains(const std::string& key) {
    ensureOpen();
    return cache_.count(key) != 0;
}

bool SettingsStore::getBool(const std::string& key, bool defaultValue) {
    ensureOpen();
    auto it = cache_.find(key);
    if (it == cache_.end()) return defaultValue;
    const Value& v = it->second;
    if (v.type != Type::String) return v.number != 0;
    if (v.text == "true" || v.text == "1") return true;
    if (v.text == "false" || v.text == "0") return false;
    return defaultValue;
}

int SettingsStore::getInteger(const std::string& key, int defaultValue) {
    ensureOpen();
    auto it = cache_.find(key);
    if (it == cache_.end()) return defaultValue;
    const Value& v = it->second;
    if (v.type != Type::String) return static_cast<int>(v.number);
    int parsed = 0;
    return parseInt(v.text, parsed) ? parsed : defaultValue;
}

std::string SettingsStore::getString(const std::string& key, const std::string& defaultValue) {
    ensureOpen();
    auto it = cache_.find(key);
    if (it == cache_.end()) return defaultValue;
    const Value& v = it->second;
    switch (v.type) {
        case Type::String: return v.text;
        case Type::Bool: return v.number ? "true" : "false";
        case Type::Integer: return std::to_string(v.number);
    }
    return defaultValue;
}

void SettingsStore::setBool(const std::string& key, bool value) {
    put(key, Value{Type::Bool, value ? 1 : 0, {}});
}

void SettingsStore::setInteger(const std::string& key, int value) {
    put(key, Value{Type::Integer, value, {}});
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    put(key, Value{Type::String, 0, value});
}

}  // namespace eng
